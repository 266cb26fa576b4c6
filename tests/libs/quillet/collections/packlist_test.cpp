// Packet lists, packet caches and the lock wrappers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "uv4MemMng.h"
#include "uv4PackList.h"
#include "uv4ThreadSafe.h"

namespace {

// A caller's packet buffer: header then data inline.
struct PackBuf {
  // The 0xCC fill lets a test tell bytes the list wrote from bytes it left alone, as the checks on
  // Reserved and on bytes[0] do.
  explicit PackBuf(std::size_t cap) : bytes(cap, 0xCC) {}
  TPackItem* item() { return reinterpret_cast<TPackItem*>(bytes.data()); }
  // The capacity counts the header as well as the data, so a packet of n data bytes needs n + 16
  // here.
  Integer cap() const { return static_cast<Integer>(bytes.size()); }
  std::string data() { return std::string(reinterpret_cast<char*>(item()->Data()), item()->Size); }
  alignas(8) std::vector<Byte> bytes;
};

// ----- Iv4PackList -------------------------------------------------------------------

TEST(PackList, FirstAndDeleteFirst) {
  auto l = MakeIntf<Tv4PackList>();
  PackBuf b(64);
  EXPECT_FALSE(l->First(b.item(), b.cap()));
  EXPECT_TRUE(l->Add(1, 0x0100007F, 5202, "first", 5));
  EXPECT_TRUE(l->Add(2, 0x0200007F, 5203, "second", 6));
  // Two rounds show that First copies the packet without removing it. Only DeleteFirst moves on to
  // "second".
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(l->First(b.item(), b.cap()));
    EXPECT_EQ(1u, b.item()->Tag);
    EXPECT_EQ(0x0100007Fu, b.item()->IP);
    EXPECT_EQ(5202, b.item()->Port);
    EXPECT_EQ(0xCCCC, b.item()->Reserved);  // left as the caller had it
    EXPECT_EQ("first", b.data());
  }
  l->DeleteFirst();
  ASSERT_TRUE(l->First(b.item(), b.cap()));
  EXPECT_EQ("second", b.data());
  l->DeleteFirst();
  l->DeleteFirst();  // empty: nothing
  EXPECT_EQ(0, l->GetCount());
}

// The packet needs a 16-byte header plus 10 data bytes, so a capacity of 26 just fits and 25 is
// one short. 15 cannot hold even the header, and -1 must not pass as a huge unsigned size. Index 1
// is one past the single packet.
TEST(PackList, GetPackChecksIndexAndRoom) {
  auto l = MakeIntf<Tv4PackList>();
  l->Add(7, 1, 2, "0123456789", 10);
  struct Case {
    Integer index;
    Integer cap;
    bool ok;
  };
  for (const Case& c : {Case{0, 26, true}, Case{0, 25, false}, Case{0, 15, false},
                        Case{0, -1, false}, Case{1, 64, false}, Case{-1, 64, false}}) {
    PackBuf b(64);
    EXPECT_EQ(c.ok, l->GetPack(c.index, b.item(), c.cap)) << c.index << "/" << c.cap;
    if (c.ok) {
      EXPECT_EQ("0123456789", b.data());
    } else {
      // A refused call must not leave a half-written header behind, so the fill byte is still
      // there.
      EXPECT_EQ(0xCC, b.bytes[0]);  // nothing written
    }
  }
  EXPECT_FALSE(l->GetPack(0, nullptr, 64));
}

TEST(PackList, EmptyPacketsAndBadSizes) {
  // The manager is global and may already hold blocks, so the test compares against this count
  // instead of zero.
  const Integer before = Tv4MemMng::Global().BlockCount();
  auto l = MakeIntf<Tv4PackList>();
  // A null pointer is accepted with size 0, but refused with size 4. The refused calls add no
  // entry, which the count of 1 below confirms.
  EXPECT_TRUE(l->Add(1, 2, 3, nullptr, 0));
  EXPECT_FALSE(l->Add(1, 2, 3, "x", -1));
  EXPECT_FALSE(l->Add(1, 2, 3, nullptr, 4));
  EXPECT_FALSE(l->Add(1, 2, 3, "x", Tv4MemMng::MaxSize + 1));
  EXPECT_EQ(1, l->GetCount());
  // 16 bytes hold just the header, which is enough for a packet without data.
  PackBuf b(16);
  ASSERT_TRUE(l->First(b.item(), b.cap()));
  EXPECT_EQ(0u, b.item()->Size);
  // Five packets of 3 bytes take one block each, while the empty packet takes none. That makes
  // before + 5 for a list of six.
  for (int i = 0; i < 5; ++i) l->Add(9, 9, 9, "abc", 3);
  EXPECT_EQ(before + 5, Tv4MemMng::Global().BlockCount());  // data copies
  l->Clear();
  EXPECT_EQ(before, Tv4MemMng::Global().BlockCount());
}

// ----- Iv4PackCache --------------------------------------------------------------------

TEST(PackCache, SizeLimits) {
  auto c = MakeIntf<Tv4PackCache>();
  // One byte more than the largest accepted size, so that the 51,201 case still points at real
  // memory.
  std::vector<Byte> big(51201, 1);
  struct Case {
    bool large;
    Integer size;
    bool ok;
  };
  // Push takes up to 2,048 bytes and PushLarge up to 51,200; each limit is tried at its last good
  // value and one above. Zero is a valid size, a negative one is not.
  for (const Case& k : {Case{false, 2048, true}, Case{false, 2049, false},
                        Case{true, 51200, true}, Case{true, 51201, false},
                        Case{false, -1, false}, Case{false, 0, true}}) {
    const Integer n = c->GetCount();
    const bool got = k.large ? c->PushLarge(1, 2, 3, big.data(), k.size)
                             : c->Push(1, 2, 3, big.data(), k.size);
    EXPECT_EQ(k.ok, got) << k.size;
    // A refused push must leave the count as it was.
    EXPECT_EQ(n + (k.ok ? 1 : 0), c->GetCount());
  }
}

// Push and PushLarge feed one queue, so packets come out in the order of the calls whichever of
// the two took them.
TEST(PackCache, FifoAcrossBothPushes) {
  auto c = MakeIntf<Tv4PackCache>();
  c->Push(1, 10, 100, "a", 1);
  c->PushLarge(2, 20, 200, "bb", 2);
  c->Push(3, 30, 300, nullptr, 0);
  // Room for the largest packet: 51,200 data bytes plus the 16-byte header.
  PackBuf b(51216);
  std::vector<std::string> got;
  while (c->Pop(b.item(), b.cap())) got.push_back(std::to_string(b.item()->Tag) + b.data());
  EXPECT_EQ((std::vector<std::string>{"1a", "2bb", "3"}), got);
  EXPECT_FALSE(c->PopGuarded(b.item(), b.cap()));
}

// The first packet needs 26 bytes and the buffer has 20, so the pop fails, yet the packet is gone
// afterwards. The second needs 18 and fits. This differs from GetPack on the list, which has no
// removal to do.
TEST(PackCache, PopIntoSmallBufferDropsThePacket) {
  auto c = MakeIntf<Tv4PackCache>();
  c->Push(1, 0, 0, "0123456789", 10);
  c->Push(2, 0, 0, "ok", 2);
  PackBuf b(20);
  EXPECT_FALSE(c->PopGuarded(b.item(), b.cap()));
  EXPECT_EQ(0xCC, b.bytes[0]);
  ASSERT_TRUE(c->Pop(b.item(), b.cap()));
  EXPECT_EQ(2u, b.item()->Tag);
}

TEST(PackCache, ClearGivesDataBackToTheManager) {
  auto c = MakeIntf<Tv4PackCache>();
  const int cls = Tv4MemMng::ClassOf(700);
  // The temporary string dies at the end of each statement, so the cache has to keep its own copy
  // of the 700 bytes.
  for (int i = 0; i < 3; ++i) c->Push(static_cast<Cardinal>(i), 0, 0, std::string(700, 'p').data(), 700);
  // Read after the pushes, so the rise of 3 comes from Clear alone: one freed block of this size
  // class for each packet.
  const Integer freeBefore = Tv4MemMng::Global().FreeCount(cls);
  c->Clear();
  EXPECT_EQ(0, c->GetCount());
  EXPECT_EQ(freeBefore + 3, Tv4MemMng::Global().FreeCount(cls));
}

// ----- Lock wrappers ---------------------------------------------------------------------

TEST(ThreadSafe, LockHandsOutTheSameInner) {
  auto w = MakeIntf<Tv4ThreadSafePackList>();
  TIntf<Iv4PackList> a, b;
  w->Lock(a.put());
  a->Add(1, 2, 3, "x", 1);
  w->Unlock();
  w->Lock(b.put());
  // Lock gives a reference to the one inner list, not a copy, so the packet added through a is
  // visible through b.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(1, b->GetCount());
  w->Unlock();
  w->Unlock();  // stray: ignored
}

// The same thread may lock again, but each Lock needs its own Unlock. After two locks and one
// unlock the lock is still held, so the other thread must not get in.
TEST(ThreadSafe, ReentrantLockBlocksOthersUntilFullyUnlocked) {
  auto w = MakeIntf<Tv4ThreadSafeQueue>();
  TIntf<Iv4Queue> q;
  w->Lock(q.put());
  w->Lock(q.put());
  std::atomic<bool> entered{false};
  std::thread other([&] {
    TIntf<Iv4Queue> mine;
    w->Lock(mine.put());
    entered = true;
    mine->Push(5);
    w->Unlock();
  });
  w->Unlock();
  // Gives the other thread time to slip through if the first Unlock had already let go of the
  // lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load());
  w->Unlock();
  other.join();
  EXPECT_TRUE(entered.load());
  // Reading without the lock is fine here, because the other thread has been joined.
  EXPECT_EQ(5u, q->Pop());
}

// The receive-thread to GUI-thread hand-over: every packet arrives, in order.
TEST(ThreadSafe, PacketHandOverBetweenThreads) {
  auto w = MakeIntf<Tv4ThreadSafePackList>();
  constexpr Cardinal kCount = 20000;
  std::thread producer([&] {
    for (Cardinal i = 0; i < kCount; ++i) {
      TIntf<Iv4PackList> l;
      w->Lock(l.put());
      // The counter travels both as the tag and as the 4 data bytes, so the consumer can check
      // header and data against the same number.
      l->Add(i, 0x0100007F, 9, &i, sizeof i);
      w->Unlock();
    }
  });
  PackBuf b(64);
  Cardinal next = 0;
  while (next < kCount) {
    TIntf<Iv4PackList> l;
    w->Lock(l.put());
    // First and DeleteFirst run under one hold of the lock. The packet is copied into b, so it can
    // be checked after Unlock while the producer goes on adding.
    bool got = l->First(b.item(), b.cap());
    if (got) l->DeleteFirst();
    w->Unlock();
    if (!got) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(next, b.item()->Tag);
    Cardinal v;
    // Copied out with memcpy because the data is a run of bytes, not a Cardinal object.
    std::memcpy(&v, b.item()->Data(), 4);
    ASSERT_EQ(next, v);
    ++next;
  }
  producer.join();
}

TEST(ThreadSafe, MemListClearUnderTheLock) {
  auto w = MakeIntf<Tv4ThreadSafeMemList>();
  TIntf<Iv4MemList> l;
  w->Lock(l.put());
  l->Add(1, "abc", 3);
  w->Unlock();
  // The wrapper is cleared after Unlock, and the reference from the earlier Lock sees the emptied
  // list.
  w->Clear();
  EXPECT_EQ(0, l->GetCount());
}

template <class W, class I>
void CheckWrapper(void (*factory)(W**)) {
  TIntf<W> w;
  factory(w.put());
  ASSERT_TRUE(w);
  TIntf<I> inner;
  w->Lock(inner.put());
  EXPECT_TRUE(inner);
  w->Unlock();
}

TEST(ThreadSafe, EveryFactoryMakesAWorkingWrapper) {
  CheckWrapper<Iv4ThreadSafeHash, Iv4Hash>(__Get_ThreadSafeHash_Class);
  CheckWrapper<Iv4ThreadSafeMemHash, Iv4MemHash>(__Get_ThreadSafeMemHash_Class);
  CheckWrapper<Iv4ThreadSafeList, Iv4List>(__Get_ThreadSafeList_Class);
  CheckWrapper<Iv4ThreadSafeMemList, Iv4MemList>(__Get_ThreadSafeMemList_Class);
  CheckWrapper<Iv4ThreadSafeQueue, Iv4Queue>(__Get_ThreadSafeQueue_Class);
  CheckWrapper<Iv4ThreadSafeMemQueue, Iv4MemQueue>(__Get_ThreadSafeMemQueue_Class);
  CheckWrapper<Iv4ThreadSafePackCache, Iv4PackCache>(__Get_ThreadSafePackCache_Class);
  CheckWrapper<Iv4ThreadSafePackList, Iv4PackList>(__Get_ThreadSafePackList_Class);
  // The two packet classes also have factories of their own, without a lock around them.
  TIntf<Iv4PackList> pl;
  __Get_PackList_Class(pl.put());
  EXPECT_TRUE(pl);
  TIntf<Iv4PackCache> pc;
  __Get_PackCache_Class(pc.put());
  EXPECT_TRUE(pc);
}

}  // namespace

namespace {

TEST(ThreadSafe, ReleasedWhileHeldLeavesTheLock) {
  // A raw pointer, so that the test makes the last Release itself and can check that the remaining
  // count is 0.
  Iv4ThreadSafeMemHash* w = nullptr;
  __Get_ThreadSafeMemHash_Class(&w);
  TIntf<Iv4MemHash> inner;
  w->Lock(inner.put());
  w->Lock(inner.put());
  EXPECT_EQ(0, w->Release());  // destroyed while held twice: no crash, no leak
  inner->Add(1, "x", 1);       // the inner object lives on with its reference
  EXPECT_EQ(1, inner->GetCount());
}

}  // namespace
