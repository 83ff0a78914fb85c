// Cost of an atomic save (temporary file, fsync, backup link, rename, folder fsync) for a
// save-sized record, against a plain fopen/fwrite/fclose of the same bytes in the same run.
// Also prints the median, 99th percentile and worst of 1000 single saves, since a save must
// never stall a frame, and the same for an asynchronous SaveWriter::submit (what a frame pays
// when the write runs on the background thread).
#include "host/io/save_store.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/io/cbor.h"
#include "host/io/save_writer.h"

namespace {

std::string g_dir;

std::string save_sized_record() {
  lk::Record r;
  r.type = "SaveData";
  for (const char* name : {"hit_arr", "obj_eff_arr1", "obj_arr", "seen_arr", "code_arr", "door_arr"})
    r.set(name, std::vector<bool>(105, true));
  std::vector<int64_t> inv(40);
  for (size_t i = 0; i < inv.size(); ++i) inv[i] = int64_t(i * 1000);
  r.set("inv_arr", inv);
  r.set("resume", true);
  std::string bytes = lk::encode_record(r);
  // Pad to ~3 KB so the figure does not flatter a record that may grow.
  r.set("pad", std::string(3072 - std::min<size_t>(bytes.size() + 8, 3072), 'p'));
  return lk::encode_record(r);
}

const std::string& record_bytes() {
  static const std::string bytes = save_sized_record();
  return bytes;
}

void plain_fwrite(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void BM_PlainFwrite(benchmark::State& state) {
  const std::string path = g_dir + "/plain.txt";
  for (auto _ : state) plain_fwrite(path, record_bytes());
  state.SetBytesProcessed(int64_t(state.iterations() * record_bytes().size()));
}
BENCHMARK(BM_PlainFwrite)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_WriteFileAtomic(benchmark::State& state) {
  const std::string path = g_dir + "/save.txt";
  for (auto _ : state) {
    lk::WriteResult w = lk::write_file_atomic(path, record_bytes());
    if (!w.ok()) state.SkipWithError(w.error.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * record_bytes().size()));
}
BENCHMARK(BM_WriteFileAtomic)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

struct Spread {
  double median_us, p99_us, worst_us;
};

// `between` runs untimed after each write (other frame work).
template <typename F, typename G>
Spread measure(F&& write_once, G&& between) {
  std::vector<double> us;
  us.reserve(1000);
  for (int i = 0; i < 1000; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    write_once();
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    between();
  }
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 99 / 100], us.back()};
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/lk_bench_save_XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  g_dir = tmpl;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const std::string save = g_dir + "/save.txt";
  const std::string plain = g_dir + "/plain.txt";
  auto nothing = [] {};
  Spread baseline = measure([&] { plain_fwrite(plain, record_bytes()); }, nothing);
  Spread atomic = measure([&] { lk::write_file_atomic(save, record_bytes()); }, nothing);
  Spread queued{};
  {
    lk::SaveWriter& writer = lk::SaveWriter::shared();
    writer.set_async(true);
    // 1 ms of other work per frame, so the writer is not only coalescing.
    queued = measure([&] { writer.submit(save, record_bytes()); }, [] { ::usleep(1000); });
    writer.set_async(false);
  }
  std::printf("\nrecord: %zu bytes, 1000 writes each, in %s\n", record_bytes().size(), g_dir.c_str());
  std::printf("%-22s %10s %10s %10s\n", "", "median us", "p99 us", "worst us");
  std::printf("%-22s %10.1f %10.1f %10.1f\n", "plain fwrite", baseline.median_us, baseline.p99_us, baseline.worst_us);
  std::printf("%-22s %10.1f %10.1f %10.1f\n", "write_file_atomic", atomic.median_us, atomic.p99_us, atomic.worst_us);
  std::printf("%-22s %10.1f %10.1f %10.1f\n", "SaveWriter::submit", queued.median_us, queued.p99_us, queued.worst_us);
  std::printf("%-22s %10.1f %10.1f %10.1f\n", "ratio (atomic/plain)", atomic.median_us / baseline.median_us,
              atomic.p99_us / baseline.p99_us, atomic.worst_us / baseline.worst_us);
  std::filesystem::remove_all(g_dir);
  return 0;
}
