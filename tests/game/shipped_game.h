// Test steps on the shipped game (games/demo) driven through a GameHost.
#pragma once

#include <string>

#include "game/tools/game_host.h"

namespace lk::test {

inline std::string shipped_game_dir() { return std::string(LATCHKEY_TEST_DIR) + "/../games/demo"; }

// From the title to the first room as a player gets there: the promoted-games pop-up that slides
// in over the title is closed, then New game. "" when the room is shown, else the failing step.
inline std::string to_first_room(GameHost& game) {
  game.wait(1);
  if (std::string bad = game.tap("Game_Popup/close"); !bad.empty()) return "Game_Popup/close: " + bad;
  game.wait(0.6f);
  if (std::string bad = game.tap("Title/Play_Page/Play"); !bad.empty()) return "Title/Play_Page/Play: " + bad;
  game.wait(1);
  return game.shown("Bg1") ? "" : "Bg1 is not shown";
}

}  // namespace lk::test
