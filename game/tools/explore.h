// Random tester: plays a game headless with random taps and drags over what a tap would reach
// (reachable_nodes, triggers included, so items in the bar and drop targets too), answers
// dialogs and closes ads the same way, restarts the program now and then, and reports the first
// problem it meets:
//   - an error line logged by the game;
//   - a stuck screen: nothing reachable, or the game's input gate (Global::mouse_enabled) shut,
//     for `stuck_seconds` on end;
//   - a save it cannot reload: after a restart the save file must decode and hold what it held
//     before, with no error logged while loading.
// Crashes end the process; the command prints the last actions from a signal handler first.
// The same seed plays the same actions (the game's own random generator is seeded with it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/platform.h"

namespace lk {

struct ExploreOptions {
  float seconds = 60;  // game time to play
  uint32_t seed = 1;
  float stuck_seconds = 15;  // a screen without anything to do for this long is a problem
  float restart_every = 20;  // game seconds between program restarts (the reload check)
  PlatformId platform = PlatformId::Other;
  std::string data_dir;  // empty: a fresh temporary folder
  // Error lines containing one of these texts are not problems (known messages of a game).
  std::vector<std::string> allowed_errors;
  // Every action as a walkthrough line ("tap Bg1/door3", "drag item:2 Bg2/board7", "restart").
  std::function<void(const std::string&)> on_action;
};

struct ExploreResult {
  bool ok = false;
  int actions = 0;
  float seconds = 0;                      // game time played
  std::string problem;                    // the first problem, "" when none
  std::vector<std::string> last_actions;  // the actions before the problem, oldest first
};

ExploreResult explore_game(const std::string& game_dir, const ExploreOptions& options);

}  // namespace lk
