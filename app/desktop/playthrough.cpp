// `latchkey playthrough GAME_DIR WALKTHROUGH`: plays a game headless from a walkthrough file
// (format: game/tools/playthrough.h) and reports the first failed step with its line.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/desktop/commands.h"
#include "game/tools/playthrough.h"
#include "host/log.h"

namespace {

int run_playthrough_command(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  bool verbose = false;
  lk::PlaythroughOptions opt;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--verbose") verbose = true;
    else if (args[i] == "--android") opt.platform = lk::PlatformId::Android;
    else if (args[i] == "--web") opt.platform = lk::PlatformId::WebPage;
    else files.push_back(args[i]);
  }
  if (files.size() != 2) {
    std::fputs("usage: latchkey playthrough GAME_DIR WALKTHROUGH [--verbose] [--android|--web]\n", stderr);
    return 2;
  }
  std::ifstream in(files[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "latchkey playthrough: cannot read %s\n", files[1].c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  const lk::ParsedWalkthrough walk = lk::parse_walkthrough(text.str(), files[1]);
  for (const std::string& e : walk.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!walk.errors.empty()) return 2;
  lk::set_log_echo(verbose);
  if (verbose)
    opt.on_step = [](const lk::WalkStep& s) {
      std::string line = s.verb;
      for (const std::string& a : s.args) line += " " + a;
      std::fprintf(stderr, "-- %d: %s\n", s.line, line.c_str());
    };
  const lk::PlaythroughResult r = lk::run_playthrough(files[0], walk, files[1], opt);
  lk::set_log_echo(true);
  if (!r.ok) {
    std::fprintf(stderr, "FAILED %s\n", r.failure.c_str());
    return 1;
  }
  std::printf("playthrough passed: %d steps of %s\n", r.steps_run, files[1].c_str());
  return 0;
}

const lk::CommandRegistrar playthrough_command{
    {"playthrough", "GAME_DIR WALKTHROUGH", "play a game headless from a walkthrough and check it", run_playthrough_command}};

}  // namespace
