/*
 * Keeps the inventory bar's column of boxes in step with inv_arr: it builds the boxes at start,
 * adds one per arrival, closes gaps after removals and scrolls. Boxes are children of the column
 * from oldest to newest, with the newest on top at y 0 and each older one kStep lower. An arrival
 * runs as a timed chain, add_btn1, add_fun, clk_enab_fun, which ends by unlocking input. Moves are
 * tweened, so slots_ and scroll_y_ hold the heights that boxes and column are heading for, and
 * later steps calculate from those rather than from positions still in motion.
 */
#include "game/inventory/box_add.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/core/Global.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

namespace {
// Differences this small are rounding, not scrolling, and need no move back.
constexpr float kScrolledTolerance = 1e-4f;
}

void box_add::bind(Binder<box_add>& b) {
  b.op("add_btn1", &box_add::add_btn1)
      .op("add_btn", &box_add::add_btn)
      .op("add_fun", &box_add::add_fun)
      .op("clk_enab_fun", &box_add::clk_enab_fun)
      .op("i_remove", &box_add::i_remove)
      .op("down_arw_fun", &box_add::down_arw_fun)
      .op("up_arw_fun", &box_add::up_arw_fun)
      .op("i_box_move_enab_fun", &box_add::i_box_move_enab_fun);
  b.reset([] {
    Global = {};
    init_box_pos = 0;
  });
}

// ---- lifecycle ----------------------------------------------------------------------------

void box_add::on_first_frame() {
  Global = G::find_global(node());
  SceneNode* column = boxes();
  if (!column) return log_error(node().path() + " box_add: the controller has no Boxes column");
  init_box_pos = column->local_position.y;
  scroll_y_ = init_box_pos;
  const size_t count = G::inv_arr.size();
  // Older items go lower: with three items, the first goes to -2 kStep, the second to -kStep and
  // the last to 0.
  for (size_t i = 0; i < count; ++i) make_box(G::inv_arr[i], float(count - 1 - i) * -kStep);
}

// ---- arrival ------------------------------------------------------------------------------

void box_add::add_btn1(int item) {
  // Kept in a member because add_fun runs later without an argument. Input stays locked until
  // clk_enab_fun, which keeps a second pick-up from overwriting it.
  arriving_ = item;
  // A new box appears at the top, so a scrolled column first returns to its starting height.
  if (std::fabs(scroll_y_ - init_box_pos) > kScrolledTolerance) move_column(init_box_pos, 0.7f);
  add_btn();
  if (SceneNode* box = scene().find("Box")) {
    box->set_active(true);
    box->local_scale = {1, 1, 1};
    const std::vector<SceneNode*> live = live_boxes(boxes());
    const float sx = live.size() > 1 ? live[1]->local_scale.x : 1.f;
    scene().tweens().scale(*box, {100 * sx, 100, 0}, 0.6f);
  }
  invoke(this, &box_add::add_fun, 0.7f);
}

// Moves every box to its place one step down, newest first, which frees y 0 for the arrival. With
// two boxes, the newest goes to -kStep and the oldest to -2 kStep.
void box_add::add_btn() {
  const std::vector<SceneNode*> live = live_boxes(boxes());
  const size_t n = live.size();
  for (size_t i = 0; i < n; ++i) move_box(*live[n - 1 - i], float(i + 1) * -kStep, 0.3f);
}

void box_add::add_fun() {
  if (SceneNode* box = scene().find("Box")) box->set_active(false);
  const int item = arriving_;
  // The item may have been removed while its icon flew; then there is nothing to put away.
  const long listed = std::count(G::inv_arr.begin(), G::inv_arr.end(), item);
  long shown = 0;
  // A picture's sibling index is its item number, so this counts the boxes already showing the
  // item. Listed once and shown once means no new box; listed twice and shown once means one more.
  for (SceneNode* b : live_boxes(boxes()))
    if (SceneNode* pic = shown_picture(*b); pic && pic->sibling_index() == item) ++shown;
  if (listed > shown) make_box(item, 0);
  G* g = Global.get();
  if (g && g->tween_mc) {
    if (SceneNode* icon = G::child_at(g->tween_mc.get(), item, "box_add.add_fun tween_mc")) icon->set_active(false);
    if (SceneNode* eff = g->tween_mc->find_child("effect")) eff->set_active(false);
  }
  // Input comes back 0.3 s later, about 1 s after the pick-up.
  invoke(this, &box_add::clk_enab_fun, 0.3f);
}

// Clearing tween_val lets Object_Collect accept presses again. The mouse stays off once the ending
// has locked input, as this call may arrive after that.
void box_add::clk_enab_fun() {
  G::tween_val = 0;
  if (!G::ending_locked) G::mouse_enabled = true;
}

// ---- removal ------------------------------------------------------------------------------

void box_add::i_remove(SceneNode* remove_box) {
  if (!remove_box) return;
  const std::vector<SceneNode*> live = live_boxes(boxes());
  // Also refuses a box already marked for destruction, since live_boxes leaves those out; removing
  // one twice would shift the others twice.
  const auto it = std::find(live.begin(), live.end(), remove_box);
  if (it == live.end()) return log_error("box_add.i_remove: " + remove_box->path() + " is not a box of the column");
  const size_t s = size_t(it - live.begin());
  slots_.erase(
      std::remove_if(slots_.begin(), slots_.end(), [&](const Slot& sl) { return sl.box == NodeRef(remove_box); }),
      slots_.end());
  // Stops the box's running move before the node goes away.
  scene().tweens().kill(*remove_box);
  scene().destroy(*remove_box);
  // Boxes before s are older and lie below the gap, so each rises one step; newer ones stay. With
  // boxes at -2 kStep, -kStep and 0, removing the middle one brings the oldest to -kStep.
  for (size_t i = s; i-- > 0;) {
    // Starts from the height the box is heading for, so two removals in quick succession add up to
    // two full steps.
    const float y = box_y(*live[i]) + kStep;
    move_box(*live[i], y, 0.3f);
  }
}

// ---- scrolling ----------------------------------------------------------------------------

void box_add::down_arw_fun() {
  // i_box_move is false while a scroll runs. It returns after 0.6 s, just after the 0.5 s move, so
  // quick clicks do not stack up.
  if (!G::i_box_move) return;
  const std::vector<SceneNode*> live = live_boxes(boxes());
  SceneNode* down = scene().find("inventory/i_btn/ipanel_down");
  if (live.empty() || !down) return;
  // The front box is the oldest and lowest; once it is above the arrow there is nothing further
  // down to bring up.
  if (down->world_position().y < logical_world_y(*live.front())) return;
  G::i_box_move = false;
  move_column(scroll_y_ + kStep, 0.5f);
  invoke(this, &box_add::i_box_move_enab_fun, 0.6f);
}

void box_add::up_arw_fun() {
  if (!G::i_box_move) return;
  const std::vector<SceneNode*> live = live_boxes(boxes());
  SceneNode* up = scene().find("inventory/i_btn/ipanel_up");
  if (live.empty() || !up) return;
  // The mirror case: the back box is the newest and highest, and once it is below the upper arrow
  // the column goes no lower.
  if (up->world_position().y > logical_world_y(*live.back())) return;
  G::i_box_move = false;
  move_column(scroll_y_ - kStep, 0.5f);
  invoke(this, &box_add::i_box_move_enab_fun, 0.6f);
}

void box_add::i_box_move_enab_fun() { G::i_box_move = true; }

// ---- helpers ------------------------------------------------------------------------------

std::vector<SceneNode*> box_add::live_boxes(const SceneNode* column) {
  std::vector<SceneNode*> out;
  if (!column) return out;
  out.reserve(column->child_count());
  for (const auto& c : column->children())
    if (!c->pending_destroy()) out.push_back(c.get());
  return out;
}

// A box holds a picture for each item and shows one, so the first active child tells which item it
// carries. Null when none is active.
SceneNode* box_add::shown_picture(const SceneNode& box) {
  for (const auto& c : box.children())
    if (c->active_self()) return c.get();
  return nullptr;
}

// If several boxes show the item, the oldest is returned.
SceneNode* box_add::box_of_item(const SceneNode* column, int item) {
  for (SceneNode* b : live_boxes(column))
    if (SceneNode* pic = shown_picture(*b); pic && pic->sibling_index() == item) return b;
  return nullptr;
}

void box_add::give_trigger(SceneNode& picture) {
  if (picture.collider()) return;
  BoxCollider& c = picture.add_collider();
  const float sx = picture.local_scale.x != 0 ? picture.local_scale.x : 1.f;
  const float sy = picture.local_scale.y != 0 ? picture.local_scale.y : 1.f;
  // The size is in the picture's own units, so dividing by its scale gives 0.5 by 0.5 in box
  // units: at scale 0.25 the size is 2. A scale of 0 counts as 1 to avoid dividing by zero.
  c.size = {0.5f / sx, 0.5f / sy};
  c.trigger = true;
}

box_add* box_add::of(lk::Global* g) { return g ? G::on<box_add>(g->box_add) : nullptr; }

float box_add::box_y(const SceneNode& box) const {
  // A box without a record has not been moved by this class, so its actual position serves.
  const Slot* s = slot(box);
  return s ? s->y : box.local_position.y;
}

// The pointer leads into slots_ and becomes invalid when a record is added or erased; do not keep
// it.
box_add::Slot* box_add::slot(const SceneNode& box) {
  for (Slot& s : slots_)
    if (s.box.get() == &box) return &s;
  return nullptr;
}

const box_add::Slot* box_add::slot(const SceneNode& box) const {
  for (const Slot& s : slots_)
    if (s.box.get() == &box) return &s;
  return nullptr;
}

SceneNode* box_add::boxes() const {
  G* g = Global.get();
  return g ? g->Boxes.get() : nullptr;
}

SceneNode* box_add::make_box(int item, float y) {
  G* g = Global.get();
  SceneNode* column = boxes();
  if (!g || !g->iBox || !column) {
    log_error("box_add: no iBox template or Boxes column");
    return nullptr;
  }
  SceneNode& box = scene().instantiate(*g->iBox, column);
  box.set_active(true);
  box.local_position = {0, y, 0};
  box.local_scale = {1, 1, 1};
  // The record starts at the height the box was placed at, so box_y is right before any move.
  slots_.push_back({NodeRef(&box), y, {}});
  if (SceneNode* pic = G::child_at(&box, item, "box_add: iBox picture of item")) {
    pic->set_active(true);
    give_trigger(*pic);
  }
  return &box;
}

void box_add::move_box(SceneNode& box, float y, float seconds) {
  Slot* s = slot(box);
  if (!s) {
    slots_.push_back({NodeRef(&box), y, {}});
    s = &slots_.back();
  }
  // The old move must end first, or two tweens would both write the height.
  s->tween.kill();
  s->y = y;
  s->tween = scene().tweens().move_y(box, y, seconds);
}

void box_add::move_column(float y, float seconds) {
  SceneNode* column = boxes();
  if (!column) return;
  scroll_tween_.kill();
  // Set at once, not when the tween ends, so scroll tests and further steps see the final height.
  scroll_y_ = y;
  scroll_tween_ = scene().tweens().move_y(*column, y, seconds);
}

float box_add::logical_world_y(SceneNode& box) {
  // The world y the box will have once the running moves end: the arrow tests then do not
  // depend on how far a tween has come.
  SceneNode* column = boxes();
  if (!column) return box.world_position().y;
  // Puts the final heights in place just long enough to read the world position, then restores
  // them, so the running tweens and the picture on screen are not disturbed.
  const float column_now = column->local_position.y, box_now = box.local_position.y;
  column->local_position.y = scroll_y_;
  box.local_position.y = box_y(box);
  const float y = box.world_position().y;
  column->local_position.y = column_now;
  box.local_position.y = box_now;
  return y;
}

}  // namespace lk
