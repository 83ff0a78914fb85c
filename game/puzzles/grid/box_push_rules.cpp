/*
 * Holds the rules of box pushing as plain functions on a BoxBoard, with no scene access.
 * build_box_board turns level codes into the board, and box_press then checks and applies one move
 * at a time, reporting what changed so that the caller can animate it. A box is recorded twice, by
 * cell in have_box and by number in box, and a push must update both along with pro.
 */
#include "game/puzzles/grid/box_push_rules.h"

namespace lk::puzzles::grid {

int BoxBoard::boxes_placed() const {
  int n = 0;
  for (std::size_t k = 0; k < box.size(); ++k)
    if (box_on_target(int(k))) ++n;
  return n;
}

const std::vector<int>& fixed_box_level() {
  // The only open row holds cells 16 to 23: player on 17, boxes on 19 and 22, targets on 21 and
  // 22. Three presses to the right solve it: a step to 18, then pushes that take the first box to
  // 20 and 21.
  static const std::vector<int> level = {
      0, 0, 0, 0, 0, 0, 0, 0,  //
      1, 1, 1, 1, 1, 1, 1, 1,  //
      1, 3, 0, 2, 0, 5, 6, 1,  //
      1, 1, 1, 1, 1, 1, 1, 1,  //
      0, 0, 0, 0, 0, 0, 0, 0,  //
  };
  return level;
}

BoxBoard build_box_board(const std::vector<int>& codes, int row_count) {
  BoxBoard b;
  if (row_count < 1) return b;
  b.row_count = row_count;
  const std::size_t n = codes.size();
  b.pro.assign(n, 0);
  b.fit.assign(n, false);
  b.have_box.assign(n, 0);
  for (std::size_t c = 0; c < n; ++c) {
    const int code = codes[c];
    switch (code) {
      case 3:
        // The first start code wins; a later one is plain floor. The start cell keeps mark 0
        // because the player's position is held in man.
        if (b.man < 0) b.man = int(c);
        break;
      case 5:
        b.fit[c] = true;
        break;
      case 6:
        b.fit[c] = true;
        b.box.push_back(int(c));
        // Taken after push_back, so the stored number is the box index + 1 and 0 can mean no box.
        b.have_box[c] = int(b.box.size());
        b.pro[c] = 6;
        break;
      case 2:
        b.box.push_back(int(c));
        b.have_box[c] = int(b.box.size());
        b.pro[c] = 2;
        break;
      default:
        b.pro[c] = code;
    }
  }
  return b;
}

int box_step(const BoxBoard& b, int dir) {
  switch (dir) {
    case 0:
      return -1;
    case 1:
      return 1;
    case 2:
      return -b.row_count;
    default:
      return b.row_count;
  }
}

namespace {

// The cell `k` steps from `p` in direction `dir`, when it exists and lies on p's row (left,
// right) or column (up, down); otherwise -1.
int along(const BoxBoard& b, int p, int dir, int k) {
  const int q = p + k * box_step(b, dir);
  if (q < 0 || q >= b.cells()) return -1;
  // Index arithmetic alone would wrap round: with 8 to a row, one step right of cell 23 is 24,
  // which is on the next row, so -1 is returned.
  if (dir <= 1 ? b.row(q) != b.row(p) : b.col(q) != b.col(p)) return -1;
  return q;
}

bool holds_box(int pro) { return pro == 2 || pro == 6; }

}  // namespace

Press box_press(BoxBoard& b, int dir) {
  Press r;
  const int p = b.man;
  r.man_from = r.man_to = p;
  if (p < 0 || p >= b.cells() || dir < 0 || dir > 3) return r;
  const int q1 = along(b, p, dir, 1);
  const int q2 = along(b, p, dir, 2);
  if (q1 >= 0 && b.pro[std::size_t(q1)] == 0) {
    b.pro[std::size_t(p)] = 0;
    b.pro[std::size_t(q1)] = 3;
    b.man = q1;
    r.kind = Press::Step;
    r.man_to = q1;
    return r;
  }
  // Only the cell straight behind the box is examined, so two boxes in a line cannot be pushed
  // together.
  if (q1 >= 0 && q2 >= 0 && b.pro[std::size_t(q2)] == 0 && holds_box(b.pro[std::size_t(q1)]) &&
      b.have_box[std::size_t(q1)] > 0) {
    const int k = b.have_box[std::size_t(q1)] - 1;
    b.pro[std::size_t(p)] = 0;
    b.pro[std::size_t(q1)] = 3;
    // A pushed box gets mark 2 even on a target; whether it counts as placed comes from fit, which
    // a push leaves alone.
    b.pro[std::size_t(q2)] = 2;
    b.have_box[std::size_t(q2)] = k + 1;
    b.have_box[std::size_t(q1)] = 0;
    b.box[std::size_t(k)] = q2;
    b.man = q1;
    r.kind = Press::Push;
    r.man_to = q1;
    r.box = k;
    r.box_to = q2;
  }
  return r;
}

}  // namespace lk::puzzles::grid
