/*
 * Turns the argument list into a DesktopArgs in one pass from left to right. Each argument is
 * first split at '=' if it is a long option, then matched against the known names, and its value
 * is checked before the next argument is looked at. The first bad argument ends the pass with a
 * message in `error`, while `options` keeps what was set up to then. When an option is repeated
 * the last one wins, but a second game folder is an error.
 */
#include "host/backend/desktop/desktop_options.h"

#include <charconv>

namespace lk {
namespace {

constexpr int kMaxSide = 16384;
constexpr int kMaxFrames = 1000000;

// Accepts a number only if it fills the whole text: from_chars stops at the first character it
// can't use, so "12a" leaves p before end and fails, as do an empty text, a leading space or '+',
// and a value too large for int. `out` is written only on success, so a default in it survives bad
// input.
bool parse_int(const std::string& text, int lo, int hi, int& out) {
  int v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

// Splits at the first x or X, so "1280x720" gives "1280" and "720", while "1280x720x2" fails
// because "720x2" is not a whole number. Both sides go through locals first, so a bad height can't
// leave a new width behind.
bool parse_size(const std::string& text, int& width, int& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!parse_int(text.substr(0, x), 1, kMaxSide, w) || !parse_int(text.substr(x + 1), 1, kMaxSide, h)) return false;
  width = w;
  height = h;
  return true;
}

DesktopArgs parse_desktop_args(const std::vector<std::string>& args) {
  DesktopArgs r;
  DesktopOptions& o = r.options;
  bool frames_given = false;
  // Returns a copy of r with the message set, so each error branch can end the parse with a single
  // return statement.
  auto fail = [&](std::string msg) {
    r.error = std::move(msg);
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool has_inline = false;
    // Only arguments that start with "--" are split, so a game folder with '=' in its name stays
    // whole. "--size=1280x720" becomes the name "--size" and the value "1280x720"; later '=' signs
    // remain part of the value.
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        has_inline = true;
      }
    }
    // Must be called before `value` is read. Without an inline value it takes the following
    // argument and moves i past it, so the loop doesn't parse that argument again; it fails when
    // the option is the last one. The text is taken as it stands, even if it starts with a dash.
    auto need_value = [&]() -> bool {
      if (has_inline) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    // Turns down "--watch=1", and also "--watch=", since has_inline is set even for an empty
    // value.
    auto flag_only = [&]() { return !has_inline; };

    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after help, so a later bad option can still fill `error` beside it.
      r.help = true;
    } else if (arg == "--fullscreen") {
      if (!flag_only()) return fail("--fullscreen takes no value");
      o.fullscreen = true;
    } else if (arg == "--watch") {
      if (!flag_only()) return fail("--watch takes no value");
      o.watch = true;
    } else if (arg == "--no-vsync") {
      if (!flag_only()) return fail("--no-vsync takes no value");
      o.vsync = false;
    } else if (arg == "--data-dir") {
      if (!need_value() || value.empty()) return fail("--data-dir needs a folder");
      o.data_dir = value;
    } else if (arg == "--platform") {
      if (!need_value() || !platform_from_name(value, o.platform))
        return fail("--platform must be one of other, android, web, iphone");
    } else if (arg == "--size") {
      if (!need_value() || !parse_size(value, o.width, o.height))
        return fail("--size must be WIDTHxHEIGHT, each 1 to 16384 (for example 1280x720)");
    } else if (arg == "--frames") {
      if (!need_value() || !parse_int(value, 1, kMaxFrames, o.frames))
        return fail("--frames must be a whole number from 1 to 1000000");
      frames_given = true;
    } else if (arg == "--screenshot") {
      if (!need_value() || value.empty()) return fail("--screenshot needs a file name");
      o.screenshot = value;
    } else if (arg == "--ads") {
      // An inline empty value passes this test but matches none of the modes below, so it ends in
      // the same message.
      if (!need_value()) return fail("--ads must be one of fill, nofill, offline, fail");
      if (value == "fill")
        o.ads = DesktopAds::Fill;
      else if (value == "nofill")
        o.ads = DesktopAds::NoFill;
      else if (value == "offline")
        o.ads = DesktopAds::Offline;
      else if (value == "fail")
        o.ads = DesktopAds::Fail;
      else
        return fail("--ads must be one of fill, nofill, offline, fail");
    } else if (arg.size() > 1 && arg[0] == '-') {
      // The length test above lets a lone "-" through as a folder name. After the split, `arg`
      // holds only the option's name, so "--foo=1" is reported as "--foo".
      return fail("unknown option " + arg);
    } else if (o.game_dir.empty()) {
      o.game_dir = arg;
    } else {
      return fail("only one game folder may be given (got " + o.game_dir + " and " + arg + ")");
    }
  }
  // Decided after the loop so that the order of --frames and --screenshot doesn't matter. Without
  // it, a screenshot run would keep frames at 0, which sets no end.
  if (!o.screenshot.empty() && !frames_given) o.frames = 1;
  return r;
}

// The defaults and limits in this text are written by hand; keep them in step with DesktopOptions
// and the checks in parse_desktop_args.
std::string desktop_usage(const std::string& program) {
  return "usage: " + program +
         " [GAME_DIR] [options]\n"
         "\n"
         "Plays the game in GAME_DIR (a folder with scene.json); without it, the shipped game.\n"

         "\n"
         "options:\n"
         "  --data-dir DIR         keep saves and downloads in DIR instead of the per-user data folder\n"
         "  --platform NAME        behave as platform NAME: other (default), android, web, iphone\n"
         "  --size WxH             window size, for example 1280x720 (default 1280x720)\n"
         "  --fullscreen           start in fullscreen (F11 or Alt+Enter toggles it)\n"
         "  --no-vsync             do not wait for the display's refresh between frames\n"
         "  --watch                reload the game when a file of its folder changes, keeping the\n"
         "                         save and the room and view shown; load errors show on screen\n"
         "  --frames N             run N frames, then exit\n"
         "  --screenshot FILE      after the last frame, write it to FILE as PNG and exit\n"
         "                         (with --frames N: after frame N; otherwise after the first)\n"
         "  --ads MODE             the stand-in ad network: fill (default), nofill (no ad to load),\n"
         "                         offline (initialisation fails and is retried), fail (shows fail)\n"
         "  --help                 show this text\n";
}

}  // namespace lk
