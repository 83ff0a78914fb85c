// The pop-up's scene as the promotion tests build it: the controller on the root and the
// "Game_Popup" panel parked at y 800 with six slots, its sources pointing at fake addresses.
#pragma once

#include <string>

#include "game/core/Global.h"
#include "game/promo/Android_Game_Popup.h"
#include "game/rooms/Property.h"
#include "host/backend/headless/headless.h"

namespace lk::test {

inline Android_Game_Popup& build_popup_scene(HeadlessHost& host, Global*& global) {
  SceneNode& root = host.scene().root();
  global = &root.add<Global>();
  global->testing = false;
  SceneNode& popup = root.add_child("Game_Popup");
  popup.local_position = {0, 800, 0};
  SceneNode& content = popup.add_child("Scroll View").add_child("Viewport").add_child("Content");
  for (int i = 0; i <= 5; ++i) {
    SceneNode& s = content.add_child("game" + std::to_string(i));
    s.add<Property>().val = i;
    s.add_child("game_icon");
    s.add_child("playstore").set_active(false);
    s.add_child("play_web").set_active(false);
  }
  Android_Game_Popup& pop = popup.add<Android_Game_Popup>();
  pop.Game_Container = &content;
  pop.sheets_api_base = "https://sheets.example";
  pop.spreadsheet_id = "SID";
  pop.api_key = "KEY";
  pop.gd_popup_base = "https://gd.example";
  pop.portal_popup_base = "https://portal.example";
  return pop;
}

}  // namespace lk::test
