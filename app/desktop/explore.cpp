// `latchkey explore GAME_DIR --seconds N --seed S`: random taps and drags over the game, headless
// (game/tools/explore.h); reports the first problem with the actions that led to it.
#include "game/tools/explore.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/desktop/commands.h"
#include "host/log.h"

namespace {

constexpr const char* kUsage =
    "usage: latchkey explore GAME_DIR [--seconds N] [--seed S] [--stuck SECONDS] [--android|--web]\n"
    "                        [--record FILE] [--allow TEXT]... [--verbose]\n"
    "  --seconds N      game time to play (default 60)\n"
    "  --seed S         the random choices (default 1); the same seed plays the same actions\n"
    "  --stuck SECONDS  nothing to tap, or input shut, for this long is a problem (default 15)\n"
    "  --record FILE    write every action as a walkthrough line (replay it with playthrough)\n"
    "  --allow TEXT     an error line containing TEXT is not a problem (a known message)\n";

// The last action, for the crash report; written from the signal handler with write(2) only.
char g_last_action[512] = "";
unsigned long g_actions = 0;

// Reports the crash from the globals that on_action keeps up to date. The action is at most 511
// characters, so the whole message fits in buf and n never exceeds its size.
void on_crash(int sig) {
  char buf[700];
  const int n =
      std::snprintf(buf, sizeof buf, "\nlatchkey explore: CRASH (signal %d) after %lu actions; the last: %s\n", sig,
                    g_actions, g_last_action);
  if (n > 0) (void)!write(2, buf, size_t(n));
  // With the default action back in place, raising the signal again ends the process by that
  // signal, so the caller still sees a crash and not a normal exit.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// The whole string must be a number within lo ... hi: "12x" fails because strtod stops at the x,
// and NaN fails both comparisons. An empty string needs its own test, as end would equal its
// start. Note that out is written even when the result is false.
bool parse_number(const std::string& s, double lo, double hi, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && out >= lo && out <= hi;
}

int run_explore(const std::vector<std::string>& args) {
  lk::ExploreOptions opt;
  std::string game, record;
  bool verbose = false;
  // Parsing is part of each numeric option's condition, so a missing or out-of-range value makes
  // the branch fail. "--seconds 0" then matches nothing further down, starts with "--" and ends as
  // a bad argument. A second game folder ends there too. A fractional seed is cut: 1.5 becomes 1.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    double v = 0;
    if (a == "--seconds" && has_value && parse_number(args[i + 1], 0.1, 36000, v))
      opt.seconds = float(v), ++i;
    else if (a == "--seed" && has_value && parse_number(args[i + 1], 0, 4294967295.0, v))
      opt.seed = uint32_t(v), ++i;
    else if (a == "--stuck" && has_value && parse_number(args[i + 1], 1, 3600, v))
      opt.stuck_seconds = float(v), ++i;
    else if (a == "--allow" && has_value)
      opt.allowed_errors.push_back(args[++i]);
    else if (a == "--record" && has_value)
      record = args[++i];
    else if (a == "--android")
      opt.platform = lk::PlatformId::Android;
    else if (a == "--web")
      opt.platform = lk::PlatformId::WebPage;
    else if (a == "--verbose")
      verbose = true;
    else if (a.rfind("--", 0) != 0 && game.empty())
      game = a;
    else {
      std::fprintf(stderr, "latchkey explore: bad argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (game.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ofstream rec;
  if (!record.empty()) {
    rec.open(record);
    // Checked before the game is played, so an unwritable path does not cost a whole run.
    if (!rec) {
      std::fprintf(stderr, "latchkey explore: cannot write %s\n", record.c_str());
      return 2;
    }
    // The seed goes in first, so the run can be repeated from the record alone.
    rec << "# latchkey explore " << game << " --seed " << opt.seed << "\n";
  }
  // Runs for each action explore_game reports. The text is copied into a fixed global buffer, cut
  // to fit, because the signal handler cannot reach this function's locals. The lambda holds rec
  // and verbose by reference, which works since the exploration ends before this function returns.
  opt.on_action = [&](const std::string& line) {
    std::snprintf(g_last_action, sizeof g_last_action, "%s", line.c_str());
    ++g_actions;
    // Each line reaches the file at once: a crash must not lose the actions that led to it.
    if (rec) rec << line << '\n' << std::flush;
    if (verbose) std::fprintf(stderr, "-- %s\n", line.c_str());
  };
  // Installed only once the arguments are accepted and just before play, so on_crash covers the
  // exploration itself.
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) std::signal(sig, on_crash);
  lk::set_log_echo(verbose);
  const lk::ExploreResult r = lk::explore_game(game, opt);
  lk::set_log_echo(true);
  if (!r.ok) {
    std::fprintf(stderr, "FAILED %s (seed %u, after %d actions, %.1f s of play): %s\nthe last actions:\n", game.c_str(),
                 opt.seed, r.actions, double(r.seconds), r.problem.c_str());
    for (const std::string& a : r.last_actions) std::fprintf(stderr, "  %s\n", a.c_str());
    return 1;
  }
  std::printf("explore passed: %s, seed %u, %d actions in %.1f s of play\n", game.c_str(), opt.seed, r.actions,
              double(r.seconds));
  return 0;
}

const lk::CommandRegistrar explore_command{
    {"explore", "GAME_DIR [--seconds N] [--seed S] [--stuck S] [--record FILE]",
     "random taps and drags; reports errors, stuck screens, saves that do not reload", run_explore}};

}  // namespace
