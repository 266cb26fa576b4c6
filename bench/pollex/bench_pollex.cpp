// The older class library's pool, hash, keyed list and pack cache, each
// against the standard library doing the same work in the same run:
//   pool       GetMem/FreeMem of 1,500-byte blocks (a ring of 64 live
//              blocks) against malloc, memset and free;
//   hash       add, look up and remove 100,000 keys against an
//              unordered_multimap with the same bucket count;
//   list3      add 10,000 items, then remove each by key in random order,
//              against a std::list indexed by an unordered_multimap of
//              iterators;
//   packcache  100,000 packets of 200 bytes pushed on this thread and popped
//              on another, against malloc'd records in a std::deque under a
//              std::mutex.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "uPollexExports.h"
#include "usTimer2.h"
#include "v4RatioReporter.h"

namespace {

std::vector<Cardinal> RandomKeys(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Cardinal> v(n);
  for (auto& k : v) k = static_cast<Cardinal>(rng());
  return v;
}

// ----- Pool ---------------------------------------------------------------------------

constexpr int kBlock = 1500;
constexpr int kRing = 64;

template <class Get, class Put>
void Ring(benchmark::State& state, Get get, Put put) {
  void* ring[kRing];
  for (auto*& p : ring) p = get();
  int slot = 0;
  for (auto _ : state) {
    put(ring[slot]);
    ring[slot] = get();
    benchmark::DoNotOptimize(ring[slot]);
    slot = (slot + 1) % kRing;
  }
  for (void* p : ring) put(p);
}

void BM_PoolGetMem(benchmark::State& state) {
  auto mem = PollexMake(__Get_sMem_Class);
  mem->Init(kBlock);
  Ring(state, [&] { return mem->GetMem(kBlock); }, [&](void* p) { mem->FreeMem(p); });
}

void BM_PoolMalloc(benchmark::State& state) {
  Ring(
      state,
      [] {
        void* p = std::malloc(kBlock);
        std::memset(p, 0, kBlock);
        return p;
      },
      [](void* p) { std::free(p); });
}

// ----- Hash --------------------------------------------------------------------------

constexpr std::size_t kHashKeys = 100000;

void BM_HashPollex(benchmark::State& state) {
  const auto keys = RandomKeys(kHashKeys, 1);
  std::unordered_multimap<Cardinal, void*> probe;
  probe.rehash(kHashKeys);
  auto h = PollexMake(__Get_sHash_Class);
  h->Init(static_cast<Integer>(probe.bucket_count()));
  for (auto _ : state) {
    for (Cardinal k : keys) h->Add(k, &h);
    std::size_t found = 0;
    for (Cardinal k : keys) {
      void* v;
      found += h->GetValue(k, v);
    }
    for (Cardinal k : keys) h->Remove(k);
    benchmark::DoNotOptimize(found);
  }
}

void BM_HashStd(benchmark::State& state) {
  const auto keys = RandomKeys(kHashKeys, 1);
  std::unordered_multimap<Cardinal, void*> m;
  m.rehash(kHashKeys);
  for (auto _ : state) {
    for (Cardinal k : keys) m.emplace(k, &m);
    std::size_t found = 0;
    for (Cardinal k : keys) found += m.find(k) != m.end();
    for (Cardinal k : keys) {
      auto it = m.find(k);
      if (it != m.end()) m.erase(it);
    }
    benchmark::DoNotOptimize(found);
  }
}

// ----- Keyed list --------------------------------------------------------------------

constexpr std::size_t kListItems = 10000;

std::vector<Cardinal> Shuffled(const std::vector<Cardinal>& keys) {
  auto v = keys;
  std::shuffle(v.begin(), v.end(), std::mt19937(3));
  return v;
}

void BM_List3Pollex(benchmark::State& state) {
  const auto keys = RandomKeys(kListItems, 2);
  const auto order = Shuffled(keys);
  std::unordered_multimap<Cardinal, int> probe;
  probe.rehash(kListItems);
  auto l = PollexMake(__Get_sList3_Class);
  l->Init(static_cast<Integer>(probe.bucket_count()));
  for (auto _ : state) {
    for (Cardinal k : keys) l->Add(k, &l);
    for (Cardinal k : order) l->Remove(k);
    benchmark::DoNotOptimize(l->GetCount());
  }
}

void BM_List3Std(benchmark::State& state) {
  const auto keys = RandomKeys(kListItems, 2);
  const auto order = Shuffled(keys);
  using List = std::list<std::pair<Cardinal, void*>>;
  List list;
  std::unordered_multimap<Cardinal, List::iterator> index;
  index.rehash(kListItems);
  for (auto _ : state) {
    for (Cardinal k : keys) index.emplace(k, list.emplace(list.end(), k, &list));
    for (Cardinal k : order) {
      auto it = index.find(k);
      if (it == index.end()) continue;
      list.erase(it->second);
      index.erase(it);
    }
    benchmark::DoNotOptimize(list.size());
  }
}

// ----- Pack cache across two threads ------------------------------------------------

constexpr int kPackets = 100000;
constexpr int kPacketSize = 200;

// Runs one round: Push on this thread, Pop on a consumer thread until all
// packets have arrived.
template <class Push, class Pop>
void Round(Push push, Pop pop) {
  std::thread consumer([&] {
    for (int got = 0; got < kPackets;) {
      if (pop()) ++got;
      else std::this_thread::yield();
    }
  });
  static const std::vector<Byte> data(kPacketSize, 0x5A);
  for (int i = 0; i < kPackets; ++i) push(static_cast<Cardinal>(i), data.data());
  consumer.join();
}

void BM_PackCachePollex(benchmark::State& state) {
  auto c = PollexMake(__Get_sPackCache_Class);
  c->Init(kPacketSize);  // records sized as the anchor's
  for (auto _ : state)
    Round([&](Cardinal tag, const Byte* d) { c->Push(tag, 0x0100007F, 5202, d, kPacketSize); },
          [&] {
            TsCachePack* p;
            if (!c->Pop(p)) return false;
            benchmark::DoNotOptimize(p->Data[0]);
            c->FreePack(p);
            return true;
          });
}

void BM_PackCacheStd(benchmark::State& state) {
  std::mutex mu;
  std::deque<TsCachePack*> q;
  for (auto _ : state)
    Round(
        [&](Cardinal tag, const Byte* d) {
          auto* p = static_cast<TsCachePack*>(std::malloc(CachePackHeaderSize + kPacketSize));
          *p = TsCachePack{tag, 0x0100007F, 5202, kPacketSize,
                           reinterpret_cast<Byte*>(p) + CachePackHeaderSize};
          std::memcpy(p->Data, d, kPacketSize);
          std::lock_guard l(mu);
          q.push_back(p);
        },
        [&] {
          TsCachePack* p;
          {
            std::lock_guard l(mu);
            if (q.empty()) return false;
            p = q.front();
            q.pop_front();
          }
          benchmark::DoNotOptimize(p->Data[0]);
          std::free(p);
          return true;
        });
}

BENCHMARK(BM_PoolGetMem);
BENCHMARK(BM_PoolMalloc);
BENCHMARK(BM_HashPollex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashStd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List3Pollex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_List3Std)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackCachePollex)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PackCacheStd)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The library's load step, as loading libPollex.so runs it: its polling
  // thread makes this a multi-threaded process, as every host of the
  // library is (the C library's allocator locks only then).
  pollex::TsThreadTimerMng::Load();
  return RunWithRatios(argc, argv,
                       {{"pollex_pool_getmem", {"BM_PoolGetMem", "BM_PoolMalloc"}},
                        {"pollex_hash", {"BM_HashPollex", "BM_HashStd"}},
                        {"pollex_list3", {"BM_List3Pollex", "BM_List3Std"}},
                        {"pollex_packcache",
                         {"BM_PackCachePollex/real_time", "BM_PackCacheStd/real_time"}}});
}
