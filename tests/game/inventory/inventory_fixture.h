// The rooms' fixture scene plus a real inventory bar: a column under a layer scaled by 100 with
// its two arrows, a box template with item pictures "0" ... "20", the flying icon, objects and
// hit targets in room 1, and a container view for item 20.
//
// Geometry (canvas pixels): the column's newest box sits at y 240, boxes 121 apart below it;
// the arrows at y 300 (up) and -300 (down), so five boxes are in view.
#pragma once

#include <fstream>
#include <sstream>

#include "../rooms/rooms_fixture.h"
#include "game/core/save_record.h"
#include "game/inventory/AndroidComplete.h"
#include "game/inventory/HitScript.h"
#include "game/inventory/Inventory_Script.h"
#include "game/inventory/Object_Collect.h"
#include "game/inventory/box_add.h"
#include "host/io/save_writer.h"

namespace lk::test {

class InventoryFixture : public RoomsFixture {
 protected:
  explicit InventoryFixture(PlatformId id = PlatformId::Other) : RoomsFixture(id) {}

  void SetUp() override {
    RoomsFixture::SetUp();
    extra = [this] {
      build_inventory();
      scene_extra();
    };
  }

  // Scene additions of one test on top of the inventory scene.
  std::function<void()> scene_extra = [] {};

  void build_inventory() {
    Scene& s = host.scene();
    SceneNode& root = s.root();
    SceneNode& inv = *s.find("inventory");
    inv.local_position = {580, 0, 0};
    inv.local_scale = {100, 100, 1};
    SceneNode& column = *s.find("inventory/Boxes");
    column.local_position = {0, 2.4f, 0};
    global->Boxes = &column;
    inv.add<box_add>();
    global->box_add = &inv;
    SceneNode& ibtn = inv.add_child("i_btn");
    for (auto [name, y] : {std::pair{"ipanel_down", -3.0f}, std::pair{"ipanel_up", 3.0f}}) {
      SceneNode& a = ibtn.add_child(name);
      a.local_position = {0, y, 0};
      a.add_collider().size = {0.6f, 0.4f};
      a.add<Click_fun>();
      a.add_child("glow").set_active(false);
    }

    SceneNode& ibox = root.add_child("item_box");
    ibox.set_active(false);
    for (int i = 0; i <= kItems; ++i) {
      SceneNode& pic = ibox.add_child(std::to_string(i));
      pic.set_active(false);
      pic.add_sprite();
      if (i != 0) pic.add<Inventory_Script>();
    }
    global->iBox = &ibox;

    SceneNode& mc = root.add_child("tween_mc");
    for (int i = 0; i <= kItems; ++i) mc.add_child("icon" + std::to_string(i)).set_active(false);
    mc.add_child("effect").set_active(false);
    global->tween_mc = &mc;
    global->Canvas = &root;
    SceneNode& thunder = root.add_child("thunder_eff");
    thunder.set_active(false);
    global->obj_coll_eff = &thunder;
    SceneNode& star = root.add_child("star_eff");
    star.set_active(false);
    global->BlueStar_eff = &star;
    SceneNode& hit_eff = root.add_child("hit_eff");
    hit_eff.add_particles();
    global->Custom_Script->hit_eff = &hit_eff;

    SceneNode& zc = *global->zoom_container;
    zc.find("inner1")->add_child("bag_inside");
    SceneNode& cz = root.add_child("containers");
    cz.add<Container_Zoom>().inner1 = "20,4";

    AudioManager& am = *s.find("Sound")->get<AudioManager>();
    for (const char* n : {"iobj_remove_snd", "Objhit_snd", "Gameover_snd", "Stop_snd"}) {
      SynthRecipe r;
      r.length = 1;
      audio.load_clip(n, synth_render(r));
      am.sounds.push_back({n, n, 1, 1, false, false});
    }
  }

  // An object "obj" + k in room 1.
  Object_Collect& object(int k, Vec2 at) {
    SceneNode& o = host.scene().find("Bg1")->add_child("obj" + std::to_string(k));
    o.local_position = {at.x, at.y, 0};
    o.add_collider().size = {60, 60};
    o.add_sprite();
    return o.add<Object_Collect>();
  }

  // A hit target in room 1: panel with one slot per accepted number, "object", "char".
  HitScript& target(const std::string& name, Vec2 at, std::vector<int> accepted, std::vector<Vec2> slot_at = {}) {
    SceneNode& t = host.scene().find("Bg1")->add_child(name);
    t.local_position = {at.x, at.y, 0};
    t.add_collider().size = {80, 80};
    SceneNode& panel = t.add_child("panel");
    for (size_t i = 0; i < accepted.size(); ++i) {
      SceneNode& sl = panel.add_child(std::to_string(accepted[i]));
      const Vec2 p = i < slot_at.size() ? slot_at[i] : Vec2{0, 0};
      sl.local_position = {p.x, p.y, 0};
      sl.add_sprite().size = {40, 30};
    }
    t.add_child("object").set_active(false);
    t.add_child("char").set_active(false);
    HitScript& h = t.add<HitScript>();
    h.hit_arr = std::move(accepted);
    return h;
  }

  // Boxes of the column, oldest first, and the item each shows.
  std::vector<int> column_items() {
    std::vector<int> out;
    for (SceneNode* b : box_add::live_boxes(global->Boxes.get())) {
      SceneNode* pic = box_add::shown_picture(*b);
      out.push_back(pic ? pic->sibling_index() : -1);
    }
    return out;
  }
  std::vector<float> column_ys() {
    std::vector<float> out;
    for (SceneNode* b : box_add::live_boxes(global->Boxes.get())) out.push_back(b->local_position.y);
    return out;
  }
  // The picture of item k in its (oldest) box.
  SceneNode* picture(int k) {
    SceneNode* b = box_add::box_of_item(global->Boxes.get(), k);
    return b ? b->child(size_t(k)) : nullptr;
  }
  // Picks up object k by a tap and waits until the bar is done (1 s).
  void collect(int k) {
    host.tap("Bg1/obj" + std::to_string(k));
    host.step_seconds(1.1f);
  }
  // Drags item k from its box onto the node at `to` and lets go there.
  void use(int k, const std::string& to) {
    SceneNode* pic = picture(k);
    ASSERT_NE(pic, nullptr) << "item " << k << " has no box";
    host.drag(host.point_of(*pic), host.point_of(n(to)), 8);
    host.step();
  }
  // Gives item k to the player as if collected earlier in this run.
  void give(int k) {
    Global::obj_arr[size_t(k)] = true;
    Global::inv_arr.push_back(k);
  }

  Global::SaveData saved() { return saved(save_path()); }
  // The record in `path` (the save file, or its backup: the record before the last write).
  Global::SaveData saved(const std::string& path) {
    SaveWriter::shared().flush();
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    Global::SaveData d;
    std::string why;
    EXPECT_TRUE(decode_save(ss.str(), 104, d, why)) << why;
    return d;
  }
  int started(const char* snd) { return audio.started_count(snd); }

  static constexpr int kItems = 20;
};

}  // namespace lk::test
