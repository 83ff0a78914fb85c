// Feedback on the shipped game, played through the walkthrough runner: the caption and shake of
// a locked door, the show-hotspots outlines, the glint of an object, the wrong entry of the
// clock's dial, the cellar's boarded cover, the workshop's ladder and the desktop's hints panel.
// Checks that need the tree run at "shot" points.
// A small room built in code covers the long press, a tap caption and the press feel.
#include "game/ui/Feedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "game/core/Global.h"
#include "game/register.h"
#include "game/tools/game_host.h"
#include "game/tools/playthrough.h"
#include "game/ui/Hints_Panel.h"
#include "game/ui/Press_Feel.h"
#include "game/ui/Tap_Caption.h"
#include "host/backend/headless/headless.h"
#include "host/log.h"
#include "host/render/text_layout.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"
#include "host/services/announcer.h"
#include "tests/game/shipped_game.h"

namespace lk::test {
namespace {

using Check = std::function<std::string(Scene&)>;

// Plays a walk on the shipped game and runs the check named by each "shot" line; a check returns
// "" when content, otherwise the reason the walk fails. Checks are looked up only from shots, so a
// check runs only if the walk has a shot with its name.
PlaythroughResult play_demo(const std::string& walk, const std::map<std::string, Check>& checks) {
  set_log_echo(false);
  PlaythroughOptions o;
  o.on_shot = [&](Scene& s, const std::string& name) {
    auto it = checks.find(name);
    // A misspelled shot fails the walk here instead of passing unnoticed.
    return it == checks.end() ? "no check named " + name : it->second(s);
  };
  const std::string game = shipped_game_dir();
  PlaythroughResult r = run_playthrough(game, parse_walkthrough(walk, "w.txt"), "w.txt", o);
  set_log_echo(true);
  return r;
}

// Looks the behaviour up from the scene root, so the checks need not know where the feedback node
// sits.
Feedback* feedback(Scene& s) { return Feedback::of(s.root()); }

// A file that cannot be opened gives an empty text, not an error of its own.
std::string shipped_file(const std::string& name) {
  std::ifstream in(shipped_game_dir() + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped walkthrough with `steps` put in after the line `after`; with `cut` the walk ends
// there instead of going on.
std::string walkthrough_with(std::string walk, const std::string& after, const std::string& steps, bool cut = false) {
  // The newline on both sides makes this match a whole line, so "shot room4_cellar" does not stop
  // at "shot room4_cellar_done". It also means that the very first line of a walk cannot be the
  // anchor.
  const size_t at = walk.find("\n" + after + "\n");
  // The message takes the place of the walk, so the missing anchor is named in the text that goes
  // to the parser.
  if (at == std::string::npos) return "no line " + after + " in the walkthrough\n";
  // Skips the anchor and both newlines. In "a\nshot x\nb" the match is at 1 and the anchor has 6
  // characters, so end is 9, the start of "b".
  const size_t end = at + after.size() + 2;
  return walk.substr(0, end) + steps + (cut ? std::string() : walk.substr(end));
}

// From the title into the hall: the pop-up that slides in over the title is closed, then New game.
constexpr const char* kToTheHall = R"(
wait 1
tap Game_Popup/close
wait 0.6
tap Title/Play_Page/Play
)";

// Gives x and y for the failure messages; z is left out.
std::string where(const SceneNode& n) {
  const Vec3 p = n.local_position;
  return std::to_string(p.x) + ", " + std::to_string(p.y);
}

TEST(ShippedFeedback, TheShutteredDoorAnswersAndTheHallsHotspotsAreOutlined) {
  // The shutter's resting place in the shipped scene. If the shutter is moved there, this value
  // has to follow.
  const Vec3 rest{0.6f, -0.55f, 0};
  const std::map<std::string, Check> checks{
      {"shaking",
       [&](Scene& s) -> std::string {
         const SceneNode* door = s.find("Bg1/shutter");
         // Any place other than the resting one counts as shaking, so the check depends neither on
         // the direction nor on the size of the swing.
         return door->local_position == rest ? "the shutter does not move right after the tap" : "";
       }},
      {"rested",
       [&](Scene& s) -> std::string {
         const SceneNode* door = s.find("Bg1/shutter");
         return door->local_position == rest ? "" : "the shutter rests at " + where(*door);
       }},
      {"outlined",
       [](Scene& s) -> std::string {
         // Collected in a set, because the order in which hotspots() lists the nodes does not
         // matter.
         std::set<std::string> paths;
         for (SceneNode* n : feedback(s)->hotspots()) paths.insert(n->path());
         const std::set<std::string> want{"Bg1/shutter", "Bg1/door3", "Bg1/spot8"};
         if (paths != want) {
           std::string got;
           for (const std::string& p : paths) got += p + " ";
           return "hotspots: " + got;
         }
         // hotspots() tells which nodes qualify and outlined() which outlines are up, so the two
         // are checked separately.
         return feedback(s)->outlined().size() == 3 ? "" : "not every hotspot is outlined";
       }},
      {"outlines_gone",
       [](Scene& s) -> std::string { return feedback(s)->outlined().empty() ? "" : "outlines outlive their time"; }},
      {"painting",
       [](Scene& s) -> std::string {
         // The painting's differences are the puzzle: they are never outlined.
         for (SceneNode* n : feedback(s)->hotspots())
           if (n->path().find("zoom8") != std::string::npos) return n->path() + " is outlined";
         return "";
       }},
  };
  // The shots are placed by time. "shaking" follows the tap at once under "settle 0", "rested"
  // comes 0.5 s later, and the caption must be gone after 2.5 s. The outlines get 2.1 s before
  // they are checked to be gone.
  const PlaythroughResult r = play_demo(std::string(kToTheHall) + R"(
settle 0
tap Bg1/shutter
expect-shown feedback/caption
expect-text feedback/caption/text A storm shutter is bolted over the door. Something must wind it up.
shot shaking
wait 0.5
shot rested
wait 2
expect-hidden feedback/caption
show-hotspots 3
shot outlined
wait 2.1
shot outlines_gone
settle 0.4
tap Bg1/door3
wait 0.5
wait-until-shown feedback/glints/glint 6
tap Bg1/spot8
show-hotspots 0
shot painting
)",
                                        checks);
  EXPECT_TRUE(r.ok) << r.failure;
}

// Item targets are outlined like spots, but not through a layer over the room (the exit dialog).
TEST(ShippedFeedback, ItemTargetsAreOutlinedOnlyWhenNothingCoversThem) {
  // Reads hotspots(), the nodes that qualify at this moment, and not the outlines drawn. That is
  // why the walk below needs no show-hotspots step.
  auto outlined = [](Scene& s) {
    std::set<std::string> paths;
    for (SceneNode* n : feedback(s)->hotspots()) paths.insert(n->path());
    return paths;
  };
  const std::map<std::string, Check> checks{
      {"room",
       [&](Scene& s) -> std::string {
         const std::set<std::string> got = outlined(s);
         // Looks only for the two item targets, so the study may gain other hotspots without
         // breaking this check.
         return got.count("Bg2/board7") && got.count("Bg2/key_hit1") ? "" : "the study's targets are not outlined";
       }},
      {"dialog",
       [&](Scene& s) -> std::string {
         for (const std::string& p : outlined(s))
           if (p.rfind("dialog", 0) != 0) return p + " is outlined through the exit dialog";
         return "";
       }},
  };
  const PlaythroughResult r = play_demo(std::string(kToTheHall) + R"(
tap inventory/right_arw
wait 1
shot room
key escape
wait 1
expect-shown dialog
shot dialog
)",
                                        checks);
  EXPECT_TRUE(r.ok) << r.failure;
}

// The boarded cover in the lit cellar answers a tap; the workshop's ladder takes a tap down to
// the foot of the ladder as drawn.
TEST(ShippedFeedback, TheCellarCoverAndTheWholeWorkshopLadderAnswer) {
  // Both insertions go into the shipped walkthrough, so the game is in the right state when the
  // extra steps run. The second works on the result of the first, and each anchor must remain a
  // line of walkthrough.txt.
  std::string walk = walkthrough_with(shipped_file("walkthrough.txt"), "shot room4_cellar", R"(tap Bg4/barrels/cover
expect-text feedback/caption/text Boarded up tight.
wait 2
)");
  // Presses a point of the canvas and not a node, because the question is whether the ladder takes
  // a press at its foot. The walk is cut there: the press has led the player to Bg4, away from
  // where the remaining steps begin.
  walk = walkthrough_with(walk, "shot room5_workshop_done", R"(press @-425,-320
release
expect-shown Bg4
)",
                          true);
  const ScopedLogEcho quiet(false);
  const PlaythroughResult r =
      run_playthrough(shipped_game_dir(), parse_walkthrough(walk, "w.txt"), "w.txt", PlaythroughOptions{});
  EXPECT_TRUE(r.ok) << r.failure;
}

// Outlines belong to the screen they were drawn for: a new room or an opened view takes them away.
TEST(ShippedFeedback, HotspotOutlinesLeaveWithTheirRoomOrView) {
  set_log_echo(false);
  GameHost g(shipped_game_dir());
  ASSERT_EQ(g.start(), "");
  ASSERT_EQ(to_first_room(g), "");
  Feedback* f = feedback(g.scene());
  // The order matters: the desk tapped in the second move stands in Bg2, the room the first move
  // leads to.
  const std::vector<std::pair<const char*, const char*>> moves{{"inventory/right_arw", "Bg2"},
                                                               {"Bg2/desk/spot1", "zoom_container/zoom1"}};
  for (const auto& [tap, shown] : moves) {
    g.host().tap_key(Key::ShowHotspots);
    g.host().step();
    // Without outlines on screen before the tap, finding none after it would prove nothing.
    ASSERT_FALSE(f->outlined().empty()) << "before " << tap;
    ASSERT_EQ(g.tap(tap), "");
    g.wait(0.5f);
    ASSERT_TRUE(g.shown(shown));
    EXPECT_TRUE(f->outlined().empty()) << "outlines of the last screen over " << shown;
  }
  // The kitchen clock's gear sockets answer taps through trigger colliders: they are outlined.
  ASSERT_EQ(g.tap("zoom_container/zoom_close"), "");
  g.wait(0.5f);
  ASSERT_EQ(g.tap("inventory/right_arw"), "");
  g.wait(1);
  ASSERT_TRUE(g.shown("Bg3"));
  std::set<std::string> spots;
  // Asks which nodes qualify, without drawing outlines: sockets 7 and 8 must be among them,
  // whatever else the kitchen offers.
  for (SceneNode* n : f->hotspots()) spots.insert(n->path());
  EXPECT_TRUE(spots.count("Bg3/board13/panel/7") && spots.count("Bg3/board13/panel/8"));
  set_log_echo(true);
}

// The route to the clock's dial (its clue is the satchel's note), then a wrong number.
constexpr const char* kToTheDial = R"(
wait 1
tap Game_Popup/close
wait 0.6
tap Title/Play_Page/Play
tap Bg1/door3
wait 0.5
tap Bg1/door3/object/obj2
wait 1.2
tap inventory/right_arw
drag item:2 Bg2/board7
wait 1
tap Bg2/board7/object/obj9
wait 1.2
tap item:9
tap zoom_container/inner1/obj10
wait 1.2
tap zoom_container/zoom_close
tap Bg2/spot7
)";

// The game's answer to a tap is a caption, and a screen reader hears it as it is shown.
TEST(ShippedFeedback, ACaptionIsAnnounced) {
  set_log_echo(false);
  GameHost game(shipped_game_dir());
  ASSERT_EQ(game.start(), "");
  Announcer announcer;
  announcer.attach(game.scene(), &game.keys(), &game.dialogs());
  // Polled once per frame, so the announcer follows the game through every wait, including those
  // inside to_first_room().
  game.host().add_frame_hook([&] { announcer.poll(); });
  ASSERT_EQ(to_first_room(game), "");
  ASSERT_EQ(game.tap("Bg1/shutter"), "");
  game.wait(0.5f);
  const Feedback* f = feedback(game.scene());
  ASSERT_TRUE(f->caption_shown());
  const std::vector<std::string>& said = announcer.said();
  // Searched for and not compared with the last entry, since the announcer has listened since the
  // title and may have said other things.
  EXPECT_NE(std::find(said.begin(), said.end(), f->caption_text()), said.end()) << f->caption_text();
  set_log_echo(true);
}

TEST(ShippedFeedback, AWrongDialNumberShakesTheViewBeforeTheDialReturns) {
  // The view's resting place is off centre at x = 60, so a shake that ended at the origin would be
  // caught by the "still" check.
  const Vec3 rest{60, 0, 0};
  const std::map<std::string, Check> checks{
      {"wrong",
       [&](Scene& s) -> std::string {
         const SceneNode* view = s.find("zoom_container/zoom7");
         if (view->local_position == rest) return "the view does not shake";
         // The caption is read at the same shot as the shake, so both must answer the wrong number
         // together.
         return feedback(s)->caption_text() == "Not quite. Try again." ? "" : "caption: " + feedback(s)->caption_text();
       }},
      {"still",
       [&](Scene& s) -> std::string {
         const SceneNode* view = s.find("zoom_container/zoom7");
         return view->local_position == rest ? "" : "the view rests at " + where(*view);
       }},
  };
  // One turn of the dial gives the wrong number. The first shot follows "ok" at once, and the
  // second comes 0.6 s later, when the shake must be over.
  const PlaythroughResult r = play_demo(std::string(kToTheDial) + R"(
tap zoom_container/zoom7/turn
settle 0
tap zoom_container/zoom7/ok
shot wrong
wait 0.6
shot still
)",
                                        checks);
  EXPECT_TRUE(r.ok) << r.failure;
}

TEST(ShippedHints, TheMenuOpensTheNextStageFirstOnTheDesktop) {
  // The cupboard stage has two hints, and More goes away with the last one. Once the door is open
  // and its object taken, the same menu entry offers the painting. The walk contains no shots, so
  // the empty map of checks is enough.
  const PlaythroughResult r = play_demo(std::string(kToTheHall) + R"(
tap Menu/setting_btn
wait 0.3
tap Menu/Walkthrough
expect-shown Hints/panel
expect-text Hints/panel/title The hall cupboard
expect-text Hints/panel/count Hint 1 of 2
tap Hints/panel/More
expect-text Hints/panel/count Hint 2 of 2
expect-hidden Hints/panel/More
tap Hints/panel/Close
expect-hidden Hints/panel
tap Menu/setting_btn
wait 0.3
tap Bg1/door3
wait 0.5
tap Bg1/door3/object/obj2
wait 1.2
tap Menu/setting_btn
wait 0.3
tap Menu/Walkthrough
expect-text Hints/panel/title The painting
)",
                                        {});
  EXPECT_TRUE(r.ok) << r.failure;
}

// Along the shipped walkthrough the panel always offers the stage the player is at: never one
// already behind them, and no later stage is done first. Every stage ends done, and each one,
// with all its hints shown, fits the panel's text box.
TEST(ShippedHints, TheStagesFollowTheWalkthroughToTheEnd) {
  std::vector<Hints_Panel::Stage> stages;
  std::string err;
  ASSERT_TRUE(Hints_Panel::parse(shipped_file("hints.json"), stages, err)) << err;
  struct Offer {
    const char* title;
    const char* mentions;  // a phrase its hints must hold ("" for none)
  };
  // The stage the panel offers at some shots of the walkthrough.
  const std::map<std::string, Offer> offered{
      {"hints", {"The hall cupboard", ""}},
      {"view8_painting", {"The painting", "the lit window low in the tower"}},
      {"room6_conservatory", {"The seed tray", ""}},
      {"view21_carousel", {"The pot carousel", ""}},
      {"room4_cellar_done", {"The torn photograph", ""}},
      {"view12_crates", {"The crates", ""}},
      {"room5_workshop_done", {"The front door", ""}},
  };
  // Counts the entries of offered that were reached. Compared with the size of the map at the end,
  // it catches a shot that was renamed or removed from the walkthrough, whose entry would
  // otherwise just be skipped.
  size_t checked = 0;
  // next_stage() gives stages.size() when nothing is left to do, so the index has to be checked
  // before it is used.
  auto title = [&](size_t i) { return i < stages.size() ? "\"" + stages[i].title + "\"" : std::string("all done"); };
  const ScopedLogEcho quiet(false);
  PlaythroughOptions o;
  o.on_shot = [&](Scene& s, const std::string& name) -> std::string {
    const size_t at = Hints_Panel::next_stage(stages);
    // The stages up to at - 1 are done by the meaning of next_stage(). A finished stage after at
    // would mean that the player did a later one first. When all are done, the loop has nothing to
    // visit.
    for (size_t i = at + 1; i < stages.size(); ++i)
      if (Hints_Panel::done(stages[i].done)) return title(i) + " is done while the panel offers " + title(at);
    // Measured at this shot because the panel's text box gives the font size and width that the
    // height depends on.
    if (name == "hints") {
      const Text* box = s.find("Hints/panel/text")->text();
      std::string overflow;
      for (const Hints_Panel::Stage& st : stages) {
        std::string body;
        // Joins the hints with a blank line between them, the tallest state of the stage, with
        // every hint shown.
        for (const std::string& h : st.hints) body += (body.empty() ? "" : "\n\n") + h;
        // The box's width is passed as the wrapping width, so y is the height after line breaks.
        const float height = measure_text(nullptr, body, box->font_size, box->box.x).y;
        // Gathers all the stages that are too tall, so that one run names every text to shorten.
        if (height > box->box.y) overflow += " \"" + st.title + "\" (" + std::to_string(int(height)) + ")";
      }
      if (!overflow.empty())
        return "hints taller than the panel's box of " + std::to_string(int(box->box.y)) + ":" + overflow;
    }
    // Returns before the lookup in offered, so this shot is not counted in checked.
    if (name == "completion") return at == stages.size() ? "" : title(at) + " is never done";
    const auto it = offered.find(name);
    if (it == offered.end()) return "";
    ++checked;
    if (title(at) != "\"" + std::string(it->second.title) + "\"")
      return "the panel offers " + title(at) + ", not \"" + it->second.title + "\"";
    std::string all;
    // The hints are joined with spaces and searched as one text, so the phrase may stand in any
    // hint of the stage.
    for (const std::string& h : stages[at].hints) all += h + " ";
    return all.find(it->second.mentions) != std::string::npos ? ""
                                                              : title(at) + " does not name " + it->second.mentions;
  };
  const PlaythroughResult r = run_playthrough(
      shipped_game_dir(), parse_walkthrough(shipped_file("walkthrough.txt"), "walkthrough.txt"), "walkthrough.txt", o);
  EXPECT_TRUE(r.ok) << r.failure;
  // The walk passes each of these shots once; fewer means that an expectation was never tested.
  EXPECT_EQ(checked, offered.size());
}

TEST(HintsFile, StagesAndTheirTermsAreChecked) {
  std::vector<Hints_Panel::Stage> st;
  std::string err;
  ASSERT_TRUE(Hints_Panel::parse(R"({"stages": [{"title": "a", "done": "hit1, obj2", "hints": ["x", "y"]}]})", st, err))
      << err;
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].hints.size(), 2u);
  const struct {
    // Each error is a fragment that must occur somewhere in the message. Stages are numbered from
    // 1 there, while next_stage() counts from 0.
    const char* text;
    const char* error;
  } bad[] = {
      {"[]", "needs \"stages\""},
      {R"({"stages": [{"done": "key3", "hints": ["x"]}]})", "stage 1: \"key3\""},
      {R"({"stages": [{"done": "obj105", "hints": ["x"]}]})", "stage 1: \"obj105\""},
      {R"({"stages": [{"hints": []}]})", "stage 1: has no hints"},
      {R"({"stages": [{"hints": [3]}]})", "stage 1: hints must be a list of texts"},
      {"{\"stages\": [", ""},
  };
  for (const auto& b : bad) {
    // Emptied each time, so that a message from the round before cannot satisfy this one.
    err.clear();
    EXPECT_FALSE(Hints_Panel::parse(b.text, st, err)) << b.text;
    EXPECT_NE(err.find(b.error), std::string::npos) << b.text << " -> " << err;
  }

  // The terms read Global's static arrays, so door 3 and object 2 must start out as not done.
  Registry::instance().reset_class_state();
  const std::vector<Hints_Panel::Stage> stages{{"a", "door3,obj2", {"x"}}, {"b", "", {"y"}}};
  EXPECT_EQ(Hints_Panel::next_stage(stages), 0u);
  Global::door_arr[3] = true;
  // Only door3 of "door3,obj2" holds so far, so stage 0 is still the one offered.
  EXPECT_EQ(Hints_Panel::next_stage(stages), 0u) << "every term must hold";
  Global::obj_arr[2] = true;
  EXPECT_EQ(Hints_Panel::next_stage(stages), 1u) << "a stage without terms is never done";
  // Clears the two flags again, since they are static and would reach the next test.
  Registry::instance().reset_class_state();
}

// A room with one spot and the feedback node, built in code.
class SmallRoom : public ::testing::Test {
 protected:
  // The room is scaled by 100, so the spot at (2, 1) with a collider of 1 by 1 covers x from 150
  // to 250 and y from 50 to 150 on the canvas. The caption is linked before the host starts, and
  // play_started is set by hand because there is no title to start from.
  void SetUp() override {
    register_game_classes();
    Registry::instance().reset_class_state();
    Scene& s = host.scene();
    SceneNode& room = s.root().add_child("Bg1");
    room.local_scale = {100, 100, 1};
    SceneNode& spot = room.add_child("spot");
    spot.local_position = {2, 1, 0};
    spot.add_collider().size = {1, 1};
    SceneNode& fbn = s.root().add_child("feedback");
    SceneNode& cap = fbn.add_child("caption");
    // Hidden to begin with, so a caption that shows has been put up by the feedback.
    cap.set_active(false);
    cap.add_child("text").add_text();
    fb = &fbn.add<Feedback>();
    fb->caption = NodeRef(&cap);
    host.start();
    Global::play_started = true;
    host.step();
  }
  void TearDown() override { Registry::instance().reset_class_state(); }
  HeadlessHost host;
  Feedback* fb = nullptr;
};

TEST_F(SmallRoom, AStillPressShowsTheHotspotsAndADragDoesNot) {
  // Well away from the spot: the long press works anywhere in the room and taps nothing.
  host.pointer_down({-300, -200});
  host.step_seconds(0.5f);
  EXPECT_TRUE(fb->outlined().empty()) << "too early";
  // Makes 0.65 s in all. The hold time lies between this and the 0.5 s before it.
  host.step_seconds(0.15f);
  ASSERT_EQ(fb->outlined().size(), 1u);
  const Vec3 at = fb->outlined()[0]->local_position;
  EXPECT_EQ(at, Vec3(200, 100, 0)) << "outlined around the spot's collider, in canvas units";
  host.pointer_up({-300, -200});
  // The outlines stay for a while after the finger is lifted and then go by themselves.
  host.step_seconds(2.0f);
  EXPECT_TRUE(fb->outlined().empty());

  host.pointer_down({-300, -200});
  host.step();
  // Moves 100 units and then stays down for 1 s, well past the hold time, so it is the movement
  // that prevents the outlines.
  host.pointer_move({-200, -200});
  host.step_seconds(1.0f);
  host.pointer_up({-200, -200});
  host.step();
  EXPECT_TRUE(fb->outlined().empty()) << "a press that moves is a drag";

  Global::menu_open = true;
  // The key shows outlines without a hold, but it too is ignored while the menu is open. The same
  // key works below once the flag is cleared.
  host.tap_key(Key::ShowHotspots);
  EXPECT_TRUE(fb->outlined().empty()) << "not over the menu";
  Global::menu_open = false;
  host.tap_key(Key::ShowHotspots);
  EXPECT_EQ(fb->outlined().size(), 1u);
}

TEST_F(SmallRoom, ACaptionAnswersUntilItsTargetIsUsedAndASpotGivesItsPressFeel) {
  SceneNode& spot = host.node("Bg1/spot");
  Tap_Caption& tc = spot.add<Tap_Caption>();
  tc.text = "Locked.";
  // Silences the caption once hit_arr[2] is set, which the end of the test does by hand.
  tc.until_hit = 2;
  SceneNode& glow = spot.add_child("glow");
  glow.set_active(false);
  spot.add<Press_Feel>();
  host.step();

  host.press("Bg1/spot");
  // Read while the press is still held, as the glow and the smaller size belong to the press and
  // go with the release.
  host.step_seconds(0.15f);
  EXPECT_TRUE(fb->caption_shown());
  EXPECT_EQ(fb->caption_text(), "Locked.");
  EXPECT_TRUE(glow.active_self()) << "the press shows the glow";
  EXPECT_FLOAT_EQ(spot.local_scale.x, 0.95f) << "and shrinks the spot";
  host.release();
  host.step_seconds(0.2f);
  EXPECT_FALSE(glow.active_self());
  EXPECT_FLOAT_EQ(spot.local_scale.x, 1.f);
  // The caption's shake and the press feel work on the same node, so its position and its scale
  // must both come back.
  EXPECT_EQ(spot.local_position, Vec3(2, 1, 0)) << "the shake ended where the spot rests";
  host.step_seconds(2.f);
  EXPECT_FALSE(fb->caption_shown()) << "the caption goes after its time";

  // The first caption has already run out, so one seen after this tap could only be new.
  Global::hit_arr[2] = true;
  host.tap("Bg1/spot");
  host.step();
  EXPECT_FALSE(fb->caption_shown()) << "the target took its item: nothing to say";
}

}  // namespace
}  // namespace lk::test
