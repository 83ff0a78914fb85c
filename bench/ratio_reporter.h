// Console output plus a table of each benchmark's time against a baseline benchmark of the same
// run, so figures are quoted as ratios. Use: return lk::bench::run_with_ratios(argc, argv, "BM_Base", "x base");
//
// Goal rows: a benchmark that measures its subject and its baseline in pairs records the figure of
// every pair with record_goal(); after the run each row is printed with the minimum, median and
// maximum of those figures beside its goal, and whether the median meets it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/log.h"

namespace lk::bench {

struct GoalRow {
  std::string measure;          // what is measured
  std::string baseline;         // against what, in the same run
  std::string unit;             // "x" for a ratio, "MiB" for a difference, ...
  std::vector<double> figures;  // one per pair
  double goal = 0;
  bool at_most = true;  // the median must be <= goal (else >= goal)
  // A row against another baseline than the goal's, printed for comparison only.
  bool reference = false;
};

inline std::vector<GoalRow>& goal_rows() {
  static std::vector<GoalRow> rows;
  return rows;
}

// Adds the figures of a row (a row recorded again, as Google Benchmark reruns a function, is replaced).
inline void record_goal(GoalRow row) {
  for (GoalRow& r : goal_rows())
    if (r.measure == row.measure && r.baseline == row.baseline) {
      r = std::move(row);
      return;
    }
  goal_rows().push_back(std::move(row));
}

struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> xs) {
  if (xs.empty()) return {};
  std::sort(xs.begin(), xs.end());
  const size_t n = xs.size();
  const double med = n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2;
  return {xs.front(), med, xs.back()};
}

inline void print_goal_rows() {
  if (goal_rows().empty()) return;
  std::printf("\n%-46s %-40s %5s %10s %10s %10s %12s %s\n", "measure", "baseline (same run)", "pairs", "min", "median",
              "max", "goal", "");
  for (const GoalRow& r : goal_rows()) {
    const Spread s = spread(r.figures);
    const bool met = r.at_most ? s.median <= r.goal : s.median >= r.goal;
    const std::string u = r.unit == "x" ? "x" : " " + r.unit;
    char goal[48];
    std::snprintf(goal, sizeof goal, "%s %.4g%s", r.at_most ? "<=" : ">=", r.goal, u.c_str());
    std::printf("%-46s %-40s %5zu %9.4g%s %9.4g%s %9.4g%s %12s %s\n", r.measure.c_str(), r.baseline.c_str(),
                r.figures.size(), s.min, u.c_str(), s.median, u.c_str(), s.max, u.c_str(), goal,
                r.figures.empty() ? "NOT MEASURED"
                : r.reference     ? "(reference)"
                : met             ? "meets"
                                  : "MISSES");
  }
  std::fflush(stdout);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string baseline, std::string column)
      : baseline_(std::move(baseline)), column_(std::move(column)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) ns_[r.benchmark_name()] = r.GetAdjustedRealTime() * to_ns(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto base = ns_.find(baseline_);
    if (base != ns_.end() && base->second > 0) {
      std::printf("\n%-28s %14s %12s\n", "", "ns/iteration", column_.c_str());
      for (const auto& [name, ns] : ns_) std::printf("%-28s %14.1f %12.1f\n", name.c_str(), ns, ns / base->second);
    }
    print_goal_rows();
  }

 private:
  static double to_ns(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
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
