/*
 * Records where the player is in a running game and later walks a freshly started one back there.
 * place_of reads the room and view from node names and the container view from Global's statics,
 * so it has to run before those are reset. restore_place then drives the new scene with frames and
 * taps: title first, then the room, then the view, whose spot is looked for inside that room, and
 * the container view last. folder_signature stands apart and touches no scene.
 */
#include "game/tools/live_reload.h"

#include <filesystem>
#include <sstream>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/inventory/box_add.h"
#include "game/rooms/Container_Zoom.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk {
namespace fs = std::filesystem;

// An error on a single file does not end the walk, since increment clears ec when it succeeds; an
// error from increment itself does. A folder that cannot be opened gives an empty text.
std::string folder_signature(const std::string& dir) {
  std::ostringstream out;
  std::error_code ec;
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const auto size = it->file_size(ec);
    const auto time = static_cast<long long>(it->last_write_time(ec).time_since_epoch().count());
    std::ostringstream line;
    line << it->path().string() << ' ' << size << ' ' << time;
    lines.push_back(line.str());
  }
  // The directory iterator promises no order; unsorted, an unchanged folder could give two
  // different texts.
  std::sort(lines.begin(), lines.end());
  for (const std::string& l : lines) out << l << '\n';
  return out.str();
}

PlaceInGame place_of(Scene& scene) {
  PlaceInGame p;
  SceneNode* title = scene.find("Title");
  p.playing = !title || !title->active_self();
  // Bg12 gives room 12, while Bg alone or Bg1a is passed over; of several active rooms the last
  // child wins.
  for (auto& c : scene.root().children())
    if (c->active_self() && c->name().rfind("Bg", 0) == 0 && c->name().size() > 2 &&
        c->name().find_first_not_of("0123456789", 2) == std::string::npos)
      if (const IntParse n = parse_int(c->name().substr(2)); n.ok()) p.room = n.value;
  // A view hides its room; the controller still knows which room it belongs to.
  if (p.playing && p.room == 0 && scene.root_behaviour<Global>()) p.room = Global::current_bg;
  if (SceneNode* zc = scene.find("zoom_container"))
    for (auto& c : zc->children())
      if (c->active_self() && c->name().rfind("zoom", 0) == 0 && c->name().size() > 4 &&
          c->name().find_first_not_of("0123456789", 4) == std::string::npos)
        if (const IntParse n = parse_int(c->name().substr(4)); n.ok()) p.view = n.value;
  if (p.playing && Global::inner_open) p.inner = Global::current_inner_num;
  return p;
}

namespace {

void run(Scene& s, float seconds) {
  // The count is cut to a whole number: 0.5 s gives 30 frames.
  for (int i = 0; i < int(seconds * 60); ++i) s.frame(1.f / 60.f);
}

bool shown_room(Scene& s) {
  for (auto& c : s.root().children())
    if (c->active_self() && c->name().rfind("Bg", 0) == 0) return true;
  return false;
}

// The node must have a collider. The press lasts one frame, and the frames after the release let
// the tap take effect.
void tap_at(Scene& s, const SceneNode& n) {
  const Vec2 px = s.viewport().world_to_screen(n.local_to_world(n.collider()->offset));
  s.input().pointer_down(px);
  s.frame(1.f / 60.f);
  s.input().pointer_up(px);
  run(s, 1.0f);
}

// Depth first. The whole number must match, so view 1 does not take spot12.
SceneNode* find_spot(SceneNode& n, int view) {
  const std::string& name = n.name();
  if (name.size() > 4 && name.rfind("spot", 0) == 0 && name.substr(4) == std::to_string(view) && n.collider())
    return &n;
  for (auto& c : n.children())
    if (SceneNode* f = find_spot(*c, view)) return f;
  return nullptr;
}

}  // namespace

std::string restore_place(Scene& scene, const PlaceInGame& place) {
  if (!place.playing) return "";
  run(scene, 0.2f);  // first frames: the title reads the save before anything may write it
  SceneNode* title = scene.find("Title");
  if (title && title->active_self()) {
    bool resumed = false;
    for (auto& b : title->behaviours())
      if (b->class_info() && b->class_info()->name == "Title") resumed = Registry::instance().call(*b, "resume_fun");
    if (!resumed) return "the title offers no resume";
    // Until a room is shown and input is open again (the title fades out first).
    for (int i = 0; i < 600 && !(shown_room(scene) && Global::mouse_enabled); ++i) scene.frame(1.f / 60.f);
    run(scene, 0.5f);
  }
  std::string missing;
  if (place.room > 0) {
    SceneNode* room = scene.find("Bg" + std::to_string(place.room));
    if (!room) {
      missing += "room Bg" + std::to_string(place.room) + " is gone; ";
    } else if (!room->active_self()) {
      // The room is switched directly, not through a door, so the other rooms are hidden and
      // current_bg is set by hand.
      for (auto& c : scene.root().children())
        if (c.get() != room && c->active_self() && c->name().rfind("Bg", 0) == 0) c->set_active(false);
      room->set_active(true);
      Global::current_bg = place.room;
      run(scene, 0.5f);
    }
  }
  if (place.view > 0) {
    SceneNode* room = scene.find("Bg" + std::to_string(place.room));
    SceneNode* spot = room ? find_spot(*room, place.view) : nullptr;
    if (!spot) {
      missing += "no spot opens view " + std::to_string(place.view) + "; ";
    } else {
      tap_at(scene, *spot);
    }
  }
  if (place.inner > 0) {
    // Opened as the player opens it: a tap on the container's item in the bar.
    const Global* g = scene.root_behaviour<Global>();
    const int k = place.inner;
    // The first number listed for the container is its item; with k above 10 or an empty list it
    // stays 0 and nothing is tapped.
    const int item =
        k <= 10 && !Container_Zoom::inner_vals[size_t(k)].empty() ? Container_Zoom::inner_vals[size_t(k)][0] : 0;
    SceneNode* box = g && item > 0 ? box_add::box_of_item(g->Boxes.get(), item) : nullptr;
    SceneNode* picture = box ? box_add::shown_picture(*box) : nullptr;
    // The check after the tap also covers a missing box, picture or collider: they end in the same
    // message as a tap that opened nothing.
    if (picture && picture->collider()) tap_at(scene, *picture);
    if (!Global::inner_open || Global::current_inner_num != place.inner)
      missing += "the container view inner" + std::to_string(place.inner) + " did not open again; ";
  }
  return missing;
}

}  // namespace lk
