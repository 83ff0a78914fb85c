/*
 * Takes a door from its recorded state through a tap to its opened look. The first frame resolves
 * the door number and asks opened(): a recorded door loses its collider and gets the final look at
 * once, any other gets a collider and shows its panel. A tap on an unopened door records it in
 * Global::door_arr, saves, plays the panel animation and then flips, or slides and bursts;
 * hide_show_fun sets the final look. A looping flip skips the recording and keeps its collider, so
 * further taps still arrive.
 */
#include "game/rooms/Door_script.h"

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/core/show.h"
#include "game/core/text_formats.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void Door_script::bind(Binder<Door_script>& b) {
  b.field("move_clip", &Door_script::move_clip);
  b.field("Animation_Time", &Door_script::Animation_Time);
  b.field("skew_effect", &Door_script::skew_effect);
  b.field("loop_skew_effect", &Door_script::loop_skew_effect);
  b.field("moveX", &Door_script::moveX);
  b.field("moveY", &Door_script::moveY);
  b.field("zooming", &Door_script::zooming);
  b.field("saw_another_hint", &Door_script::saw_another_hint);
  b.field("iobj_remove", &Door_script::iobj_remove);
  b.field("door_val", &Door_script::door_val);
  b.field("open_eff", &Door_script::open_eff);
  b.field("hide_arr", &Door_script::hide_arr);
  b.field("show_arr", &Door_script::show_arr);
  b.op("hide_show_fun", &Door_script::hide_show_fun);
  b.reset([] { Global = {}; });
}

void Door_script::on_first_frame() {
  // Resolved before anything uses it: a plain sliding door without a move_clip slides itself.
  if (!move_clip) move_clip = &node();
  Global = G::find_global(node());
  // Has to come before the first opened() call, which answers false as long as door_ok_ is false.
  door_ok_ = resolve_door_number();

  SceneNode* panel = node().find_child("panel");
  SceneNode* object = node().find_child("object");
  if (opened()) {
    if (BoxCollider* c = node().collider()) c->enabled = false;
    hide_show_fun();
    place_move_clip();
  } else {
    node().add_collider();
    set_shown(panel, true);
    set_shown(object, false);
  }
  if (skew_effect || loop_skew_effect) {
    // Both scales are read before the object is squeezed to zero width below. In the other order
    // obj_scale would hold width 0 and flip() could never widen the object again.
    if (object) obj_scale = object->local_scale;
    if (panel) panel_scale = panel->local_scale;
    if (!opened() && object) object->local_scale = {0, obj_scale.y, obj_scale.z};
  }
}

void Door_script::on_press(const PointerEvent&) {
  if (zooming && !G::zoom) return;
  G* g = Global.get();
  // The clue and the item removal come before the opened check, so they do not depend on the door
  // having a usable number or still being closed.
  if (saw_another_hint != 0)
    G::set_flag(G::seen_arr, saw_another_hint, text::where(node(), "Door_script", "saw_another_hint"));
  if (iobj_remove != 0) remove_item();
  // A number that could not be used at the first frame is tried again, so a door_val set since
  // then counts.
  if (!door_ok_) door_ok_ = resolve_door_number();
  log_debug(std::string("door..true") + text::bool_text(opened()));
  if (!door_ok_ || opened()) return;

  if (!move_clip) move_clip = &node();
  move_clip->set_active(true);
  if (!loop_skew_effect) {
    // Recorded before SaveGame, so the save already sees the open door. Switching the collider off
    // keeps a second tap from starting the opening again.
    G::door_arr[size_t(door_val)] = true;
    if (BoxCollider* c = node().collider()) c->enabled = false;
  }
  if (g) {
    g->SaveGame();
    g->Play_Sound("Dooropen_snd");
  }
  SceneNode* panel = node().find_child("panel");
  play_animation(panel);

  if (loop_skew_effect) {
    // A turn still running is completed first, so its side is read from where it lands.
    if (flip_.active()) flip_.complete();
    set_child_shown(node(), "object", true);
    // A panel of width 0 means the object side is showing. Starting from width 1, the first tap
    // calls flip(true) and narrows the panel to 0; the next finds 0 and calls flip(false).
    flip(!(panel && panel->local_scale.x == 0));
  } else if (skew_effect) {
    set_child_shown(node(), "object", true);
    flip(true);
  } else {
    // The targets are absolute on both axes: moveX 0 with moveY 2 also slides the clip to x 0.
    // place_move_clip uses the same pair without a tween.
    if (moveX != 0 || moveY != 0) {
      scene().tweens().move_x(*move_clip, moveX, 0.4f);
      scene().tweens().move_y(*move_clip, moveY, 0.4f);
    }
    if (open_eff && g) g->open_eff_fun(&node());
    invoke(this, &Door_script::hide_show_fun, Animation_Time);
  }
}

// The order settles overlaps: a node in both lists ends up shown, and move_clip is shown last even
// if hide_arr names it.
void Door_script::hide_show_fun() {
  set_child_shown(node(), "panel", false);
  set_child_shown(node(), "object", true);
  for (const NodeRef& r : hide_arr) set_shown(r.get(), false);
  for (const NodeRef& r : show_arr) set_shown(r.get(), true);
  set_shown(move_clip.get(), true);
}

// A door_val of 0 means "take it from the name": "door12" gives 12. Door 0 is therefore reachable
// only through its name, as in "door0". Numbers past 104 are refused, which keeps the door_arr
// index in range.
bool Door_script::resolve_door_number() {
  const std::string w = text::where(node(), "Door_script", "door_val");
  if (door_val == 0) {
    const std::string& name = node().name();
    const std::optional<int> n = parse_flag_index(name.size() > 4 ? std::string_view(name).substr(4) : "", w);
    if (!n) return false;
    door_val = *n;
    return true;
  }
  if (!G::flag_index_ok(door_val)) {
    log_error(w + ": door number " + std::to_string(door_val) + " is outside 0 ... 104");
    return false;
  }
  return true;
}

// door_ok_ is tested first, so an unusable number is never used as an index.
bool Door_script::opened() const { return door_ok_ && G::door_arr[size_t(door_val)]; }

// Uses move_clip without a null check; the first frame has set it to the door itself if the scene
// gave none.
void Door_script::place_move_clip() {
  if (moveX == 0 && moveY == 0) return;
  move_clip->set_active(true);
  move_clip->local_position = {moveX, moveY, 0};
}

// to_object: the panel narrows to nothing, then the object widens; otherwise the reverse.
void Door_script::flip(bool to_object) {
  SceneNode* panel = node().find_child("panel");
  SceneNode* object = node().find_child("object");
  if (!panel || !object) {
    log_warning(node().path() + " Door_script: a flip needs both \"panel\" and \"object\"");
    // The tap has already recorded the door as open, so the opened look is applied even though no
    // flip can run.
    if (skew_effect && !loop_skew_effect) hide_show_fun();
    return;
  }
  Tweens& t = scene().tweens();
  // Kept in a member so the next tap on a looping door can complete it. The two halves run one
  // after the other, 0.3 s each, so a full turn takes 0.6 s.
  flip_ = t.sequence();
  if (to_object)
    flip_.append(t.scale(*panel, {0, panel_scale.y, panel_scale.z}, 0.3f)).append(t.scale(*object, obj_scale, 0.3f));
  else
    flip_.append(t.scale(*object, {0, obj_scale.y, obj_scale.z}, 0.3f)).append(t.scale(*panel, panel_scale, 0.3f));
  // A looping door is left out, because hide_show_fun switches the panel off and the next turn
  // back needs it visible.
  if (skew_effect && !loop_skew_effect) {
    // The opened look of later runs, applied when the flip lands.
    flip_.append_callback(this, [this] {
      hide_show_fun();
      place_move_clip();
    });
  }
}

void Door_script::remove_item() {
  G* g = Global.get();
  if (!g) return;
  g->iobj_remove_fun(iobj_remove);
}

}  // namespace lk
