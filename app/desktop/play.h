// Play mode of the `latchkey` program: opens a window and runs a game until the player quits.
#pragma once

#include <string>
#include <vector>

namespace lk {

// `args` are the arguments after the program name (see desktop_usage()). Exit codes: 0 done,
// 1 the game or the window could not start (or a screenshot was not written), 2 bad arguments.
int run_play(const std::string& program, const std::vector<std::string>& args);

// The folder of the shipped game: games/demo beside or above the executable, or in the source
// tree this program was built from; games/sample until the shipped game has a scene. Empty when
// none has a scene.json.
std::string default_game_dir();

}  // namespace lk
