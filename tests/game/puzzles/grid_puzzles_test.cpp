// The grid puzzles played the way a player does, under the fixed step: tile rings on both boards,
// box pushing by buttons and arrow keys, the sliding maze and the photo tiles. Each covers
// playing, failing, skipping, leaving (also in the middle of a move), the clue gate and a success
// that is saved before its view closes.
#include <algorithm>
#include <cmath>

#include "game/puzzles/grid/Move_Row_Col.h"
#include "game/puzzles/grid/Photo_5_3.h"
#include "game/puzzles/grid/Photo_5_4.h"
#include "game/puzzles/grid/Sukoban_Auto1.h"
#include "game/puzzles/grid/move_puzzle1.h"
#include "game/puzzles/grid/move_puzzle3.h"
#include "game/rooms/Property.h"
#include "puzzles_fixture.h"

namespace lk::test {
namespace {

// Each value is a view's number, and the tests also use it as the index into Global::code_arr,
// Global::seen_arr and the saved code_arr, so two boards with the same number would share their
// solved state and their clue.
constexpr int kHex = 30, kButtons = 31, kBoxes = 32, kMaze = 33, kPhoto = 34, kPhoto4 = 35;

// An empty child gives a path that ends in a slash, such as zoom_container/zoom30/, and the tests
// rely on n() resolving it to the view's own node, where the boards other than the box board have
// their component. The box board sits one level lower, on the child "board".
std::string at(int view, const std::string& child) {
  return "zoom_container/zoom" + std::to_string(view) + "/" + child;
}

// The tests call the builders from `extra`, which is set before start_game(), and open the view
// afterwards. The builders add a Property only to the hexagon's tiles and to some buttons, so the
// slots and positions read from other pieces depend on what the board itself attaches.
class GridPuzzles : public PuzzlesFixture {
 protected:
  // The hexagon's 19 tiles, 70 px between neighbours (slot 3 in the middle).
  void hex_board(int k = kHex) {
    SceneNode& v = view(k);
    v.add<move_puzzle3>();
    // d holds six unit directions 60 degrees apart, clockwise from straight up. For the same i,
    // inner is one step out, corner two steps out, and edge the sum of two neighbouring
    // directions: edge[0] = 13 gets (0.866, 1.5), at 70 px about (60.6, 105).
    const float d[6][2] = {{0, 1}, {0.866f, 0.5f}, {0.866f, -0.5f}, {0, -1}, {-0.866f, -0.5f}, {-0.866f, 0.5f}};
    const int inner[6] = {11, 1, 4, 6, 5, 2}, corner[6] = {12, 14, 16, 19, 17, 15}, edge[6] = {13, 8, 10, 18, 9, 7};
    // Slot 3 is in none of the three lists, so its zeroed entry leaves it at the centre. Entry 0
    // is unused because slots count from 1.
    Vec3 pos[20]{};
    for (int i = 0; i < 6; ++i) {
      pos[inner[i]] = {d[i][0], d[i][1], 0};
      pos[corner[i]] = {2 * d[i][0], 2 * d[i][1], 0};
      // The % 6 closes the circle: for i = 5 the neighbours are d[5] and d[0], which puts slot 7
      // at (-0.866, 1.5).
      pos[edge[i]] = {d[i][0] + d[(i + 1) % 6][0], d[i][1] + d[(i + 1) % 6][1], 0};
    }
    for (int s = 1; s <= 19; ++s) {
      SceneNode& t = v.add_child("b" + std::to_string(s));
      t.local_position = {pos[s].x * 70, pos[s].y * 70, 0};
      t.add_collider().size = {50, 50};
      // The scene check reports a hexagon tile that lacks this id, so each tile carries it.
      t.add<Property>().id = "b_num";
    }
  }
  // The button board: 16 slot nodes on a 4 x 4 grid, buttons 1, 2 and 7 (2 and 7 made pressable
  // by the scene), one badly named button.
  void button_board() {
    SceneNode& v = view(kButtons);
    v.add<move_puzzle1>();
    // Column and row are whole numbers before the cast to float: slot 7 has column 2 and row 1 and
    // stands at (40, 80).
    for (int s = 1; s <= 16; ++s)
      v.add_child("b" + std::to_string(s)).local_position = {float((s - 1) % 4) * 70 - 100,
                                                             float((s - 1) / 4) * -70 + 150, 0};
    for (int k : {1, 2, 7}) {
      SceneNode& b = v.add_child("btn" + std::to_string(k));
      b.local_position = {float(k) * 60 - 200, -250, 0};
      b.add_collider().size = {50, 50};
      // Button 1 gets no Property here, yet the ring test expects a tap on it to turn ring 1, so
      // the board has to make that button pressable itself.
      if (k != 1) b.add<Property>();
    }
    // This one has the collider and Property of a pressable button, so only its name can keep it
    // from turning a ring.
    SceneNode& bad = v.add_child("btnX");
    bad.local_position = {300, -250, 0};
    bad.add_collider().size = {50, 50};
    bad.add<Property>();
  }
  // Box pushing with the fixed level, 1 unit = 50 px.
  Sukoban_Auto1& box_board(int seen_val = 0) {
    SceneNode& v = view(kBoxes);
    SceneNode& b = v.add_child("board");
    b.local_scale = {50, 50, 1};
    b.local_position = {-200, 100, 0};
    Sukoban_Auto1& p = b.add<Sukoban_Auto1>();
    // With 0 the tests expect a solve and a skip without any clue; with 1 both wait until the clue
    // is seen.
    p.seen_val = seen_val;
    // At 50 px per unit the templates lie 2000 px above the board's origin, clear of the cells.
    // The tests look at the numbered boxes the board makes from box_mc, and their glow comes from
    // the child added to that template.
    for (const char* t : {"b_mc", "block_mc", "ans_mc"}) b.add_child(t).local_position = {0, 40, 0};
    SceneNode& box = b.add_child("box_mc");
    box.local_position = {0, 40, 0};
    box.add_child("glow").set_active(false);
    b.add_child("man_mc");
    SceneNode& arrows = b.add_child("arrow_mc");
    arrows.local_position = {10, -3, 0};
    for (int n = 1; n <= 4; ++n) {
      SceneNode& btn = arrows.add_child("btn" + std::to_string(n));
      // Buttons stand 1.2 units (60 px) apart with colliders of 1 unit (50 px), so a 10 px gap
      // keeps a tap on one button only. Button 1 is left and 2 is right.
      btn.local_position = {float(n) * 1.2f, 0, 0};
      btn.add_collider().size = {1, 1};
      btn.add_child("glow").add_sprite().set_alpha(0);
    }
    b.add_child("arrow_alert").set_active(false);
    return p;
  }
  // The maze: 42 holes 40 px apart, the piece in hole 10, arrows hidden until a tap.
  void maze_board() {
    SceneNode& v = view(kMaze);
    v.add<Move_Row_Col>();
    for (int n = 1; n <= 42; ++n)
      v.add_child("h" + std::to_string(n)).local_position = {float((n - 1) % 6) * 40 - 100,
                                                             float((n - 1) / 6) * -40 + 120, 0};
    SceneNode& piece = v.add_child("b1");
    // The holes must exist before this lookup, since the piece copies its place from hole 10's
    // node: column 3, row 1, which is (20, 80).
    piece.local_position = n(at(kMaze, "h10")).local_position;
    piece.add_collider().size = {30, 30};
    SceneNode& arrows = v.add_child("arrow_mc");
    arrows.set_active(false);
    for (int d = 1; d <= 4; ++d) {
      SceneNode& btn = arrows.add_child("btn" + std::to_string(d));
      // 1 is left, 2 right, 3 up and 4 down. A button's collider begins 25 - 7 = 18 px from the
      // arrows' centre, beyond the piece's half width of 15 px, so with the arrows centred on the
      // piece a tap on one does not land on the other.
      btn.local_position = {d == 1 ? -25.f : d == 2 ? 25.f : 0.f, d == 3 ? 25.f : d == 4 ? -25.f : 0.f, 0};
      btn.add_collider().size = {14, 14};
    }
  }
  // A photo of 5 x rows tiles, 60 px each, each a mask with its "bg".
  template <class P>
  P& photo_board(int k, int rows) {
    SceneNode& v = view(k);
    P& p = v.add<P>();
    p.swap_image = "photo";
    for (int i = 1; i <= 5 * rows; ++i) {
      SceneNode& t = v.add_child("b" + std::to_string(i));
      t.local_position = {float((i - 1) % 5) * 60 - 120, float((i - 1) / 5) * -60 + 60, 0};
      SpriteMask& m = t.add_mask();
      // Tile 1 gets the orders 22 to 23, tile 2 gets 23 to 24, and so on. As the front orders all
      // differ, a test can tell whether tile i was raised and whether it came back to 22 + i.
      m.front_order = 22 + i;
      m.back_order = 21 + i;
      t.add_child("bg").add_sprite();
    }
    return p;
  }

  // The pointer from get is dereferenced here, so the node must already have its Property, on most
  // boards only after the board has set itself up.
  Property& prop(int view, const std::string& child) { return *n(at(view, child)).get<Property>(); }
  Vec3 pos(int view, const std::string& child) { return n(at(view, child)).local_position; }
  // The tiles' slots (1-based) by tile.
  std::vector<int> vals(int view, int count) {
    // The index is the tile's number minus 1 and the value is its slot: a first element of 4 means
    // that tile 1 stands on slot 4.
    std::vector<int> v;
    for (int i = 1; i <= count; ++i) v.push_back(prop(view, "b" + std::to_string(i)).val);
    return v;
  }
  // This only presses the button; the solve follows 0.1 s later, so callers step on before they
  // look at code_arr. A failing ASSERT ends this helper but not the test that called it.
  void skip_after_ten() {
    host.step_seconds(10.05f);
    ASSERT_TRUE(skip_shown()) << dump_log();
    tap("zoom_container/skip");
  }
};

TEST_F(GridPuzzles, EveryBoardSkipsAfterTenSecondsAndSolvesATenthLater) {
  extra = [this] {
    hex_board();
    button_board();
    box_board();
    maze_board();
    photo_board<Photo_5_3>(kPhoto, 3);
    photo_board<Photo_5_4>(kPhoto4, 4);
  };
  start_game();
  Global::seen_arr[kHex] = true;  // the hexagon's clue gate
  // Solving the hexagon takes item 15 out of the inventory, so it is put there first.
  Global::inv_arr.push_back(15);
  for (int k : {kHex, kButtons, kBoxes, kMaze, kPhoto, kPhoto4}) {
    open(k);
    // 9.9 s and then 0.15 s more put the two checks on either side of the 10 s mark. The steps of
    // 0.05 and 0.06 s below do the same for the tenth of a second after the press.
    host.step_seconds(9.9f);
    EXPECT_FALSE(skip_shown()) << "view " << k;
    host.step_seconds(0.15f);
    ASSERT_TRUE(skip_shown()) << "view " << k;
    tap("zoom_container/skip");
    host.step_seconds(0.05f);
    EXPECT_FALSE(Global::code_arr[size_t(k)]) << "view " << k;
    host.step_seconds(0.06f);
    EXPECT_TRUE(Global::code_arr[size_t(k)]) << "view " << k;
    EXPECT_TRUE(saved().code_arr[size_t(k)]) << "view " << k;
    // The photo boards keep the finished picture on screen for over a second, while the other
    // views close within 0.4 s.
    host.step_seconds(k == kPhoto || k == kPhoto4 ? 1.6f : 0.4f);
    EXPECT_FALSE(view_open(k)) << "view " << k;
    settle();
  }
}

// ---- tile rings ------------------------------------------------------------------------------

TEST_F(GridPuzzles, HexTapTurnsTheRingAroundTheTappedTileAndLocksInputUntilTheCheck) {
  extra = [this] { hex_board(); };
  start_game();
  open(kHex);
  // A slot has no node of its own, so its place is read while tile 1 still stands on it.
  const Vec3 slot1 = pos(kHex, "b1");
  tap(at(kHex, "b3"));  // the centre: the inner ring 11 -> 1 -> 4 -> 6 -> 5 -> 2 -> 11 turns
  move_puzzle3& p = *n(at(kHex, "")).get<move_puzzle3>();
  EXPECT_FALSE(p.move);
  tap(at(kHex, "b5"));  // ignored during the turn
  host.step_seconds(0.5f);
  // Tile 1 went to slot 4, 4 to 6, 6 to 5, 5 to 2, 2 to 11 and 11 to 1. Tile 3 was tapped and
  // stays, and 7 to 10 lie outside the inner ring.
  EXPECT_EQ(vals(kHex, 11), (std::vector<int>{4, 11, 3, 6, 2, 5, 7, 8, 9, 10, 1}));
  EXPECT_FLOAT_EQ(pos(kHex, "b11").x, slot1.x) << "tile 11 arrived on slot 1";
  EXPECT_FLOAT_EQ(pos(kHex, "b11").y, slot1.y);
  host.step_seconds(0.05f);
  EXPECT_TRUE(p.move) << "the check 0.5 s after the turn reopens input on an unsolved board";
  // The ring follows the slot a tile stands on, not its number: tile 11 now stands on slot 1.
  tap(at(kHex, "b11"));
  host.step_seconds(0.55f);
  EXPECT_EQ(prop(kHex, "b11").val, 1) << "the tapped tile stays";
  EXPECT_EQ(prop(kHex, "b13").val, 14);
  EXPECT_EQ(prop(kHex, "b8").val, 3) << "slot 1's five-slot ring: 13 -> 14 -> 8 -> 3 -> 11 -> 13";
  // Slot 4 touches slot 1, yet it is left out of that ring, so tile 1 keeps the slot the first
  // turn gave it.
  EXPECT_EQ(prop(kHex, "b1").val, 4) << "slot 4 is not on slot 1's ring";
}

TEST_F(GridPuzzles, HexClueGateThenTheSolverPathSolvesAndRemovesTheHexKey) {
  extra = [this] { hex_board(); };
  start_game();
  open(kHex);
  host.step_seconds(10.1f);
  EXPECT_FALSE(skip_shown()) << "no skip before the clue is seen";
  // The five taps the solver reports: b2, b7, b4, b3, b15.
  auto solve = [&] {
    // The names are tiles, not slots: each tap turns the ring of the slot where that tile stands
    // by then, so the order matters. The 0.55 s wait lets the check reopen input, without which
    // the next tap would be ignored.
    for (const char* t : {"b2", "b7", "b4", "b3", "b15"}) {
      tap(at(kHex, t));
      host.step_seconds(0.55f);
    }
  };
  solve();
  EXPECT_FALSE(Global::code_arr[kHex]) << "a closed clue gate records nothing";
  EXPECT_TRUE(n(at(kHex, "")).get<move_puzzle3>()->move) << "and input comes back";
  close_view();
  settle();
  for (int s = 1; s <= 19; ++s) EXPECT_EQ(prop(kHex, "b" + std::to_string(s)).val, s) << "reset on leaving";

  // The clue and the item arrive while the view is closed and the tiles are back home, so the same
  // five taps now differ from the refused run only in the open gate.
  Global::seen_arr[kHex] = true;
  Global::inv_arr.push_back(15);
  open(kHex);
  solve();
  EXPECT_TRUE(Global::code_arr[kHex]) << dump_log();
  EXPECT_TRUE(Global::seen_arr[9]) << "solving unlocks the clue of view 9";
  EXPECT_TRUE(saved().code_arr[kHex]) << "saved before the view closes";
  // The check solved the board about 0.05 s ago, within the last wait of solve(), so the view has
  // not closed yet and the save above cannot come from its closing.
  EXPECT_TRUE(view_open(kHex));
  host.step_seconds(0.6f);
  EXPECT_FALSE(view_open(kHex));
  EXPECT_EQ(std::count(Global::inv_arr.begin(), Global::inv_arr.end(), 15), 0) << "item 15 is used up";
}

TEST_F(GridPuzzles, HexLeavingMidTurnPutsTilesBackAndTheStaleCheckLeavesTheNewTurnAlone) {
  extra = [this] { hex_board(); };
  start_game();
  open(kHex);
  // Tile 11 moves towards slot 1 in this turn, so a completed tween would leave it there and a
  // killed one without a reset would leave it halfway; only a real reset gives this place again.
  const Vec3 home11 = pos(kHex, "b11");
  tap(at(kHex, "b3"));
  host.step_seconds(0.25f);
  close_view();
  EXPECT_FLOAT_EQ(pos(kHex, "b11").x, home11.x) << "the turn's tweens were killed, not completed";
  host.step_seconds(0.5f);
  EXPECT_FLOAT_EQ(pos(kHex, "b11").x, home11.x) << "and do not run on";
  settle();
  open(kHex);
  EXPECT_TRUE(n(at(kHex, "")).get<move_puzzle3>()->move) << "input is open on return";
  // A new turn right away: the first visit's check falls due during it and must not reopen input.
  tap(at(kHex, "b3"));
  // 0.3 s is short of the 0.5 s at which this turn's own check reopens input, so an open `move`
  // here could only come from something else.
  host.step_seconds(0.3f);
  EXPECT_FALSE(n(at(kHex, "")).get<move_puzzle3>()->move);
}

TEST_F(GridPuzzles, ButtonRingsTurnSwapStopAtEmptySlotsAndSkipSolves) {
  extra = [this] { button_board(); };
  start_game();
  open(kButtons);
  move_puzzle1& p = *n(at(kButtons, "")).get<move_puzzle1>();
  tap(at(kButtons, "b3"));
  EXPECT_TRUE(p.move) << "a tile tap does nothing and leaves input on";
  tap(at(kButtons, "btn7"));  // ring 11, 8: the two tiles trade places
  host.step_seconds(0.55f);
  EXPECT_EQ(prop(kButtons, "b11").val, 8);
  EXPECT_EQ(prop(kButtons, "b8").val, 11);
  EXPECT_TRUE(p.move);
  // Ring 2 (10, 13, 6, 14) runs into empty slot 13: the tile on 10 moves there and the walk ends,
  // but input still comes back after the check.
  tap(at(kButtons, "btn2"));
  host.step_seconds(0.55f);
  // The tiles on 6 and 14 come after the empty slot in the ring and stay put. Slot 10 is now
  // empty, which decides where the ring 1 walk below ends.
  EXPECT_EQ(prop(kButtons, "b10").val, 13);
  EXPECT_EQ(prop(kButtons, "b6").val, 6);
  EXPECT_TRUE(p.move) << "a walk cut short does not leave the board dead";
  tap(at(kButtons, "btnX"));
  EXPECT_TRUE(p.move) << "a button naming no ring turns nothing";
  tap(at(kButtons, "btn1"));
  host.step_seconds(0.55f);
  // After the two earlier turns tile 11 stands on slot 8, tile 8 on slot 11, and slot 10 is empty.
  // So tile 7 goes to 8, tile 11 to 9, tile 9 to 12, tile 12 to 11 and tile 8 to 10, where the
  // walk stops.
  EXPECT_EQ(prop(kButtons, "b7").val, 8) << "ring 1: 7 -> 8 -> 9 -> 12 -> 11 -> 10 -> 7";
  EXPECT_EQ(prop(kButtons, "b11").val, 9) << "tile 11 stood on slot 8";
  EXPECT_EQ(prop(kButtons, "b8").val, 10) << "slot 10 was empty: the walk ends after it";

  skip_after_ten();
  host.step_seconds(0.05f);
  EXPECT_FALSE(Global::code_arr[kButtons]);
  host.step_seconds(0.06f);
  EXPECT_TRUE(Global::code_arr[kButtons]) << "skip solves 0.1 s after the press";
  host.step_seconds(0.35f);
  EXPECT_FALSE(view_open(kButtons));
}

// ---- box pushing -----------------------------------------------------------------------------

TEST_F(GridPuzzles, BoxesTurnStepPushAndSolveByButtonsAndKeys) {
  extra = [this] { box_board(); };
  start_game();
  open(kBoxes);
  Sukoban_Auto1& p = *n(at(kBoxes, "board")).get<Sukoban_Auto1>();
  SceneNode& man = n(at(kBoxes, "board/man_mc"));
  // Cells count from 1 here. From 18 the man steps to 19, and the two moves after that push box 1
  // from 20 to 21 and then to 22, its target.
  EXPECT_EQ(man.get<Property>()->pos, 18);
  tap(at(kBoxes, "board/arrow_mc/btn1"));  // a wall to the left: only a turn
  EXPECT_FLOAT_EQ(man.local_scale.x, -1);
  EXPECT_TRUE(p.move) << "nothing moved: input at once";
  host.key_down(Key::Up);
  host.step();
  host.key_up(Key::Up);
  host.step_seconds(0.15f);
  EXPECT_FLOAT_EQ(man.local_euler.z, 90) << "up: blocked, turned";
  EXPECT_EQ(man.get<Property>()->pos, 18);

  // Holding the right key steps, then pushes, then pushes onto the target, one step per 0.3 s.
  host.key_down(Key::Right);
  host.step();
  // pos changes as soon as the step starts, not when the man arrives; `move` is what stays false
  // until the step has ended.
  EXPECT_EQ(man.get<Property>()->pos, 19);
  EXPECT_FALSE(p.move);
  // 0.28 s and then 0.04 s more bracket the 0.3 s step: the held key must not repeat before input
  // opens, and must repeat right after.
  host.step_seconds(0.28f);
  EXPECT_EQ(man.get<Property>()->pos, 19);
  host.step_seconds(0.04f);
  EXPECT_EQ(man.get<Property>()->pos, 20) << "the held key repeated once input opened";
  EXPECT_EQ(n(at(kBoxes, "board/box1")).get<Property>()->pos, 21);
  host.step_seconds(0.32f);
  // The key is let go while the third move still runs, so no fourth one can follow it.
  host.key_up(Key::Right);
  EXPECT_EQ(n(at(kBoxes, "board/box1")).get<Property>()->pos, 22);
  EXPECT_FALSE(shown(at(kBoxes, "board/box1/glow")));
  EXPECT_FALSE(Global::code_arr[kBoxes]);
  host.step_seconds(0.32f);
  EXPECT_TRUE(shown(at(kBoxes, "board/box1/glow"))) << "lit by the check 0.3 s after the push";
  // One box brought home is enough, because box 2 starts on its target.
  EXPECT_TRUE(Global::code_arr[kBoxes]) << "both boxes on targets";
  EXPECT_TRUE(saved().code_arr[kBoxes]);
  host.step_seconds(0.35f);
  EXPECT_FALSE(view_open(kBoxes));
}

TEST_F(GridPuzzles, BoxesResetOnLeavingAlsoMidPushAndAClosedGateKeepsTheBoardAlive) {
  extra = [this] { box_board(1); };
  start_game();
  open(kBoxes);
  Sukoban_Auto1& p = *n(at(kBoxes, "board")).get<Sukoban_Auto1>();
  const Vec3 box_home = pos(kBoxes, "board/box1");
  for (int i = 0; i < 2; ++i) {
    tap(at(kBoxes, "board/arrow_mc/btn2"));
    // The wait outlasts the 0.3 s step; a tap during it would find input shut. The first pass
    // steps to 19, the second pushes box 1 to 21.
    host.step_seconds(0.35f);
  }
  tap(at(kBoxes, "board/arrow_mc/btn2"));  // pushes onto the target; the clue is not seen
  host.step_seconds(0.35f);
  EXPECT_FALSE(Global::code_arr[kBoxes]);
  EXPECT_TRUE(p.move) << "a closed gate opens input again";
  bool plain = false;
  // The whole line has to equal hint_false, with nothing before or after it.
  for (const LogLine& l : log_lines()) plain = plain || l.text == "hint_false";
  EXPECT_TRUE(plain);
  tap(at(kBoxes, "board/arrow_mc/btn1"));  // steps back left, mid-step...
  host.step_seconds(0.1f);
  close_view();  // ...and the view closes
  settle();
  EXPECT_FLOAT_EQ(pos(kBoxes, "board/box1").x, box_home.x);
  EXPECT_EQ(n(at(kBoxes, "board/man_mc")).get<Property>()->pos, 18);
  // The board's own model has to go back together with the nodes. It counts cells from 0, so 19
  // here is the cell that Property::pos calls 20.
  EXPECT_EQ(p.board().box[0], 19);
  open(kBoxes);
  EXPECT_FALSE(shown(at(kBoxes, "board/box1/glow")));
  EXPECT_TRUE(shown(at(kBoxes, "board/box2/glow"))) << "the box that starts on its target";
  EXPECT_TRUE(p.move);
  host.step_seconds(10.1f);
  EXPECT_FALSE(skip_shown()) << "no skip before the clue is seen";
}

TEST_F(GridPuzzles, BoxesWithoutRowsOrStartBuildNoBoardButSkipStillWorks) {
  // The row count is changed through the returned reference while the scene is still being built,
  // before the board sets itself up.
  extra = [this] { box_board().row_count = 0; };
  start_game();
  open(kBoxes);
  EXPECT_EQ(n(at(kBoxes, "board")).find_child("b1"), nullptr);
  tap(at(kBoxes, "board/arrow_mc/btn2"));
  // With no board to move on, the tap must not shut input, since no step would follow to open it
  // again.
  EXPECT_TRUE(n(at(kBoxes, "board")).get<Sukoban_Auto1>()->move);
  skip_after_ten();
  host.step_seconds(0.15f);
  EXPECT_TRUE(Global::code_arr[kBoxes]);
}

// ---- sliding maze ----------------------------------------------------------------------------

TEST_F(GridPuzzles, MazeOffersFreeDirectionsSlidesAndSolves) {
  extra = [this] { maze_board(); };
  start_game();
  open(kMaze);
  tap(at(kMaze, "b1"));
  EXPECT_TRUE(shown(at(kMaze, "arrow_mc/btn1")));
  for (int d = 2; d <= 4; ++d) EXPECT_FALSE(shown(at(kMaze, "arrow_mc/btn" + std::to_string(d)))) << d;
  const char* path[] = {"btn1", "btn4", "btn1", "btn4", "btn2", "btn4", "btn2", "btn3"};  // 9 15 14 26 27 39 40 34
  // A slide runs on until something stops it, so it may pass holes: down from 14 goes through 20
  // to 26, as a row has 6 holes, while left from 10 stops at 9.
  const int holes[] = {9, 15, 14, 26, 27, 39, 40, 34};
  for (int i = 0; i < 8; ++i) {
    // In the first round the arrows are already up from the tap above, so a second tap on the
    // piece must leave them usable.
    tap(at(kMaze, "b1"));
    tap(at(kMaze, std::string("arrow_mc/") + path[i]));
    // pos names the new hole as soon as the arrow is tapped; the piece itself arrives during the
    // wait that follows.
    EXPECT_EQ(prop(kMaze, "b1").pos, holes[i]) << "slide " << i;
    host.step_seconds(0.5f);
  }
  EXPECT_FLOAT_EQ(pos(kMaze, "b1").x, pos(kMaze, "h34").x);
  EXPECT_TRUE(Global::code_arr[kMaze]) << dump_log();
  EXPECT_TRUE(Global::seen_arr[4]);
}

TEST_F(GridPuzzles, MazeSlidesNeverOverlapAndLeavingMidSlideResets) {
  extra = [this] { maze_board(); };
  start_game();
  open(kMaze);
  tap(at(kMaze, "b1"));
  tap(at(kMaze, "arrow_mc/btn1"));  // to 9
  host.step_seconds(0.2f);
  tap(at(kMaze, "b1"));  // mid-slide: arrows for hole 9
  EXPECT_TRUE(shown(at(kMaze, "arrow_mc/btn3")));
  tap(at(kMaze, "arrow_mc/btn3"));  // up to 3: the first slide is finished at once
  EXPECT_EQ(prop(kMaze, "b1").pos, 3);
  host.step_seconds(0.6f);
  // Both coordinates are compared, because a first slide still running would pull the piece back
  // towards hole 9.
  EXPECT_FLOAT_EQ(pos(kMaze, "b1").x, pos(kMaze, "h3").x);
  EXPECT_FLOAT_EQ(pos(kMaze, "b1").y, pos(kMaze, "h3").y);
  tap(at(kMaze, "b1"));
  // Going down from 3 the piece passes hole 9, where it stopped before, and ends on 15.
  tap(at(kMaze, "arrow_mc/btn4"));  // back down to 15
  host.step_seconds(0.2f);
  close_view();
  settle();
  EXPECT_FLOAT_EQ(pos(kMaze, "b1").x, pos(kMaze, "h10").x);
  EXPECT_FLOAT_EQ(pos(kMaze, "b1").y, pos(kMaze, "h10").y);
  EXPECT_EQ(prop(kMaze, "b1").pos, 10);
  // Since pos was already 15 when the view closed, the reset must also mark hole 10 as taken by
  // piece 1 and free hole 15, or later slides would stop at a piece that is not there.
  EXPECT_EQ(prop(kMaze, "h10").id, "1");
  EXPECT_EQ(prop(kMaze, "h15").id, "empty");
  open(kMaze);
  for (int d = 1; d <= 4; ++d) EXPECT_FALSE(shown(at(kMaze, "arrow_mc/btn" + std::to_string(d))));
  host.step_seconds(1);
  EXPECT_FALSE(Global::code_arr[kMaze]);
}

// ---- photo tiles -----------------------------------------------------------------------------

class PhotoTilesTest : public GridPuzzles {
 protected:
  // Swaps tile `a` into place: taps it, then the tile on its slot.
  void place(int view, int total, int tile) {
    std::vector<int> v = vals(view, total);
    if (v[size_t(tile - 1)] == tile) return;
    // This looks for the tile standing on slot `tile`. If tile 1 is on slot 5 and tile 7 on slot
    // 1, tapping b1 and b7 puts tile 1 home and tile 7 on 5. A tile already home is never the
    // other one, so placing in rising order undoes nothing.
    int other = 0;
    for (int i = 1; i <= total; ++i)
      if (v[size_t(i - 1)] == tile) other = i;
    tap(at(view, "b" + std::to_string(tile)));
    tap(at(view, "b" + std::to_string(other)));
    host.step_seconds(0.32f);
  }
  bool shuffled(int view, int total) {
    std::vector<int> v = vals(view, total);
    for (int i = 1; i <= total; ++i)
      if (v[size_t(i - 1)] != i) return true;
    return false;
  }
};

TEST_F(PhotoTilesTest, ShuffledOnceSwappedAnywhereAndSolvedWithTheLastSwap) {
  extra = [this] { photo_board<Photo_5_3>(kPhoto, 3); };
  start_game();
  open(kPhoto);
  host.step(3);
  ASSERT_TRUE(shuffled(kPhoto, 15)) << "the shuffle (seeded per test) moved tiles";
  EXPECT_EQ(n(at(kPhoto, "b1/bg")).sprite()->picture, "photo");
  for (int i = 1; i <= 15; ++i) {
    const int slot = prop(kPhoto, "b" + std::to_string(i)).val;
    EXPECT_FLOAT_EQ(pos(kPhoto, "b" + std::to_string(i)).x, float((slot - 1) % 5) * 60 - 120) << "tile " << i;
  }
  // A selection pulses and raises; tapping it again keeps it.
  tap(at(kPhoto, "b1"));
  // Tile 1 normally has front order 23; a selected tile is raised by 100, and its picture follows
  // the mask.
  EXPECT_EQ(n(at(kPhoto, "b1")).mask()->front_order, 123);
  EXPECT_EQ(n(at(kPhoto, "b1/bg")).sprite()->sorting_order, 123);
  tap(at(kPhoto, "b1"));
  host.step_seconds(0.25f);
  EXPECT_GT(n(at(kPhoto, "b1")).local_scale.x, 1.01f) << "still pulsing";
  // The second tile swaps with it: the one on slot 1, or any when tile 1 is home already.
  const std::vector<int> v = vals(kPhoto, 15);
  // If tile 1 is already on slot 1, the loop finds no other tile there and tile 2 remains the
  // partner.
  int other = 2;
  for (int i = 2; i <= 15; ++i)
    if (v[size_t(i - 1)] == 1) other = i;
  tap(at(kPhoto, "b" + std::to_string(other)));
  EXPECT_FALSE(n(at(kPhoto, "")).get<Photo_5_3>()->move);
  host.step_seconds(0.32f);
  EXPECT_FLOAT_EQ(n(at(kPhoto, "b1")).local_scale.x, 1) << "the pulse stopped at the recorded scale";
  // Fourteen placements are enough for fifteen tiles, as the last one has only its own slot left.
  // Once the board is solved, place() finds each tile home and taps nothing.
  for (int t = 1; t <= 14; ++t) place(kPhoto, 15, t);
  // Tile 15 is on its own slot now; the last swap solved the board.
  EXPECT_TRUE(Global::code_arr[kPhoto]) << dump_log();
  EXPECT_TRUE(view_open(kPhoto)) << "the photo stays on screen";
  host.step_seconds(1.1f);
  EXPECT_TRUE(view_open(kPhoto));
  host.step_seconds(0.4f);
  EXPECT_FALSE(view_open(kPhoto));
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(n(at(kPhoto, "b" + std::to_string(i))).mask()->front_order, 22 + i);
}

TEST_F(PhotoTilesTest, LeavingMidSwapFinishesItAndKeepsTheBoardAsLeft) {
  extra = [this] { photo_board<Photo_5_4>(kPhoto4, 4); };
  start_game();
  open(kPhoto4);
  host.step(3);
  const std::vector<int> before = vals(kPhoto4, 20);
  const Vec3 p1 = pos(kPhoto4, "b1"), p2 = pos(kPhoto4, "b2");
  tap(at(kPhoto4, "b1"));
  tap(at(kPhoto4, "b2"));
  host.step_seconds(0.1f);
  close_view();
  EXPECT_FLOAT_EQ(pos(kPhoto4, "b1").x, p2.x) << "snapped to the swapped places";
  EXPECT_FLOAT_EQ(pos(kPhoto4, "b2").x, p1.x);
  // The slots were exchanged too, not only the places on screen: tile 1 now has the slot that tile
  // 2 had.
  EXPECT_EQ(prop(kPhoto4, "b1").val, before[1]);
  EXPECT_EQ(prop(kPhoto4, "b2").val, before[0]);
  EXPECT_EQ(n(at(kPhoto4, "b2")).mask()->front_order, 24) << "lowered";
  settle();
  // Leave with a tile selected: no selection, normal size and order next time.
  open(kPhoto4);
  EXPECT_TRUE(n(at(kPhoto4, "")).get<Photo_5_4>()->move) << "the late check opened input";
  tap(at(kPhoto4, "b3"));
  host.step_seconds(0.3f);
  close_view();
  settle();
  open(kPhoto4);
  EXPECT_FLOAT_EQ(n(at(kPhoto4, "b3")).local_scale.x, 1);
  // Tile 3 is back at its own order, 22 + 3, though it was left selected and raised.
  EXPECT_EQ(n(at(kPhoto4, "b3")).mask()->front_order, 25);
  EXPECT_EQ(prop(kPhoto4, "b1").val, before[1]) << "the tiles are not put back";
  EXPECT_EQ(n(at(kPhoto4, "")).get<Photo_5_4>()->tiles().selected(), nullptr);
}

TEST_F(PhotoTilesTest, NeighbourRuleRefusesFarSwapsAndSkipSwapsNothing) {
  // The rule is switched on for this test only; the photo tests above swap tiles at any distance.
  extra = [this] { photo_board<Photo_5_3>(kPhoto, 3).move_condition = true; };
  start_game();
  open(kPhoto);
  host.step(3);
  const std::vector<int> before = vals(kPhoto, 15);
  // Two tiles whose slots are not neighbours.
  int a = 0, b = 0;
  for (int i = 1; i <= 15 && !b; ++i)
    for (int j = 1; j <= 15 && !b; ++j) {
      // Slots are turned to count from 0 so that % 5 and / 5 give column and row. A distance above
      // 1 means no shared side: slots 5 and 6 follow each other in number but lie at (4, 0) and
      // (0, 1), a distance of 5.
      const int si = before[size_t(i - 1)] - 1, sj = before[size_t(j - 1)] - 1;
      // b also serves as the found flag: once it is nonzero both loops end, so the first such pair
      // is kept.
      if (i != j && std::abs(si % 5 - sj % 5) + std::abs(si / 5 - sj / 5) > 1) a = i, b = j;
    }
  tap(at(kPhoto, "b" + std::to_string(a)));
  tap(at(kPhoto, "b" + std::to_string(b)));
  EXPECT_TRUE(n(at(kPhoto, "")).get<Photo_5_3>()->move) << "refused: no swap starts";
  EXPECT_EQ(vals(kPhoto, 15), before);
  // A refused tap also drops the selection, so the next swap starts from a fresh first tile.
  EXPECT_EQ(n(at(kPhoto, "")).get<Photo_5_3>()->tiles().selected(), nullptr);
  skip_after_ten();
  host.step_seconds(0.15f);
  EXPECT_TRUE(Global::code_arr[kPhoto]);
  EXPECT_EQ(vals(kPhoto, 15), before) << "the skip exchanges no tiles";
}

}  // namespace
}  // namespace lk::test
