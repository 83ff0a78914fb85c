// Node steps shared by the swap and jump boards: pieces "b" + k with a Property whose val is the
// place they stand on, the selection pulse, the neighbour flip, trades and the reset.
#pragma once

#include <string>
#include <vector>

#include "game/puzzles/swap/swap_rules.h"
#include "game/rooms/Property.h"
#include "host/scene/node.h"
#include "host/time/tween.h"

namespace lk {
class Global;
}

namespace lk::swap_pieces {

// Child "b" + k of the board (null when missing or k < 1).
SceneNode* piece(const SceneNode& board, int k);
// The first of the nodes "b1" ... "b" + count whose Property.val is `place`.
SceneNode* node_at(const SceneNode& board, int count, int place);
// Gives node "b" + k a Property and a collider when it has none (scene values win) and sets
// val = k. The collider takes the sprite's size when the scene gave none.
Property* prepare(SceneNode& n, int k);
// Property.val of nodes 1 ... count (0 for a node without one).
puzzles::swap::Vals vals(const SceneNode& board, int count);

// The selection pulse: x and y to 115 % of `base` over 0.5 s and back, looping back and forth.
SequenceRef pulse(Tweens& tw, SceneNode& n, Vec3 base);
// A pop: x and y to `factor` of the recorded scale over 0.2 s and back over 0.2 s, once.
SequenceRef pop(Tweens& tw, SceneNode& n, Vec3 recorded, float factor);
// The flip that shows a target: to R = round(angle + 180) over `first` s, then to R - 180 over 0.5 s.
void flip(Tweens& tw, SceneNode& n, float first);
// Sorting order: the recorded one plus `raise`.
void set_order(SceneNode& n, const Property& p, int raise = 0);
// Stops every tween of the node (without completing them) and gives it its recorded position,
// scale, rotation and sorting order.
void restore(Tweens& tw, SceneNode& n, const Property& p);
// Leaving a board: restores nodes 1 ... count (as restore) and puts each back on its own place
// (val = k); nodes without a Property are passed over.
void restore_all(Tweens& tw, const SceneNode& board, int count);
// The node's "glow" child on or off (where it has one).
void glow(SceneNode& n, bool on);

// The selection and move state of a two-tap board.
struct TwoTap {
  NodeRef& mclip1;
  NodeRef& mclip2;
  Vec3& temp_pos1;
  Vec3& temp_pos2;
  SequenceRef& scale_Sequence;
};

enum class Tap { Nothing, Selected, Traded, Refused };

// A tap on a board node of the two-tap swap boards: with nothing selected the node is selected
// (pulse, raised); a second node listed for the first one's place (or any, with `listed_only`
// off) trades places with it over 0.2 s; one not listed is refused with the wrong sound and the
// shake, dropping the selection; the selected node itself does nothing.
Tap two_tap(Tweens& tw, Global* g, const puzzles::swap::Table& table, bool listed_only, TwoTap s, SceneNode& tapped);
// A tap on a two-tap board's nodes 1 ... count, or on its "view" (flips the neighbours of the
// selection, `flip_time` s, and gives Nothing); otherwise two_tap. While testing, a new selection
// flips its neighbours too.
Tap board_tap(Tweens& tw, Global* g, const SceneNode& board, int count, const puzzles::swap::Table& table,
              bool listed_only, TwoTap s, SceneNode& tapped, float flip_time);
// Moves a to b's place and b to a's (x, y, 0) over `duration`, keeping the positions in the
// state; b is drawn above a's recorded order.
void trade(Tweens& tw, SceneNode& a, SceneNode& b, TwoTap s, float duration, Ease ease = Ease::Default);
// Exchanges the vals of the two selected nodes and lowers them (after a trade has run).
void settle(TwoTap s, bool clear_first, bool clear_second);
// Flips every node standing on a place listed for the selected node's place.
void flip_neighbours(Tweens& tw, const SceneNode& board, int count, const puzzles::swap::Table& table,
                     const SceneNode* selected, float first);

}  // namespace lk::swap_pieces
