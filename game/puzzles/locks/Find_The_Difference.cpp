/*
 * Sorts each tap into a found difference, the skip button or a miss, and tests for the end after
 * every find. on_frame does the sorting; click_fun closes input, starts the circles of the pair
 * and schedules check_fun, which either reports success or opens input again. There is no separate
 * list of finds: the fill amount of the circles is the progress, read by circled and erased by
 * on_deactivate.
 */
#include "game/puzzles/locks/Find_The_Difference.h"

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/rooms/Property.h"
#include "game/ui/Feedback.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void Find_The_Difference::bind(Binder<Find_The_Difference>& b) {
  b.field("total_differences", &Find_The_Difference::total_differences)
      .field("two_side_differences", &Find_The_Difference::two_side_differences)
      .field("Skip", &Find_The_Difference::Skip);
  b.op("check_fun", &Find_The_Difference::check_fun)
      .op("skip_fun", &Find_The_Difference::skip_fun)
      .op("skip_visible", &Find_The_Difference::skip_visible)
      .op("open_fun", &Find_The_Difference::open_fun)
      .op("move_enab_fun", &Find_The_Difference::move_enab_fun);
  b.reset([] { Global = {}; });
}

void Find_The_Difference::on_first_frame() {
  Global = G::find_global(node());
  for (int k = 1; k <= total_differences; ++k) {
    for (char side : {'a', 'b'}) {
      SceneNode* spot = node().find_child(std::string(1, side) + std::to_string(k));
      if (!spot) continue;
      spot->add_collider();
      Property& p = spot->add<Property>();
      // Left spots get a collider and a Property in either case. With two_side_differences false
      // they lack this id, so a tap on one is neither a find nor a miss: it hits a node, which
      // on_frame then drops.
      if (side == 'b' || two_side_differences) p.id = "difference";
    }
  }
}

void Find_The_Difference::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &Find_The_Difference::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void Find_The_Difference::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  // A miss needs open input, so a tap while circles are being drawn is not crossed out.
  if (!hit && move && G::zoom && scene().input().primary_went_down() && !frame_.solved() &&
      on_pictures(scene().input().pointer_world())) {
    // A tap on the pictures that found no difference is crossed out where it landed.
    Feedback::miss(node(), scene().input().pointer_world());
    return;
  }
  if (!hit) return;
  const Property* p = hit->get<Property>();
  if (!(p && p->id == "difference") && hit->name() != "skip") return;
  current_target = hit;
  click_fun(*hit);
}

void Find_The_Difference::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  for (int k = 1; k <= total_differences; ++k)
    for (char side : {'a', 'b'})
      if (SceneNode* c = circle(side, k)) {
        // A fill still running would draw the circle again after the reset.
        scene().tweens().kill(*c);
        if (FillImage* f = c->fill()) f->fill_amount = 0;
      }
  // A check still pending from this visit returns on its old ticket before it would reopen input,
  // so that has to happen here.
  move = true;
}

void Find_The_Difference::click_fun(SceneNode& clip) {
  if (clip.name() == "skip") {
    move = false;
    skip_val = true;
    skip_fun();
    return;
  }
  const std::string& name = clip.name();
  // The spot number is the name without its first letter: "b3" gives 3, and both "b3/circle" and
  // "a3/circle" are filled. A one-letter name yields an empty text.
  const std::optional<int> k = parse_int_logged(name.size() > 1 ? std::string_view(name).substr(1) : std::string_view(),
                                                clip.path() + " Find_The_Difference spot number");
  if (!k) return;
  // Input closes only after the number has been read, because the return above schedules no check
  // that would open it again.
  move = false;
  SceneNode* parent = clip.parent();
  for (const char* side : {"b", "a"})
    if (SceneNode* c = parent ? parent->find(side + std::to_string(*k) + "/circle") : nullptr)
      scene().tweens().fill(*c, 1, 0.5f);
  // The fill takes 0.5 s and circled accepts only a full circle, so a check earlier than that
  // would miss the newest find.
  invoke(this, &Find_The_Difference::check_fun, 0.6f, frame_.ticket());
}

void Find_The_Difference::check_fun(puzzles::Ticket t) {
  // A skip passes both this ticket test and the count below, but still has to get through the clue
  // gate.
  if (!skip_val && !frame_.current(t)) return;
  const bool done = skip_val || circled() >= total_differences;
  if (done && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &Find_The_Difference::open_fun, 0.3f, t);
    return;
  }
  move = true;
}

void Find_The_Difference::skip_fun() {
  skip_val = true;
  if (scene().platform_id() == PlatformId::WebPage)
    if (G* g = Global.get()) g->gd_ads_calling();
  invoke(this, &Find_The_Difference::check_fun, 0.1f, frame_.ticket());
}

void Find_The_Difference::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void Find_The_Difference::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

void Find_The_Difference::move_enab_fun() { move = true; }

bool Find_The_Difference::on_pictures(Vec2 world) const {
  for (size_t i = 0; i < node().child_count(); ++i) {
    const SceneNode* c = node().child(i);
    if (c->sprite() && c->active_in_hierarchy() && c->sprite_drawn_bounds().contains(world)) return true;
  }
  return false;
}

// Only the left circle of a pair is counted, so 8 differences give 8, not 16. Tapping a found pair
// again adds nothing, since circles are counted and not taps. A difference without a left circle
// never counts, which leaves a skip as the only way to finish.
int Find_The_Difference::circled() const {
  int n = 0;
  for (int k = 1; k <= total_differences; ++k) {
    const SceneNode* c = circle('a', k);
    if (c && c->fill() && c->fill()->fill_amount == 1) ++n;
  }
  return n;
}

SceneNode* Find_The_Difference::circle(char side, int k) const {
  return node().find(std::string(1, side) + std::to_string(k) + "/circle");
}

}  // namespace lk
