// `latchkey check GAME_DIR`: reports every problem of a game's scene (game/tools/scene_check.h).
#include <cstdio>

#include "app/desktop/commands.h"
#include "game/register.h"
#include "game/tools/scene_check.h"
#include "host/log.h"

namespace {

// Exits with 2 for a wrong argument count, 1 when the report is not ok and 0 otherwise, so a
// script can tell misuse from a failing game.
int run_check(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fputs("usage: latchkey check GAME_DIR\n", stderr);
    return 2;
  }
  lk::register_game_classes();
  // Echo is off only during the check, which keeps log lines out of the report.
  lk::set_log_echo(false);
  const lk::CheckReport r = lk::check_game(args[0]);
  lk::set_log_echo(true);
  std::fputs(r.text().c_str(), stdout);
  std::printf("%s: %d error(s), %d warning(s)\n", args[0].c_str(), r.errors(), r.warnings());
  return r.ok() ? 0 : 1;
}

const lk::CommandRegistrar check_command{{"check", "GAME_DIR", "report every problem of a game's scene", run_check}};

}  // namespace
