// Scene check rules for the screens, rooms, views, doors, sounds and the inventory.
#include <map>
#include <set>

#include "game/core/AudioManager.h"
#include "game/core/Custom_Script.h"
#include "game/extras/MyScreenShot.h"
#include "game/tools/scene_check_detail.h"
#include "host/scene/resources.h"

namespace lk::check {

namespace {

// Nodes the behaviours look up by path from the root.
const char* const kRequiredNodes[][2] = {
    {"Title", "the title screen"},
    {"Title/Play_Page", "the title's play controls"},
    {"Title/Play_Page/Resume", "shown by the title when a game is in progress"},
    {"Title/Play_Page/Alert", "the title's new-game notice"},
    {"Title/inst", "the instructions page"},
    {"Title/ProgressBar", "the title's loading bar on Android"},
    {"Game_Popup", "the promoted-games pop-up"},
    {"Game_Popup/Scroll View/Viewport/Content", "the pop-up's carousel"},
    {"Menu", "the in-game menu"},
    {"Menu/setting_btn/on", "the menu button's closed look"},
    {"Menu/setting_btn/close", "the menu button's open look"},
    {"Menu/Walkthrough", "the menu's walkthrough button"},
    {"Menu/sfx_sound/on", "the effects switch"},
    {"Menu/sfx_sound/off", "the effects switch"},
    {"Menu/bg_sound/on", "the music switch"},
    {"Menu/bg_sound/off", "the music switch"},
    {"Bg1", "room 1, where play begins"},
    {"black", "the play backdrop"},
    {"blur_mc", "hidden by the controller when input reopens"},
    {"inventory", "the play layer"},
    {"inventory/Boxes", "the inventory column"},
    {"inventory/left_arw", "the left room arrow"},
    {"inventory/right_arw", "the right room arrow"},
    {"inventory/i_btn/ipanel_down", "the lower edge of the column and its scroll button"},
    {"inventory/i_btn/ipanel_up", "the upper edge of the column and its scroll button"},
    {"Box", "the new-item box"},
    {"complete", "the ending banner"},
    {"GameComplete", "the completion screen"},
    {"AndroidComplete", "the Android completion screen"},
};

// Accepts null and reports nothing for it, so callers can pass a find() result directly. A node
// that has to exist needs its own check, such as need().
void must_be_inactive(Checker& c, SceneNode* n, const std::string& what) {
  if (n && n->active_self()) c.error(n, what + " must be inactive at load");
}

}  // namespace

void structure_rules(Checker& c) {
  // need() reports a missing node and the loop goes on, so one run lists all the missing paths
  // together.
  for (const auto& [path, why] : kRequiredNodes) c.need(path, why);
  Global* g = c.scene.root().get<Global>();
  // Nearly every rule below reads a reference held by Global, so the function ends here. Findings
  // about views, sounds or the ad nodes appear only once the controller is in place.
  if (!g) {
    c.error(&c.scene.root(), "the root carries no Global controller");
    return;
  }
  const SceneNode* root = &c.scene.root();
  // The table holds pointers to the controller's own references, so the loop tests the live values
  // and can still name each field in its message.
  const std::pair<const char*, const NodeRef*> refs[] = {{"zoom_container", &g->zoom_container},
                                                         {"iBox", &g->iBox},
                                                         {"Boxes", &g->Boxes},
                                                         {"box_add", &g->box_add},
                                                         {"tween_mc", &g->tween_mc},
                                                         {"Zoom_Touch", &g->Zoom_Touch}};
  for (const auto& [name, ref] : refs)
    if (!*ref) c.error(root, std::string("Global.") + name + " is not set");
  if (!g->Custom_Script) c.error(root, "Global.Custom_Script is not set");
  // An unset reference is skipped because the loop above has reported it. When inventory/Boxes
  // does not exist, find() gives null and a set reference is reported as wrong.
  if (g->Boxes && g->Boxes.get() != c.scene.find("inventory/Boxes"))
    c.error(root, "Global.Boxes must be inventory/Boxes (the title shows that column)");
  if (g->Zoom_Touch && !g->Zoom_Touch->get_behaviour("Zoom_Touch"))
    c.error(g->Zoom_Touch.get(), "Global.Zoom_Touch points at a node without Zoom_Touch");

  if (SceneNode* zc = g->zoom_container.get()) {
    for (const char* n : {"bg", "zoom_close", "ibg"})
      if (!zc->find_child(n)) c.error(zc, std::string("missing child \"") + n + "\" of the zoom container");
    // Only direct children of the container are looked at. view_number() gives -1 when no number
    // follows the prefix, so "zoom_close" is not taken for a view, while "zoom12" and "inner3"
    // must start inactive.
    for (size_t i = 0; i < zc->child_count(); ++i) {
      SceneNode* v = zc->child(i);
      if (view_number(*v, "zoom") >= 0) must_be_inactive(c, v, "a view");
      if (view_number(*v, "inner") >= 0) must_be_inactive(c, v, "a container view");
    }
  }
  // Rooms are recognised among the root's direct children only. Bg1 is included: although play
  // begins there, it too must be inactive at load.
  for (size_t i = 0; i < c.scene.root().child_count(); ++i) {
    SceneNode* n = c.scene.root().child(i);
    if (view_number(*n, "Bg") >= 0) must_be_inactive(c, n, "a room");
  }
  // These paths are also in kRequiredNodes, so a missing one is reported there and passes through
  // here as null.
  for (const char* p : {"complete", "GameComplete", "AndroidComplete"}) must_be_inactive(c, c.scene.find(p), p);

  for (const auto& [n, b] : c.all("MyScreenShot")) {
    // The cast relies on all() returning only behaviours registered under the class name given to
    // it. The string and the type must be changed together.
    const auto* shot = static_cast<const MyScreenShot*>(b);
    const SceneNode* box = shot->m_ImageContainer.get();
    if (!shot->m_Texture) c.error(n, "MyScreenShot.m_Texture is not set: the room snapshot is never shown");
    // The order of the tests matters: the container is checked for null before its sprite is read,
    // and the sprite before its height.
    if (!box)
      c.error(n, "MyScreenShot.m_ImageContainer is not set: the room snapshot is never fitted");
    else if (!box->sprite() || box->sprite()->size.y <= 0)
      c.error(box, "MyScreenShot.m_ImageContainer has no sprite with a height: the room snapshot is never fitted");
  }

  // A game with the ad service announces its ads: the card before a paced interstitial
  // (Android) and the notice that a skip plays an ad (web builds).
  if (!c.all("EMP_Script").empty()) {
    const std::string uses = "the game uses the ad service (EMP_Script), so it needs ";
    // The two ad nodes have opposite starting states: Ad_Loader must be inactive, while ad_alert
    // must be active and wait off screen. Each is demanded only when the scene has an EMP_Script.
    if (SceneNode* card = c.scene.find("Ad_Loader"))
      must_be_inactive(c, card, "Ad_Loader (shown for 3 s before a paced interstitial)");
    else
      c.error(root, uses + "\"Ad_Loader\", the card shown for 3 s before a paced interstitial");
    if (SceneNode* alert = c.scene.find("inventory/ad_alert")) {
      if (!alert->active_self())
        c.error(
            alert,
            "inventory/ad_alert must be active at load (parked off screen): the skip notice only slides in when it is");
    } else {
      c.error(root, uses + "\"inventory/ad_alert\", the web notice that skipping a puzzle plays an ad");
    }
  }

  SceneNode* box = c.scene.find("Box");
  // The icon moves in its own parent's coordinates but aims at Box's local position. With
  // different parents the same numbers would mean another place on the screen. A missing Box is
  // skipped, as need() has reported it.
  if (g->tween_mc && box && g->tween_mc->parent() != box->parent())
    c.error(g->tween_mc.get(), "tween_mc and \"Box\" must share a parent (the icon flies to Box's local position)");

  if (Custom_Script* cs = g->Custom_Script.get()) {
    // The index runs from 0 to 5 but the field names run from 1 to 6, so box_sprite(0) is reported
    // as box_sprite1.
    for (int k = 0; k < 6; ++k) {
      const std::string& skin = cs->box_sprite(k);
      const std::string field = "Custom_Script.box_sprite" + std::to_string(k + 1);
      if (skin.empty())
        c.error(&cs->node(), field + " is empty (boxes with that skin are invisible)");
      else if (!c.scene.resources().picture(skin))
        c.error(&cs->node(), field + ": no picture \"" + skin + "\"");
    }
    for (const std::string& cur : cs->cursor_arr)
      if (!c.scene.resources().picture(cur))
        c.error(&cs->node(), "Custom_Script.cursor_arr: no picture \"" + cur + "\"");
  }

  // Sounds: one player; every name the game plays is listed; every clip is declared.
  const auto players = c.all("AudioManager");
  if (players.size() != 1)
    c.error(root, "the scene needs exactly one sound player (AudioManager), it has " + std::to_string(players.size()));
  // With several players, only the first in tree order has its sounds checked, and the names used
  // by the game and the buttons are compared with that list alone.
  if (!players.empty()) {
    auto* am = static_cast<AudioManager*>(players[0].second);
    std::set<std::string> listed;
    // This loop fills the set that the two loops below search, so it has to finish first. insert()
    // returns false in second for a name already present, which is how a repeated entry is found.
    // A name with an undeclared clip still counts as listed.
    for (const AudioManager::Sound& s : am->sounds) {
      if (!listed.insert(s.name).second) c.error(players[0].first, "sound \"" + s.name + "\" is listed twice");
      if (!c.scene.resources().sound(s.clip))
        c.error(players[0].first, "sound \"" + s.name + "\" plays clip \"" + s.clip + "\", which is not declared");
    }
    for (const std::string& name : game_sound_names())
      if (!listed.count(name))
        c.error(players[0].first, "the game plays \"" + name + "\", which the sound player does not list");
    for (const auto& [n, b] : c.all("UI_Button")) {
      const nlohmann::json s = field(*b, "sound");
      // A button with no sound, or an empty one, is allowed. Only a name that the player does not
      // list is an error.
      if (s.is_string() && !s.get<std::string>().empty() && !listed.count(s.get<std::string>()))
        c.error(n, "UI_Button.sound \"" + s.get<std::string>() + "\" is not listed by the sound player");
    }
  }
}

// Checks how rooms, passages, spots, doors and containers refer to each other by number. Most of
// these links exist only in node names, so renaming a node can break one without any reference
// becoming unset.
void room_rules(Checker& c) {
  Global* g = c.scene.root().get<Global>();
  // Without the zoom container the checks that look for a view are skipped. The number and name
  // checks still run.
  SceneNode* zc = g ? g->zoom_container.get() : nullptr;
  // The k > 0 test keeps a "Bg0" from counting as a valid destination and rejects negative numbers
  // before a name is built.
  auto room_exists = [&](int k) { return k > 0 && c.scene.find("Bg" + std::to_string(k)) != nullptr; };

  for (const auto& [n, b] : c.all("Bg_Enter")) {
    if (n->parent() != &c.scene.root() || view_number(*n, "Bg") < 1)
      c.error(n, "Bg_Enter belongs on a room \"Bg\" + k under the root");
    for (const char* side : {"left_bg_num", "right_bg_num"}) {
      const nlohmann::json v = field(*b, side);
      // Zero means there is no neighbour on that side, and a value that is not an integer is read
      // the same way. A negative number is not zero and no room matches it, so it is reported.
      const int k = v.is_number_integer() ? v.get<int>() : 0;
      if (k != 0 && !room_exists(k))
        c.error(n, std::string("Bg_Enter.") + side + ": no room \"Bg" + std::to_string(k) + "\"");
    }
    c.numbers(*n, "Bg_Enter.seen_true", field(*b, "seen_true").get<std::string>());
  }
  for (const auto& [n, b] : c.all("Bgmove")) {
    const std::string& name = n->name();
    // The two room arrows also carry Bgmove, but they have fixed names without a room number, so
    // they must be passed over before the name is parsed.
    if (name == "left_arw" || name == "right_arw") continue;
    // "pas3" gives "3", and the passage is valid if Bg3 exists. The length test keeps substr(3)
    // from throwing on a shorter name.
    const IntParse p = parse_int(name.size() > 3 ? std::string_view(name).substr(3) : std::string_view());
    if (!p.ok() || !room_exists(p.value)) c.error(n, "a passage is named \"pas\" + an existing room number");
  }

  std::map<int, SceneNode*> spots;
  for (const auto& [n, b] : c.all("Zoom_Touch")) {
    // The first four characters are skipped whatever they are, so "spot12" and "area12" both open
    // view 12.
    const IntParse p = parse_int(n->name().size() > 4 ? std::string_view(n->name()).substr(4) : std::string_view());
    if (!p.ok() || !Global::flag_index_ok(p.value) || p.value == 0) {
      c.error(n, "a spot's name carries its view number 1 ... 104 from the fifth character on (\"spot12\")");
      continue;
    }
    // Two spots may open the same view, so this is only a warning, unlike the error for a repeated
    // door number below. The map then keeps the later spot.
    if (spots.count(p.value))
      c.warn(n, "a second spot opens view " + std::to_string(p.value) + " (also " + path_of(*spots[p.value]) + ")");
    spots[p.value] = n;
    if (zc && !zc->find_child("zoom" + std::to_string(p.value)))
      c.error(n, "opens view \"zoom" + std::to_string(p.value) + "\", which the zoom container lacks");
    // The walk climbs until it meets a direct child of the zoom container and reports the spot if
    // that child is a numbered view. A spot elsewhere in the container is not reported.
    for (SceneNode* a = n->parent(); a; a = a->parent())
      if (zc && a->parent() == zc && (view_number(*a, "zoom") >= 0 || view_number(*a, "inner") >= 0))
        c.error(n, "a spot inside a view (" + path_of(*a) + ") is not allowed");
    if (!n->find_child("panel")) c.warn(n, "a spot without a \"panel\" child has no unsolved look");
    c.numbers(*n, "Zoom_Touch.seen_true", field(*b, "seen_true").get<std::string>());
    c.conditions(*n, "Zoom_Touch.zoom_end_conditions", field(*b, "zoom_end_conditions").get<std::string>());
  }

  std::map<int, SceneNode*> doors;
  for (const auto& [n, b] : c.all("Door_script")) {
    // A non-zero door_val wins over the name. With door_val 0, "door7" gives 7, and a name that
    // cannot be parsed gives -1, which the range test below then reports.
    int k = field(*b, "door_val").get<int>();
    if (k == 0) {
      const IntParse p = parse_int(n->name().size() > 4 ? std::string_view(n->name()).substr(4) : std::string_view());
      k = p.ok() ? p.value : -1;
    }
    if (!Global::flag_index_ok(k) || k == 0) {
      c.error(n, "door number (door_val, or the name after \"door\") must be 1 ... 104");
      continue;
    }
    // Unlike spots, doors may not share a number. The later door replaces the earlier one in the
    // map, so a third one is reported against the second.
    if (doors.count(k)) c.error(n, "door number " + std::to_string(k) + " is also used by " + path_of(*doors[k]));
    doors[k] = n;
    // Both fields hold a single integer here, and 0 means unset. In the puzzles and objects
    // iobj_remove is a text list that goes through removals().
    for (const char* f : {"saw_another_hint", "iobj_remove"}) {
      const int v = field(*b, f).get<int>();
      if (v != 0 && !Global::flag_index_ok(v))
        c.error(n, std::string("Door_script.") + f + ": " + std::to_string(v) + " is outside 0 ... 104");
    }
    const int removed = field(*b, "iobj_remove").get<int>();
    // Called directly because there is no list to split. Numbers out of range were reported in the
    // loop above and are kept out, so one mistake gives one message.
    if (removed > 0 && Global::flag_index_ok(removed)) c.uncollectable_removal(*n, "Door_script.iobj_remove", removed);
  }

  for (const auto& [n, b] : c.all("Tap_Caption")) {
    const int v = field(*b, "until_hit").get<int>();
    if (v != 0 && !Global::flag_index_ok(v))
      c.error(n, "Tap_Caption.until_hit: " + std::to_string(v) + " is outside 0 ... 104");
  }

  const auto containers = c.all("Container_Zoom");
  // The warning is given once, on the second container in tree order, even when there are three or
  // more. All of them are still checked below.
  if (containers.size() > 1)
    c.warn(containers[1].first, "a second Container_Zoom appends its pieces behind the first one's");
  for (const auto& [n, b] : containers)
    for (int k = 1; k <= 10; ++k) {
      const std::string text = field(*b, "inner" + std::to_string(k)).get<std::string>();
      // A blank field means that this inner view is not used, so neither its numbers nor its node
      // is demanded. Text in inner3, for example, requires a child "inner3" in the zoom container.
      if (trim_ascii(text).empty()) continue;
      c.numbers(*n, "Container_Zoom.inner" + std::to_string(k), text);
      if (zc && !zc->find_child("inner" + std::to_string(k)))
        c.error(n, "Container_Zoom.inner" + std::to_string(k) + ": the zoom container has no \"inner" +
                       std::to_string(k) + "\"");
    }
}

}  // namespace lk::check
