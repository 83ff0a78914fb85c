// The `latchkey` program: `latchkey COMMAND ...` runs a registered command (commands.h);
// anything else plays a game (play.cpp).
#include <cstdio>
#include <string>
#include <vector>

#include "app/desktop/commands.h"
#include "app/desktop/play.h"

int main(int argc, char** argv) {
  const std::string program = "latchkey";
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& name : lk::duplicate_command_names())
    std::fprintf(stderr, "latchkey: command \"%s\" is registered twice; the first one is used\n", name.c_str());
  if (!args.empty()) {
    if (const lk::Command* cmd = lk::find_command(args[0])) {
      std::vector<std::string> rest(args.begin() + 1, args.end());
      return cmd->run(rest);
    }
  }
  return lk::run_play(program, args);
}
