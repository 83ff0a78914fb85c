/*
 * Keeps the subcommands in one name-sorted table, which registrars fill before main() and which
 * lookup and the usage text then read. A name that is already taken goes to a separate list, which
 * main() prints as warnings.
 */
#include "app/desktop/commands.h"

#include <algorithm>

namespace lk {
namespace {

// Function-local statics are built on first use, so registrars in other files may run first.
std::vector<Command>& table() {
  static std::vector<Command> t;
  return t;
}
std::vector<std::string>& duplicates() {
  static std::vector<std::string> d;
  return d;
}

}  // namespace

CommandRegistrar::CommandRegistrar(Command c) {
  auto& t = table();
  if (std::any_of(t.begin(), t.end(), [&](const Command& k) { return k.name == c.name; })) {
    duplicates().push_back(c.name);
    return;
  }
  t.push_back(std::move(c));
  // Sorting after each insert keeps the table ordered whatever order the registrars run in.
  std::sort(t.begin(), t.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
}

std::vector<Command> commands() { return table(); }

// The pointer leads into the table, so a later registration could invalidate it.
const Command* find_command(std::string_view name) {
  for (const Command& c : table())
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<std::string> duplicate_command_names() { return duplicates(); }

std::string commands_usage(const std::string& program) {
  std::string out;
  for (const Command& c : table()) {
    std::string head = "  " + program + " " + c.name + (c.args.empty() ? "" : " " + c.args);
    // A 39-character head is padded to 40; one of 40 or more gets two spaces.
    if (head.size() < 40)
      head.resize(40, ' ');
    else
      head += "  ";
    out += head + c.summary + "\n";
  }
  return out;
}

}  // namespace lk
