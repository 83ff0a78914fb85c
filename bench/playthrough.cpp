// The headless playthrough of the shipped game's full walkthrough: game time over real time, each
// run in the fresh data folder the runner makes, with its saves and restarts (the walkthrough runner writes its saves
// without durability flushes; the record and the atomic rename stay).
//   bench_playthrough [--rounds N] [--game DIR]
#include "game/tools/playthrough.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/backend/headless/headless.h"
#include "host/log.h"

namespace {
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
#ifdef LATCHKEY_SOURCE_DIR
  std::string game = std::string(LATCHKEY_SOURCE_DIR) + "/games/demo";
#else
  std::string game = "games/demo";
#endif
  if (const char* d = std::getenv("LATCHKEY_GAME_DIR"); d && *d) game = d;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0)
      rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--game") == 0)
      game = argv[i + 1];
  }
  lk::set_log_echo(false);
  std::ifstream in(game + "/walkthrough.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const lk::ParsedWalkthrough walk = lk::parse_walkthrough(text.str(), "walkthrough.txt");
  if (!in || !walk.errors.empty()) {
    std::fprintf(stderr, "no walkthrough in %s\n", game.c_str());
    return 1;
  }
  std::vector<double> speed, cpu_speed;
  double game_seconds = 0, real_seconds = 0;
  for (int round = 0; round < rounds; ++round) {
    long frames = 0;
    lk::PlaythroughOptions opt;
    bool hooked = false;  // the host keeps its hooks over restarts
    opt.on_start = [&](lk::HeadlessHost& host) {
      if (!hooked) host.add_frame_hook([&frames] { ++frames; });
      hooked = true;
    };
    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    const lk::PlaythroughResult r = lk::run_playthrough(game, walk, "walkthrough.txt", opt);
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpu_seconds() - cpu0;
    if (!r.ok) {
      std::fprintf(stderr, "the walkthrough failed: %s\n", r.failure.c_str());
      return 1;
    }
    game_seconds = double(frames) * double(opt.step_seconds);
    real_seconds = real;
    speed.push_back(game_seconds / real);
    cpu_speed.push_back(game_seconds / cpu);
  }
  std::printf("walkthrough: %.0f s of game time; the last run took %.1f ms\n", game_seconds, real_seconds * 1e3);
  lk::bench::record_goal(
      {"headless playthrough, full walkthrough", "real time of its game time", "x", speed, 2000, false});
  // The same in CPU time (user + system): steadier than real time on a shared machine.
  lk::bench::record_goal({"headless playthrough, CPU time", "CPU time of its game time", "x", cpu_speed, 2000, false});
  lk::bench::print_goal_rows();
  return 0;
}
