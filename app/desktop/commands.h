// Subcommands of the `latchkey` program: `latchkey NAME ARGS...`. Without a known command name
// the program plays a game (see play.cpp).
//
// A command is added by one .cpp file in this folder that defines a registrar at namespace scope:
//   static int run_check(const std::vector<std::string>& args);
//   static const lk::CommandRegistrar check_command{{"check", "GAME_DIR", "report every problem of a scene",
//   run_check}};
// These files are compiled into the program itself (not a static library), so every registrar
// is linked and runs before main(). Names are unique; a second registration of a name is ignored
// and reported by find_command's caller through duplicate_command_names().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk {

struct Command {
  std::string name;     // the word after the program name
  std::string args;     // shown in the usage, e.g. "GAME_DIR WALKTHROUGH"
  std::string summary;  // one line for --help
  // Runs with the arguments after the name; returns the process exit code.
  int (*run)(const std::vector<std::string>& args) = nullptr;
};

// All registered commands, sorted by name.
std::vector<Command> commands();
const Command* find_command(std::string_view name);
// Names registered more than once (a programming error the program reports at start).
std::vector<std::string> duplicate_command_names();

struct CommandRegistrar {
  explicit CommandRegistrar(Command c);
};

// The commands' lines for the usage text ("  NAME ARGS   summary").
std::string commands_usage(const std::string& program);

}  // namespace lk
