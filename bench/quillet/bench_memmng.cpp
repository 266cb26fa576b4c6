// The size-class memory manager against glibc malloc/free: a ring of live
// blocks where each step frees the oldest block and takes one of a mixed
// size between 16 and 4,096 bytes.
#include <cstdlib>
#include <random>
#include <vector>

#include "uv4MemMng.h"
#include "v4RatioReporter.h"

namespace {

constexpr int kLive = 256;
constexpr int kSizes = 4096;

const std::vector<Integer>& Sizes() {
  static const std::vector<Integer> s = [] {
    std::mt19937 rng(42);
    std::uniform_int_distribution<Integer> d(16, 4096);
    std::vector<Integer> v(kSizes);
    for (auto& x : v) x = d(rng);
    return v;
  }();
  return s;
}

template <class Get, class Put>
void Ring(benchmark::State& state, Get get, Put put) {
  const auto& sizes = Sizes();
  void* ring[kLive];
  std::size_t k = static_cast<std::size_t>(state.thread_index()) * 977;
  for (auto*& p : ring) {
    p = get(sizes[k++ % kSizes]);
    static_cast<char*>(p)[0] = 1;
  }
  int slot = 0;
  for (auto _ : state) {
    put(ring[slot]);
    void* p = get(sizes[k++ % kSizes]);
    static_cast<char*>(p)[0] = 1;
    ring[slot] = p;
    slot = (slot + 1) % kLive;
  }
  for (void* p : ring) put(p);
}

void BM_MemMng(benchmark::State& state) {
  Tv4MemMng& m = Tv4MemMng::Global();
  Ring(state, [&](Integer n) { return m.GetMem2(n); }, [&](void* p) { m.FreeMem2(p); });
}

void BM_Malloc(benchmark::State& state) {
  Ring(state, [](Integer n) { return std::malloc(static_cast<std::size_t>(n)); },
       [](void* p) { std::free(p); });
}

// The manager serves every thread through one lock; glibc gives each thread
// its own cache. The ratio per thread count shows what contention costs.
BENCHMARK(BM_MemMng)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_Malloc)->ThreadRange(1, 8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(
      argc, argv,
      {{"memmng_1thread", {"BM_MemMng/real_time/threads:1", "BM_Malloc/real_time/threads:1"}},
       {"memmng_2threads", {"BM_MemMng/real_time/threads:2", "BM_Malloc/real_time/threads:2"}},
       {"memmng_4threads", {"BM_MemMng/real_time/threads:4", "BM_Malloc/real_time/threads:4"}},
       {"memmng_8threads", {"BM_MemMng/real_time/threads:8", "BM_Malloc/real_time/threads:8"}}});
}
