// Playthrough runner: plays a game headless from a written walkthrough and checks what the
// player and the save file would show on the way.
//
// A walkthrough is a text file, one step per line; "#" starts a comment. Paths are node paths
// from the scene root, or "item:N" for the picture of item N in the inventory bar. After every tap, drag, key and
// answer the runner waits `settle` seconds (default 0.4, enough for the game's 0.2-0.3 s input guards).
//
//   tap PATH                  press and release at the node's collider; the node must be shown,
//                             have an enabled collider and be the topmost one at that point
//   drag FROM TO              drag FROM (an item picture, a piece) onto TO's collider centre
//   wait SECONDS              let the game run
//   wait-until-shown PATH [MAX_SECONDS]   run until the node is shown (default at most 10 s)
//   key NAME                  escape, back, left, right, up, down, enter or space
//   answer TITLE BUTTON       answer the open dialog whose title contains TITLE (use _ for a
//                             space); BUTTON is accept, neutral or decline
//   close-ad [MAX_SECONDS]    close the full-screen ad on screen once its close button is there
//   expect-shown PATH         the node is active in the hierarchy
//   expect-hidden PATH        the node is missing or not active in the hierarchy
//   expect-flag ARRAY INDEX true|false   a flag of the save file on disk (hit_arr, obj_arr,
//                             obj_eff_arr1, seen_arr, code_arr, door_arr; resume takes no index)
//   expect-items N...         the real items of the saved inventory, oldest first ("none": empty)
//   expect-text PATH TEXT...  the node's text equals TEXT (the rest of the line)
//   expect-played SOUND       the named sound was started since the last restart
//   expect-log TEXT...        a log line containing TEXT was written since the last restart
//   settle SECONDS            change the wait after input steps
//   restart                   end the program and start it again on the same data folder
//   shot NAME                 a screenshot point: handed to options.on_shot (ignored without one)
//
// The run stops at the first failed step; its message names the file and line. An error-level
// log line written by the game also fails the step during which it was written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/platform.h"

namespace lk {

class HeadlessHost;
class Scene;

struct WalkStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
};

struct ParsedWalkthrough {
  std::vector<WalkStep> steps;
  std::vector<std::string> errors;  // "walk.txt:3: unknown step \"tapp\" (valid: ...)"
};

// Checks every line (verbs, argument counts, numbers) before anything runs.
ParsedWalkthrough parse_walkthrough(const std::string& text, const std::string& file_name);

struct PlaythroughOptions {
  PlatformId platform = PlatformId::Other;
  std::string data_dir;  // empty: a fresh folder of the run (in memory under /dev/shm when there is one)
  float step_seconds = 1.f / 60.f;
  // Runs after every program start, before the scene loads (install services, e.g. HTTP).
  std::function<void(HeadlessHost&)> on_start;
  // Called for every step before it runs (progress output).
  std::function<void(const WalkStep&)> on_step;
  // Called at every "shot NAME" step with the scene as it stands; returns "" or a failure.
  std::function<std::string(Scene&, const std::string& name)> on_shot;
};

struct PlaythroughResult {
  bool ok = false;
  int steps_run = 0;
  std::string failure;  // "walk.txt:12: tap Bg2/desk/spot1: hidden (Bg2 is not shown)"
};

PlaythroughResult run_playthrough(const std::string& game_dir, const ParsedWalkthrough& walk,
                                  const std::string& file_name, const PlaythroughOptions& options = {});

}  // namespace lk
