// Command-line options of the desktop program's play mode:
//   latchkey [GAME_DIR] [--data-dir DIR] [--platform other|android|web|iphone] [--size WxH]
//            [--fullscreen] [--no-vsync] [--frames N] [--screenshot FILE]
//            [--ads fill|nofill|offline|fail] [--help]
// Options take their value as the next argument or after '=' (--size=1280x720). Parsing never
// exits or prints; errors come back as text for the caller to show with the usage.
#pragma once

#include <string>
#include <vector>

#include "host/platform.h"

namespace lk {

// How the engine-drawn stand-in ad network behaves: ads fill, loads find no ad, initialisation
// fails (offline), or loaded ads fail when shown.
enum class DesktopAds { Fill, NoFill, Offline, Fail };

struct DesktopOptions {
  std::string game_dir;  // empty = the shipped game
  std::string data_dir;  // empty = the per-user data folder
  PlatformId platform = PlatformId::Other;
  int width = 1280, height = 720;  // window size in screen coordinates
  bool fullscreen = false;
  bool vsync = true;
  int frames = 0;          // > 0: run this many frames, then exit
  std::string screenshot;  // PNG written after the last frame (implies frames >= 1)
  DesktopAds ads = DesktopAds::Fill;
  bool watch = false;  // reload the game when a file of its folder changes
};

struct DesktopArgs {
  DesktopOptions options;
  bool help = false;  // --help was given: show usage, run nothing
  std::string error;  // non-empty: the arguments are invalid
};

// Parses the arguments after the program name (and after a subcommand, if any).
DesktopArgs parse_desktop_args(const std::vector<std::string>& args);

// Parses "WxH" with both sides in 1 … 16384.
bool parse_size(const std::string& text, int& width, int& height);

// The usage text explaining every option, for `latchkey --help`.
std::string desktop_usage(const std::string& program);

}  // namespace lk
