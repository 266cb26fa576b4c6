// The lamp-wheel class library: block pool, hashes, lists, packet list,
// queue, tick source and the log lines they write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <string>

#include "clock.h"
#include "net.h"
#include "path.h"
#include "pelu_test_util.h"
#include "uStr2IP.h"
#include "uqzThreadSafe.h"

using pelutest::TRuntime;

namespace {

// Matches by substring, so a caller need not spell out the time and program name that can stand
// before the message.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& piece) {
  for (auto& l : lines)
    if (l.find(piece) != std::string::npos) return true;
  return false;
}

}  // namespace

// ----- Block pool ---------------------------------------------------------------

TEST(PeluPool, SizeClassesTable) {
  struct {
    Integer size;
    int cls;
    Integer block;
  } cases[] = {{-7, 0, 4},       {0, 0, 4},         {4, 0, 4},           {5, 1, 12},
               {12, 1, 12},      {13, 2, 30},       {31, 3, 100},        {1251, 6, 3072},
               {30721, 9, 51200}, {52428800, 15, 52428800}, {52428801, -1, 0}};
  // A size goes to the first class whose block can hold it: 12 still fits class 1, while 13 moves
  // up to class 2 and gets 30 bytes. Zero and negative sizes share class 0. Past the largest block
  // the class is -1, and ClassSize(-1) answers 0.
  for (auto& c : cases) {
    EXPECT_EQ(TMemMng::SizeClass(c.size), c.cls) << c.size;
    EXPECT_EQ(TMemMng::ClassSize(c.cls), c.block) << c.size;
  }
}

TEST(PeluPool, TooLargeGivesNullAndTwoLogLines) {
  TRuntime rt;
  EXPECT_EQ(MemMng->GetMem2(52428801), nullptr);
  const auto lines = rt.Lines();
  EXPECT_TRUE(AnyLineHas(lines, "TMemMng.Alloc1 too size 52428801"));
  EXPECT_TRUE(AnyLineHas(lines, " TMemMng GetMem2 Error 52428801"));
  // The exact count also shows that starting the runtime adds no line of its own.
  EXPECT_EQ(lines.size(), 2u);
}

TEST(PeluPool, LastFreedBlockOfAClassComesBackFirst) {
  TRuntime rt;
  void* a = MemMng->GetMem2(5);
  void* b = MemMng->GetMem2(12);
  // Sizes 5 and 12 share the 12-byte class, while 1000 belongs to another. Freeing it between the
  // other two shows that each class keeps its own free blocks.
  void* big = MemMng->GetMem2(1000);
  ASSERT_TRUE(a && b && big);
  EXPECT_EQ(MemMng->FreeMem(a), 0);
  EXPECT_EQ(MemMng->FreeMem(big), 0);
  EXPECT_EQ(MemMng->FreeMem(b), 0);
  EXPECT_EQ(MemMng->GetMem2(7), b);  // class 1: b went back last
  EXPECT_EQ(MemMng->GetMem2(12), a);
  EXPECT_EQ(MemMng->GetMem2(1024), big);
  // Three reuses after three first allocations leave the count at 3, because a reused block keeps
  // its record.
  EXPECT_EQ(MemMng->RecordCount(), 3);
}

TEST(PeluPool, FreeingTwiceOrAForeignPointer) {
  TRuntime rt;
  void* p = MemMng->GetMem2(100);
  int local = 0;
  EXPECT_EQ(MemMng->FreeMem(p), 0);
  // A second free must change nothing. If the block were listed as free twice, two later callers
  // could be handed the same address.
  EXPECT_EQ(MemMng->FreeMem(p), -1);
  EXPECT_EQ(MemMng->FreeMem(&local), -1);
  EXPECT_EQ(MemMng->FreeMem(nullptr), -1);
  EXPECT_EQ(MemMng->FreeCount(), 1);
}

TEST(PeluPool, BlocksInUseAndTheRecordTableAreBounded) {
  TRuntime rt(4);
  void* p[4];
  // The assignment sits inside the assertion, so each pointer is stored and checked in one step.
  for (auto& x : p) ASSERT_NE(x = MemMng->GetMem2(4), nullptr);
  // This request fails on the number of blocks in use. The class-1 request further down fails on
  // the record table instead, when nothing is in use any more.
  EXPECT_EQ(MemMng->GetMem2(4), nullptr);
  EXPECT_TRUE(AnyLineHas(rt.Lines(), " TMemMng Count Error 4"));
  // Four records, all of class 0, all free: a class-1 block would need a
  // fifth record.
  for (auto& x : p) EXPECT_EQ(MemMng->FreeMem(x), 0);
  EXPECT_EQ(MemMng->GetMem2(12), nullptr);
  const auto lines = rt.Lines();
  EXPECT_TRUE(AnyLineHas(lines, "TMemMng.Alloc1 Record Table Full 4"));
  EXPECT_TRUE(AnyLineHas(lines, " TMemMng GetMem2 Error 12"));
  EXPECT_EQ(MemMng->RecordCount(), 4);
  EXPECT_NE(MemMng->GetMem2(3), nullptr);  // class 0 still reuses
}

// The pool's tables are mappings of their own: zero, writable, replaced by
// a new size, and refused (nothing held) when the size overflows.
TEST(PeluPool, TablesAreZeroMappingsAndAnOverflowingSizeIsRefused) {
  TZeroPages t;
  ASSERT_TRUE(t.Map(1000, sizeof(std::uint64_t)));
  auto* a = static_cast<std::uint64_t*>(t.Data());
  EXPECT_TRUE(std::all_of(a, a + 1000, [](std::uint64_t v) { return v == 0; }));
  a[999] = 7;
  ASSERT_TRUE(t.Map(10, sizeof(std::uint64_t)));
  EXPECT_EQ(static_cast<std::uint64_t*>(t.Data())[9], 0u);
  // The byte count is the product of both arguments, and SIZE_MAX / 2 times 4 does not fit in
  // size_t.
  EXPECT_FALSE(t.Map(SIZE_MAX / 2, 4));
  // The refused call has also given up the earlier mapping, so a pointer taken from Data() before
  // a Map call must not be used after it.
  EXPECT_EQ(t.Data(), nullptr);
  EXPECT_FALSE(t.Map(0, 4));
}

TEST(PeluPool, ReallocKeepsTheBytesAndHandsTheOldBlockBack) {
  TRuntime rt;
  auto* p = static_cast<char*>(MemMng->GetMem2(10));
  std::memcpy(p, "0123456789", 10);
  // The arguments are the block, its old size and the new size. Ten bytes sit in a 12-byte block,
  // so 400 cannot fit in place and the data has to move.
  auto* q = static_cast<char*>(MemMng->ReallocMem(p, 10, 400));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::string(q, 10), "0123456789");
  // The old block was already freed by the move, hence -1, and only the new one still counts as in
  // use.
  EXPECT_EQ(MemMng->FreeMem(p), -1);
  EXPECT_EQ(MemMng->InUseCount(), 1);
}

TEST(PeluPool, NoPoolMeansNoBlocks) {
  // This test creates no TRuntime and relies on the earlier ones having reset the global pool
  // pointer when they ended.
  ASSERT_EQ(MemMng, nullptr);
  EXPECT_EQ(PoolGetMem(4), nullptr);
  EXPECT_EQ(PoolFreeMem(nullptr), -1);
  TsHash h;  // no buckets: refuses entries instead of crashing
  EXPECT_FALSE(h.Add(1, nullptr));
  TsQueue q;
  EXPECT_FALSE(q.Push(1));
  EXPECT_EQ(q.Pop(), 0u);
}

TEST(PeluPool, BaseArraysRefuseOutOfRange) {
  TRuntime rt;
  TvList l;
  l.SetName("fixed");
  // The size given to Init is a hard limit here: the third Add is refused, whereas TsList grows.
  ASSERT_TRUE(l.Init(2));
  EXPECT_TRUE(l.Add(&l));
  EXPECT_TRUE(l.Add(&l));
  EXPECT_FALSE(l.Add(&l));
  EXPECT_EQ(l.Count(), 2);
  try {
    l.Get(2);
    // Reached only if Get did not throw. FAIL() then records the failure and leaves the test.
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  // A bad index throws in this class, while TsList::Delete returns false and logs.
  EXPECT_THROW(l.Delete(-1), std::exception);
  TvHash h;
  h.SetName("vh");
  ASSERT_TRUE(h.Init(2));
  EXPECT_TRUE(h.Add(16, 1));
  EXPECT_TRUE(h.Add(32, 2));
  EXPECT_FALSE(h.Add(48, 3));
  EXPECT_TRUE(AnyLineHas(rt.Lines(), "vh Count Error 2"));
  std::uint32_t v = 0;
  EXPECT_TRUE(h.Get(32, v));
  EXPECT_EQ(v, 2u);
  EXPECT_TRUE(h.Delete(16));
  EXPECT_FALSE(h.Get(16, v));
  EXPECT_TRUE(h.Add(48, 3));  // the node came back
}

// ----- Hashes ---------------------------------------------------------------------

TEST(PeluHash, SecondAddReplacesAndCollidingKeysChain) {
  TRuntime rt;
  TsHash h;
  // Only the addresses of these variables serve as values, so they are never initialised or read.
  int a, b, c;
  EXPECT_TRUE(h.Add(7, &a));
  EXPECT_TRUE(h.Add(7, &b));
  EXPECT_EQ(h.Count(), 1);
  void* v = nullptr;
  ASSERT_TRUE(h.Get(7, v));
  EXPECT_EQ(v, &b);
  // 1, 3001 and 0xFFFFFFFF - ... land in chains of the same buckets.
  for (Cardinal k : {1u, 3001u, 6001u, 0xFFFFFFFFu}) EXPECT_TRUE(h.Add(k, &c));
  EXPECT_EQ(h.Count(), 5);
  // The removed key was added between 1 and 6001, so unlinking it must leave its chain neighbours
  // reachable.
  EXPECT_TRUE(h.Delete(3001));
  EXPECT_FALSE(h.Exists(3001));
  EXPECT_TRUE(h.Exists(6001));
  EXPECT_TRUE(h.Exists(1));
  EXPECT_FALSE(h.Delete(3001));
  TqzHashPair* all = nullptr;
  // GetAll allocates the array and hands it over through the reference, and the caller returns it
  // with FreeAll. The keys are compared as a set, so no order is relied on.
  EXPECT_EQ(h.GetAll(all), 4);
  std::set<Cardinal> keys;
  for (int i = 0; i < 4; ++i) keys.insert(all[i].Key);
  EXPECT_EQ(keys, (std::set<Cardinal>{1, 7, 6001, 0xFFFFFFFFu}));
  TsHash::FreeAll(all);
  h.Clear();
  EXPECT_EQ(h.Count(), 0);
  EXPECT_FALSE(h.Exists(7));
}

TEST(PeluHash, GetAllMaxStopsAt2000) {
  TRuntime rt;
  TsHash h;
  for (Cardinal k = 0; k < 2500; ++k) h.Add(k * 7, nullptr);
  std::vector<TqzHashPair> dest(2500);
  // The result is capped at 2000 although 2500 entries exist and the buffer has room for them, so
  // it cannot be read as the total. A smaller limit from the caller still applies.
  EXPECT_EQ(h.GetAllMax(dest.data(), 2500), 2000);
  EXPECT_EQ(h.GetAllMax(dest.data(), 10), 10);
}

TEST(PeluHash, MemHashCopiesAndFreesTheOldCopy) {
  TRuntime rt;
  TsMemHash h;
  // Taken after the hash is built, because its buckets already occupy a pool block. The later
  // checks then count only nodes and copies.
  const Integer before = MemMng->InUseCount();
  EXPECT_TRUE(h.Add(5, "first", 5));
  EXPECT_TRUE(h.Add(5, "second", 6));
  EXPECT_EQ(h.Count(), 1);
  void* v = nullptr;
  ASSERT_TRUE(h.Get(5, v));
  EXPECT_EQ(std::string(static_cast<char*>(v), 6), "second");
  EXPECT_EQ(MemMng->InUseCount(), before + 2);  // one node, one copy
  EXPECT_TRUE(h.Delete(5));
  EXPECT_EQ(MemMng->InUseCount(), before);
  h.Add(1, "x", 1);
  h.Add(2, "y", 1);
  h.Clear();
  // Clear returns both nodes and both copies but keeps the buckets, which are part of the starting
  // count.
  EXPECT_EQ(MemMng->InUseCount(), before);
}

TEST(PeluHash, NoNodeLeavesTheEntryOutWithALogLine) {
  TRuntime rt(3);  // buckets of two hashes and one node
  TsHash h;
  h.SetName("tiny");
  TsMemHash m;
  m.SetName("copies");
  // A null value is a valid entry. This Add takes the last block, so the next one fails for want
  // of a node, not because of its value.
  EXPECT_TRUE(h.Add(1, nullptr));
  EXPECT_FALSE(h.Add(2, nullptr));
  EXPECT_FALSE(m.Add(2, "ab", 2));
  EXPECT_EQ(h.Count(), 1);
  EXPECT_EQ(m.Count(), 0);
  const auto lines = rt.Lines();
  EXPECT_TRUE(AnyLineHas(lines, "tiny No Mem Count: 1"));
  EXPECT_TRUE(AnyLineHas(lines, "Name:copies message:TsMemHash.Add Error"));
}

// ----- Lists ------------------------------------------------------------------------

TEST(PeluList, GrowsByAQuarter) {
  TRuntime rt;
  TsList l;
  EXPECT_EQ(l.Capacity(), 500);
  for (int i = 0; i < 500; ++i) l.Add(i, nullptr);
  EXPECT_EQ(l.Capacity(), 500);
  l.Add(500, nullptr);
  // 500 + 500 / 4 = 625. The next growth adds 625 / 4 = 156, rounded down, which gives 781.
  EXPECT_EQ(l.Capacity(), 625);
  // Adds 125 entries for a total of 626, so just the last one exceeds the capacity of 625 and
  // triggers the second growth.
  for (int i = 501; i < 626; ++i) l.Add(i, &l);
  EXPECT_EQ(l.Capacity(), 781);
  for (int i = 0; i < 626; ++i) ASSERT_EQ(l.GetKey(i), i);
}

TEST(PeluList, DeleteOutOfRangeLogsTheLineByteForByte) {
  plat::DateTimeParts d;
  d.year = 2026;
  d.month = 3;
  d.day = 4;
  d.hour = 5;
  d.minute = 6;
  d.second = 7;
  // The clock is fixed before the runtime starts, so the time in each log line is known and whole
  // lines can be compared.
  plat::UseVirtualClock(1000, plat::EncodeOleDate(d));
  {
    TRuntime rt;
    TsList l;
    l.SetName("pelu.list.");
    l.Add(1, &l);
    EXPECT_FALSE(l.Delete(-1));
    EXPECT_EQ(l.Count(), 1);
    // With one entry, index 1 is the first invalid one. The call answers null and writes a line
    // instead of throwing.
    EXPECT_EQ(l.GetItems(1), nullptr);
    const auto lines = rt.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "26-03-04 05:06:07app:" + plat::ExecutableName() +
                            " Name:pelu.list. message:Delete Error Idx:-1");
    EXPECT_EQ(lines[1], "26-03-04 05:06:07app:" + plat::ExecutableName() +
                            " Name:pelu.list. message:GetItems Error Idx:1");
  }
  plat::UseSystemClock();
}

TEST(PeluList, MemListOwnsItsCopies) {
  TRuntime rt;
  // Taken before the list exists, so the final comparison also covers the storage that its
  // destructor must give back.
  const Integer before = MemMng->InUseCount();
  {
    TsMemList l;
    l.Add(1, "abc", 3);
    l.Add(2, "defg", 4);
    EXPECT_EQ(std::string(static_cast<char*>(l.GetItems(1)), 4), "defg");
    EXPECT_TRUE(l.Delete(0));
    // Deleting index 0 moves the second entry down, and its copy stays intact.
    EXPECT_EQ(std::string(static_cast<char*>(l.GetItems(0)), 4), "defg");
    EXPECT_FALSE(l.Delete(5));
  }
  EXPECT_EQ(MemMng->InUseCount(), before);
}

TEST(PeluPackList, FirstInFirstOutWithBoundedCopies) {
  TRuntime rt;
  TsPackList l;
  // Room for the record header and 16 data bytes, aligned so that the buffer can be used as a
  // TPackItem.
  alignas(TPackItem) char buf[PackItemHeaderSize + 16];
  auto* it = reinterpret_cast<TPackItem*>(buf);
  EXPECT_FALSE(l.GetFirst(it, sizeof buf));
  l.Add(1, plat::kIpv4Loopback, 44008, "AAAA", 4);
  l.Add(2, plat::MakeIpv4(10, 0, 0, 2), 7, "BBBBBB", 6);
  // Reading twice gives the same packet, because GetFirst only copies. Removal is a separate
  // DeleteFirst call.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(l.GetFirst(it, sizeof buf));
    EXPECT_EQ(it->Tag, 1u);
    EXPECT_EQ(it->IP, plat::kIpv4Loopback);
    EXPECT_EQ(it->Port, 44008);
    ASSERT_EQ(it->Size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(it->Data()), 4), "AAAA");
  }
  l.DeleteFirst();
  // Too small a record: nothing copied past it.
  alignas(TPackItem) char small[PackItemHeaderSize + 4];
  std::memset(small, 'z', sizeof small);
  auto* s = reinterpret_cast<TPackItem*>(small);
  // The stated size leaves 3 data bytes for a 6-byte packet. The call still returns true, with
  // Size 0 and no partial copy, and the packet stays queued for the read with the larger buffer
  // below.
  ASSERT_TRUE(l.GetFirst(s, PackItemHeaderSize + 3));
  EXPECT_EQ(s->Size, 0u);
  EXPECT_EQ(std::string(small + PackItemHeaderSize, 4), "zzzz");
  ASSERT_TRUE(l.GetFirst(it, sizeof buf));
  EXPECT_EQ(it->Tag, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(it->Data()), it->Size), "BBBBBB");
  l.DeleteFirst();
  l.DeleteFirst();  // empty: nothing
  EXPECT_EQ(l.Count(), 0);
  EXPECT_FALSE(l.GetFirst(it, sizeof buf));
}

// ----- Queue and tick source ------------------------------------------------------------

TEST(PeluQueue, EmptyPopAndCompaction) {
  TRuntime rt;
  TsQueue q;
  EXPECT_EQ(q.Pop(), 0u);
  // Values start at 1 because Pop answers 0 for an empty queue.
  for (Cardinal i = 1; i <= 3000; ++i) ASSERT_TRUE(q.Push(i));
  for (Cardinal i = 1; i <= 2048; ++i) ASSERT_EQ(q.Pop(), i);
  // 3000 - 2048 = 952: popped entries no longer count, wherever the queue keeps its read position.
  EXPECT_EQ(q.Count(), 952);
  for (Cardinal i = 2049; i <= 3000; ++i) ASSERT_EQ(q.Pop(), i);
  EXPECT_EQ(q.Pop(), 0u);
  EXPECT_EQ(q.Count(), 0);
}

TEST(PeluQueue, MatchesAPlainModelUnderRandomOperations) {
  TRuntime rt;
  TsQueue q;
  std::deque<Cardinal> model;
  // The fixed seed repeats the same sequence on every run, so a reported step can be reproduced.
  std::mt19937 rng(37);
  for (int step = 0; step < 200000; ++step) {
    // Pushing 55 times in 100 lets the queue grow by about one entry every ten steps, so it is
    // tested at many lengths.
    if (rng() % 100 < 55) {
      // Setting the lowest bit rules out 0, which could not be told from an empty pop.
      const Cardinal v = rng() | 1;
      ASSERT_TRUE(q.Push(v));
      model.push_back(v);
    } else {
      const Cardinal want = model.empty() ? 0 : model.front();
      if (!model.empty()) model.pop_front();
      ASSERT_EQ(q.Pop(), want) << step;
    }
    ASSERT_EQ(q.Count(), static_cast<Integer>(model.size()));
  }
}

TEST(PeluTick, NeverBelowTheCreationTickAndWrapSafe) {
  // The clock is set before the object is built, because its creation tick is the lower bound for
  // what follows.
  plat::UseVirtualClock(0xFFFFFFF0ull);
  TsTickMng t;
  EXPECT_EQ(t.GetTick(), 0xFFFFFFF1u);  // same millisecond: kept + 1
  EXPECT_EQ(t.GetTick(), 0xFFFFFFF2u);
  plat::AdvanceVirtualClock(0x20);  // across the wrap
  // 0xFFFFFFF0 + 0x20 leaves 0x10 in 32 bits. A plain unsigned comparison would rank that below
  // the kept 0xFFFFFFF2 and stay there.
  EXPECT_EQ(t.GetTick(), 0x10u);
  // Two calls can return the same tick, so a tick is not a unique number.
  EXPECT_EQ(t.GetTick(), 0x10u);  // kept value unchanged while the clock leads
  plat::UseSystemClock();
}

TEST(PeluWrappers, LockHandsOutTheInnerObjectAndNamesIt) {
  TRuntime rt;
  TThreadSafesPackList w;
  w.SetName("pelu.packlist.");
  {
    TqzLocked<TsPackList> l(w);
    EXPECT_EQ(l->Name(), "pelu.packlist.");
    l->Add(0, 1, 2, "x", 1);
    // Needs a lock that its owner may take again; with a plain one this line would block forever.
    TqzLocked<TsPackList> again(w);  // re-entrant on one thread
    EXPECT_EQ(again->Count(), 1);
  }
  // A direct Lock must be paired with Unlock, which TqzLocked does at the end of its scope. The
  // count of 1 shows that both ways reach the same list.
  TsPackList* inner = w.Lock();
  EXPECT_EQ(inner->Count(), 1);
  w.Unlock();
}

TEST(PeluStr2IP, DottedNamesAndFailures) {
  EXPECT_EQ(Str2IP("127.0.0.1"), plat::kIpv4Loopback);
  EXPECT_EQ(Str2IP("10.1.2.3"), plat::MakeIpv4(10, 1, 2, 3));
  EXPECT_EQ(Str2IP("localhost"), plat::kIpv4Loopback);
  // Names under .invalid are reserved and never resolve. Failure is reported as address 0, as it
  // is for empty text.
  EXPECT_EQ(Str2IP("no-such-host.invalid"), 0u);
  EXPECT_EQ(Str2IP(""), 0u);
}
