// Scene check: loads a game and reports every problem of its scene at once, each with the node
// path it concerns. Errors are defects that break play (a missing node a behaviour needs, a flag
// number outside 0 ... 104, an item without a picture, a sound the game plays that is not listed,
// an answer that cannot be entered, a release game with the test overlay or test ads on);
// warnings are legal but suspicious data.
//
//   lk::CheckReport r = lk::check_game("games/demo");
//   std::fputs(r.text().c_str(), stdout);  // "error: inventory/Boxes: ..." one per line
//   return r.ok() ? 0 : 1;
//
// A game is a release game when its scene.json has "game": {"settings": {"release": true}}.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lk {

class Scene;
class SceneNode;
class Behaviour;

struct CheckIssue {
  bool error = true;
  std::string node_path;  // "/" for the root; "" for the game as a whole
  std::string message;
};

struct CheckReport {
  std::vector<CheckIssue> issues;
  std::vector<CheckIssue> notes;  // findings for the game maker, not problems (solver results)
  bool ok() const;                // no errors (warnings allowed)
  int errors() const;
  std::string text() const;  // "error: PATH: MESSAGE" / "warning: ..." lines, then "info: ..."
  bool has(const std::string& path_part, const std::string& message_part) const;  // for tests
};

// Loads GAME_DIR/scene.json (without starting it) and checks it; load errors are reported too.
CheckReport check_game(const std::string& game_dir);
// Checks an already loaded scene; `settings` is the root file's "game.settings".
CheckReport check_scene(Scene& scene, const nlohmann::json& settings);

// The sound names the game's behaviours play; each must be listed by the sound player.
const std::vector<std::string>& game_sound_names();

}  // namespace lk
