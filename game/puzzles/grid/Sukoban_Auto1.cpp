/*
 * Plays a box-pushing level by applying each arrow press to board_ and then moving the scene nodes
 * to match. The first frame builds the board and its nodes; on_frame turns a held key or a pointer
 * hit into current_target and calls btn_clk, which asks box_press for the outcome. The move flag
 * is false while a step is under way, and move_enab_fun or check_fun opens it again. board_ is the
 * authority and counts from 0, while node names and the Property numbers val, pos, row and col
 * count from 1. Leaving the view rebuilds board_ from level_arr and puts the nodes back.
 */
#include "game/puzzles/grid/Sukoban_Auto1.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace grid = puzzles::grid;

namespace {

// Accepts null, so callers can pass the result of find_child directly for parts a scene may lack,
// such as "glow".
void show(SceneNode* n, bool on) {
  if (n) n->set_active(on);
}

}  // namespace

void Sukoban_Auto1::bind(Binder<Sukoban_Auto1>& b) {
  b.field("level_arr", &Sukoban_Auto1::level_arr)
      .field("row_count", &Sukoban_Auto1::row_count)
      .field("seen_val", &Sukoban_Auto1::seen_val)
      .field("saw_another_hint", &Sukoban_Auto1::saw_another_hint)
      .field("iobj_remove", &Sukoban_Auto1::iobj_remove)
      .field("iobj_conditions", &Sukoban_Auto1::iobj_conditions)
      .field("Skip", &Sukoban_Auto1::Skip)
      .field("skip_val", &Sukoban_Auto1::skip_val);
  b.op("btn_clk", &Sukoban_Auto1::btn_clk)
      .op("move_enab_fun", &Sukoban_Auto1::move_enab_fun)
      .op("check_fun", &Sukoban_Auto1::check_fun)
      .op("skip_fun", &Sukoban_Auto1::skip_fun)
      .op("skip_visible", &Sukoban_Auto1::skip_visible)
      .op("open_fun", &Sukoban_Auto1::open_fun);
  b.reset([] { Global = {}; });
}

// Cells and boxes are looked up by name on each call, so the names given in on_first_frame must
// stay as they are: index 0 is "b1" or "box1".
SceneNode* Sukoban_Auto1::cell(int c) const { return node().find_child("b" + std::to_string(c + 1)); }
SceneNode* Sukoban_Auto1::box(int k) const { return node().find_child("box" + std::to_string(k + 1)); }

// Columns become x and rows become negative y. With 8 to a row, cell 19 is column 3, row 2 and
// lands at (3, -2, 0). A missing node or a cell of -1 is ignored.
void Sukoban_Auto1::place(SceneNode* n, int c) const {
  // Every piece goes by the cell's own number, so a box on a row's last cell stays in that row.
  if (n && c >= 0) n->local_position = {float(board_.col(c)), float(-board_.row(c)), 0};
}

void Sukoban_Auto1::on_first_frame() {
  Global = G::find_global(node());
  arrow_mc = node().find_child("arrow_mc");
  man_mc = node().find_child("man_mc");
  for (int n = 1; n <= 4; ++n)
    if (SceneNode* btn = arrow_mc ? arrow_mc->find_child("btn" + std::to_string(n)) : nullptr) {
      // on_frame accepts a hit only with the id "button", and btn_clk derives the direction from
      // val, so both must be set before input can work.
      Property& p = btn->add<Property>();
      p.val = n;
      p.id = "button";
      btn->add_collider();
    }
  if (row_count < 1) {
    log_error(node().path() + ": Sukoban_Auto1.row_count must be at least 1; no board is built");
    return;
  }
  board_ = grid::build_box_board(level_arr, row_count);
  box_cnt = int(board_.box.size());
  const SceneNode* cell_t = node().find_child("b_mc");
  const SceneNode* wall_t = node().find_child("block_mc");
  const SceneNode* box_t = node().find_child("box_mc");
  const SceneNode* ans_t = node().find_child("ans_mc");
  // This check comes before any copy is made, so a scene lacking one template gets no partial
  // board. built_ stays false, and btn_clk then reopens input without moving anything.
  if (!cell_t || !wall_t || !box_t || !ans_t) {
    log_error(node().path() + ": Sukoban_Auto1 needs the templates b_mc, block_mc, box_mc and ans_mc");
    return;
  }
  Scene& s = scene();
  auto copy = [&](const SceneNode* t, const std::string& name, int c) {
    SceneNode& n = s.instantiate(*t, &node());
    n.set_name(name);
    n.local_scale = {1, 1, 1};
    place(&n, c);
    return &n;
  };
  // Walls and targets are numbered in the order they are met, not by cell. In the fixed level the
  // first wall is on cell 8, so "block1" stands on "b9".
  int walls = 0, targets = 0;
  for (int c = 0; c < board_.cells(); ++c) {
    SceneNode* cn = copy(cell_t, "b" + std::to_string(c + 1), c);
    Property& p = cn->add<Property>();
    p.val = c + 1;
    p.row = board_.row(c) + 1;
    p.col = board_.col(c) + 1;
    p.id = board_.fit[size_t(c)] ? "fit" : "none";
    p.pro = board_.pro[size_t(c)];
    p.have_box = board_.have_box[size_t(c)];
    // Tests the raw level code, so only code 1 gets a wall node. Another blocking code, such as 4,
    // stops the player with nothing shown.
    if (level_arr[size_t(c)] == 1) {
      Property& w = copy(wall_t, "block" + std::to_string(++walls), c)->add<Property>();
      w.pro = 1;
      w.id = "block";
    }
    if (board_.fit[size_t(c)]) copy(ans_t, "ans" + std::to_string(++targets), c);
  }
  // Box k of board_ becomes node "box" + (k + 1). box_press reports boxes by the same index, so
  // this pairing must hold for as long as the board lives.
  for (int k = 0; k < box_cnt; ++k) {
    SceneNode* bn = copy(box_t, "box" + std::to_string(k + 1), board_.box[size_t(k)]);
    Property& p = bn->add<Property>();
    p.val = k + 1;
    p.pos = board_.box[size_t(k)] + 1;
    p.id = board_.box_on_target(k) ? "fit" : "none";
    show(bn->find_child("glow"), board_.box_on_target(k));
  }
  if (SceneNode* man = man_mc.get()) {
    if (board_.man >= 0) {
      man->add<Property>().pos = board_.man + 1;
      place(man, board_.man);
    } else {
      log_error(node().path() + ": Sukoban_Auto1's level has no player start (code 3)");
    }
  }
  built_ = true;
  show(node().find_child("arrow_alert"), true);
}

void Sukoban_Auto1::on_activate() {
  Global = G::find_global(node());
  scene().claim_arrow_keys(node());  // the arrow keys push the man while the board is shown
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &Sukoban_Auto1::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void Sukoban_Auto1::on_frame() {
  if (!move || !G::zoom) return;
  const Input& in = scene().input();
  // The order matches btn1 to btn4 and the directions 0 to 3. With two keys held the earlier one
  // wins, so Left beats Up, and the pointer is not read in that frame.
  static constexpr Key keys[] = {Key::Left, Key::Right, Key::Up, Key::Down};
  for (int d = 0; d < 4; ++d)
    if (in.key_held(keys[d])) {
      current_target = arrow_mc ? arrow_mc->find_child("btn" + std::to_string(d + 1)) : nullptr;
      if (current_target) btn_clk();
      return;
    }
  SceneNode* hit = frame_.pointer_hit(*this, move);
  if (!hit) return;
  const Property* p = hit->get<Property>();
  if (hit->name() != "skip" && !(p && p->id == "button")) return;
  current_target = hit;
  btn_clk();
}

void Sukoban_Auto1::on_deactivate() {
  scene().release_arrow_keys(node());
  // The arrow keys are released before this test, so they are given up even when the board itself
  // is not reset.
  if (!frame_.deactivate(Global.get())) return;
  move = true;
  if (!built_) return;
  Tweens& tw = scene().tweens();
  // Rebuilding from the same codes numbers the boxes in the same order, so each existing box node
  // gets its own start cell back.
  board_ = grid::build_box_board(level_arr, row_count);
  // The reset gives a box-on-target cell the plain box mark; the rules treat both alike.
  for (int& pro : board_.pro)
    if (pro == 6) pro = 2;
  for (int c = 0; c < board_.cells(); ++c)
    if (SceneNode* cn = cell(c))
      if (Property* p = cn->get<Property>()) {
        p->pro = board_.pro[size_t(c)];
        p->id = board_.fit[size_t(c)] ? "fit" : "none";
        if (board_.have_box[size_t(c)] > 0) p->have_box = board_.have_box[size_t(c)];
      }
  for (int k = 0; k < box_cnt; ++k)
    if (SceneNode* bn = box(k)) {
      // The tween is stopped before the box is placed; a move still running would carry it away
      // from its start cell again.
      tw.kill(*bn);
      place(bn, board_.box[size_t(k)]);
      if (Property* p = bn->get<Property>()) {
        p->pos = board_.box[size_t(k)] + 1;
        p->id = board_.box_on_target(k) ? "fit" : "none";
      }
      show(bn->find_child("glow"), board_.box_on_target(k));
    }
  if (SceneNode* man = man_mc.get()) {
    tw.kill(*man);
    place(man, board_.man);
    if (Property* p = man->get<Property>()) p->pos = board_.man + 1;
  }
  for (int n = 1; n <= 4; ++n)
    if (SceneNode* btn = arrow_mc ? arrow_mc->find_child("btn" + std::to_string(n)) : nullptr)
      if (SceneNode* glow = btn->find_child("glow")) {
        // An arrow's glow may be halfway through its fade, so the fade is stopped and the glow
        // made transparent by hand.
        tw.kill(*glow);
        if (Sprite* sp = glow->sprite()) sp->set_alpha(0);
      }
}

void Sukoban_Auto1::btn_clk() {
  SceneNode* t = current_target.get();
  if (!t) return;
  // Closes input for the whole press. A path out of this method must either set move again or
  // schedule a call that can, or the board stays locked.
  move = false;
  if (t->name() == "skip") {
    skip_val = true;
    skip_fun();
    return;
  }
  Tweens& tw = scene().tweens();
  if (SceneNode* glow = t->find_child("glow")) {
    tw.kill(*glow);
    SequenceRef seq = tw.sequence();
    seq.append(tw.fade(*glow, 1, 0.2f)).append(tw.fade(*glow, 0, 0.2f));
  }
  show(node().find_child("arrow_alert"), false);
  const Property* bp = t->get<Property>();
  // val 1 to 4 becomes direction 0 to 3, so btn3 gives 2, which is up. A target that is not a
  // button gives -1 and is turned away below.
  const int dir = bp && bp->id == "button" ? bp->val - 1 : -1;
  SceneNode* man = man_mc.get();
  if (man && dir >= 0 && dir <= 3) {
    // Indexed by direction. Left and right differ only by mirroring; up and down add a quarter
    // turn, with down mirrored as well. The figure turns even when the press turns out to be
    // blocked.
    static constexpr float sx[] = {-1, 1, 1, -1};
    static constexpr float rz[] = {0, 0, 90, 90};
    man->local_scale = {sx[dir], 1, 1};
    tw.rotate_z(*man, rz[dir], 0.1f);
  }
  if (!built_ || dir < 0 || dir > 3) {
    move = true;
    return;
  }
  // box_press changes board_ at once, while the nodes take kStepTime to catch up. That is why move
  // must stay false until the tweens are over.
  const grid::Press r = grid::box_press(board_, dir);
  auto sync_cell = [&](int c) {
    if (SceneNode* cn = cell(c))
      if (Property* p = cn->get<Property>()) {
        p->pro = board_.pro[size_t(c)];
        p->have_box = board_.have_box[size_t(c)];
      }
  };
  if (r.kind == grid::Press::Nothing) {
    move = true;
    return;
  }
  // Both cells changed in board_: the old one became free and the new one holds the player. Their
  // Property copies are refreshed from it.
  sync_cell(r.man_from);
  sync_cell(r.man_to);
  if (man) {
    if (Property* p = man->get<Property>()) p->pos = r.man_to + 1;
    tw.move(*man, {float(board_.col(r.man_to)), float(-board_.row(r.man_to)), 0}, kStepTime);
  }
  if (r.kind == grid::Press::Step) {
    invoke(this, &Sukoban_Auto1::move_enab_fun, kStepTime, frame_.ticket());
    return;
  }
  sync_cell(r.box_to);
  SceneNode* bn = box(r.box);
  const bool fit = board_.fit[size_t(r.box_to)];
  if (bn) {
    tw.move(*bn, {float(board_.col(r.box_to)), float(-board_.row(r.box_to)), 0}, kStepTime);
    if (Property* p = bn->get<Property>()) {
      p->pos = r.box_to + 1;
      p->id = fit ? "fit" : "none";
    }
  }
  // Only a push that ends on a target can complete the level, so only that one runs the test. Any
  // other push leaves this box off target and merely waits for the step to end.
  if (fit) {
    invoke(this, &Sukoban_Auto1::check_fun, kStepTime, frame_.ticket());
  } else {
    if (bn) show(bn->find_child("glow"), false);
    invoke(this, &Sukoban_Auto1::move_enab_fun, kStepTime, frame_.ticket());
  }
}

void Sukoban_Auto1::move_enab_fun(puzzles::Ticket t) {
  // A call left over from an earlier visit must not open input while a step of the present visit
  // is still running.
  if (frame_.current(t)) move = true;
}

void Sukoban_Auto1::check_fun(puzzles::Ticket t) {
  // A pending skip still goes through after its visit has ended; an ordinary test from an old
  // visit is dropped, since board_ has been reset.
  if (!frame_.current(t) && !skip_val) return;
  int count = 0;
  if (!skip_val) {
    for (int k = 0; k < box_cnt; ++k) {
      // Reads board_ and not the nodes, and sets every box's glow in the same pass, so a box just
      // pushed onto a target lights up here when its move ends.
      const bool fit = board_.box_on_target(k);
      if (SceneNode* bn = box(k)) show(bn->find_child("glow"), fit);
      if (fit) ++count;
    }
    log_info("cnt..." + std::to_string(count));
  }
  if ((count >= box_cnt || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &Sukoban_Auto1::open_fun, 0.3f, t);
    return;
  }
  // Reached when boxes are still off target or the clue gate is closed. A skip from an old visit
  // can also get here, hence the ticket test.
  if (frame_.current(t)) move = true;
}

void Sukoban_Auto1::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &Sukoban_Auto1::check_fun, 0.1f, frame_.ticket());
}

void Sukoban_Auto1::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void Sukoban_Auto1::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

}  // namespace lk
