// Global::SaveGame (encode the progress, atomic replace with backup, fsync) over 1,000 saves,
// against a plain fopen/fwrite/fclose of the same bytes in the same folder, interleaved so both
// see the same disk conditions. Run synchronously (/0) and with the background writer (/1). Reports median and worst
// per save for both, and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "game/core/Global.h"
#include "game/core/save_record.h"
#include "game/register.h"
#include "host/backend/headless/headless.h"
#include "host/io/save_writer.h"
#include "host/log.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Stats {
  double median = 0, worst = 0;
};
Stats stats_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.back()};
}

void BM_SaveGame(benchmark::State& state) {
  lk::set_log_echo(false);
  // Argument 1: the desktop program's mode, with the write handed to the save writer's thread.
  const bool async = state.range(0) != 0;
  lk::SaveWriter::shared().set_async(async);
  lk::register_game_classes();
  lk::HeadlessHost host;
  lk::Global& g = host.scene().root().add<lk::Global>();
  lk::Global::save_loaded = true;
  lk::Global::inv_arr = {0, 0, 0, 0, 3, 8, 15, 22, 41};
  for (int i = 1; i < lk::kFlagCount; i += 3) lk::Global::seen_arr[size_t(i)] = true;
  const std::string plain_path = host.platform().data_dir() + "/plain_write.bin";

  constexpr int kSaves = 1000;
  std::vector<double> save_us, plain_us;
  for (auto _ : state) {
    save_us.clear();
    plain_us.clear();
    for (int i = 0; i < kSaves; ++i) {
      lk::Global::hit_arr[size_t(i % lk::kFlagCount)] = i % 2;
      auto t0 = Clock::now();
      g.SaveGame();
      auto t1 = Clock::now();
      const std::string bytes = lk::encode_save(lk::Global::capture_progress());
      auto t2 = Clock::now();
      if (FILE* f = std::fopen(plain_path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
      }
      auto t3 = Clock::now();
      save_us.push_back(micros(t1 - t0));
      plain_us.push_back(micros(t3 - t2));
    }
  }
  lk::SaveWriter::shared().set_async(false);
  const Stats s = stats_of(save_us), p = stats_of(plain_us);
  state.counters["save_median_us"] = s.median;
  state.counters["save_worst_us"] = s.worst;
  state.counters["plain_median_us"] = p.median;
  state.counters["plain_worst_us"] = p.worst;
  state.counters["median_ratio"] = s.median / p.median;
  state.counters["bytes"] = double(lk::encode_save(lk::Global::capture_progress()).size());
}
BENCHMARK(BM_SaveGame)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
