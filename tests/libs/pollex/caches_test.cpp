// Pack and send caches on one thread (the threaded runs are in
// threads_test.cpp).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "uPollexExports.h"

namespace {

// Takes the length from Size and not from a terminator, so zero bytes in the data are kept and
// compared too.
std::string DataOf(const TsCachePack* p) {
  return std::string(reinterpret_cast<const char*>(p->Data), p->Size);
}

TEST(PollexCacheRecord, DataFollowsTheHeader) {
  // Four fields of four bytes put Data at 16. The header size adds the pointer itself: 16 + 8 = 24
  // with 64-bit pointers, 16 + 4 = 20 with 32-bit ones.
  static_assert(offsetof(TsCachePack, Tag) == 0);
  static_assert(offsetof(TsCachePack, IP) == 4);
  static_assert(offsetof(TsCachePack, Port) == 8);
  static_assert(offsetof(TsCachePack, Size) == 12);
  static_assert(offsetof(TsCachePack, Data) == 16);
  EXPECT_EQ(sizeof(void*) == 8 ? 24 : 20, CachePackHeaderSize);

  auto c = PollexMake(__Get_sPackCache_Class);
  c->Init(16);
  c->Push(0xDEADBEEF, 0x0100007F, 0xFFFF, "abc", 3);
  TsCachePack* p = nullptr;
  ASSERT_TRUE(c->Pop(p));
  // The packet's bytes lie in the same block, directly behind the header, and Data points at them.
  EXPECT_EQ(reinterpret_cast<Byte*>(p) + CachePackHeaderSize, p->Data);
  EXPECT_EQ(0xDEADBEEFu, p->Tag);
  EXPECT_EQ(0x0100007Fu, p->IP);
  EXPECT_EQ(0xFFFFu, p->Port) << "the port widened with zeros";
  EXPECT_EQ("abc", DataOf(p));
  c->FreePack(p);
}

TEST(PollexPackCache, PopsInPushOrder) {
  auto c = PollexMake(__Get_sPackCache_Class);
  TsCachePack* p = nullptr;
  EXPECT_FALSE(c->Pop(p)) << "before Init";
  c->Init(100);
  for (const char* s : {"one", "two", "three"}) c->Push(1, 2, 3, s, static_cast<Integer>(std::strlen(s)));
  EXPECT_EQ(3, c->GetCount());
  for (const char* s : {"one", "two", "three"}) {
    ASSERT_TRUE(c->Pop(p));
    EXPECT_EQ(s, DataOf(p));
    c->FreePack(p);
  }
  EXPECT_FALSE(c->Pop(p));
  EXPECT_EQ(0, c->GetCount());
}

TEST(PollexPackCache, SizeLimitIsMaxSize) {
  auto c = PollexMake(__Get_sPackCache_Class);
  c->Init(8);
  // Nine characters and the terminator, so pushing 8 or 9 bytes stays inside the array and only
  // the cache's own limit decides.
  const char data[10] = "123456789";
  c->Push(1, 0, 0, data, 8);
  // One byte over the limit and a negative size must both raise the same error. The try block is
  // there because the message is checked as well as the type.
  for (Integer size : {9, -1}) {
    try {
      c->Push(2, 0, 0, data, size);
      ADD_FAILURE() << size;
    } catch (const EsSizeTooBig& e) {
      EXPECT_STREQ("Size too big", e.what());
    }
  }
  EXPECT_EQ(1, c->GetCount()) << "a refused packet is not stored";
  TsCachePack* p = nullptr;
  ASSERT_TRUE(c->Pop(p));
  EXPECT_EQ("12345678", DataOf(p));
  c->FreePack(p);
}

// A popped record is the caller's until FreePack. Here a is held throughout, so its text must
// survive later pushes, while the block of b may be used again as soon as it is given back.
TEST(PollexPackCache, PoppedRecordsStayTheConsumersUntilFreed) {
  auto c = PollexMake(__Get_sPackCache_Class);
  c->Init(32);
  c->Push(1, 0, 0, "first", 5);
  TsCachePack* a = nullptr;
  ASSERT_TRUE(c->Pop(a));
  // Not given back yet: the next packet gets another block, a is intact.
  c->Push(2, 0, 0, "second", 6);
  TsCachePack* b = nullptr;
  ASSERT_TRUE(c->Pop(b));
  EXPECT_NE(a, b);
  EXPECT_EQ("first", DataOf(a));
  // Given back: the next packet reuses that very block.
  c->FreePack(b);
  c->Push(3, 0, 0, "x", 1);
  TsCachePack* again = nullptr;
  ASSERT_TRUE(c->Pop(again));
  EXPECT_EQ(b, again);
  EXPECT_EQ("x", DataOf(again));
  c->FreePack(again);
  c->FreePack(a);
  // Giving back a null record is allowed and does nothing.
  c->FreePack(nullptr);
}

TEST(PollexPackCache, ReleaseGivesBackQueuedRecords) {
  auto c = PollexMake(__Get_sPackCache_Class);
  c->Init(1500);
  for (int i = 0; i < 50; ++i) c->Push(static_cast<Cardinal>(i), 0, 0, "x", 1);
  c = nullptr;  // under ASan a leak of a queued record fails the run
}

TEST(PollexSendCache, PeekKeepsDeleteDrops) {
  auto c = PollexMake(__Get_sSendCache_Class);
  TsCachePack* p = nullptr;
  EXPECT_FALSE(c->PeekFirst(p)) << "before Init";
  // Deleting must be harmless even before Init.
  c->DeleteFirst();
  c->Init(64);
  EXPECT_FALSE(c->PeekFirst(p));
  c->DeleteFirst();  // empty: nothing happens
  c->Add(1, 0x0100007F, 18003, "alpha", 5);
  c->Add(2, 0x0100007F, 18003, "beta", 4);
  EXPECT_EQ(2, c->GetCount());
  // Peeking twice gives the same record, because it stays in the cache. It is never passed to
  // FreePack; DeleteFirst drops it, so the pointer must not be used after that.
  TsCachePack* first = nullptr;
  ASSERT_TRUE(c->PeekFirst(first));
  ASSERT_TRUE(c->PeekFirst(p));
  EXPECT_EQ(first, p);
  EXPECT_EQ("alpha", DataOf(p));
  EXPECT_EQ(2, c->GetCount());
  c->DeleteFirst();
  EXPECT_EQ(1, c->GetCount());
  ASSERT_TRUE(c->PeekFirst(p));
  EXPECT_EQ(2u, p->Tag);
  EXPECT_EQ("beta", DataOf(p));
  c->DeleteFirst();
  EXPECT_FALSE(c->PeekFirst(p));
  EXPECT_EQ(0, c->GetCount());
}

TEST(PollexSendCache, NilDataStoresZeroBytes) {
  auto c = PollexMake(__Get_sSendCache_Class);
  c->Init(64);
  c->Add(7, 0, 0, nullptr, 10);
  // The size is checked even when there is no data to copy: 65 is one over the limit, and the
  // count stays at 1.
  EXPECT_THROW(c->Add(8, 0, 0, nullptr, 65), EsSizeTooBig);
  EXPECT_EQ(1, c->GetCount());
  TsCachePack* p = nullptr;
  ASSERT_TRUE(c->PeekFirst(p));
  EXPECT_EQ(10u, p->Size);
  // The expected string is ten zero bytes, not an empty string; it matches only because DataOf
  // goes by Size.
  EXPECT_EQ(std::string(10, '\0'), DataOf(p));
}

}  // namespace
