// Benchmarks whose runs with and without the measured work should take
// turns, so that a load that comes and goes on a shared machine falls on
// both alike: the command line gains random interleaving unless it names
// it itself.
#pragma once

#include <string>
#include <vector>

namespace benchturns {

// Rewrites argc/argv to point into args (which must outlive their use).
inline void TakeTurns(int& argc, char**& argv, std::vector<char*>& args) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.assign(argv, argv + argc);
  bool given = false;
  for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_enable_random", 0) == 0;
  if (!given) args.push_back(interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
}

}  // namespace benchturns
