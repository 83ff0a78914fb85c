// Start-up cost of the desktop program: wall time of `latchkey --frames 1` (start to first
// presented frame, plus shutdown) and its peak memory, each as a ratio to the bare SDL2 + GL ES 2
// program (bare_sdl_gl.cpp) measured in the same iterations; for reference also against that
// program drawing one window-sized picture (--picture), which pays the GL driver's first shader
// compile and draw as the game must. Without a display, an Xvfb server is started for the run
// and stopped afterwards.
//
// Program paths: LATCHKEY_PROGRAM and LATCHKEY_BARE_PROGRAM in the environment, else the build's
// paths compiled in, else beside this program (../app/latchkey, ./bench_desktop_bare_sdl_gl).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct RunResult {
  bool ok = false;
  double seconds = 0;
  double peak_mb = 0;
};

fs::path self_dir() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

std::string program_path(const char* env, const char* built, const fs::path& beside) {
  if (const char* p = std::getenv(env); p && *p) return p;
  if (built && *built && fs::exists(built)) return built;
  return beside.lexically_normal().string();
}

#ifndef LATCHKEY_PROGRAM_PATH
#define LATCHKEY_PROGRAM_PATH ""
#endif
#ifndef LATCHKEY_BARE_PATH
#define LATCHKEY_BARE_PATH ""
#endif

RunResult run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  RunResult r;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int err = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.peak_mb = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// An Xvfb server of our own when there is no display; stopped by its pid at exit.
class Display {
 public:
  Display() {
    if (const char* d = std::getenv("DISPLAY"); d && *d) return;
    for (int n = 70 + int(getpid() % 100); n < 400; ++n) {
      const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
      if (fs::exists(sock) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      const std::string name = ":" + std::to_string(n);
      std::vector<std::string> argv = {"/usr/bin/Xvfb", name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      posix_spawn_file_actions_t fa;
      posix_spawn_file_actions_init(&fa);
      posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
      const int err = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
      posix_spawn_file_actions_destroy(&fa);
      if (err != 0) return;
      for (int i = 0; i < 100 && !fs::exists(sock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      setenv("DISPLAY", name.c_str(), 1);
      return;
    }
  }
  ~Display() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = 0;
};

void BM_StartupToFirstFrame(benchmark::State& state) {
  static Display display;
  const fs::path dir = self_dir();
  const std::string latchkey = program_path("LATCHKEY_PROGRAM", LATCHKEY_PROGRAM_PATH, dir / ".." / "app" / "latchkey");
  const std::string bare = program_path("LATCHKEY_BARE_PROGRAM", LATCHKEY_BARE_PATH, dir / "bench_desktop_bare_sdl_gl");
  const std::string data = (fs::temp_directory_path() / ("lk_bench_startup_" + std::to_string(getpid()))).string();
  double t_game = 0, t_bare = 0, mem_game = 0, mem_bare = 0;
  std::vector<double> time_ratios, rss_diffs, picture_time_ratios, picture_rss_diffs;
  int n = 0;
  for (auto _ : state) {
    const RunResult b = run({bare, "--frames", "1", "--size", "1280x720"});
    const RunResult g = run({latchkey, "--frames", "1", "--no-vsync", "--size", "1280x720", "--data-dir", data});
    // The reference: the bare window drawing one window-sized picture, which pays the driver's
    // first shader and draw as the game does.
    const RunResult p = run({bare, "--frames", "1", "--size", "1280x720", "--picture"});
    if (!b.ok || !g.ok || !p.ok) {
      state.SkipWithError(("a program failed to run: " + (g.ok ? bare : latchkey)).c_str());
      break;
    }
    state.SetIterationTime(g.seconds);
    time_ratios.push_back(g.seconds / b.seconds);
    rss_diffs.push_back(g.peak_mb - b.peak_mb);
    picture_time_ratios.push_back(g.seconds / p.seconds);
    picture_rss_diffs.push_back(g.peak_mb - p.peak_mb);
    t_game += g.seconds;
    t_bare += b.seconds;
    mem_game = std::max(mem_game, g.peak_mb);
    mem_bare = std::max(mem_bare, b.peak_mb);
    ++n;
  }
  std::error_code ec;
  fs::remove_all(data, ec);
  if (n == 0) return;
  lk::bench::record_goal(
      {"exec -> first title frame (and exit)", "bare SDL2 + GL ES 2 1280x720 window", "x", time_ratios, 1.15, true});
  lk::bench::record_goal(
      {"peak RSS, more than the baseline", "bare SDL2 + GL ES 2 1280x720 window", "MiB", rss_diffs, 15, true});
  lk::bench::record_goal({"exec -> first title frame (and exit)", "the bare window drawing one picture", "x",
                          picture_time_ratios, 1.15, true, true});
  lk::bench::record_goal({"peak RSS, more than the baseline", "the bare window drawing one picture", "MiB",
                          picture_rss_diffs, 15, true, true});
  state.counters["latchkey_ms"] = 1000 * t_game / n;
  state.counters["bare_ms"] = 1000 * t_bare / n;
  state.counters["time_ratio"] = t_game / t_bare;
  state.counters["latchkey_peak_MB"] = mem_game;
  state.counters["bare_peak_MB"] = mem_bare;
  state.counters["memory_ratio"] = mem_game / mem_bare;
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

int main(int argc, char** argv) { return lk::bench::run_with_ratios(argc, argv, "", ""); }
