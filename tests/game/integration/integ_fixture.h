// The inventory's fixture scene (a real bar, objects, hit targets, a container view for item 20)
// with the puzzles' views on top: spot "spot" + k in room 1 opens view "zoom" + k. Tests drive
// it as a player does: taps, drags and waits, across rooms, bar, views and puzzles.
#pragma once

#include <string>

#include "../inventory/inventory_fixture.h"
#include "../puzzles/puzzles_fixture.h"
#include "game/ads/EMP_Script.h"
#include "game/puzzles/locks/NumberLock.h"
#include "host/services/dialogs.h"

namespace lk::test {

class IntegFixture : public InventoryFixture {
 protected:
  explicit IntegFixture(PlatformId id = PlatformId::Other) : InventoryFixture(id) {}

  void SetUp() override {
    register_class<PuzzleAds>("EMP_Script");
    InventoryFixture::SetUp();
    // The rooms' fixture installs its own number-lock button hook; these tests need the lock's.
    register_game_classes();
    scene_extra = [this] {
      add_ads();
      build();
    };
  }

  // Scene additions of one test (objects, targets, views), made before the scene starts.
  std::function<void()> build = [] {};

  // The view "zoom" + k (made if missing, hidden) and its spot "Bg1/spot" + k.
  SceneNode& view(int k) {
    SceneNode& zc = *global->zoom_container;
    SceneNode* v = zc.find_child("zoom" + std::to_string(k));
    if (!v) {
      v = &zc.add_child("zoom" + std::to_string(k));
      v->set_active(false);
    }
    SceneNode& bg1 = *host.scene().find("Bg1");
    if (!bg1.find_child("spot" + std::to_string(k))) {
      spot(bg1, "spot" + std::to_string(k), {-480.f + 120.f * float(spots_++), -100});
      if (!global->Zoom_Touch) global->Zoom_Touch = bg1.find_child("spot" + std::to_string(k));
    }
    return *v;
  }
  // A cycling number lock in view k: `buttons` buttons "b1" ... with `pictures` pictures each.
  NumberLock& lock(int k, int buttons, int pictures, const std::string& answer) {
    SceneNode& v = view(k);
    NumberLock& l = v.add<NumberLock>();
    l.answer = answer;
    for (int i = 1; i <= buttons; ++i) {
      SceneNode& b = v.add_child("b" + std::to_string(i));
      b.local_position = {-300.f + 60.f * float(i - 1), 0, 0};
      b.add_collider().size = {40, 40};
      b.add_sprite();
      for (int p = 0; p < pictures; ++p) b.add_child("pic" + std::to_string(p)).set_active(p == 0);
    }
    return l;
  }
  // Presses button i of the lock in view k and waits out its test and the button guard.
  void press(int k, int i, float wait = 0.25f) {
    host.tap("zoom_container/zoom" + std::to_string(k) + "/b" + std::to_string(i));
    host.step_seconds(wait);
  }
  // The picture a lock button shows.
  int button_picture(int k, int i) {
    SceneNode& b = n("zoom_container/zoom" + std::to_string(k) + "/b" + std::to_string(i));
    for (size_t c = 0; c < b.child_count(); ++c)
      if (b.child(c)->active_self()) return int(c);
    return -1;
  }

  void open(int k) {
    host.tap("Bg1/spot" + std::to_string(k));
    host.step();
  }
  void close_view() {
    host.tap("zoom_container/zoom_close");
    host.step();
  }
  bool view_open(int k) { return shown("zoom_container/zoom" + std::to_string(k)); }
  // Presses item k's picture in the bar and lets go without moving (a container item opens its
  // view on the press).
  void tap_item(int k) {
    SceneNode* pic = picture(k);
    ASSERT_NE(pic, nullptr) << "item " << k << " has no box";
    const Vec2 at = host.point_of(*pic);
    host.pointer_down(at);
    host.step();
    host.pointer_up(at);
    host.step();
  }
  // The arrows of the real bar.
  void arrow(const char* name) {
    host.tap(std::string("inventory/i_btn/") + name);
    host.step();
  }

  // The log so far, for failure messages.
  static std::string dump_log() {
    std::string out;
    for (const LogLine& l : log_lines()) out += std::string(log_level_name(l.level)) + ": " + l.text + "\n";
    return out;
  }

  // The real exit dialog needs the ad service and the platform's dialogs; off unless asked for.
  bool real_ads = false;
  EngineDialogs dialogs;

 private:
  void add_ads() {
    SceneNode& ads = host.scene().root().add_child(real_ads ? "EMP" : "PuzzleAds");
    if (real_ads) {
      ads.add<lk::EMP_Script>();
      dialogs.attach(host.scene());
      host.platform().dialog_service = &dialogs;
    } else {
      ads.add<PuzzleAds>();
    }
    global->EMP_Script = &ads;
  }
  int spots_ = 0;
};

}  // namespace lk::test
