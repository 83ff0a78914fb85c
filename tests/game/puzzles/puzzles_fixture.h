// The rooms' fixture scene plus views that hold puzzles: spot "spot" + k in room 1 opens view
// "zoom" + k; a recording ad service (ita_mid_call); and helpers that read the save file.
#pragma once

#include <string>
#include <vector>

#include "../rooms/rooms_fixture.h"
#include "game/core/save_record.h"
#include "host/io/save_store.h"
#include "host/io/save_writer.h"

namespace lk::test {

// The ad service as the puzzles see it.
class PuzzleAds : public Behaviour {
 public:
  static inline int mid_calls = 0;
  void ita_mid_call() { ++mid_calls; }
  static void bind(Binder<PuzzleAds>& b) {
    b.op("ita_mid_call", &PuzzleAds::ita_mid_call);
    b.reset([] { mid_calls = 0; });
  }
};

class PuzzlesFixture : public RoomsFixture {
 protected:
  explicit PuzzlesFixture(PlatformId id = PlatformId::Other) : RoomsFixture(id) {}

  void SetUp() override {
    register_class<PuzzleAds>("EMP_Script");
    RoomsFixture::SetUp();
    // The rooms' fixture installs its own button hook; puzzles need the real lock's.
    register_game_classes();
  }

  // The view "zoom" + k (made if missing, hidden) and its spot "Bg1/spot" + k.
  SceneNode& view(int k) {
    SceneNode& zc = *global->zoom_container;
    SceneNode* v = zc.find_child("zoom" + std::to_string(k));
    if (!v) {
      v = &zc.add_child("zoom" + std::to_string(k));
      v->set_active(false);
    }
    SceneNode& bg1 = *host.scene().find("Bg1");
    if (!bg1.find_child("spot" + std::to_string(k)))
      spot(bg1, "spot" + std::to_string(k), {-480.f + 120.f * float(spot_count_++), -100});
    return *v;
  }
  // Boots with `extra` as the scene additions, starts a new game and points the controller's
  // reference Zoom_Touch and ad service at this scene's nodes.
  void start_game() {
    boot_rooms();
    SceneNode& ads = host.scene().root().add_child("PuzzleAds");
    ads.add<PuzzleAds>();
    global->EMP_Script = &ads;
    if (SceneNode* first = first_spot()) global->Zoom_Touch = first;
    play();
  }
  void open(int k) {
    host.tap("Bg1/spot" + std::to_string(k));
    host.step();
  }
  void close_view() {
    host.tap("zoom_container/zoom_close");
    host.step();
  }
  // Taps at a node's collider centre (the puzzles' own ray test sees the press).
  void tap(const std::string& path) { host.tap(path); }
  // What pressing an item with a container view does (inventory area): inner1 covers view k.
  void open_container(int k) {
    Global::inner_open = true;
    Global::current_inner_num = 1;
    n("zoom_container/inner1").set_active(true);
    n("zoom_container/ibg").set_active(true);
    n("zoom_container/zoom" + std::to_string(k)).set_active(false);
    host.step();
  }
  bool view_open(int k) { return shown("zoom_container/zoom" + std::to_string(k)); }
  bool skip_shown() { return shown("zoom_container/skip"); }

  // The log so far, for failure messages.
  static std::string dump_log() {
    std::string out;
    for (const LogLine& l : log_lines()) out += std::string(log_level_name(l.level)) + ": " + l.text + "\n";
    return out;
  }
  // The progress as the save file holds it now.
  Global::SaveData saved() {
    SaveWriter::shared().flush();
    Global::SaveData d;
    std::string why;
    ReadResult r = read_file(save_path(), kMaxSaveBytes);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(decode_save(r.bytes, 104, d, why)) << why;
    return d;
  }

 private:
  SceneNode* first_spot() {
    SceneNode* bg1 = host.scene().find("Bg1");
    for (size_t i = 0; bg1 && i < bg1->child_count(); ++i)
      if (bg1->child(i)->name().rfind("spot", 0) == 0 && bg1->child(i)->get<Zoom_Touch>()) return bg1->child(i);
    return nullptr;
  }
  int spot_count_ = 0;
};

}  // namespace lk::test
