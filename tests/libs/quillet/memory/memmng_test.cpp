// Size-class memory manager and its fixed-size helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "uv4FixedMem.h"
#include "uv4MemMng.h"

namespace {

// Addresses as integers, so that distances between blocks and remainders modulo 8 can be computed
// without pointer arithmetic across separate blocks.
std::uintptr_t A(void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// A manager of its own for each test, so the exact arena, block and free counts are not disturbed
// by users of the global one.
TIntf<Tv4MemMng> NewMng() { return MakeIntf<Tv4MemMng>(); }

TEST(MemMng, SizeLimits) {
  auto m = NewMng();
  struct Case {
    Integer size;
    bool gives;
  };
  // Both edges of the accepted range: 1 and 52,428,800 (50 * 1024 * 1024) give a block, while 0, a
  // negative size and one byte more give null.
  for (const Case& c : {Case{0, false}, Case{-1, false}, Case{1, true}, Case{52428800, true},
                        Case{52428801, false}}) {
    void* p = m->GetMem2(c.size);
    EXPECT_EQ(c.gives, p != nullptr) << c.size;
    if (p) {
      EXPECT_EQ(0, m->FreeMem2(p));
    }
  }
}

TEST(MemMng, ClassOfEveryBoundary) {
  int prev = 0;
  for (int c = 0; c < Tv4MemMng::ClassCount; ++c) {
    const auto s = static_cast<Integer>(Tv4MemMng::ClassSizes[c]);
    EXPECT_EQ(c, Tv4MemMng::ClassOf(s));
    // The smallest size of class c is one past the largest of the class before. With prev starting
    // at 0, size 1 must fall in class 0.
    EXPECT_EQ(c, Tv4MemMng::ClassOf(prev + 1));
    // The last class has no neighbour above it, so the step to s + 1 is checked for the others
    // only.
    if (c + 1 < Tv4MemMng::ClassCount) {
      EXPECT_EQ(c + 1, Tv4MemMng::ClassOf(s + 1));
    }
    prev = s;
  }
}

TEST(MemMng, LargestClassGetsAnArenaOfItsOwn) {
  auto m = NewMng();
  void* small = m->GetMem2(100);
  ASSERT_NE(nullptr, small);
  // The small block opens the first arena. The count of 2 after the big request shows that it was
  // not served from there.
  EXPECT_EQ(1, m->ArenaCount());
  void* big = m->GetMem2(52428800);
  ASSERT_NE(nullptr, big);
  EXPECT_EQ(2, m->ArenaCount());
  EXPECT_TRUE(m->CheckRange(big, 52428800));
  std::memset(big, 0x5A, 52428800);  // the whole class size is usable
}

TEST(MemMng, CheckRangeUsesTheClassSize) {
  auto m = NewMng();
  void* p = m->GetMem2(13);
  // The 13-byte request got a block of the 30-byte class, and the range is measured against that
  // class size, not against the 13 bytes asked for. So 30 passes and 31 does not.
  EXPECT_TRUE(m->CheckRange(p, 30));
  EXPECT_FALSE(m->CheckRange(p, 31));
  int local = 0;
  EXPECT_FALSE(m->CheckRange(&local, 1));
}

TEST(MemMng, FreedBlocksComeBackInFreeingOrder) {
  auto m = NewMng();
  void* a = m->GetMem2(500);
  void* b = m->GetMem2(400);
  void* other = m->GetMem2(40);  // another class: not reused for class 4
  EXPECT_EQ(0, m->FreeMem2(a));
  EXPECT_EQ(0, m->FreeMem2(b));
  EXPECT_EQ(0, m->FreeMem2(other));
  EXPECT_EQ(2, m->FreeCount(4));
  // Sizes 101, 400, 499 and 500 all belong to class 4, so any of its freed blocks can serve them.
  // The queue is first in, first out: a was freed first and returns first, although b was freed
  // later.
  EXPECT_EQ(a, m->GetMem2(101));
  EXPECT_EQ(b, m->GetMem2(499));
  EXPECT_EQ(0, m->FreeCount(4));
}

TEST(MemMng, UnknownOrTwiceFreedPointers) {
  auto m = NewMng();
  void* p = m->GetMem2(64);
  EXPECT_EQ(0, m->FreeMem2(p));
  EXPECT_EQ(-1, m->FreeMem2(p));
  EXPECT_EQ(-1, m->FreeMem2(nullptr));
  int local;
  EXPECT_EQ(-1, m->FreeMem2(&local));
  // Only the first, valid free queued the block. Had the second one queued it again, the count
  // would be 2 and two later callers could get the same memory.
  EXPECT_EQ(1, m->FreeCount(3));
}

TEST(MemMng, BlocksAreCarvedBackToBackAligned) {
  auto m = NewMng();
  void* p30 = m->GetMem2(30);
  void* p4 = m->GetMem2(4);
  void* p12 = m->GetMem2(12);
  EXPECT_EQ(A(p30) + 32, A(p4));  // 30 rounded up to the 8-byte grid
  EXPECT_EQ(A(p4) + 8, A(p12));
  // All these sizes are odd, so carving without rounding would soon push an address off the 8-byte
  // grid.
  for (Integer n : {1, 5, 13, 31, 101, 501, 1025, 3073}) EXPECT_EQ(0u, A(m->GetMem2(n)) % 8) << n;
}

TEST(MemMng, ShortArenaRemainderIsNotReused) {
  auto m = NewMng();
  void* a = m->GetMem2(512000);
  void* b = m->GetMem2(512000);
  // Two blocks take 1,024,000 bytes. With the 24,576 left over, that makes an arena of 1,048,576
  // bytes.
  EXPECT_EQ(A(a) + 512000, A(b));
  EXPECT_EQ(1, m->ArenaCount());
  void* c = m->GetMem2(512000);  // 24,576 bytes left: a new arena
  EXPECT_EQ(2, m->ArenaCount());
  void* d = m->GetMem2(4);  // fits in the old remainder, but goes behind c
  EXPECT_EQ(A(c) + 512000, A(d));
}

TEST(MemMng, ReallocKeepsPrefixAndRefusesBadSizes) {
  auto m = NewMng();
  auto* p = static_cast<char*>(m->GetMem2(10));
  std::memcpy(p, "0123456789", 10);
  auto* q = static_cast<char*>(m->ReallocMem(p, 10, 100));
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(0, std::memcmp(q, "0123456789", 10));
  EXPECT_FALSE(m->CheckRange(p, 1));  // old block freed
  EXPECT_TRUE(m->CheckRange(q, 100));
  // A null result for size 0 is a refusal, not a free: q stays live and still belongs to the
  // caller, as the range check after it shows.
  EXPECT_EQ(nullptr, m->ReallocMem(q, 100, 0));
  EXPECT_TRUE(m->CheckRange(q, 100));
  // Shrinking copies only the new size, 3 bytes; copying the old 100 would run past what was asked
  // for.
  auto* s = static_cast<char*>(m->ReallocMem(q, 100, 3));
  EXPECT_EQ(0, std::memcmp(s, "012", 3));
}

TEST(MemMng, ClearForgetsEverything) {
  auto m = NewMng();
  std::vector<void*> blocks;
  for (int i = 0; i < 100; ++i) blocks.push_back(m->GetMem2(1000 + i * 100));
  // One block goes to the free queue before Clear, so that the zero FreeCount(5) below proves the
  // queue was emptied too; its 1000 bytes are in class 5.
  m->FreeMem2(blocks[0]);
  m->Clear();
  EXPECT_EQ(0, m->ArenaCount());
  EXPECT_EQ(0, m->BlockCount());
  for (void* p : blocks) EXPECT_EQ(-1, m->FreeMem2(p));
  EXPECT_EQ(0, m->FreeCount(5));
  // The manager stays usable after Clear and opens a fresh arena for the next request.
  ASSERT_NE(nullptr, m->GetMem2(8));
  EXPECT_EQ(1, m->ArenaCount());
}

// The block index against a plain map over many random operations.
TEST(MemMng, IndexMatchesModelUnderChurn) {
  auto m = NewMng();
  // The fixed seed makes a failing sequence repeatable.
  std::mt19937 rng(7);
  std::unordered_map<std::uintptr_t, Integer> live;
  std::vector<void*> order;
  for (int i = 0; i < 60000; ++i) {
    // About two of three steps allocate, so the live set keeps growing, to roughly 20,000 blocks
    // by the end, while frees are mixed in all along.
    if (order.empty() || rng() % 3 != 0) {
      const Integer n = 1 + static_cast<Integer>(rng() % 4000);
      void* p = m->GetMem2(n);
      ASSERT_NE(nullptr, p);
      // emplace refuses a key that is already there, so false means the manager returned an
      // address that is still live.
      ASSERT_TRUE(live.emplace(A(p), n).second) << "block handed out twice";
      order.push_back(p);
    } else {
      const std::size_t k = rng() % order.size();
      // Moving the victim to the end lets pop_back remove it in constant time, and frees hit
      // blocks of any age.
      std::swap(order[k], order.back());
      void* p = order.back();
      order.pop_back();
      ASSERT_TRUE(m->CheckRange(p, live[A(p)]));
      ASSERT_EQ(0, m->FreeMem2(p));
      live.erase(A(p));
    }
  }
  EXPECT_EQ(static_cast<Integer>(live.size()), m->BlockCount());
  for (auto& [p, n] : live) ASSERT_TRUE(m->CheckRange(reinterpret_cast<void*>(p), n));
}

// Threads allocate, stamp, verify and free; an overlap or a lost block shows
// as a wrong stamp or a wrong final count.
void Churn(Tv4MemMng& m, int id, int rounds) {
  std::mt19937 rng(static_cast<unsigned>(id));
  std::vector<std::pair<std::uint32_t*, Integer>> mine;
  for (int i = 0; i < rounds; ++i) {
    if (mine.size() < 64 && rng() % 2) {
      // Sizes run from 16 to 4096. The minimum of 16 keeps the first and last stamp words apart.
      const Integer n = 16 + static_cast<Integer>(rng() % 4081);
      auto* p = static_cast<std::uint32_t*>(m.GetMem2(n));
      ASSERT_NE(nullptr, p);
      // The owner sits in the top 8 bits and the round in the lower 24, so ids must stay below 256
      // and rounds below 16,777,216 for the owner check to hold.
      const std::uint32_t stamp = (static_cast<std::uint32_t>(id) << 24) | static_cast<std::uint32_t>(i);
      p[0] = stamp;
      // The last whole 32-bit word inside the block: for n = 18 the index is 3, which covers bytes
      // 12 to 15.
      p[n / 4 - 1] = stamp;
      mine.push_back({p, n});
    } else if (!mine.empty()) {
      auto [p, n] = mine.back();
      mine.pop_back();
      ASSERT_EQ(p[0], p[n / 4 - 1]);
      ASSERT_EQ(static_cast<std::uint32_t>(id), p[0] >> 24);
      ASSERT_EQ(0, m.FreeMem2(p));
    }
  }
  // Returns what is still held, so that callers can expect the block count to be back where it
  // began. A failed ASSERT above leaves the function early and skips this.
  for (auto [p, n] : mine) ASSERT_EQ(0, m.FreeMem2(p));
}

TEST(MemMngThreads, EightThreadsShareOneManager) {
  auto m = NewMng();
  std::vector<std::thread> ts;
  // t is captured by value because the loop changes it while the threads run; m is shared by
  // reference and outlives them through the joins below.
  for (int t = 1; t <= 8; ++t) ts.emplace_back([&, t] { Churn(*m, t, 20000); });
  for (auto& t : ts) t.join();
  EXPECT_EQ(0, m->BlockCount());
}

// Many live blocks at once: the block index and the free queues grow while
// other threads wait on the lock (their arrays are made outside it), arenas
// open one after another, and every block keeps its owner's stamp.
TEST(MemMngThreads, IndexQueuesAndArenasGrowUnderContention) {
  auto m = NewMng();
  constexpr int kThreads = 8, kEach = 3000;
  // Sized before the threads start and never resized, so each thread can append to its own inner
  // vector without a lock.
  std::vector<std::vector<std::uint32_t*>> got(kThreads);
  auto fill = [&](int t) {
    for (int i = 0; i < kEach; ++i) {
      auto* p = static_cast<std::uint32_t*>(m->GetMem2(100));
      ASSERT_NE(nullptr, p);
      // 100 bytes hold 25 words, so p[24] is the last one. The thread number goes above bit 16,
      // and i stays below 3000, so the two never mix.
      p[0] = p[24] = (static_cast<std::uint32_t>(t) << 16) | static_cast<std::uint32_t>(i);
      got[t].push_back(p);
    }
  };
  auto drain = [&](int t) {
    for (int i = 0; i < kEach; ++i) {
      std::uint32_t* p = got[t][i];
      ASSERT_EQ((static_cast<std::uint32_t>(t) << 16) | static_cast<std::uint32_t>(i), p[0]);
      ASSERT_EQ(p[0], p[24]);
      ASSERT_EQ(0, m->FreeMem2(p));
      // The second free must fail even under contention. Nobody allocates during the drain, so the
      // address cannot have become live again in between.
      ASSERT_EQ(-1, m->FreeMem2(p));
    }
  };
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t) ts.emplace_back(fill, t);
  for (auto& t : ts) t.join();
  EXPECT_EQ(kThreads * kEach, m->BlockCount());
  EXPECT_GE(m->ArenaCount(), 2);  // 24,000 blocks of 104 bytes do not fit in one
  ts.clear();
  for (int t = 0; t < kThreads; ++t) ts.emplace_back(drain, t);
  for (auto& t : ts) t.join();
  EXPECT_EQ(0, m->BlockCount());
  // All 24,000 blocks must be in the one queue: a lost entry would lower this count even though
  // BlockCount is already 0.
  EXPECT_EQ(kThreads * kEach, m->FreeCount(Tv4MemMng::ClassOf(100)));
}

// Every byte of a block belongs to its owner alone: threads fill whole blocks
// of mixed classes with a pattern of their own and check all of it before
// freeing; when they stop, the blocks left live by all threads must not
// overlap, and each must still hold its pattern until its owner frees it.
TEST(MemMngThreads, BlocksStayDisjointAndWhollyIntact) {
  auto m = NewMng();
  constexpr int kThreads = 8, kRounds = 20000;
  struct Block {
    unsigned char* P;
    Integer N;
    unsigned char Fill;
  };
  auto intact = [](const Block& b) {
    return std::all_of(b.P, b.P + b.N, [&](unsigned char x) { return x == b.Fill; });
  };
  std::vector<std::vector<Block>> live(kThreads);
  auto churn = [&](int t) {
    std::mt19937 rng(static_cast<unsigned>(t) + 100);
    auto& mine = live[t];
    for (int i = 0; i < kRounds; ++i) {
      if (mine.size() < 48 && rng() % 2) {
        const Integer n = 1 + static_cast<Integer>(rng() % 12000);
        auto* p = static_cast<unsigned char*>(m->GetMem2(n));
        ASSERT_NE(nullptr, p);
        // The fills of two threads can coincide: thread 1 in round 0 and thread 0 in round 32 both
        // give 32. The address comparison after the joins therefore catches overlaps the pattern
        // could miss.
        const auto fill = static_cast<unsigned char>((t << 5) ^ i);
        std::memset(p, fill, static_cast<std::size_t>(n));
        mine.push_back({p, n, fill});
      } else if (!mine.empty()) {
        const std::size_t k = rng() % mine.size();
        ASSERT_TRUE(intact(mine[k])) << "block overwritten while live";
        ASSERT_EQ(0, m->FreeMem2(mine[k].P));
        // Fills the gap with the last entry; when k is the last one, this is a harmless
        // self-assignment.
        mine[k] = mine.back();
        mine.pop_back();
      }
    }
  };
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t) ts.emplace_back(churn, t);
  for (auto& t : ts) t.join();

  std::vector<Block> all;
  for (auto& v : live) all.insert(all.end(), v.begin(), v.end());
  ASSERT_EQ(static_cast<Integer>(all.size()), m->BlockCount());
  // Once sorted by address, comparing each block with its neighbour is enough to rule out overlap
  // between any two.
  std::sort(all.begin(), all.end(), [](const Block& a, const Block& b) { return a.P < b.P; });
  for (std::size_t i = 1; i < all.size(); ++i)
    ASSERT_LE(all[i - 1].P + all[i - 1].N, all[i].P) << "live blocks overlap";

  ts.clear();
  for (int t = 0; t < kThreads; ++t) {
    ts.emplace_back([&, t] {
      for (const Block& b : live[t]) {
        ASSERT_TRUE(intact(b));
        ASSERT_EQ(0, m->FreeMem2(b.P));
      }
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(0, m->BlockCount());
}

// One thread frees blocks past several queue growths: they come back in the
// order they were freed.
TEST(MemMng, FreeOrderSurvivesQueueGrowth) {
  auto m = NewMng();
  std::vector<void*> ps;
  for (int i = 0; i < 5000; ++i) ps.push_back(m->GetMem2(12));
  std::mt19937 rng(7);
  // Shuffled so that freeing order differs from address order; otherwise a manager that reused
  // blocks by address would pass as well.
  std::shuffle(ps.begin(), ps.end(), rng);
  for (void* p : ps) ASSERT_EQ(0, m->FreeMem2(p));
  // 5 and 12 bytes share a class, so these requests draw on the queue just filled.
  for (void* p : ps) ASSERT_EQ(p, m->GetMem2(5));
  EXPECT_EQ(5000, m->BlockCount());
}

TEST(MemMngThreads, GlobalManagerFromManyThreads) {
  // The global manager is shared by the whole process and may already hold blocks, so the test
  // compares with this count instead of zero.
  const Integer before = Tv4MemMng::Global().BlockCount();
  std::vector<std::thread> ts;
  for (int t = 1; t <= 4; ++t) ts.emplace_back([t] { Churn(Tv4MemMng::Global(), t, 10000); });
  for (auto& t : ts) t.join();
  EXPECT_EQ(before, Tv4MemMng::Global().BlockCount());
}

TEST(MemMngFactory, IndependentObjectsAndOutParameter) {
  Iv4MemMng* raw = nullptr;
  __Get_MemMng_Class(&raw);
  ASSERT_NE(nullptr, raw);
  TIntf<Iv4MemMng> keep(raw);  // second reference
  Iv4MemMng* first = raw;
  __Get_MemMng_Class(&raw);  // releases the old reference, stores a new one
  ASSERT_NE(first, raw);
  // The second factory call dropped the reference held through raw, which leaves only the one in
  // keep.
  EXPECT_EQ(1, static_cast<Tv4MemMng*>(first)->RefCount());
  void* p = raw->GetMem2(10);
  // A manager knows only its own blocks: p came from the second object, so the first refuses it
  // and the block stays live for the proper free.
  EXPECT_EQ(-1, first->FreeMem2(p));
  EXPECT_EQ(0, raw->FreeMem2(p));
  // No TIntf holds the second object, so its reference is released by hand; keep releases the
  // first.
  raw->Release();
}

// ----- Fixed-size helpers ---------------------------------------------------------

TEST(FixedMemMng, ChunksOfFourSlots) {
  Tv4FixedMemMng pool;
  EXPECT_EQ(nullptr, pool.GetMem2());  // no size yet
  pool.Init(20);
  std::vector<void*> got;
  for (int i = 0; i < 5; ++i) got.push_back(pool.GetMem2());
  // Slots come four at a time: the fifth request opens a second chunk, giving 8 slots with 3
  // unused.
  EXPECT_EQ(8u, pool.Count());
  EXPECT_EQ(3u, pool.FreeCount());
  for (void* p : got) {
    EXPECT_EQ(0u, A(p) % 8);
    std::memset(p, 0xEE, 20);
  }
  std::sort(got.begin(), got.end());
  // With the pointers sorted, unique finds equal neighbours, so an unchanged end means no slot was
  // handed out twice.
  EXPECT_EQ(got.end(), std::unique(got.begin(), got.end()));
  pool.FreeMem2(got[0]);
  pool.FreeMem2(nullptr);
  EXPECT_EQ(4u, pool.FreeCount());
  EXPECT_EQ(got[0], pool.GetMem2());  // last given back, first taken
  pool.Clear();
  EXPECT_EQ(0u, pool.Count());
  EXPECT_EQ(0u, pool.FreeCount());
}

TEST(FixedHash, ChainsAndSnapshot) {
  Tv4FixedHash h;
  h.Init(10);
  h.Add(3, 30);
  // With ten buckets, 13 lands in bucket 3 along with key 3, which makes a chain of two.
  h.Add(13, 130);
  h.Add(1, 10);
  h.Add(3, 31);  // replaces, moves to the chain head
  EXPECT_EQ(3u, h.Count());
  std::uintptr_t v = 0;
  EXPECT_TRUE(h.GetValue(3, v));
  EXPECT_EQ(31u, v);
  _TFixedKeyItem* items;
  ASSERT_EQ(3, h.GetKeyA(items));
  // The snapshot goes bucket by bucket, so key 1 comes ahead of the chain in bucket 3.
  EXPECT_EQ(1u, items[0].key);
  EXPECT_EQ(3u, items[1].key);  // newest of bucket 3 first
  EXPECT_EQ(13u, items[2].key);
  // The array from GetKeyA belongs to the caller and goes back through FreeKeyA.
  Tv4FixedHash::FreeKeyA(items);
  EXPECT_TRUE(h.Remove(13));
  EXPECT_FALSE(h.Remove(13));
  h.Clear();
  EXPECT_FALSE(h.HasKey(1));
}

TEST(FixedMemHash, CopiesOfOneSize) {
  Tv4FixedMemHash h;
  h.Init(100, 8);
  const std::uint64_t rec = 0x1122334455667788ull;
  h.Add(7, &rec, 8);
  void* p = nullptr;
  ASSERT_TRUE(h.GetValue(7, p));
  EXPECT_EQ(0, std::memcmp(p, &rec, 8));
  try {
    // A record must have exactly the size given to Init: 4 bytes instead of 8 throws.
    h.Add(8, &rec, 4);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Tv4FixedMemHash.Add Error Count:1", e.what());
  }
  EXPECT_TRUE(h.Remove(7));
  EXPECT_FALSE(h.HasKey(7));
}

TEST(FixedList, KeepsItemsAcrossGrowth) {
  Tv4FixedList l;
  EXPECT_EQ(nullptr, l.Last());
  std::vector<int> capacities;
  for (Cardinal i = 0; i < 600; ++i) {
    l.Add(i, i * 3);
    if (capacities.empty() || capacities.back() != l.Capacity()) capacities.push_back(l.Capacity());
  }
  // Capacity grows by a quarter, rounded down: 375 + 93 = 468, 468 + 117 = 585, 585 + 146 = 731.
  // The 600 items need the last step.
  EXPECT_EQ((std::vector<int>{300, 375, 468, 585, 731}), capacities);
  for (Integer i = 0; i < 600; ++i) {
    ASSERT_EQ(static_cast<Cardinal>(i), l.Item(i)->id);
    ASSERT_EQ(static_cast<std::uintptr_t>(i) * 3, l.Item(i)->Ptr);
  }
  EXPECT_EQ(nullptr, l.Item(600));
  EXPECT_EQ(nullptr, l.Item(-1));
  EXPECT_EQ(599u, l.Last()->id);
}

TEST(FixedMemList, RecordsAreCopies) {
  Tv4FixedMemList l;
  l.Init(16);
  char src[16] = "abcdefghijklmno";
  l.Add(1, src, 16);
  l.Add(2, src, 3);  // short: zero-filled behind
  // Changing the source after Add shows that the list kept its own bytes.
  src[0] = 'X';
  EXPECT_EQ('a', static_cast<char*>(l.Record(0))[0]);
  EXPECT_EQ(0, std::memcmp(l.Last(), "abc\0\0\0", 6));
  EXPECT_EQ(nullptr, l.Record(2));
  l.Clear();
  EXPECT_EQ(0, l.Count());
}

TEST(FixedQueue, OrderSurvivesGrowthAndCompaction) {
  Tv4FixedQueue q;
  EXPECT_EQ(1024, q.Capacity());
  std::uintptr_t v;
  EXPECT_FALSE(q.Pop(v));
  // The values are consecutive numbers, so a lost, repeated or reordered entry shows at the first
  // mismatch.
  std::uintptr_t next_in = 1, next_out = 1;
  for (int i = 0; i < 1500; ++i) q.Push(next_in++);
  EXPECT_EQ(2048, q.Capacity());
  // Each round leaves 50 more entries than it found, so pushes and pops interleave on a queue that
  // is never empty and passes 2048 entries in the first round.
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 700; ++i) q.Push(next_in++);
    for (int i = 0; i < 650; ++i) {
      ASSERT_TRUE(q.Pop(v));
      ASSERT_EQ(next_out++, v);
    }
  }
  while (q.Pop(v)) ASSERT_EQ(next_out++, v);
  EXPECT_EQ(next_in, next_out);
  EXPECT_EQ(0, q.Count());
}

TEST(FixedMemQueue, PopNeedsRoomAndAlwaysTakes) {
  Tv4FixedMemQueue q;
  q.Init(32);
  EXPECT_FALSE(q.Push("x", 33));
  EXPECT_TRUE(q.Push("hello", 5));
  EXPECT_TRUE(q.Push("world", 5));
  char out[8] = {};
  // The 5-byte record does not fit in 4 bytes, so Pop reports failure, yet the record is gone: the
  // count drops to 1 and the next Pop gives "world". Callers must offer enough room the first
  // time.
  EXPECT_FALSE(q.Pop(out, 4));
  EXPECT_EQ(1, q.Count());
  EXPECT_TRUE(q.Pop(out, 5));
  EXPECT_EQ(0, std::memcmp(out, "world", 5));
  EXPECT_FALSE(q.Pop(out, 8));
  q.Push("a", 1);
  q.Push("b", 1);
  q.Clear();
  EXPECT_EQ(0, q.Count());
}

}  // namespace
