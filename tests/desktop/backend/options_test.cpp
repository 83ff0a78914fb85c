/*
 * Tests the parser of the desktop command line, which takes the arguments without the program's
 * name and returns options, a help flag and an error text. An empty error text means success, so
 * the tests look at it before they trust the options. Tables cover the refused forms, and other
 * tests cover both spellings of a value, the defaults, the frame count implied by a screenshot,
 * and the help text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/backend/desktop/desktop_options.h"

namespace lk {
namespace {

struct ArgsCase {
  std::vector<std::string> args;
  // Compared with whether the error text is empty.
  bool ok;
  std::string error_part;  // part of the message when !ok
};

// The brackets show where each argument starts and ends, so an empty one or one with a space stays
// visible in a failure message: {"--size", "1280"} prints as [--size][1280].
std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += "[" + a + "]";
  return s;
}

// The rows cover values that are missing, empty, malformed or out of range, switches given a value
// they do not take, unknown options, and a second folder. Platform names are case-sensitive:
// "Android" is refused where "android" is accepted. 99999999999 is beyond a 32-bit int, whose
// largest value is 2147483647, and must be refused rather than wrapped.
TEST(DesktopOptions, RefusesBadArguments) {
  const ArgsCase cases[] = {
      {{"--size", "1280"}, false, "--size"},
      {{"--size", "0x720"}, false, "--size"},
      {{"--size", "1280x"}, false, "--size"},
      {{"--size", "-5x720"}, false, "--size"},
      {{"--size", "16385x720"}, false, "--size"},
      {{"--size", "12a0x720"}, false, "--size"},
      {{"--size"}, false, "--size"},
      {{"--frames", "0"}, false, "--frames"},
      {{"--frames", "-1"}, false, "--frames"},
      {{"--frames", "5s"}, false, "--frames"},
      {{"--frames", "99999999999"}, false, "--frames"},
      {{"--platform", "windows"}, false, "--platform"},
      {{"--platform", "Android"}, false, "--platform"},
      {{"--screenshot"}, false, "--screenshot"},
      {{"--screenshot="}, false, "--screenshot"},
      {{"--data-dir"}, false, "--data-dir"},
      {{"--fullscreen=yes"}, false, "--fullscreen"},
      {{"--no-vsync=1"}, false, "--no-vsync"},
      {{"--watch=1"}, false, "--watch"},
      {{"--ads", "sometimes"}, false, "--ads"},
      {{"--ads"}, false, "--ads"},
      {{"--ads="}, false, "--ads"},
      {{"--bogus"}, false, "unknown option --bogus"},
      {{"-x"}, false, "unknown option -x"},
      {{"games/a", "games/b"}, false, "only one game folder"},
      {{"games/a", "--size", "800x600"}, true, ""},
      {{"-"}, true, ""},  // a lone dash is a folder name, not an option
  };
  for (const ArgsCase& c : cases) {
    const DesktopArgs r = parse_desktop_args(c.args);
    EXPECT_EQ(r.error.empty(), c.ok) << joined(c.args) << " -> " << r.error;
    if (!c.ok) {
      // The message has to name the offending option, so the player can tell which argument to
      // correct.
      EXPECT_NE(r.error.find(c.error_part), std::string::npos) << joined(c.args) << " -> " << r.error;
    }
  }
}

// The first pass gives a value as its own argument ("--size", "720x1280"), the second joined by an
// equals sign ("--size=720x1280"). Both must give the same options.
TEST(DesktopOptions, ReadsEveryOptionInBothSpellings) {
  for (const bool inline_values : {false, true}) {
    std::vector<std::string> args;
    auto opt = [&](const std::string& name, const std::string& value) {
      if (inline_values) {
        args.push_back(name + "=" + value);
      } else {
        args.push_back(name);
        args.push_back(value);
      }
    };
    // One argument with a space in it: the parser must not split it, and the folder may stand
    // before the options.
    args.push_back("my game");
    opt("--data-dir", "/tmp/d");
    opt("--platform", "android");
    // The default 1280x720 turned round, so an ignored option or swapped sides fail the checks
    // below.
    opt("--size", "720x1280");
    // Switches take no value, so they are pushed directly and look the same in both passes.
    args.push_back("--fullscreen");
    args.push_back("--no-vsync");
    args.push_back("--watch");
    opt("--frames", "7");
    opt("--screenshot", "out.png");
    opt("--ads", "offline");
    const DesktopArgs r = parse_desktop_args(args);
    // Stops here on an error, as the options of a refused line say nothing useful.
    ASSERT_TRUE(r.error.empty()) << r.error;
    const DesktopOptions& o = r.options;
    EXPECT_FALSE(r.help);
    EXPECT_EQ(o.game_dir, "my game");
    EXPECT_EQ(o.data_dir, "/tmp/d");
    EXPECT_EQ(o.platform, PlatformId::Android);
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_FALSE(o.vsync);
    EXPECT_TRUE(o.watch);
    EXPECT_EQ(o.frames, 7);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.ads, DesktopAds::Offline);
  }
}

TEST(DesktopOptions, DefaultsAndScreenshotFrameCount) {
  const DesktopArgs none = parse_desktop_args({});
  ASSERT_TRUE(none.error.empty());
  EXPECT_EQ(none.options.game_dir, "");
  EXPECT_EQ(none.options.platform, PlatformId::Other);
  EXPECT_EQ(none.options.width, 1280);
  EXPECT_EQ(none.options.height, 720);
  EXPECT_TRUE(none.options.vsync);
  EXPECT_FALSE(none.options.fullscreen);
  EXPECT_EQ(none.options.frames, 0);  // runs until the player quits
  EXPECT_EQ(none.options.ads, DesktopAds::Fill);
  EXPECT_EQ(parse_desktop_args({"--ads", "nofill"}).options.ads, DesktopAds::NoFill);
  EXPECT_EQ(parse_desktop_args({"--ads=fail"}).options.ads, DesktopAds::Fail);

  // A screenshot alone is taken after the first frame, and never overrides a given count,
  // whichever comes first on the line.
  EXPECT_EQ(parse_desktop_args({"--screenshot", "a.png"}).options.frames, 1);
  // The implied count of 1 must give way to a count that comes later, and in the next check must
  // not replace one already read.
  EXPECT_EQ(parse_desktop_args({"--screenshot", "a.png", "--frames", "5"}).options.frames, 5);
  EXPECT_EQ(parse_desktop_args({"--frames", "5", "--screenshot", "a.png"}).options.frames, 5);

  // The expected value comes from the name lookup itself, so the parser and the lookup must agree
  // on each name.
  for (const char* name : {"other", "android", "web", "iphone"}) {
    PlatformId expected;
    // Must stop the test on failure: expected has no initial value and would be read below.
    ASSERT_TRUE(platform_from_name(name, expected));
    EXPECT_EQ(parse_desktop_args({"--platform", name}).options.platform, expected) << name;
  }
}

TEST(DesktopOptions, HelpExplainsEveryOption) {
  EXPECT_TRUE(parse_desktop_args({"--help"}).help);
  // Help is recognised after a folder too, and in its short form.
  EXPECT_TRUE(parse_desktop_args({"game", "-h"}).help);
  const std::string usage = desktop_usage("latchkey");
  // Only the presence of each name is checked. The list is kept by hand, so a new option is
  // covered only once it is added here.
  for (const char* opt : {"--data-dir", "--platform", "--size", "--fullscreen", "--no-vsync", "--frames",
                          "--screenshot", "--ads", "--watch", "--help", "GAME_DIR"})
    EXPECT_NE(usage.find(opt), std::string::npos) << opt;
}

}  // namespace
}  // namespace lk
