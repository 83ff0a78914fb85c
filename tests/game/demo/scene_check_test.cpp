/*
 * Runs the scene checker over deliberately broken games and expects a finding that names the right
 * node and says the right thing. Defects come as text replacements in a mini game or in a copy of
 * the demo game, both checked as directories through check_game, or as a small scene built in
 * memory for check_scene. Findings are matched by parts of their node path and message, so a
 * reworded checker message fails here. Unbroken games are checked too, because a finding in a
 * broken copy says little unless the original is known to lack it.
 */
#include "game/tools/scene_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "game/puzzles/locks/NumberLock.h"
#include "game/puzzles/locks/rot_puzzle.h"
#include "game/register.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"
#include "mini_game.h"
#include "tests/game/shipped_game.h"

namespace lk::test {
namespace {

// Common ground of the tests: the registry is one instance for the whole process, so its class
// state is reset before each test. GoogleTest calls TearDown even after a fatal ASSERT, so the log
// echo comes back on for the tests that follow.
class SceneCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    register_game_classes();
    Registry::instance().reset_class_state();
    set_log_echo(false);
  }
  void TearDown() override { set_log_echo(true); }

  // Writes a mini game with the edits applied, checks it and deletes it again; no edits means the
  // plain mini game. EXPECT is used because ASSERT cannot stand in a function that returns a
  // value, so after an edit that did not match the check still runs and the caller's own
  // expectations may fail as well. The report outlives its directory and must not need the files
  // any more.
  CheckReport check(const std::vector<std::pair<std::string, std::string>>& edits) {
    bool ok = false;
    const std::string dir = write_mini_game(edits, ok);
    EXPECT_TRUE(ok) << "a replacement text is not in the mini game";
    CheckReport r = check_game(dir);
    std::filesystem::remove_all(dir);
    return r;
  }
};

TEST_F(SceneCheck, ShippedAndMiniGamesAreClean) {
  const CheckReport shipped = check_game(shipped_game_dir());
  // The shipped game's findings: its boards' solution lengths (notes), and the three boards that
  // only their skip button finishes: the gear box of view 14 and the fixed answers of views 18
  // and 20.
  for (const CheckIssue& i : shipped.issues) {
    // The conditional takes everything after the colon as its last operand, so a finding in zoom14
    // is accepted only with the "solvable only through skip" wording, while zoom18 and zoom20 need
    // "only the skip button". A zoom14 finding with the second wording fails.
    const bool skip_only = !i.error && (i.node_path.find("zoom14") != std::string::npos
                                            ? i.message.find("solvable only through skip") != std::string::npos
                                            : i.message.find("only the skip button") != std::string::npos &&
                                                  (i.node_path.find("zoom18") != std::string::npos ||
                                                   i.node_path.find("zoom20") != std::string::npos));
    EXPECT_TRUE(i.note || skip_only) << i.node_path << ": " << i.message;
  }
  // The loop above only rejects unexpected findings and would pass if an expected one vanished;
  // the exact count closes that gap. A new skip-only board needs both this number and the
  // condition above changed.
  EXPECT_EQ(shipped.warnings(), 3) << shipped.text();
  EXPECT_TRUE(shipped.has("zoom14/board", "solvable only through skip")) << shipped.text();
  // These views must each carry a note that they are solvable. The note flag matters: a warning
  // such as "solvable only through skip" contains the same word and must not count as solved.
  for (const char* view : {"zoom11", "zoom12", "zoom13", "zoom15", "zoom16"}) {
    bool solved = false;
    for (const CheckIssue& n : shipped.issues)
      solved = solved || (n.note && n.node_path.find(view) != std::string::npos &&
                          n.message.find("solvable") != std::string::npos);
    EXPECT_TRUE(solved) << view << "\n" << shipped.text();
  }
  // Notes are left out of the sum, so the unedited mini game may have remarks but neither errors
  // nor warnings. The tests that expect an exact error count in an edited mini game build on this.
  const CheckReport mini = check({});
  EXPECT_EQ(mini.errors() + mini.warnings(), 0) << mini.text();
}

// One defect and the finding it must cause. A defect may take several edits: renaming spot1 to
// spot9 also changes the reference "/Bg1/spot1", so that the missing view is the defect and not a
// dangling path.
struct Broken {
  const char* what;
  std::vector<std::pair<std::string, std::string>> edits;
  const char* path;     // part of the reported node path
  const char* message;  // part of the message
};

// Only the expected finding is looked for, so a row passes even if its edit causes further
// findings. Tests that care about side effects compare error counts instead.
TEST_F(SceneCheck, EachDefectOfABrokenCopyIsReportedWithItsNode) {
  // The first text of each edit must match the mini game character for character, including line
  // breaks and indentation. Some are long to pick out one of two similar nodes: the two pictures
  // named "2" share their text up to the sprite, and only what follows, "behaviours" or the effect
  // node, tells them apart. Several values keep a good entry beside the bad one: "3, 140" shows
  // that the list is read past its valid 3, and "2,60" that item 2, which obj2 gives, does not
  // hide item 60.
  const Broken cases[] = {
      {"resume control missing", {{R"({"name": "Resume"}, )", ""}}, "Title/Play_Page/Resume", "missing node"},
      {"clue number out of range", {{R"("seen_true": "3")", R"("seen_true": "3, 140")"}}, "Bg1", "140 is outside"},
      {"clue text not a number", {{R"("seen_true": "3")", R"("seen_true": "3,x")"}}, "Bg1", "not a number"},
      {"condition without keyword",
       {{R"("zoom_end_conditions": "obj2")", R"("zoom_end_conditions": "obj2,7")"}},
       "Bg1/spot1",
       "never holds"},
      {"item picture draws nothing",
       {{R"({"name": "2", "active": false, "sprite": {"size": [0.5, 0.5], "shape": {"kind": "rect"}}, "behaviours")",
         R"({"name": "2", "active": false, "behaviours")"}},
       "templates/iBox/2",
       "draws nothing"},
      {"flying icon missing",
       {{R"({"name": "2", "active": false, "sprite": {"size": [0.5, 0.5], "shape": {"kind": "rect"}}},
        {"name": "effect")",
         R"({"name": "effect")"}},
       "Bg1/obj2",
       "no picture in tween_mc"},
      {"sound the game plays not listed",
       {{R"({"name": "Dooropen_snd", "clip": "s"}, )", ""}},
       "sound",
       "\"Dooropen_snd\""},
      {"listed sound with an undeclared clip",
       {{R"({"name": "Bg_snd", "clip": "s"})", R"({"name": "Bg_snd", "clip": "music"})"}},
       "sound",
       "\"music\", which is not declared"},
      {"two sound players",
       {{R"({"name": "blur_mc", "active": false})",
         R"({"name": "blur_mc", "active": false, "behaviours": {"AudioManager": {}}})"}},
       "/",
       "exactly one sound player"},
      {"view active at load",
       {{R"({"name": "zoom1", "active": false})", R"({"name": "zoom1"})"}},
       "zoom_container/zoom1",
       "inactive at load"},
      {"room active at load",
       {{R"({"name": "Bg2", "active": false,)", R"({"name": "Bg2",)"}},
       "Bg2",
       "inactive at load"},
      {"spot opens a missing view",
       {{R"("name": "spot1")", R"("name": "spot9")"}, {R"("/Bg1/spot1")", R"("/Bg1/spot9")"}},
       "Bg1/spot9",
       "lacks"},
      {"spot inside a view",
       {{R"({"name": "zoom1", "active": false})",
         R"({"name": "zoom1", "active": false, "children": [{"name": "spot1", "behaviours": {"Zoom_Touch": {}}}]})"}},
       "zoom1/spot1",
       "inside a view"},
      {"arrow to a missing room", {{R"("right_bg_num": 2)", R"("right_bg_num": 7)"}}, "Bg1", "no room \"Bg7\""},
      {"door number out of range", {{R"("name": "door3")", R"("name": "door300")"}}, "Bg1/door300", "1 ... 104"},
      {"two objects with one number",
       {{R"({"name": "board5")",
         R"({"name": "obj2", "collider": {"size": [1, 1]}, "behaviours": {"Object_Collect": {}}}, {"name": "board5")"}},
       "Bg1/obj2",
       "also the object"},
      {"target numbers not consecutive", {{R"("hit_arr": [2])", R"("hit_arr": [1, 3])"}}, "Bg1/board5", "consecutive"},
      {"target with no accepted item", {{R"("hit_arr": [2])", R"("hit_arr": [])"}}, "Bg1/board5", "never opens"},
      {"Hit_Type other than 1 or 2",
       {{R"("hit_arr": [2],)", R"("hit_arr": [2], "Hit_Type": 0,)"}},
       "Bg1/board5",
       "Hit_Type must be 1 or 2"},
      {"multi-slot target without slots", {{R"("hit_arr": [2])", R"("hit_arr": [1, 2])"}}, "Bg1/board5", "panel/1"},
      {"no ending", {{R"("char_scale": 1)", R"("char_scale": 0)"}}, "/", "no ending"},
      {"inventory bar off the column",
       {{R"("Boxes", "position": [-5.75, 2.5], "behaviours": {"box_add": {}}})",
         R"("Boxes", "position": [-5.75, 2.5]}, {"name": "bar", "behaviours": {"box_add": {}}})"},
        {R"("box_add": "/inventory/Boxes")", R"("box_add": "/inventory/bar")"}},
       "inventory/bar",
       "belongs on inventory/Boxes"},
      {"flying icon under another parent than Box",
       {{R"({"name": "tween_mc", "scale": 100,)",
         R"({"name": "holder", "children": [{"name": "tween_mc", "scale": 100,)"},
        {R"({"name": "effect", "active": false}]},)", R"({"name": "effect", "active": false}]}]},)"},
        {R"("/tween_mc")", R"("/holder/tween_mc")"}},
       "holder/tween_mc",
       "share a parent"},
      {"missing box skin", {{R"("box_sprite6": "skin")", R"("box_sprite6": "")"}}, "custom", "box_sprite6 is empty"},
      {"undeclared box skin",
       {{R"("box_sprite6": "skin")", R"("box_sprite6": "wood")"}},
       "custom",
       "no picture \"wood\""},
      {"release game with the test overlay", {{R"("testing": false, )", ""}}, "/", "Global.testing"},
      {"unknown sound on a button",
       {{R"("UI_Button": {"on_click")", R"("UI_Button": {"sound": "Zap_snd", "on_click")"}},
       "Title/Play_Page/Play",
       "Zap_snd"},
      {"a load error", {{R"("seen_true": "3")", R"("seen_tru": "3")"}}, "Bg1", "unknown field"},
      {"object takes out an item no object gives",
       {{R"("Object_Collect": {}})", R"("Object_Collect": {"iobj_remove": "2,60"}})"}},
       "Bg1/obj2",
       "no object gives item 60"},
      {"target waits for an item no object gives",
       {{R"("hit_arr": [2])", R"("hit_arr": [1])"}},
       "Bg1/board5",
       "no object gives item 1"},
      {"key lock without an object giving item 6",
       {{R"({"name": "board5")", R"({"name": "key_hit1")"}, {R"("hit_arr": [2])", R"("hit_arr": [6])"}},
       "Bg1/key_hit1",
       "no object gives item 6"},
      {"door takes out an item no object gives",
       {{R"("Door_script": {})", R"("Door_script": {"iobj_remove": 60})"}},
       "Bg1/door3",
       "no object gives item 60"},
  };
  for (const Broken& b : cases) {
    // Each row starts from a newly written mini game, so the edits of one row never reach the
    // next.
    const CheckReport r = check(b.edits);
    // Finding the message is not enough: the report as a whole must fail too, which catches a
    // defect that is still mentioned but no longer makes ok() false.
    EXPECT_FALSE(r.ok()) << b.what << ": not reported";
    EXPECT_TRUE(r.has(b.path, b.message)) << b.what << ": expected \"" << b.message << "\" at " << b.path << ", got:\n"
                                          << r.text();
  }
}

// The collider a target needs is the one the dragged item meets: a single target's own, or the
// slots of a multi-slot target (which turns its own off and gives a slot without one a small one).
TEST_F(SceneCheck, TargetsNeedTheColliderTheDraggedItemMeets) {
  // Cuts only the collider out of board5 and leaves the rest of the node as it was. It can be
  // combined with obj1 in either order, since neither edit destroys the text the other one looks
  // for.
  const std::pair<std::string, std::string> no_own_collider{
      R"({"name": "board5", "position": [0, -2], "collider": {"size": [1, 1]},)",
      R"({"name": "board5", "position": [0, -2],)"};
  // Adds an object that gives item 1. The two-slot target accepts items 1 and 2, and without this
  // object the check would also report that no object gives item 1, which would spoil the clean
  // rows and the error count of one.
  const std::pair<std::string, std::string> obj1{
      R"({"name": "board5")",
      R"({"name": "obj1", "position": [3, 2], "collider": {"size": [1, 1]}, "behaviours": {"Object_Collect": {}}},
         {"name": "board5")"};
  // Turns board5 into a target for items 1 and 2 with a panel of two slots. Slot 1 is the caller's
  // JSON; slot 2 never has a collider of its own, so each multi-slot row also covers a slot that
  // depends on the small one it is given.
  const auto two_slots = [](const char* slot1) {
    return std::pair<std::string, std::string>{
        R"("hit_arr": [2], "char_scale": 1}}, "children": [{"name": "panel"})",
        std::string(R"("hit_arr": [1, 2], "char_scale": 1}}, "children": [{"name": "panel", "children": [)") + slot1 +
            R"(, {"name": "2"}]})"};
  };
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* path;  // null: clean
    const char* message;
  } cases[] = {
      {"single target without a collider", {no_own_collider}, "Bg1/board5", "needs a collider"},
      {"multi-slot target without its own collider",
       {no_own_collider, obj1, two_slots(R"({"name": "1"})")},
       nullptr,
       nullptr},
      {"slots with colliders", {obj1, two_slots(R"({"name": "1", "collider": {"size": [1, 1]}})")}, nullptr, nullptr},
      {"a slot whose collider is disabled",
       {no_own_collider, obj1, two_slots(R"({"name": "1", "collider": {"size": [1, 1], "enabled": false}})")},
       "Bg1/board5/panel/1",
       "never meets it"},
  };
  for (const auto& t : cases) {
    const CheckReport r = check(t.edits);
    // A clean row has no path or message to look for, so it ends before has() is reached.
    if (!t.path) {
      EXPECT_TRUE(r.ok()) << t.what << "\n" << r.text();
      continue;
    }
    // Exactly one error: a missing or disabled collider must not set off other findings. In the
    // last row slot 2, which has no collider at all, must stay unreported beside slot 1, whose
    // collider is disabled.
    EXPECT_EQ(r.errors(), 1) << t.what << "\n" << r.text();
    EXPECT_TRUE(r.has(t.path, t.message)) << t.what << "\n" << r.text();
  }
}

// Puzzle defects, in broken copies of the shipped game (one file edited each).
struct BrokenDemo {
  const char* what;
  // Relative to the root of the demo game, such as "views/zoom2.json".
  const char* file;
  // The first place where from occurs is replaced, and only that one, so from must be long enough
  // to hit the intended node. An empty to deletes the text.
  std::string from, to;
  const char* path;
  const char* message;
};

// Copies the whole demo game to a temporary directory and edits one file there, so the original is
// only read. If the text is not found, ok is false and the file is written back as it was; the
// caller has to test ok before trusting the copy. The caller also removes the directory.
std::string copy_demo_with(const BrokenDemo& b, bool& ok) {
  namespace fs = std::filesystem;
  // The process number keeps test programs running side by side apart, and the counter keeps the
  // copies of one run apart.
  static int serial = 0;
  const fs::path dir =
      fs::temp_directory_path() / ("latchkey_demo_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  // A directory left by an earlier run with the same process number would make the copy below
  // throw, because it does not overwrite existing files.
  fs::remove_all(dir);
  fs::copy(fs::path(LATCHKEY_TEST_DIR) / ".." / "games" / "demo", dir, fs::copy_options::recursive);
  // The file must be in memory completely before the last stream opens the same path for writing,
  // which empties it.
  std::ifstream in(dir / b.file);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const size_t at = s.find(b.from);
  ok = at != std::string::npos;
  if (ok) s.replace(at, b.from.size(), b.to);
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // checker reads the directory.
  std::ofstream(dir / b.file) << s;
  return dir.string();
}

// The banner covers x -640 ... -320, y 310 ... 360 of the reference canvas on Android and in the
// desktop's simulated ads; the arrow is moved around it (room units are 100 canvas pixels).
TEST_F(SceneCheck, ControlsUnderTheAdvertisementBannerAreReported) {
  // Must match the mini game's arrow exactly, as each row replaces this whole text with another
  // position and collider.
  const std::string arrow = R"({"name": "left_arw", "position": [-4.5, -2.9], "collider": {"size": [0.8, 0.8]})";
  // A control counts when its collider overlaps the banner by some area. Position (-3.0, 2.75)
  // with size 0.8 covers x -340 ... -260 and y 235 ... 315, which reaches 20 pixels into the
  // banner sideways and 5 upwards. At y 2.7 the upper edge lies at 310, just on the banner's lower
  // edge, and is not reported; at x -2.7 the left edge is -310, to the right of -320. The 12.8 by
  // 7.2 collider covers the full 1280 by 720 canvas and is left out although it overlaps.
  const struct {
    const char* what;
    const char* replacement;
    bool reported;
  } cases[] = {
      {"inside the banner", R"({"name": "left_arw", "position": [-5.75, 3.3], "collider": {"size": [0.8, 0.8]})", true},
      {"reaching into it from below",
       R"({"name": "left_arw", "position": [-3.0, 2.75], "collider": {"size": [0.8, 0.8]})", true},
      {"touching its lower edge", R"({"name": "left_arw", "position": [-5.75, 2.7], "collider": {"size": [0.8, 0.8]})",
       false},
      {"right of it", R"({"name": "left_arw", "position": [-2.7, 3.3], "collider": {"size": [0.8, 0.8]})", false},
      {"disabled",
       R"({"name": "left_arw", "position": [-5.75, 3.3], "collider": {"size": [0.8, 0.8], "enabled": false})", false},
      {"a blocker over the whole screen",
       R"({"name": "left_arw", "position": [0, 0], "collider": {"size": [12.8, 7.2]})", false},
  };
  for (const auto& c : cases) {
    const CheckReport r = check({{arrow, c.replacement}});
    // Compared for equality, so a finding where none is wanted fails just like a missing one.
    EXPECT_EQ(r.has("inventory/left_arw", "under the advertisement banner"), c.reported) << c.what << "\n" << r.text();
    // The move itself must not cause any other error, wherever the arrow ends up.
    EXPECT_EQ(r.errors(), c.reported ? 1 : 0) << c.what << "\n" << r.text();
  }
}

TEST_F(SceneCheck, PuzzleAnswersThatCannotBeEnteredAreReported) {
  // Places in the messages count from 1: in "1,4,2," the 4 is value 4 at place 2. An answer needs
  // a comma after its last value as well, so "1,3,2" is refused although its numbers are right.
  // Other rows show that related data is compared: "2,3," gives 2 values for 3 buttons, and
  // turning one "gull" into "star" leaves a single gull. Item 11 has a picture, yet only an object
  // that gives it counts.
  const BrokenDemo cases[] = {
      {"caption flag out of range", "rooms/hall.json", R"("Tap_Caption": {"text")",
       R"("Tap_Caption": {"until_hit": 400, "text")", "Bg1/shutter", "until_hit: 400 is outside"},
      {"lock answer without the last comma", "views/zoom2.json", R"("answer": "1,3,2,")", R"("answer": "1,3,2")",
       "zoom2", "followed by"},
      {"cycling value beyond the pictures", "views/zoom2.json", R"("answer": "1,3,2,")", R"("answer": "1,4,2,")",
       "zoom2", "value 4 at place 2 cannot be entered"},
      {"sequence names a missing button", "views/zoom3.json", R"("answer": "3,1,4,2,")", R"("answer": "3,1,5,2,")",
       "zoom3", "value 5 at place 3"},
      {"rotation value off the step", "views/zoom5.json", R"("answer": "90,180,270,")", R"("answer": "90,180,45,")",
       "zoom5", "value 45 at place 3"},
      {"counting answer too short", "views/zoom4.json", R"("answer": "2,3,1,")", R"("answer": "2,3,")", "zoom4",
       "2 values for 3 buttons"},
      {"dial angle it never shows", "views/zoom7.json", R"("answer": "270,135,")", R"("answer": "90,135,")", "zoom7",
       "\"90\" is not an angle"},
      {"more lights than patterns", "views/zoom6.json", R"("total_lights": 2)", R"("total_lights": 3)", "zoom6",
       "more than the 2 patterns"},
      {"pattern of the wrong length", "views/zoom6.json", R"("1,0,1,0,1,0,1,0,1,")", R"("1,0,1,")", "zoom6",
       "one 0 or 1 per switch"},
      {"an unpaired card (and a sign on three)", "views/zoom10.json", R"("shell", "gull", "moon")",
       R"("shell", "star", "moon")", "zoom10", "\"gull\" is on 1 cards"},
      {"lock takes out an item no object gives", "views/zoom2.json", R"("iobj_remove": "10")", R"("iobj_remove": "11")",
       "zoom2", "no object gives item 11"},
      {"target waits for item 11, which has a picture but no object", "rooms/kitchen.json", R"("hit_arr": [12])",
       R"("hit_arr": [11])", "Bg3/board17", "no object gives item 11"},
      {"count tile without its 11", "views/zoom9.json", R"("pro": 11)", R"("pro": 10)", "zoom9", "pro 11"},
      {"difference circle without a picture", "views/zoom8.json", R"("picture": "ring", )", "", "zoom8",
       "fill and a picture"},
      {"release game with test ads", "scene.json", R"("_testMode": false)", R"("_testMode": true)", "ads", "_testMode"},
      {"a spot opening a missing view", "rooms/kitchen.json", R"({"name": "spot3",)", R"({"name": "spot33",)",
       "Bg3/spot33", "lacks"},
      {"ad service without the loader card", "scene.json",
       R"({"include": "ui/ad_loader.json", "name": "Ad_Loader", "active": false},)", "", "/", "\"Ad_Loader\""},
      {"loader card shown at load", "scene.json", R"("name": "Ad_Loader", "active": false)", R"("name": "Ad_Loader")",
       "Ad_Loader", "inactive at load"},
      {"ad service without the skip notice", "ui/inventory.json", R"({"name": "ad_alert",)", R"({"name": "ad_note",)",
       "/", "\"inventory/ad_alert\""},
      {"room snapshot container without a sprite", "scene.json", R"({"name": "blur_mc", "active": false},)",
       R"({"name": "blur_mc", "active": false}, {"name": "snap", "behaviours": {"MyScreenShot":
         {"m_Texture": "/snap/raw", "m_ImageContainer": "/snap/box"}}, "children": [{"name": "raw"}, {"name": "box"}]},)",
       "snap/box", "no sprite with a height"},
      {"skip notice inactive", "ui/inventory.json", R"({"name": "ad_alert",)",
       R"({"name": "ad_alert", "active": false,)", "inventory/ad_alert", "must be active at load"},
  };
  for (const BrokenDemo& b : cases) {
    bool ok = false;
    const std::string dir = copy_demo_with(b, ok);
    // Without this stop a row whose text has changed in the demo game would check an unbroken copy
    // and fail with a misleading "not reported".
    ASSERT_TRUE(ok) << b.what << ": the text to replace is not in " << b.file;
    const CheckReport r = check_game(dir);
    // No counts are compared here, because the unedited game already has notes and warnings of its
    // own.
    EXPECT_TRUE(r.has(b.path, b.message)) << b.what << ": expected \"" << b.message << "\" at " << b.path << ", got:\n"
                                          << r.text();
    std::filesystem::remove_all(dir);
  }
}

// The hints file is read as the panel reads it; the panel drops a file it cannot use whole and
// then tells a player at the start that everything is done.
TEST_F(SceneCheck, AHintsFileThePanelCannotUseIsReported) {
  const struct {
    const char* what;
    const char* file;     // null: none written
    const char* message;  // null: clean
  } cases[] = {
      {"a usable file", R"({"stages": [{"title": "A", "done": "door3,obj2", "hints": ["Tap the door."]}]})", nullptr},
      {"a done term out of range",
       R"({"stages": [{"title": "A", "done": "door300,obj2", "hints": ["Tap the door."]}]})",
       "hints file hints.json: stage 1: \"door300\" is not"},
      {"a stage without hints", R"({"stages": [{"title": "A", "done": "door3", "hints": []}]})",
       "stage 1: has no hints"},
      {"no stages", R"({"stages": []})", "hints file hints.json: no stages"},
      {"not JSON", R"({"stages": [)", "hints file hints.json: "},
      {"no file", nullptr, "hints file hints.json: no such file"},
  };
  for (const auto& t : cases) {
    bool ok = false;
    // The added node brings the Hints_Panel behaviour into the mini game. The plain mini game is
    // clean without it, so it is the panel that makes the hints file matter. The fixture's check()
    // does not fit, as it would run before hints.json could be put into the directory.
    const std::string dir = write_mini_game(
        {{R"({"name": "complete", "active": false},)",
          R"({"name": "complete", "active": false}, {"name": "Hints", "behaviours": {"Hints_Panel": {}}},)"}},
        ok);
    ASSERT_TRUE(ok);
    // A null text writes nothing, which is how the last row gets its missing file.
    if (t.file) std::ofstream(dir + "/hints.json") << t.file;
    const CheckReport r = check_game(dir);
    std::filesystem::remove_all(dir);
    if (!t.message) {
      EXPECT_TRUE(r.ok()) << t.what << "\n" << r.text();
      continue;
    }
    // One error per unusable file, also where only part of it is bad: "door300" is reported and
    // the valid "obj2" beside it is not.
    EXPECT_EQ(r.errors(), 1) << t.what << "\n" << r.text();
    EXPECT_TRUE(r.has("Hints", t.message)) << t.what << "\n" << r.text();
  }
}

TEST_F(SceneCheck, LockAnswersAreTheValuesTheControlsShow) {
  // One lock a case: a dial (turns from 0 by 45) or a rotation button (start angle, step, top
  // angle as Property.pos).
  struct Case {
    const char* what;
    // Each value is followed by a comma, the last one too, as the locks expect it.
    const char* answer;
    bool dial;
    // Used by the button rows only; a dial row leaves them at 0.
    int start, step, top;
    bool enterable;
  };
  // The sign counts for a dial: -45 can be entered and 45 cannot, while 315 is 270 + 45. With step
  // 90 and top 270 a button is expected to show 90 and 270 but never 0, even though it starts
  // there; with top 0 it does come back to 0. An authored angle of -90 is read as -90 + 360 = 270.
  // No number of steps of 90 from 0 gives 45.
  const Case cases[] = {
      {"dial: its first turn", "-45,", true, 0, 0, 0, true},
      {"dial: 315 from 270", "315,", true, 0, 0, 0, true},
      {"dial: never 45", "45,", true, 0, 0, 0, false},
      {"button: top 270, start 0", "270,", false, 0, 90, 270, true},
      {"button: top 270, a press on", "90,", false, 0, 90, 270, true},
      {"button: top 270 never shows 0", "0,", false, 0, 90, 270, false},
      {"button: no top, back to 0", "0,", false, 0, 90, 0, true},
      {"button: start 90, top 180 never shows 0", "0,", false, 90, 90, 180, false},
      {"button: authored -90 reads 270", "270,", false, -90, 90, 0, true},
      {"button: off the step", "45,", false, 0, 90, 0, false},
  };
  for (const Case& c : cases) {
    // A new scene for each case, so no lock or control is left over from the one before.
    Scene scene;
    SceneNode& v = scene.root().add_child("zoom5");
    if (c.dial) {
      SceneNode& d = v.add_child("dial");
      rot_puzzle& p = v.add<rot_puzzle>();
      p.answer = c.answer;
      // Both fields point at the same node, which the scene owns and which therefore lives as long
      // as the lock that refers to it.
      p.round_mc = &d;
      p.mclip = &d;
    } else {
      NumberLock& l = v.add<NumberLock>();
      l.answer = c.answer;
      l.rot_angle = c.step;
      SceneNode& b = v.add_child("b1");
      b.add_collider();
      b.local_euler.z = float(c.start);
      b.add<Property>().pos = c.top;
    }
    // The empty object stands in for the game's settings. So bare a scene may bring other
    // findings, which is why only the answer's own message at zoom5 is looked at.
    const CheckReport r = check_scene(scene, nlohmann::json::object());
    // A dial and a button lock word the refusal differently, so the text to look for depends on
    // the kind.
    const bool refused = r.has("zoom5", c.dial ? "is not an angle" : "cannot be entered");
    EXPECT_EQ(refused, !c.enterable) << c.what << "\n" << r.text();
  }
}

TEST_F(SceneCheck, EveryProblemIsReportedAtOnce) {
  const CheckReport r = check({{R"({"name": "Resume"}, )", ""},
                               {R"("seen_true": "3")", R"("seen_true": "200")"},
                               {R"({"name": "zoom1", "active": false})", R"({"name": "zoom1"})"}});
  // Three unrelated defects give exactly three errors: the check goes on after the first one, and
  // none of them causes a second finding.
  EXPECT_EQ(r.errors(), 3) << r.text();
  EXPECT_TRUE(r.has("Title/Play_Page/Resume", "missing"));
  EXPECT_TRUE(r.has("Bg1", "200"));
  EXPECT_TRUE(r.has("zoom1", "inactive"));
}

// Removing the testing entry is an error in a release game, as a row further up shows. The same
// edit with release set to false has to pass.
TEST_F(SceneCheck, TheTestOverlayIsAllowedOutsideARelease) {
  const CheckReport r = check({{R"("release": true)", R"("release": false)"}, {R"("testing": false, )", ""}});
  EXPECT_TRUE(r.ok()) << r.text();
}

// The check's list of sound names must follow the game's code: every literal name passed to
// Play_Sound or Stop_Sound anywhere in game/ is in it.
TEST_F(SceneCheck, SoundListCoversEveryNameTheCodePlays) {
  namespace fs = std::filesystem;
  // The two ends of the range come from separate calls, which works only while game_sound_names()
  // gives access to one and the same container.
  const std::set<std::string> listed(game_sound_names().begin(), game_sound_names().end());
  // Matches a call whose only argument is a string literal, with no blanks around it; the second
  // group is the bare name. Names put together at run time or passed in a variable are not seen
  // and have to be listed by hand.
  const std::regex call(R"((Play_Sound|Stop_Sound)\("([^"]+)\"\))");
  int found = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(LATCHKEY_TEST_DIR) / ".." / "game")) {
    // Calls in headers are not covered.
    if (e.path().extension() != ".cpp") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    // The match iterator keeps pointing into this string, so it needs a name and must outlive the
    // loop below.
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) {
      ++found;
      EXPECT_TRUE(listed.count((*it)[2].str()))
          << (*it)[2].str() << " played in " << e.path().filename() << " is not listed";
    }
  }
  // Keeps the test from passing with nothing tested, for example after the directory moved or the
  // functions were renamed. It counts calls, so the same name played twice counts twice.
  EXPECT_GT(found, 5);
}

}  // namespace
}  // namespace lk::test

namespace lk::test {
namespace {

// Stands outside the fixture, so it registers the classes and switches the log echo off and on by
// itself.
TEST(SceneCheckTexts, MissingKeysPerLanguageOverflowsAndUnreadableFilesAreReported) {
  register_game_classes();
  set_log_echo(false);
  bool ok = false;
  // Gives the game two translation keys: t.go in a box 200 wide and 40 high, and t.hint without a
  // box. Only the first can be too tall for its place.
  const std::string dir = write_mini_game(
      {{R"({"name": "Resume"})",
        R"({"name": "Resume", "text": {"text": "Go on", "key": "t.go", "font_size": 20, "box": [200, 40]}},
           {"name": "hint", "text": {"text": "Look closer", "key": "t.hint"}})"}},
      ok);
  ASSERT_TRUE(ok);
  std::filesystem::create_directories(dir + "/lang");
  // French lacks t.hint, and its long t.go needs a height of 96 where the box has 40.
  std::ofstream(dir + "/lang/fr.json") << R"({"t.go": "Continuer la partie en cours depuis la dernière sauvegarde"})";
  std::ofstream(dir + "/lang/de.po") << "msgid \"t.go\"\nmsgstr \"Weiter\"\nmsgid \"t.hint\"\nmsgstr \"Schau genau\n";
  const CheckReport r = check_game(dir);
  const std::string text = r.text();
  EXPECT_NE(text.find("translations: lang/de.po:4: a quote is not closed"), std::string::npos) << text;
  EXPECT_NE(text.find("language fr lacks 1 key(s): t.hint"), std::string::npos) << text;
  EXPECT_NE(text.find("language de lacks 1 key(s): t.hint"), std::string::npos) << text;
  // The message quotes only the first 40 characters of the text, which is why it breaks off after
  // "la d".
  EXPECT_NE(text.find("Title/Play_Page/Resume: the text \"Continuer la partie en cours depuis la d\" is taller "
                      "than its box in fr (96 > 40)"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("in the game's own texts"), std::string::npos) << text;  // "Go on" fits
  std::filesystem::remove_all(dir);
  set_log_echo(true);
}

}  // namespace
}  // namespace lk::test
