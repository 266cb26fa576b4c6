// Block pool, hash and their wrappers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <vector>

#include "uPollexExports.h"
#include "uQnHashList.h"
#include "uQnMemMng.h"
#include "usHash.h"
#include "usMem.h"

namespace {

// Checks the block pool and the hash, both directly as TQnMemMng and TQnHashList and through the
// interface objects PollexMake builds, then the locking wrappers and the error texts. Init comes
// before real use of an interface object, and two tests pin down that calls made without it are
// harmless and store nothing. The pool tests follow blocks from GetMem to FreeMem and back. The
// hash tests separate two states: the live entries, and the key snapshot that RefreshKeys takes
// and the index calls rely on.
void* P(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

// ----- Block pool -------------------------------------------------------------------

TEST(PollexMem, BlockSizeBoundsAndZeroFill) {
  auto mem = PollexMake(__Get_sMem_Class);
  mem->Init(100);
  // Dirty a block, give it back: handed out again it is zero over the
  // length asked for.
  auto* a = static_cast<Byte*>(mem->GetMem(100));
  std::memset(a, 0xAB, 100);
  mem->FreeMem(a);
  auto* b = static_cast<Byte*>(mem->GetMem(60));
  // The zero check below means something only if this is the block that was filled with 0xAB, so
  // the test stops here otherwise.
  ASSERT_EQ(a, b);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(0, b[i]) << i;

  struct Case {
    Integer len;
    bool ok;
  };
  // Zero and the full block size are valid. 101 is one too many, and negative lengths must be
  // refused rather than turned into huge unsigned ones.
  for (const Case c : {Case{0, true}, Case{100, true}, Case{101, false}, Case{-1, false},
                       Case{INT32_MIN, false}}) {
    const Integer before = mem->GetFreeCount();
    if (c.ok) {
      void* p = mem->GetMem(c.len);
      EXPECT_NE(nullptr, p) << c.len;
      mem->FreeMem(p);
    } else {
      try {
        mem->GetMem(c.len);
        ADD_FAILURE() << "no error for " << c.len;
      } catch (const EsSizeTooBig& e) {
        EXPECT_STREQ("Size too big", e.what());
      }
      EXPECT_EQ(before, mem->GetFreeCount()) << "a refused request takes nothing";
    }
  }
}

TEST(PollexMem, GrowsFourBlocksAtATime) {
  pollex::TQnMemMng pool(24);
  EXPECT_EQ(0u, pool.Count());
  std::vector<void*> got;
  struct Step {
    Cardinal count, free;
  };
  // 1st take: 4 made, 3 free; 4th: 0 free; 5th: 8 made, 3 free.
  const Step want[] = {{4, 3}, {4, 2}, {4, 1}, {4, 0}, {8, 3}, {8, 2}};
  for (const Step& s : want) {
    got.push_back(pool.GetMem(24));
    EXPECT_EQ(s.count, pool.Count());
    EXPECT_EQ(s.free, pool.FreeCount());
  }
  for (void* p : got) pool.FreeMem(p);
  // Six blocks came back and two were still free, so all eight are free. Giving blocks back does
  // not shrink the pool; Clear does.
  EXPECT_EQ(8u, pool.FreeCount());
  pool.Clear();
  EXPECT_EQ(0u, pool.Count());
  EXPECT_EQ(0u, pool.FreeCount());
}

TEST(PollexMem, BlocksArePointerAlignedAndDistinct) {
  // 1, 3, 12, 13 and 1500 are not multiples of 8, so blocks laid end to end without padding would
  // break the alignment checked below.
  for (Cardinal size : {1u, 3u, 12u, 13u, 1500u}) {
    pollex::TQnMemMng pool(size);
    std::set<std::uintptr_t> seen;
    // With four blocks made at a time, 13 takes need a fourth chunk, so the checks cover blocks of
    // several chunks.
    for (int i = 0; i < 13; ++i) {
      auto* p = static_cast<Byte*>(pool.GetMem(static_cast<Integer>(size)));
      const auto at = reinterpret_cast<std::uintptr_t>(p);
      EXPECT_EQ(0u, at % 8) << size;
      // Writing the whole block must not reach a neighbour (ASan checks the
      // chunk's end; the set checks no block is handed out twice).
      std::memset(p, 0x5A, size);
      EXPECT_TRUE(seen.insert(at).second);
    }
    for (auto a : seen)
      for (auto b : seen)
        if (a < b) {
          // Starts at least size bytes apart mean that no two blocks overlap.
          EXPECT_GE(b - a, size);
        }
  }
}

TEST(PollexMem, UseBeforeInitHandsOutNothing) {
  auto mem = PollexMake(__Get_sMem_Class);
  // Without Init the answer is a null pointer and not an exception, so a caller has to check for
  // it.
  EXPECT_EQ(nullptr, mem->GetMem(4));
  EXPECT_EQ(0, mem->GetCount());
  mem->FreeMem(nullptr);
  mem->Clear();
}

// ----- Hash ---------------------------------------------------------------------------

TEST(PollexHash, RepeatedKeysAnswerTheNewest) {
  auto h = PollexMake(__Get_sHash_Class);
  h->Init(10);
  h->Add(7, P(0xA));
  h->Add(7, P(0xB));
  EXPECT_EQ(2, h->GetCount());
  void* v = nullptr;
  ASSERT_TRUE(h->GetValue(7, v));
  EXPECT_EQ(P(0xB), v);
  // One call removes one entry and returns how many went. The two entries of key 7 need two calls,
  // and the third returns 0.
  EXPECT_EQ(1, h->Remove(7));
  ASSERT_TRUE(h->GetValue(7, v));
  EXPECT_EQ(P(0xA), v);
  EXPECT_EQ(1, h->Remove(7));
  EXPECT_EQ(0, h->Remove(7));
  EXPECT_FALSE(h->HasKey(7));
  EXPECT_EQ(0, h->GetCount());
}

TEST(PollexHash, SnapshotListsBucketsInOrderNewestFirst) {
  auto h = PollexMake(__Get_sHash_Class);
  h->Init(10);
  // 3 and 13 share bucket 3; 10 and 0 share bucket 0.
  for (Cardinal k : {3u, 13u, 10u, 0u}) h->Add(k, P(k + 100));
  ASSERT_EQ(4, h->RefreshKeys());
  // Within a bucket the later key comes first: bucket 0 gives 0 then 10, bucket 3 gives 13 then 3.
  const Cardinal want[] = {0, 10, 13, 3};
  for (Integer i = 0; i < 4; ++i) {
    Cardinal k = 99;
    ASSERT_TRUE(h->GetKey(i, k));
    EXPECT_EQ(want[i], k) << i;
    void* v = nullptr;
    ASSERT_TRUE(h->GetValueByIndex(i, v));
    EXPECT_EQ(P(want[i] + 100), v);
  }
}

// Index operations check the position against what the last refresh
// stored, not the entry count.
TEST(PollexHash, IndexOperationsUseTheSnapshotCount) {
  auto h = PollexMake(__Get_sHash_Class);
  h->Init(10);
  h->Add(1, P(1));
  h->Add(2, P(2));
  Cardinal k = 77;
  void* v = P(77);
  // Nothing refreshed yet: every index is outside the snapshot.
  EXPECT_FALSE(h->GetKey(0, k));
  // A failed lookup does not leave the caller's variable alone: the 77 becomes 0, and the pointer
  // below becomes null.
  EXPECT_EQ(0u, k);
  EXPECT_FALSE(h->GetValueByIndex(0, v));
  EXPECT_EQ(nullptr, v);
  h->RemoveByIndex(0);
  EXPECT_EQ(2, h->GetCount());

  ASSERT_EQ(2, h->RefreshKeys());
  for (Cardinal key = 3; key < 8; ++key) h->Add(key, P(key));
  EXPECT_EQ(7, h->GetCount());
  EXPECT_TRUE(h->GetKey(1, k));
  // The snapshot has two keys, so 2 is the first index outside it. Index 6 would fit the seven
  // live entries but must be refused as well.
  for (Integer i : {2, 6, -1}) {
    EXPECT_FALSE(h->GetKey(i, k)) << i;
    EXPECT_FALSE(h->GetValueByIndex(i, v)) << i;
    h->RemoveByIndex(i);
  }
  EXPECT_EQ(7, h->GetCount());

  // A stale snapshot still names its keys; the value follows the hash.
  h->Remove(1);
  // The snapshot was not refreshed, so position 0 still gives key 1, while its value is looked up
  // in the live hash and is gone.
  ASSERT_TRUE(h->GetKey(0, k));
  EXPECT_EQ(1u, k);
  EXPECT_FALSE(h->GetValueByIndex(0, v));
  h->RemoveByIndex(1);  // key 2
  EXPECT_FALSE(h->HasKey(2));
  EXPECT_EQ(5, h->GetCount());
}

TEST(PollexHash, SnapshotHoldsAtMostOneKeyPerBucket) {
  pollex::TQnHashList h(10);
  for (Cardinal k = 0; k < 15; ++k) h.Add(k, P(k));
  // The snapshot has room for as many keys as there are buckets, here 10 of the 15. The limit is
  // on the total: keys sharing a bucket can both be listed while there is room, as 0 and 10 are in
  // the snapshot order test.
  EXPECT_EQ(10, h.RefreshKeys());
  Cardinal k;
  EXPECT_TRUE(h.SnapshotKey(9, k));
  EXPECT_FALSE(h.SnapshotKey(10, k));
  h.Clear();
  EXPECT_EQ(0, h.Count());
  EXPECT_FALSE(h.HasKey(3));
  EXPECT_EQ(0, h.RefreshKeys());
}

TEST(PollexHash, RemoveEntryTakesThePairAsked) {
  pollex::TQnHashList h(4);
  h.Add(5, P(1));
  h.Add(5, P(2));
  h.Add(5, P(3));
  // This takes the middle entry by its pointer. The other two keep their order, so the plain
  // Remove calls give 3 and then 1.
  EXPECT_TRUE(h.RemoveEntry(5, P(2)));
  EXPECT_FALSE(h.RemoveEntry(5, P(2)));
  void* v;
  ASSERT_TRUE(h.Remove(5, &v));
  EXPECT_EQ(P(3), v);
  ASSERT_TRUE(h.Remove(5, &v));
  EXPECT_EQ(P(1), v);
  EXPECT_EQ(0, h.Count());
}

TEST(PollexHash, KeysAreUnsignedAndBucketCountAtLeastOne) {
  pollex::TQnHashList h(0);
  // A request for 0 buckets is raised to 1, since the bucket number is a remainder and needs a
  // divisor above zero.
  EXPECT_EQ(1u, h.BucketCount());
  h.Add(0xFFFFFFFFu, P(1));
  EXPECT_TRUE(h.HasKey(0xFFFFFFFFu));
  pollex::TQnHashList h7(7);
  h7.Add(0xFFFFFFFFu, P(2));  // 4294967295 mod 7 = 3
  h7.Add(3, P(3));
  EXPECT_EQ(2, h7.RefreshKeys());
  Cardinal k;
  ASSERT_TRUE(h7.SnapshotKey(0, k));
  // Both keys fall into bucket 3, where the newer one, 3, comes first. A signed reading of the
  // large key as -1 would not lead to that bucket.
  EXPECT_EQ(3u, k);
}

TEST(PollexHash, UseBeforeInitHoldsNothing) {
  auto h = PollexMake(__Get_sHash_Class);
  h->Add(1, P(1));
  void* v;
  EXPECT_FALSE(h->GetValue(1, v));
  EXPECT_EQ(0, h->RefreshKeys());
  EXPECT_EQ(0, h->GetCount());
}

// ----- Wrappers -------------------------------------------------------------------------

TEST(PollexMemWrappers, InitForwardsAndLockHandsOutTheInnerObject) {
  auto th = PollexMake(__Get_sThreadSafe_Hash_Class);
  th->Init(10);
  TIntf<IsHash> a, b;
  th->Lock(a.put());
  th->Lock(b.put());  // re-entrant on the holding thread
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  a->Add(4, P(4));
  th->Unlock();
  // Each Lock needs its own Unlock; after the first one this thread still holds the lock.
  th->Unlock();
  // b refers to the same hash as a, so it sees the entry added through a.
  EXPECT_EQ(1, b->GetCount());

  auto tm = PollexMake(__Get_sThreadSafe_Mem_Class);
  tm->Init(8);
  TIntf<IsMem> m;
  tm->Lock(m.put());
  void* p = m->GetMem(8);
  EXPECT_NE(nullptr, p);
  // The error is raised while the lock is held and does not release it, so the Unlock below is
  // still needed.
  EXPECT_THROW(m->GetMem(9), EsSizeTooBig);
  m->FreeMem(p);
  tm->Unlock();
}

TEST(PollexErrors, AreRuntimeErrors) {
  try {
    // Thrown as its own type and caught as std::runtime_error, so code that handles only standard
    // exceptions still gets the text.
    throw EsListGetItem(3, 5);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("TsList3.GetItem Count:3,GetIndex:5 ", e.what());
  }
  EXPECT_STREQ("GetFirstPack Error", EsGetFirstPack().what());
  EXPECT_STREQ("List index out of bounds (-2)", EsListIndexError(-2).what());
}

}  // namespace
