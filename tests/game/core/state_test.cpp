/*
 * Exercises the game's class-wide state and the parsers that read numbers out of scene texts. The
 * `Global` members are static, so a value set in one place is seen by all users until
 * `Registry::instance().reset_class_state()` puts the defaults back. The flag checks revolve
 * around one range, 0 to 104: access outside it is refused, logged as an error and read as "not
 * set". The log is shared too, which is why `clear_log()` comes before a check that a message was
 * written.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core_fixture.h"
#include "game/core/parse.h"

namespace lk::test {
namespace {

class GameState : public CoreFixture {};

TEST_F(GameState, FreshInstallDefaultsAndResetRestoresThem) {
  auto check_defaults = [] {
    for (const FlagArray* a : {&Global::hit_arr, &Global::obj_arr, &Global::obj_eff_arr1, &Global::seen_arr,
                               &Global::code_arr, &Global::door_arr})
      EXPECT_EQ(std::count(a->begin(), a->end(), true), 0);
    // The default is four zero entries, not an empty list, so code that appends items starts at
    // size 5. The reset has to restore the length as well as the values after the `push_back(9)`
    // below.
    EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(Global::resume);
    EXPECT_EQ(Global::current_bg, 1);
    EXPECT_EQ(Global::current_zoom, 1);
    EXPECT_TRUE(Global::mouse_enabled);
    EXPECT_FALSE(Global::menu_open);
    EXPECT_TRUE(Global::vfx_sound);
    EXPECT_EQ(Global::Score, 500);
    EXPECT_EQ(Global::game_name, "marrowtide_template_v56");
  };
  check_defaults();
  Global::hit_arr[3] = Global::door_arr[104] = true;
  Global::inv_arr.push_back(9);
  Global::resume = Global::menu_open = true;
  Global::current_bg = 4;
  Global::Score = 9000;
  Global::inner_arr[2] = {"5", "7"};
  Registry::instance().reset_class_state();
  check_defaults();
  // `inner_arr` is not covered by `check_defaults`, so its emptiness is checked on its own.
  EXPECT_TRUE(Global::inner_arr[2].empty());
}

TEST_F(GameState, ConditionCheckCountsHitFlagsAndTreatsOutOfRangeAsUnset) {
  Global g;
  // `condition_check(5, 3)` looks at three consecutive flags, 5, 6 and 7, and passes only when all
  // are set. With a count of 0 or below there is nothing to look at and it passes, even from 50,
  // where no flag is set.
  Global::hit_arr[5] = Global::hit_arr[6] = true;
  EXPECT_FALSE(g.condition_check(5, 3)) << "flag 7 clear";
  Global::hit_arr[7] = true;
  EXPECT_TRUE(g.condition_check(5, 3));
  EXPECT_TRUE(g.condition_check(5, 0));
  EXPECT_TRUE(g.condition_check(50, -2));

  // Flags 103 and 104 are the last two. A count of 3 from 103 also asks for 105, so the answer is
  // false although both existing flags are set.
  Global::hit_arr[103] = Global::hit_arr[104] = true;
  clear_log();
  EXPECT_FALSE(g.condition_check(103, 3)) << "index 105 does not exist and counts as not set";
  EXPECT_TRUE(log_contains("flag number 105 is outside 0...104", LogLevel::Error));
  EXPECT_FALSE(g.condition_check(-1, 2));
}

TEST_F(GameState, CheckedFlagAccessNeverWritesOutsideTheArray) {
  clear_log();
  // `set_flag` returns whether the write took place, and its last argument opens the logged
  // message, so the scene object with the bad number can be found. Index 104 is the highest
  // accepted one.
  EXPECT_FALSE(Global::set_flag(Global::seen_arr, 105, "Canvas/Bg1 Bgmove.seen_true"));
  EXPECT_TRUE(log_contains("Canvas/Bg1 Bgmove.seen_true: flag number 105", LogLevel::Error));
  EXPECT_FALSE(Global::set_flag(Global::seen_arr, -1, "x"));
  EXPECT_FALSE(Global::get_flag(Global::seen_arr, 1000, "x"));
  EXPECT_TRUE(Global::set_flag(Global::seen_arr, 104, "x"));
  EXPECT_TRUE(Global::get_flag(Global::seen_arr, 104, "x"));
  EXPECT_EQ(Global::code_arr[0], false) << "neighbouring arrays untouched";

  SceneNode parent("p");
  parent.add_child("a");
  // The parent has a single child, so only index 0 gives a node. An index past the end, a negative
  // one and a null parent all give null instead of failing.
  EXPECT_NE(Global::child_at(&parent, 0, "x"), nullptr);
  EXPECT_EQ(Global::child_at(&parent, 1, "x"), nullptr);
  EXPECT_EQ(Global::child_at(&parent, -1, "x"), nullptr);
  EXPECT_EQ(Global::child_at(nullptr, 0, "x"), nullptr);
}

TEST_F(GameState, ShuffleKeepsTheElements) {
  std::vector<int> empty;
  Global::Shuffle_int_Array(empty);
  EXPECT_TRUE(empty.empty());
  std::vector<int> one{42};
  Global::Shuffle_int_Array(one);
  EXPECT_EQ(one, std::vector<int>{42});

  std::vector<int> v{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // A shuffle may by chance return the order it was given, so one run proves nothing. Only one of
  // the 20 runs has to differ.
  bool moved = false;
  for (int run = 0; run < 20; ++run) {
    std::vector<int> w = v;
    Global::Shuffle_int_Array(w);
    moved = moved || w != v;
    // `v` is ascending, so sorting a shuffled copy must give `v` back. A lost or doubled element
    // would show as a difference.
    std::sort(w.begin(), w.end());
    EXPECT_EQ(w, v);
  }
  EXPECT_TRUE(moved);

  seed_game_rng(7);
  std::vector<int> a = v;
  Global::Shuffle_int_Array(a);
  // Seeding again puts the generator back to its starting point. Without it the second shuffle
  // would carry on from where the first one left it.
  seed_game_rng(7);
  std::vector<int> b = v;
  Global::Shuffle_int_Array(b);
  EXPECT_EQ(a, b) << "a seeded run repeats";
}

TEST(Parse, IntegersFromSceneTexts) {
  struct Case {
    const char* text;
    ParseError error;
    int value;
  } cases[] = {
      {"3", ParseError::None, 3},           {" 3 ", ParseError::None, 3},
      {"3 ", ParseError::None, 3},          {"\t12\r\n", ParseError::None, 12},
      {"-2", ParseError::None, -2},         {"007", ParseError::None, 7},
      {"", ParseError::Empty, 0},           {"   ", ParseError::Empty, 0},
      {"3x", ParseError::TrailingText, 0},  {"7 (1)", ParseError::TrailingText, 0},
      {"3.5", ParseError::TrailingText, 0}, {"+3", ParseError::NotANumber, 0},
      {"A", ParseError::NotANumber, 0},     {"99999999999", ParseError::OutOfRange, 0},
  };
  // White space around the number is dropped, but the rest must be an integer to its end: "3.5"
  // stops at the point and counts as trailing text. Each failure leaves the value at 0, so a
  // caller must look at `error` to tell it from a real zero.
  for (const Case& c : cases) {
    IntParse r = parse_int(c.text);
    EXPECT_EQ(r.error, c.error) << '"' << c.text << '"';
    EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
  }
}

TEST(Parse, FlagIndicesAndNodeNamesLogOnceAndGiveNothing) {
  const ScopedLogEcho quiet(false);
  clear_log();
  EXPECT_EQ(parse_flag_index("104", "w"), 104);
  EXPECT_EQ(parse_flag_index(" 0", "w"), 0);
  EXPECT_EQ(parse_flag_index("105", "Bg2 seen_true"), std::nullopt);
  EXPECT_TRUE(log_contains("Bg2 seen_true: flag number 105 is outside 0...104", LogLevel::Error));
  EXPECT_EQ(parse_flag_index("-1", "w"), std::nullopt);
  // Emptying the log here lets the size check below count just the lines caused by "3,", which
  // must be exactly one.
  clear_log();
  EXPECT_EQ(parse_flag_index("3,", "Canvas/zoom3 list"), std::nullopt);
  EXPECT_TRUE(
      log_contains("Canvas/zoom3 list: cannot read \"3,\" as a number (text after the number)", LogLevel::Error));
  EXPECT_EQ(log_lines().size(), 1u);

  // The text after the prefix must be a whole number. "obj7 (1)" has text left over, "door_A" has
  // no digits and "zoom12" lacks the prefix "obj".
  EXPECT_EQ(parse_name_number("obj7", "obj", "w"), 7);
  EXPECT_EQ(parse_name_number("obj7 (1)", "obj", "w"), std::nullopt);
  EXPECT_EQ(parse_name_number("door_A", "door_", "w"), std::nullopt);
  EXPECT_EQ(parse_name_number("zoom12", "obj", "w"), std::nullopt);

  // Empty pieces are kept, so positions in the list stay true to the text: "3,,8" gives "3", ""
  // and "8". An empty text still gives one piece.
  auto parts = split_text("3,,8", ',');
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[1], "");
  EXPECT_EQ(split_text("", ',').size(), 1u);
}

}  // namespace
}  // namespace lk::test
