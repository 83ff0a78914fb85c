// `latchkey sounds GAME_DIR`: renders the game's sound files from GAME_DIR/sounds/recipes.json.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/desktop/commands.h"
#include "game/tools/sound_recipes.h"

namespace {

// Reads the recipes and writes the sounds in the same folder. Exits with 2 for a wrong argument
// count and 1 when reading, parsing or writing fails.
int run_sounds(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fputs("usage: latchkey sounds GAME_DIR\n", stderr);
    return 2;
  }
  const std::string dir = args[0] + "/sounds";
  std::ifstream in(dir + "/recipes.json", std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "latchkey sounds: cannot read %s/recipes.json\n", dir.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const lk::SoundRecipes r = lk::read_sound_recipes(text.str());
  std::vector<std::string> errors = r.errors;
  // Writing starts only if the recipes parsed without errors, so a faulty recipe file leaves the
  // existing sounds untouched. From here on, errors holds the messages of whichever stage failed,
  // and all of them are printed.
  if (errors.empty()) errors = lk::write_sound_recipes(r, dir);
  for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (errors.empty()) std::printf("%zu sound files written to %s\n", r.files.size(), dir.c_str());
  return errors.empty() ? 0 : 1;
}

const lk::CommandRegistrar sounds_command{
    {"sounds", "GAME_DIR", "render the game's sounds from sounds/recipes.json", run_sounds}};

}  // namespace
