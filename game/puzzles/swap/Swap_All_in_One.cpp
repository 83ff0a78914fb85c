/*
 * Runs one board in three ways chosen by how_many_empty: tiles that trade in pairs, one empty
 * place, or several empty places with movable pieces. on_frame picks the matching click handler;
 * an accepted move goes through trade, which schedules check_fun to settle and judge the board and
 * then succeed or reopen input. `move` blocks taps while a move runs, and gate_held_ records that
 * this board closed the global mouse gate, so it reopens only what it closed itself. The handlers
 * rely on the rules that on_first_frame reads into board_ and main_arr.
 */
#include "game/puzzles/swap/Swap_All_in_One.h"

#include <algorithm>
#include <cmath>

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace sp = swap_pieces;
namespace rules_ns = puzzles::swap;

void Swap_All_in_One::bind(Binder<Swap_All_in_One>& b) {
  b.field("path_arr", &Swap_All_in_One::path_arr);
  b.field("path_available", &Swap_All_in_One::path_available);
  b.field("answer", &Swap_All_in_One::answer);
  b.field("how_many_empty", &Swap_All_in_One::how_many_empty);
  b.field("check_value_only", &Swap_All_in_One::check_value_only);
  b.field("self_puzzle", &Swap_All_in_One::self_puzzle);
  b.field("_moveDuration", &Swap_All_in_One::_moveDuration);
  b.field("_moveEffect", &Swap_All_in_One::_moveEffect);
  b.field("move_with_rot", &Swap_All_in_One::move_with_rot);
  b.field("move_effect", &Swap_All_in_One::move_effect);
  b.field("Skip", &Swap_All_in_One::Skip);
  b.field("saw_another_hint", &Swap_All_in_One::saw_another_hint);
  b.field("iobj_remove", &Swap_All_in_One::iobj_remove);
  b.field("iobj_conditions", &Swap_All_in_One::iobj_conditions);
  b.op("click_fun", &Swap_All_in_One::click_fun)
      .op("single_empty_click_fun", &Swap_All_in_One::single_empty_click_fun)
      .op("multi_empty_click_fun", &Swap_All_in_One::multi_empty_click_fun)
      .op("move_enab_fun", &Swap_All_in_One::move_enab_fun)
      .op("check_fun", &Swap_All_in_One::check_fun)
      .op("skip_fun", &Swap_All_in_One::skip_fun)
      .op("skip_visible", &Swap_All_in_One::skip_visible)
      .op("open_fun", &Swap_All_in_One::open_fun);
  b.reset([] { Global = {}; });
}

void Swap_All_in_One::on_first_frame() {
  Global = G::find_global(node());
  const std::string where = node().path() + " Swap_All_in_One.";
  std::vector<rules_ns::TextProblem> problems;
  // Problems in the scene texts are collected and logged instead of stopping the setup; the board
  // goes on with whatever was read.
  board_ = rules_ns::read_all_in_one(path_arr, answer, how_many_empty, check_value_only, path_available, problems);
  for (const rules_ns::TextProblem& p : problems) log_error(where + p.field + ": " + p.message);
  answer_arr = board_.answer;
  main_arr = board_.paths;
  // A finite value is moved to the nearer limit, so -1 becomes 0; NaN and infinity become 0.3. NaN
  // compares false with both limits, which is why isfinite is tested first.
  if (!std::isfinite(_moveDuration) || _moveDuration < 0 || _moveDuration > kMaxMoveDuration) {
    const float was = _moveDuration;
    _moveDuration = std::isfinite(was) ? std::clamp(was, 0.0f, kMaxMoveDuration) : 0.3f;
    log_warning(where + "_moveDuration " + std::to_string(was) + " s is outside 0 ... 5 s; using " +
                std::to_string(_moveDuration));
  }
  if (!_moveEffect.empty() && !ease_from_name(_moveEffect.c_str(), ease_)) {
    log_error(where + "_moveEffect: no curve \"" + _moveEffect + "\"; using the default");
    ease_ = Ease::Default;
  }
  for (int p = 1; p <= board_.places; ++p) {
    SceneNode* n = sp::piece(node(), p);
    if (!n) {
      log_error(where + "path_arr: place " + std::to_string(p) + " has no node \"b" + std::to_string(p) + "\"");
      continue;
    }
    Property* pr = sp::prepare(*n, p);
    // `pro` 1 marks a movable piece for multi_empty_click_fun. With 9 places and 3 empty, b1 ...
    // b6 are marked and b7 ... b9 are not.
    if (how_many_empty > 1 && p <= board_.places - how_many_empty) pr->pro = 1;
  }
  // With one empty place, the node of the last place plays the empty one. mclip2 keeps it for the
  // whole run, so on_deactivate leaves it set in this case.
  if (how_many_empty == 1) mclip2 = sp::piece(node(), board_.places);
}

void Swap_All_in_One::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, self_puzzle ? 0 : 1, iobj_remove, saw_another_hint))
    invoke(this, &Swap_All_in_One::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void Swap_All_in_One::on_frame() {
  // The trail is drawn on each frame, before the tap test, because it is needed while a move runs
  // and no tap arrives.
  trail();
  SceneNode* hit = frame_.pointer_hit(*this, move);
  // Nodes without a Property are dropped, except the two named controls that the click handlers
  // know by name.
  if (!hit || (!hit->get<Property>() && hit->name() != "skip" && hit->name() != "view")) return;
  current_target = hit;
  if (how_many_empty <= 0)
    click_fun();
  else if (how_many_empty == 1)
    single_empty_click_fun();
  else
    multi_empty_click_fun();
}

void Swap_All_in_One::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  Tweens& tw = scene().tweens();
  // Both sequences end before the scales are restored: the pulse writes the scale, and the
  // callback in swap_Sequence could start a new pulse.
  scale_Sequence.kill();
  swap_Sequence.kill();
  for (int p = 1; p <= board_.places; ++p) {
    SceneNode* n = sp::piece(node(), p);
    Property* pr = n ? n->get<Property>() : nullptr;
    if (!pr) continue;
    sp::glow(*n, false);
    sp::restore(tw, *n, *pr);
    pr->val = p;
  }
  // Ghosts are hidden, not removed, so the pool can use them again after the view reopens.
  for (NodeRef& g : ghosts_)
    if (SceneNode* n = g.get()) {
      tw.kill(*n);
      n->set_active(false);
    }
  mclip1 = NodeRef();
  if (how_many_empty != 1) mclip2 = NodeRef();
  move = true;
  if (gate_held_ && !frame_.solved()) G::mouse_enabled = true;
  gate_held_ = false;
}

// Returns true when the tap was on the skip button and has been dealt with, so the click handlers
// stop there. `move` goes false to hold further taps until check_fun runs.
bool Swap_All_in_One::skip_tap(SceneNode& c) {
  if (c.name() != "skip") return false;
  move = false;
  skip_val = true;
  skip_fun();
  return true;
}

void Swap_All_in_One::click_fun() {
  SceneNode* c = current_target.get();
  if (!c || skip_tap(*c)) return;
  G* g = Global.get();
  Tweens& tw = scene().tweens();
  if (c->name() == "view") {
    // A tap on the view itself shows where the selected tile may go, which has a meaning only when
    // paths limit the moves.
    if (mclip1 && path_available) flip();
    return;
  }
  Property* p = c->get<Property>();
  if (!p) return;
  SceneNode* first = mclip1.get();
  Property* p1 = first ? first->get<Property>() : nullptr;
  // No valid first pick yet: this tile becomes it and pulses until a second tap.
  if (!p1) {
    if (g) g->Play_Sound("clk_snd");
    mclip1 = c;
    scale_Sequence = sp::pulse(tw, *c, p->scale);
    sp::set_order(*c, *p, 5);
    current_target = NodeRef();
    if (g && g->testing && path_available) flip();
    return;
  }
  if (c == first) return;
  mclip2 = c;
  scale_Sequence.kill();
  tw.kill(*first);
  first->local_scale = p1->scale;
  // A refused pair drops both picks. Neither `move` nor the gate has been touched yet, so nothing
  // has to be reopened.
  if (path_available && !rules_ns::listed(main_arr, p1->val, p->val)) {
    refuse_sound();
    sp::set_order(*first, *p1);
    sp::set_order(*c, *p);
    mclip1 = mclip2 = NodeRef();
    return;
  }
  close_gate();
  move = false;
  trade(*first, *c);
}

void Swap_All_in_One::single_empty_click_fun() {
  SceneNode* c = current_target.get();
  if (!c || skip_tap(*c)) return;
  Property* p = c->get<Property>();
  if (!p) return;
  sp::set_order(*c, *p);
  SceneNode* empty = mclip2.get();
  Property* pe = empty ? empty->get<Property>() : nullptr;
  // A set mclip1 means a piece is already on its way; a tap on the empty place itself does
  // nothing.
  if (mclip1 || c == empty) return;
  if (!pe) {
    log_error(node().path() + " Swap_All_in_One: the board has no empty place \"b" + std::to_string(board_.places) +
              "\"");
    return;
  }
  G* g = Global.get();
  Tweens& tw = scene().tweens();
  // The gate closes before the path is tested, so the refusal below must reopen it, which
  // move_enab_fun does 0.2 s later.
  close_gate();
  move = false;
  if (g) g->Play_Sound("clk_snd");
  mclip1 = c;
  scale_Sequence = sp::pop(tw, *c, p->scale, 1.2f);
  sp::set_order(*c, *p, 5);
  current_target = NodeRef();
  if (!path_available || rules_ns::listed(main_arr, p->val, pe->val)) {
    trade(*c, *empty);
    return;
  }
  refuse_sound();
  mclip1 = NodeRef();
  invoke(this, &Swap_All_in_One::move_enab_fun, 0.2f, frame_.ticket());
}

void Swap_All_in_One::multi_empty_click_fun() {
  SceneNode* c = current_target.get();
  if (!c || skip_tap(*c)) return;
  G* g = Global.get();
  Tweens& tw = scene().tweens();
  if (c->name() == "view") {
    if (mclip1 && path_available) flip();
    return;
  }
  Property* p = c->get<Property>();
  if (!p || !move) return;
  SceneNode* piece = mclip1.get();
  Property* pp = piece ? piece->get<Property>() : nullptr;
  // Tapping a piece selects it in place of an earlier one, whose size and drawing order are put
  // back first. Tapping the selected piece again restarts its pulse.
  if (p->pro == 1) {
    scale_Sequence.kill();
    if (pp) {
      tw.kill(*piece);
      piece->local_scale = pp->scale;
      sp::set_order(*piece, *pp);
    }
    tw.kill(*c);
    c->local_scale = p->scale;
    sp::set_order(*c, *p);
    if (g) g->Play_Sound("clk_snd");
    mclip1 = c;
    scale_Sequence = sp::pulse(tw, *c, p->scale);
    sp::set_order(*c, *p, 5);
    current_target = NodeRef();
    return;
  }
  // An empty place counts as a target only while a piece is selected.
  if (p->pro != 0 || !pp) return;
  mclip2 = c;
  move = false;
  if (!path_available || rules_ns::listed(main_arr, pp->val, p->val)) {
    // The pulse pauses for the pop and starts again from the recorded scale afterwards, so the
    // two never write the scale at once.
    scale_Sequence.kill();
    tw.kill(*piece);
    piece->local_scale = pp->scale;
    swap_Sequence = sp::pop(tw, *piece, pp->scale, 1.4f);
    const NodeRef ref = piece;
    // The callback holds a NodeRef and compares it with mclip1, so a piece that is gone or no
    // longer selected does not start pulsing.
    swap_Sequence.append_callback(this, [this, ref] {
      SceneNode* n = ref.get();
      const Property* q = n ? n->get<Property>() : nullptr;
      if (q && mclip1.get() == n) scale_Sequence = sp::pulse(scene().tweens(), *n, q->scale);
    });
    trade(*piece, *c);
    return;
  }
  // After a refusal the piece stays selected and only the target is dropped. This handler never
  // closes the gate, so the delayed call just has to set `move` again.
  piece->local_scale = pp->scale;
  refuse_sound();
  sp::set_order(*c, *p);
  mclip2 = NodeRef();
  invoke(this, &Swap_All_in_One::move_enab_fun, 0.2f, frame_.ticket());
}

void Swap_All_in_One::move_enab_fun(puzzles::Ticket t) {
  if (!frame_.current(t)) return;
  move = true;
  // Input comes back only if this board still holds the gate it closed (a success or another
  // action may have closed it since).
  if (gate_held_ && !frame_.solved()) G::mouse_enabled = true;
  gate_held_ = false;
}

void Swap_All_in_One::check_fun(puzzles::Ticket t) {
  if (!frame_.current(t)) return;
  bool solved = false;
  // A skip goes straight to the success step, without settling or judging the tiles.
  if (!skip_val) {
    const int mode = board_.mode();
    // Mode 1 keeps the empty place, mode 2+ the selected piece, for the next move.
    sp::settle(state(), mode != 2, mode != 1);
    if (mode == 2)
      if (SceneNode* piece = mclip1.get())
        if (Property* pp = piece->get<Property>()) sp::set_order(*piece, *pp);
    // rules() is used instead of board_ because it adds the ids that the tiles carry now.
    const rules_ns::AllInOne b = rules();
    const int judged = b.judged();
    // Old glows go out first, so a piece moved off its right place does not stay lit.
    for (int k = 1; k <= judged; ++k)
      if (SceneNode* n = sp::piece(node(), k)) sp::glow(*n, false);
    const rules_ns::Vals v = sp::vals(node(), b.places);
    const rules_ns::PlacedCount placed = rules_ns::count_all_in_one(b, v);
    // Pieces are counted in any case, but their glow is held back until the clue has been seen,
    // unless self_puzzle.
    if (self_puzzle || frame_.clue_seen())
      for (int k : placed.glowing)
        if (SceneNode* n = sp::piece(node(), k)) sp::glow(*n, true);
    std::string text;
    for (int k = 1; k <= judged && size_t(k) <= v.size(); ++k) text += std::to_string(v[size_t(k - 1)]) + ",";
    log_info(text);
    log_info("cnt..." + std::to_string(placed.count));
    solved = rules_ns::all_in_one_solved(b, placed.count);
  }
  // When the board is solved but the clue gate says no, control falls through to the lines that
  // reopen input, and play goes on.
  if ((solved || skip_val) && frame_.clue_gate(self_puzzle ? 0 : 1)) {
    // Input stays closed after success: a trade started now could succeed a second time.
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions)) {
      // Giving up the claim while the gate is still closed keeps on_deactivate and move_enab_fun
      // from reopening it after the success.
      gate_held_ = false;
      invoke(this, &Swap_All_in_One::open_fun, 0.3f, t);
    }
    return;
  }
  move = true;
  if (gate_held_) G::mouse_enabled = true;
  gate_held_ = false;
}

void Swap_All_in_One::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  // The ticket ties the skip to this opening of the view; check_fun does nothing if the view has
  // been left by then.
  invoke(this, &Swap_All_in_One::check_fun, 0.1f, frame_.ticket());
}

void Swap_All_in_One::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void Swap_All_in_One::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

// Works on a copy, so board_ keeps the rules as read. Place k fills ids[k - 1], and a missing tile
// gives an empty id.
rules_ns::AllInOne Swap_All_in_One::rules() const {
  rules_ns::AllInOne b = board_;
  for (int k = 1; k <= b.places; ++k) {
    const SceneNode* n = sp::piece(node(), k);
    const Property* p = n ? n->get<Property>() : nullptr;
    b.ids[size_t(k - 1)] = p ? p->id : std::string();
  }
  return b;
}

int Swap_All_in_One::live_ghosts() const {
  int n = 0;
  for (const NodeRef& g : ghosts_)
    if (g && g->active_self()) ++n;
  return n;
}

void Swap_All_in_One::flip() {
  sp::flip_neighbours(scene().tweens(), node(), board_.places, main_arr, mclip1.get(), 0.2f);
}

void Swap_All_in_One::trade(SceneNode& a, SceneNode& b) {
  Tweens& tw = scene().tweens();
  if (G* g = Global.get()) g->Play_Sound("move_btn_snd");
  sp::trade(tw, a, b, state(), _moveDuration, ease_);
  if (move_with_rot)
    for (SceneNode* n : {&a, &b}) {
      // Two half turns make one full turn, so the tile ends as it began: from 0 the targets are
      // 180 and 360, each taking half of the move. Rounding keeps small errors from adding up over
      // many moves.
      const float r = std::nearbyint(n->local_euler.z + 180.0f);
      SequenceRef s = tw.sequence();
      s.append(tw.rotate_z(*n, r, _moveDuration * 0.5f)).append(tw.rotate_z(*n, r + 180.0f, _moveDuration * 0.5f));
    }
  // The check waits 0.1 s longer than the move: a 0.3 s move is judged after 0.4 s.
  invoke(this, &Swap_All_in_One::check_fun, _moveDuration + 0.1f, frame_.ticket());
}

void Swap_All_in_One::refuse_sound() {
  if (G* g = Global.get()) {
    g->Play_Sound("wrong_clk_snd");
    g->shake_effect();
  }
}

// Must be followed by check_fun, move_enab_fun or on_deactivate, which use gate_held_ to decide
// whether to reopen the mouse.
void Swap_All_in_One::close_gate() {
  G::mouse_enabled = false;
  gate_held_ = true;
}

void Swap_All_in_One::trail() {
  SceneNode* sel = mclip1.get();
  const Property* ps = sel ? sel->get<Property>() : nullptr;
  G* g = Global.get();
  // A trail appears only while a selected piece is moving, that is, with `move` false and mclip1
  // set.
  if (move || !ps || !move_effect || !g) return;
  SceneNode* templ = g->Move_effect_template.get();
  if (!templ) return;
  // The ghosts come from a small pool, reused oldest first, so a long move cannot pile them up.
  if (ghosts_.size() < kTrailPool) {
    SceneNode& made = scene().instantiate(*templ, &node());
    made.set_name("trail");
    ghosts_.push_back(&made);
  }
  const size_t slot = ghosts_.size() < kTrailPool ? ghosts_.size() - 1 : next_ghost_++ % kTrailPool;
  SceneNode* ghost = ghosts_[slot].get();
  if (!ghost) return;
  Tweens& tw = scene().tweens();
  // A reused ghost may still be fading; without the kill the old fade would go on changing it and
  // could hide it early.
  tw.kill(*ghost);
  ghost->set_active(true);
  // The ghost lies over the board, so its collider is turned off to keep it from catching taps.
  if (BoxCollider* c = ghost->collider()) c->enabled = false;
  ghost->local_position = sel->local_position;
  ghost->local_scale = ps->scale;
  Sprite& s = ghost->sprite() ? *ghost->sprite() : ghost->add_sprite();
  if (const Sprite* from = sel->sprite()) s = *from;
  // One step below the moving piece, so the ghost is drawn behind it.
  s.sorting_order = (sel->sprite() ? sel->sprite()->sorting_order : ps->sort_order) - 1;
  s.set_alpha(0.5f);
  const NodeRef ref = ghost;
  tw.fade(*ghost, 0, _moveDuration * 0.5f).on_complete(this, [ref] {
    if (SceneNode* n = ref.get()) n->set_active(false);
  });
}

}  // namespace lk
