// Console reporter that remembers each benchmark's real time per iteration,
// so a program can print "ratio <name> <ours / anchor>" lines at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  // Prints one ratio line per (name, ours, anchor) triple.
  void PrintRatios(const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& pairs) {
    for (const auto& [name, bm] : pairs) {
      auto a = times_.find(bm.first), b = times_.find(bm.second);
      if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
      std::printf("ratio %s %.3f\n", name.c_str(), a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

inline int RunWithRatios(
    int argc, char** argv,
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& pairs) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  std::fflush(stdout);
  rep.PrintRatios(pairs);
  return 0;
}
