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
    // With repetitions the median stands for the benchmark.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") times_[r.run_name.str()] = r.GetAdjustedRealTime();
      } else if (!times_.count(r.benchmark_name())) {
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
      }
    }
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
  // Three repetitions by default: the machine may be shared, and the median
  // of three is far steadier than one run.
  std::vector<char*> args(argv, argv + argc);
  static char reps[] = "--benchmark_repetitions=3";
  static char aggr[] = "--benchmark_report_aggregates_only=true";
  bool given = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) given = true;
  if (!given) {
    args.push_back(reps);
    args.push_back(aggr);
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  TRatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  std::fflush(stdout);
  rep.PrintRatios(pairs);
  return 0;
}
