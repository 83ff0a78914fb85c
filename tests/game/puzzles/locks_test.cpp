// The click lock's patterns (ordered and any order, the unseen clue, a closed view mid-check,
// each lock's own, a new game),
// the dial's swing and its entries, and the count puzzle's sums.
#include "game/puzzles/locks/click_lock_pz.h"
#include "game/puzzles/locks/count_puzzle.h"
#include "game/puzzles/locks/lock_helpers.h"
#include "game/puzzles/locks/rot_puzzle.h"
#include "game/rooms/Property.h"
#include "puzzles_fixture.h"

namespace lk::test {
namespace {

TEST(LockHelpers, AnglesPrefixesAndAnswerPieces) {
  struct Angle {
    float in;
    int out;
  };
  // The two halves pin rounding to the even neighbour: 44.5 gives 44 while 45.5 gives 46, so
  // adding a half and truncating would fail on the first. 359.6 rounds up to 360 and has to wrap
  // to 0.
  for (const Angle& a :
       {Angle{-90, 270}, Angle{359.6f, 0}, Angle{720, 0}, Angle{44.5f, 44}, Angle{45.5f, 46}, Angle{-0.4f, 0}})
    EXPECT_EQ(locks::whole_degrees(a.in), a.out) << a.in;
  EXPECT_TRUE(locks::is_prefix("3,", "3,1,2,"));
  EXPECT_TRUE(locks::is_prefix("3,1,2,", "3,1,2,"));
  EXPECT_FALSE(locks::is_prefix("-45,", "0,")) << "longer than the answer";
  EXPECT_FALSE(locks::is_prefix("12,", "1,"));
  // The count is the same with or without the closing comma, and empty text has no entries.
  EXPECT_EQ(locks::entry_count("3,1,2,"), 3);
  EXPECT_EQ(locks::entry_count("3,1,2"), 3);
  EXPECT_EQ(locks::entry_count(""), 0);
}

// Builds the lock through the extra hook, which each test assigns before start_game. The patterns
// are texts with one digit per switch and a comma after each, so they compare directly with
// pattern_text().
class ClickLockTest : public PuzzlesFixture {
 protected:
  // Four switches in view k (30 unless given) and lights 1 ... 3; patterns as given.
  click_lock_pz& lock(std::vector<std::string> patterns, int lights, int k = 30) {
    SceneNode& v = view(k);
    click_lock_pz& l = v.add<click_lock_pz>();
    l.total_objects = 4;
    l.total_lights = lights;
    l.ans_arr = std::move(patterns);
    l.iobj_remove = "15";
    l.saw_another_hint = 41;
    // The switches land at x = -100, 0, 100 and 200. With colliders 60 wide, a gap of 40 stays
    // between neighbours, so a tap hits exactly one.
    for (int i = 1; i <= 4; ++i) {
      SceneNode& s = v.add_child("b" + std::to_string(i));
      s.local_position = {-200.f + 100.f * float(i), 0, 0};
      s.add_collider().size = {60, 60};
      s.add_child("glow").set_active(false);
    }
    // Three light nodes exist even when the lock is told to use two; total_lights, not the number
    // of nodes, decides when it is solved.
    for (int i = 1; i <= 3; ++i) v.add_child("light" + std::to_string(i)).set_active(false);
    return l;
  }
  // Each tap toggles, so flipping the same switches a second time takes the pattern back. Tests
  // rely on this to clear a pattern the lock did not accept.
  void flip(std::initializer_list<int> switches, int k = 30) {
    for (int i : switches) host.tap("zoom_container/zoom" + std::to_string(k) + "/b" + std::to_string(i));
  }
  bool light(int i, int k = 30) {
    return n("zoom_container/zoom" + std::to_string(k) + "/light" + std::to_string(i)).active_self();
  }
  // Bound to view 30, whatever k the other helpers are given.
  click_lock_pz& the_lock() { return *n("zoom_container/zoom30").get<click_lock_pz>(); }
};

TEST_F(ClickLockTest, OrderedPatternsNeedTheirPredecessorAndTheClue) {
  extra = [this] { lock({"1,0,0,1,", "0,1,1,0,", "1,1,1,1,"}, 2); };
  start_game();
  open(30);
  flip({1, 4});
  host.step_seconds(0.6f);
  EXPECT_FALSE(light(1)) << "no pattern counts before the clue";
  EXPECT_EQ(the_lock().pattern_text(), "1,0,0,1,") << "the switches stay toggled";
  flip({1, 4});
  Global::seen_arr[30] = true;

  flip({2, 3});  // the second pattern first: refused
  host.step_seconds(0.6f);
  EXPECT_FALSE(light(2));
  // Switches 2 and 3 go off first and 1 and 4 come on after, so the text passes through 0,0,0,0,
  // and ends on the first pattern, 1,0,0,1,.
  flip({2, 3, 1, 4});
  EXPECT_TRUE(light(1));
  // While the check is pending, move is false; it returns with the cleared switches half a second
  // later.
  EXPECT_FALSE(the_lock().move);
  host.step_seconds(0.5f);
  EXPECT_EQ(the_lock().pattern_text(), "0,0,0,0,") << "cleared for the next pattern";
  EXPECT_TRUE(the_lock().move);
  flip({1, 4});
  host.step_seconds(0.6f);
  EXPECT_EQ(the_lock().pattern_text(), "1,0,0,1,") << "a found pattern does nothing";
  flip({1, 4, 2, 3});
  EXPECT_TRUE(light(2));
  // The two steps bracket the delay: unsolved at 0.45 s after the last tap, solved at 0.5 s.
  host.step_seconds(0.45f);
  EXPECT_FALSE(Global::code_arr[30]);
  host.step_seconds(0.05f);
  EXPECT_TRUE(Global::code_arr[30]) << "two lights of two: solved, the third pattern is not needed";
  EXPECT_FALSE(view_open(30)) << "the view closes at once";
  EXPECT_TRUE(Global::mouse_enabled);

  // The file holds the solution and the other view's clue before the item's delayed removal.
  Global::SaveData d = saved();
  EXPECT_TRUE(d.code_arr[30]);
  EXPECT_TRUE(d.seen_arr[41]);
}

TEST_F(ClickLockTest, AnyOrderAndACheckCutShortByLeaving) {
  extra = [this] { lock({"1,0,0,0,", "0,0,0,1,"}, 2).solve_any_order = true; };
  start_game();
  Global::seen_arr[30] = true;
  open(30);
  flip({4});
  // The light's number follows the pattern's place in ans_arr, not the order of finding: 0,0,0,1,
  // is second in the list and lights light 2.
  EXPECT_TRUE(light(2)) << "any order";
  // Long enough for the found pattern to clear. Otherwise tapping switch 1 would give 1,0,0,1,
  // which matches neither entry.
  host.step_seconds(0.6f);
  flip({1});
  EXPECT_TRUE(light(1));
  // Leave before the check: it still records this lock's view, and only gives its spot the
  // solved look (there is no view of its own left to close).
  host.step_seconds(0.1f);
  close_view();
  EXPECT_EQ(the_lock().pattern_text(), "0,0,0,0,");
  // Together with the 0.1 s before leaving this makes 0.55 s, just past the half-second check.
  host.step_seconds(0.45f);
  EXPECT_TRUE(Global::code_arr[30]);
  EXPECT_FALSE(Global::zoom);
  EXPECT_TRUE(shown("Bg1"));
  EXPECT_FALSE(n("Bg1/spot30").collider()->enabled);
}

TEST_F(ClickLockTest, EachLockFindsItsOwnPatterns) {
  // Two locks of two lights each; the second shares its second pattern with the first.
  extra = [this] {
    lock({"1,0,0,1,", "0,1,1,0,"}, 2);
    lock({"1,1,0,0,", "0,1,1,0,"}, 2, 31).solve_any_order = true;
  };
  start_game();
  Global::seen_arr[30] = Global::seen_arr[31] = true;
  open(30);
  flip({1, 4});
  host.step_seconds(0.6f);
  flip({2, 3});
  host.step_seconds(0.6f);
  ASSERT_TRUE(Global::code_arr[30]);
  ASSERT_FALSE(view_open(30));

  open(31);
  // Outlasts the check delay, so patterns carried over from the first lock would have had time to
  // light or solve this one.
  host.step_seconds(0.6f);
  EXPECT_TRUE(view_open(31)) << "nothing entered in this lock: it stays shut";
  EXPECT_FALSE(Global::code_arr[31]);
  EXPECT_FALSE(light(1, 31));
  EXPECT_FALSE(light(2, 31));
  flip({2, 3}, 31);
  EXPECT_TRUE(light(2, 31)) << "entered here, it counts here";
  host.step_seconds(0.6f);
  EXPECT_FALSE(Global::code_arr[31]);
  flip({1, 2}, 31);
  host.step_seconds(0.5f);
  EXPECT_TRUE(Global::code_arr[31]);
  EXPECT_FALSE(view_open(31));

  // A new game in the same run: the first lock's patterns are to be found again.
  Global::reset_progress();
  // Solving switched the spot's collider off, and it must be on again for the view to be opened
  // from the room.
  n("Bg1/spot30").collider()->enabled = true;
  open(30);
  ASSERT_TRUE(view_open(30));
  host.step_seconds(0.6f);
  EXPECT_TRUE(view_open(30));
  EXPECT_FALSE(light(1));
  EXPECT_FALSE(light(2));
  // Without the clue flag a correct pattern lights nothing, so it is set before the switches are
  // tried.
  Global::seen_arr[30] = true;
  flip({1, 4});
  EXPECT_TRUE(light(1));
}

// Drives the dial through real taps bound by operation name; direct calls on puzzle() are kept for
// presses made while the puzzle should refuse them.
class DialTest : public PuzzlesFixture {
 protected:
  // View 40: the dial and its two controls bound to the puzzle's operations.
  void dial(const std::string& answer) {
    SceneNode& v = view(40);
    SceneNode& d = v.add_child("dial");
    rot_puzzle& p = v.add<rot_puzzle>();
    p.answer = answer;
    p.round_mc = &d;
    p.mclip = &d;
    control(v, "turn", {-200, -200}, "rot_fun");
    control(v, "ok", {200, -200}, "ok_fun");
  }
  void control(SceneNode& v, const char* name, Vec2 at, const char* op) {
    SceneNode& c = v.add_child(name);
    c.local_position = {at.x, at.y, 0};
    c.add_collider().size = {80, 80};
    TapOp& t = c.add<TapOp>();
    t.target.node = &v;
    t.target.behaviour = "rot_puzzle";
    t.target.operation = op;
  }
  // The wait lets one 45-degree swing finish before the next tap.
  void turn() {
    host.tap("zoom_container/zoom40/turn");
    host.step_seconds(0.25f);
  }
  // A short wait shows the state right after the press, before the dial has spun back or the view
  // has closed.
  void ok(float wait = 0.25f) {
    host.tap("zoom_container/zoom40/ok");
    host.step_seconds(wait);
  }
  rot_puzzle& puzzle() { return *n("zoom_container/zoom40").get<rot_puzzle>(); }
};

TEST_F(DialTest, TheDialSwingsBetweenZeroAnd135) {
  extra = [this] { dial("0,"); };
  start_game();
  open(40);
  std::vector<int> seen;
  for (int i = 0; i < 11; ++i) {
    turn();
    seen.push_back(puzzle().dial_value());
  }
  // Five steps down reach 135, five steps up return to 0, then it goes down again. The same
  // position reads -45 on the way down from 0 but 315 on the way up, and the entry text differs
  // accordingly.
  EXPECT_EQ(seen, (std::vector<int>{-45, 270, 225, 180, 135, 180, 225, 270, 315, 0, -45}));
  EXPECT_NEAR(n("zoom_container/zoom40/dial").world_z_rotation(), 315, 0.01f);
}

TEST_F(DialTest, EntriesFollowTheAnswerAndAWrongOneStartsOver) {
  extra = [this] { dial("225,135,"); };
  start_game();
  open(40);
  // Three turns give -45, 270, 225, the correct first value, so only the unseen clue can make this
  // entry wrong.
  turn();
  turn();
  turn();
  ok();
  EXPECT_EQ(puzzle().clk_str, "") << "the clue unseen: every entry is wrong";
  EXPECT_NEAR(n("zoom_container/zoom40/dial").z_rotation(), 0, 0.01f);
  Global::seen_arr[40] = true;

  for (int i = 0; i < 5; ++i) turn();  // -45 ... 135: the direction flips to "add"
  ok();
  EXPECT_EQ(puzzle().clk_str, "") << "135 first is wrong";
  EXPECT_FALSE(puzzle().clock_rot) << "back to subtracting";
  // Reaching 225 in three turns works only because the wrong entry reset both the angle and the
  // direction.
  for (int i = 0; i < 3; ++i) turn();
  ok(0.05f);
  EXPECT_EQ(puzzle().clk_str, "225,");
  EXPECT_TRUE(puzzle().rot_clk) << "a right value unlocks at once";
  // Continues from 225 without a reset: 180, then 135, which completes the answer.
  turn();
  turn();
  ok(0.05f);
  EXPECT_TRUE(Global::code_arr[40]);
  EXPECT_FALSE(puzzle().rot_clk);
  // Called directly, both operations must be refused by the lock itself: neither the angle nor the
  // entry text may change.
  puzzle().rot_fun();
  puzzle().ok_fun();
  EXPECT_EQ(puzzle().dial_value(), 135) << "locked for good";
  EXPECT_EQ(puzzle().clk_str, "225,135,");
  host.step_seconds(0.25f);
  EXPECT_FALSE(view_open(40));
}

TEST_F(DialTest, AValueLongerThanTheAnswerIsWrongAndLeavingResets) {
  extra = [this] { dial("0,"); };
  start_game();
  Global::seen_arr[40] = true;
  open(40);
  turn();
  ok(0.05f);
  EXPECT_FALSE(Global::code_arr[40]) << "-45 against 0,";
  puzzle().ok_fun();  // OK while the dial spins back does nothing
  EXPECT_EQ(puzzle().clk_str, "");
  // Completes the 0.25 s spin back, so the following turns are accepted.
  host.step_seconds(0.2f);
  turn();
  turn();
  close_view();
  EXPECT_NEAR(n("zoom_container/zoom40/dial").z_rotation(), 0, 0.01f);
  EXPECT_EQ(puzzle().dial_value(), 0);
  settle();
  open(40);
  // No turn is made after reopening. The entry is 0 only if leaving discarded the 270 reached
  // before.
  ok(0.05f);
  EXPECT_TRUE(Global::code_arr[40]);
}

// Tiles are swapped by tapping two in turn. b1 starts at (200, 100), off both the row y = 0 and
// the column x = 0, so it has to be brought to the centre, where it counts for both sums.
class CountTest : public PuzzlesFixture {
 protected:
  // View 50: b1 worth 11 off the cross, b2 and b3 (scene Properties) on it.
  void tiles() {
    SceneNode& v = view(50);
    v.add<count_puzzle>();
    struct T {
      const char* name;
      Vec2 at;
      int points;
    };
    for (const T& t : {T{"b1", {200, 100}, 11}, T{"b2", {0, 0}, 3}, T{"b3", {200, 0}, 4}}) {
      SceneNode& s = v.add_child(t.name);
      s.local_position = {t.at.x, t.at.y, 0};
      s.add_collider().size = {60, 60};
      s.add_sprite();
      s.add<Property>().pro = t.points;
    }
  }
  void tile(int i) { host.tap("zoom_container/zoom50/b" + std::to_string(i)); }
  count_puzzle& puzzle() { return *n("zoom_container/zoom50").get<count_puzzle>(); }
};

TEST_F(CountTest, SwapsUntilTheCentreRowAndColumnMakeEleven) {
  extra = [this] { tiles(); };
  start_game();
  open(50);
  tile(1);
  host.step_seconds(0.25f);
  EXPECT_GT(n("zoom_container/zoom50/b1").local_scale.x, 1.0f) << "the selection pulses";
  host.tap_at({-100, -250});  // empty space: the selection stays
  tile(3);
  host.step_seconds(0.1f);
  // Had this tap been taken, b2 would stay selected and the later tap on b1 would already swap
  // them.
  tile(2);  // ignored while the two move
  host.step_seconds(0.25f);
  EXPECT_EQ(n("zoom_container/zoom50/b1").local_position, (Vec3{200, 0, 0}));
  // b1 alone makes the row 11. The 3 of b2 at the centre adds to neither sum, which is why the
  // column is 0 and the board is not yet solved.
  EXPECT_EQ(puzzle().row_sum(), 11);
  EXPECT_EQ(puzzle().column_sum(), 0);
  EXPECT_FALSE(Global::code_arr[50]);
  EXPECT_TRUE(puzzle().move);
  EXPECT_EQ(n("zoom_container/zoom50/b3").get<Property>()->val, 1) << "the vals are exchanged";

  tile(1);
  tile(2);
  host.step_seconds(0.25f);
  EXPECT_FALSE(Global::code_arr[50]);
  host.step_seconds(0.05f);
  EXPECT_TRUE(Global::code_arr[50]) << "both sums 11, 0.3 s after the tap";
  host.step_seconds(0.3f);
  EXPECT_FALSE(view_open(50));
}

TEST_F(CountTest, LeavingMidSwapPutsTheTilesBackAndTheLateTestDoesNothing) {
  extra = [this] { tiles(); };
  start_game();
  open(50);
  tile(1);
  tile(2);
  // Stops inside the swap and well before the sums are tested 0.3 s after the tap, so that test
  // comes due with the view already closed.
  host.step_seconds(0.05f);
  close_view();
  settle();
  EXPECT_EQ(n("zoom_container/zoom50/b1").local_position, (Vec3{200, 100, 0}));
  EXPECT_EQ(n("zoom_container/zoom50/b2").local_position, (Vec3{0, 0, 0}));
  EXPECT_EQ(n("zoom_container/zoom50/b1").get<Property>()->val, 1);
  EXPECT_FALSE(Global::code_arr[50]);
  open(50);
  // Leaving during a swap must also release the input lock, or the reopened view would ignore
  // taps.
  EXPECT_TRUE(puzzle().move);
  // One swap is enough here: b1 goes straight to the centre and b2 takes its place off the cross,
  // while b3 stays on the row without spoiling the sum.
  tile(1);
  tile(2);
  host.step_seconds(0.35f);
  EXPECT_TRUE(Global::code_arr[50]);
}

}  // namespace
}  // namespace lk::test
