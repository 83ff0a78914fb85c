// Console output plus a table of each benchmark's time against a baseline benchmark of the same
// run, so figures are quoted as ratios. Use: return lk::bench::run_with_ratios(argc, argv, "BM_Base", "x base");
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/log.h"

namespace lk::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string baseline, std::string column) : baseline_(std::move(baseline)), column_(std::move(column)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) ns_[r.benchmark_name()] = r.GetAdjustedRealTime() * to_ns(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto base = ns_.find(baseline_);
    if (base == ns_.end() || base->second <= 0) return;
    std::printf("\n%-28s %14s %12s\n", "", "ns/iteration", column_.c_str());
    for (const auto& [name, ns] : ns_) std::printf("%-28s %14.1f %12.1f\n", name.c_str(), ns, ns / base->second);
  }

 private:
  static double to_ns(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
  std::string baseline_, column_;
  std::map<std::string, double> ns_;
};

inline int run_with_ratios(int argc, char** argv, const char* baseline, const char* column) {
  lk::set_log_echo(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(baseline, column);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace lk::bench
