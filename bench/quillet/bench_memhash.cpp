// Iv4MemHash against std::unordered_map holding copies of the same blocks:
// inserting N keys (and clearing), and looking all N keys up.
#include <cstring>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "uv4Hash.h"
#include "v4RatioReporter.h"

namespace {

constexpr Integer kRec = 24;  // a small table record

// Seeding with the count gives both tables the same keys for the same N. Repeats are possible but
// rare: 20,000 draws from 2^32 values give about 0.05 equal pairs on average.
std::vector<Cardinal> Keys(std::size_t n) {
  std::mt19937 rng(static_cast<unsigned>(n));
  std::vector<Cardinal> k(n);
  for (auto& x : k) x = rng();
  return k;
}

using Anchor = std::unordered_map<Cardinal, std::unique_ptr<Byte[]>>;

// One allocation per record, so the map owns its copies. A repeated key frees the old copy and
// keeps the new one.
void AnchorAdd(Anchor& m, Cardinal key, const Byte* rec) {
  auto copy = std::make_unique<Byte[]>(kRec);
  std::memcpy(copy.get(), rec, kRec);
  m[key] = std::move(copy);
}

void BM_MemHashInsert(benchmark::State& state) {
  const auto keys = Keys(static_cast<std::size_t>(state.range(0)));
  Byte rec[kRec] = {1};
  auto h = MakeIntf<Tv4MemHash>();
  Iv4MemHash* hi = h.get();
  for (auto _ : state) {
    for (Cardinal k : keys) hi->Add(k, rec, kRec);
    // Part of the timed work; without it, later passes would add keys that are already present.
    hi->Clear();
  }
}

void BM_MapInsert(benchmark::State& state) {
  const auto keys = Keys(static_cast<std::size_t>(state.range(0)));
  Byte rec[kRec] = {1};
  Anchor m;
  for (auto _ : state) {
    for (Cardinal k : keys) AnchorAdd(m, k, rec);
    m.clear();
  }
}

void BM_MemHashLookup(benchmark::State& state) {
  auto keys = Keys(static_cast<std::size_t>(state.range(0)));
  // The first byte is 1 and the rest are 0, so the sum of first bytes in a lookup pass equals the
  // number of hits.
  Byte rec[kRec] = {1};
  auto h = MakeIntf<Tv4MemHash>();
  Iv4MemHash* hi = h.get();
  for (Cardinal k : keys) hi->Add(k, rec, kRec);
  // Looks the keys up in another order than they were inserted, so memory laid out in insertion
  // order gives no advantage. BM_MapLookup uses the same seed and so the same order.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  for (auto _ : state) {
    std::size_t sum = 0;
    for (Cardinal k : keys) {
      void* v;
      // v is uninitialised until GetValue succeeds, so it is read only on a hit.
      if (hi->GetValue(k, v)) sum += static_cast<Byte*>(v)[0];
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_MapLookup(benchmark::State& state) {
  auto keys = Keys(static_cast<std::size_t>(state.range(0)));
  Byte rec[kRec] = {1};
  Anchor m;
  for (Cardinal k : keys) AnchorAdd(m, k, rec);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  for (auto _ : state) {
    std::size_t sum = 0;
    for (Cardinal k : keys) {
      auto it = m.find(k);
      // Reads the record itself, as the other lookup does, so both pay for reaching the data.
      if (it != m.end()) sum += it->second[0];
    }
    // Keeps the compiler from dropping the lookups as unused work.
    benchmark::DoNotOptimize(sum);
  }
}

// These arguments become part of the run names, such as BM_MemHashInsert/2000, which main repeats;
// change both together.
BENCHMARK(BM_MemHashInsert)->Arg(2000)->Arg(20000);
BENCHMARK(BM_MapInsert)->Arg(2000)->Arg(20000);
BENCHMARK(BM_MemHashLookup)->Arg(2000)->Arg(20000);
BENCHMARK(BM_MapLookup)->Arg(2000)->Arg(20000);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"memhash_insert_2k", {"BM_MemHashInsert/2000", "BM_MapInsert/2000"}},
                        {"memhash_insert_20k", {"BM_MemHashInsert/20000", "BM_MapInsert/20000"}},
                        {"memhash_lookup_2k", {"BM_MemHashLookup/2000", "BM_MapLookup/2000"}},
                        {"memhash_lookup_20k", {"BM_MemHashLookup/20000", "BM_MapLookup/20000"}}});
}
