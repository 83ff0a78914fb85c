// The core's fixture scene plus rooms, arrows, passages, a zoom container with views, and
// recording stand-ins for the behaviours of later areas that the rooms reach by name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../core/core_fixture.h"
#include "game/extras/MyScreenShot.h"
#include "game/rooms/Bg_Enter.h"
#include "game/rooms/Bgmove.h"
#include "game/rooms/Click_fun.h"
#include "game/rooms/Container_Zoom.h"
#include "game/rooms/Door_script.h"
#include "game/rooms/Property.h"
#include "game/rooms/Zoom_Touch.h"
#include "host/services/screen_capture.h"
#include "host/time/delayed.h"

namespace lk::test {

// The ad service as the rooms see it (registered under the service's class name).
class RoomAds : public Behaviour {
 public:
  static inline std::vector<std::string> calls;
  void OnInitializationComplete() { calls.push_back("OnInitializationComplete"); }
  void ShowBannerAds() { calls.push_back("ShowBannerAds"); }
  void ShowRewardedAds() { calls.push_back("ShowRewardedAds"); }
  static void bind(Binder<RoomAds>& b) {
    b.op("OnInitializationComplete", &RoomAds::OnInitializationComplete)
        .op("ShowBannerAds", &RoomAds::ShowBannerAds)
        .op("ShowRewardedAds", &RoomAds::ShowRewardedAds);
    b.reset([] { calls.clear(); });
  }
  static int count(const std::string& c) { return int(std::count(calls.begin(), calls.end(), c)); }
};

// A number lock as the generic button sees it: skip_fun by name, buttons through the hook.
class LockStandIn : public Behaviour {
 public:
  static inline std::vector<std::string> calls;
  void skip_fun() { calls.push_back("skip_fun"); }
  static void bind(Binder<LockStandIn>& b) {
    b.op("skip_fun", &LockStandIn::skip_fun);
    b.reset([] { calls.clear(); });
  }
};

// A puzzle that is not a number lock.
class OtherPuzzle : public Behaviour {};

// The inventory bar's scroll operations.
class BarStandIn : public Behaviour {
 public:
  static inline std::vector<std::string> calls;
  void down_arw_fun() { calls.push_back("down"); }
  void up_arw_fun() { calls.push_back("up"); }
  static void bind(Binder<BarStandIn>& b) {
    b.op("down_arw_fun", &BarStandIn::down_arw_fun).op("up_arw_fun", &BarStandIn::up_arw_fun);
    b.reset([] { calls.clear(); });
  }
};

// A screenshot facility the test finishes by hand.
class FakeCapture : public ScreenCapture {
 public:
  int requests = 0;
  CaptureTexture tex;
  PixelImage frame;
  void request_capture() override { ++requests; }
  CaptureTexture texture() const override { return tex; }
  bool read_frame(PixelImage& out) override {
    if (frame.width == 0) return false;
    out = frame;
    return true;
  }
  void finish(int w, int h) {
    tex = {42, w, h};
    notify_capture_end();
  }
};

class RoomsFixture : public CoreFixture {
 protected:
  explicit RoomsFixture(PlatformId id = PlatformId::Other) : CoreFixture(id) {}

  void SetUp() override {
    register_class<RoomAds>("EMP_Script");
    register_class<LockStandIn>("NumberLock");
    register_class<OtherPuzzle>("OtherPuzzle");
    register_class<BarStandIn>("box_add");
    CoreFixture::SetUp();
    host.platform().screen_capture = &capture;
    Click_fun::set_number_lock_click([this](Behaviour&, SceneNode& b) { lock_buttons.push_back(b.name()); });
  }
  void TearDown() override {
    Click_fun::set_number_lock_click(nullptr);
    CoreFixture::TearDown();
  }

  // The core scene plus three rooms: Bg1 (right -> 2, clues " 3, 8"), Bg2 (left -> 1, passages
  // "pas3" and "pasX"), Bg3 (left -> 2); arrows on the bar; a zoom container with views.
  void build_rooms() {
    build();
    Scene& s = host.scene();
    SceneNode& root = s.root();
    SceneNode& inv = *s.find("inventory");
    clicker(inv, "left_arw", {-600, -300}).add<Bgmove>();
    clicker(inv, "right_arw", {600, -300}).add<Bgmove>();
    SceneNode& ibar = clicker(inv, "ipanel_down", {-600, 300});
    ibar.add<Click_fun>();
    SceneNode& bar = inv.add_child("bar");
    bar.add<BarStandIn>();
    global->box_add = &bar;

    room(1, 0, 2).seen_true = " 3, 8";
    room(2, 1, 0);
    room(3, 2, 0);
    clicker(*s.find("Bg2"), "pas3", {300, 0}).add<Bgmove>();
    clicker(*s.find("Bg2"), "pasX", {-300, 0}).add<Bgmove>();

    SceneNode& emp = root.add_child("RoomAds");
    emp.add<RoomAds>();
    global->EMP_Script = &emp;

    SceneNode& zc = *global->zoom_container;
    zc.add_child("bg").set_active(false);
    SceneNode& close = *zc.find("zoom_close");
    close.local_position = {500, 300, 0};
    close.local_scale = {100, 100, 1};
    close.add_collider().size = {0.8f, 0.8f};
    close.add<Click_fun>();
    close.add_child("glow").set_active(false);
    SceneNode& skip = clicker(zc, "skip", {-500, 300});
    skip.add<Click_fun>();
    skip.set_active(false);
    zc.add_child("ibg").set_active(false);
    for (int k : {5, 6, 7}) zc.add_child("zoom" + std::to_string(k)).set_active(false);
    zc.add_child("inner1").set_active(false);

    SceneNode& complete = root.add_child("complete");
    complete.set_active(false);
    complete.local_position = {0, 100, 0};
    root.add_child("GameComplete").set_active(false);
    root.add_child("AndroidComplete").set_active(false);

    SceneNode& shot = root.add_child("snapshot");
    MyScreenShot& ms = shot.add<MyScreenShot>();
    SceneNode& raw = shot.add_child("raw");
    raw.add_sprite();
    SceneNode& frame = shot.add_child("frame");
    frame.add_sprite().size = {0, 360};
    ms.m_Texture = &raw;
    ms.m_ImageContainer = &frame;
    global->MyScreenShot = &shot;
  }

  Bg_Enter& room(int k, int left, int right) {
    SceneNode* r = host.scene().find("Bg" + std::to_string(k));
    if (!r) r = &host.scene().root().add_child("Bg" + std::to_string(k));
    r->set_active(false);
    Bg_Enter& b = r->add<Bg_Enter>();
    b.left_bg_num = left;
    b.right_bg_num = right;
    return b;
  }
  // A pressable node with a collider, a sprite and a "glow" child.
  SceneNode& clicker(SceneNode& parent, const std::string& name, Vec2 at, Vec2 size = {80, 80}) {
    SceneNode& n = parent.add_child(name);
    n.local_position = {at.x, at.y, 0};
    n.add_collider().size = size;
    n.add_sprite();
    n.add_child("glow").set_active(false);
    return n;
  }
  // A spot opening view k of the zoom container, with "panel" and "object" children.
  Zoom_Touch& spot(SceneNode& parent, const std::string& name, Vec2 at) {
    SceneNode& n = clicker(parent, name, at, {100, 100});
    n.add_child("panel");
    n.add_child("object").set_active(false);
    n.add_child("char").set_active(false);
    return n.add<Zoom_Touch>();
  }

  void boot_rooms() {
    build_rooms();
    extra();
    host.start();
    host.step(2);
  }
  void reboot_rooms() {
    host.restart();
    Registry::instance().reset_class_state();
    audio = NullAudio();
    boot_rooms();
  }
  // Starts a new game from the title: room 1 is shown.
  void play() {
    host.tap("Title/Play_Page/Play");
    host.step(2);
  }
  void resume() {
    host.tap("Title/Play_Page/Continue");
    host.step(2);
  }
  // Waits out the 0.2 s guards.
  void settle() { host.step_seconds(0.35f); }

  // Scene additions of a test, made before the scene starts (also after a reboot).
  std::function<void()> extra = [] {};

  FakeCapture capture;
  std::vector<std::string> lock_buttons;
};

}  // namespace lk::test
