#include "uv4udpPackMng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "uPackUdpWire.h"

namespace {

std::uint64_t g_now = 1000;
std::uint64_t FakeClock() { return g_now; }

struct Delivered {
  Cardinal ip;
  Word port;
  std::string data;
};

struct Fixture {
  std::vector<Delivered> got;
  Tv4udpPackMng mng{&Fixture::Deliver, this, &FakeClock};

  static void Deliver(void* self, Cardinal ip, Word port, const void* buf, Integer size) {
    static_cast<Fixture*>(self)->got.push_back(
        {ip, port, std::string(static_cast<const char*>(buf), static_cast<std::size_t>(size))});
  }

  static std::vector<std::uint8_t> Chunk(std::uint32_t seq, std::uint32_t first, std::uint32_t last,
                                         const std::string& payload, std::uint32_t tick = 7,
                                         std::uint32_t pack_id = 1) {
    packudp::TPackUdpHeader h;
    h.Seq = seq;
    h.NeedAck = 1;
    h.Tick = tick;
    h.PackID = pack_id;
    h.FirstSeq = first;
    h.LastSeq = last;
    h.Size = static_cast<std::uint16_t>(payload.size());
    std::vector<std::uint8_t> d(payload.size() + 26, 0);
    h.Write(d.data());
    std::copy(payload.begin(), payload.end(), d.begin() + 25);
    return d;
  }
  // Feeds a chunk the way the server does: duplicates are filtered first.
  void Feed(Cardinal ip, Word port, const std::vector<std::uint8_t>& d) {
    packudp::TPackUdpHeader h;
    ASSERT_TRUE(h.Read(d.data(), d.size()));
    if (mng.IsDuplicate(ip, port, h.Tick, h.Seq)) return;
    mng.AddPack(ip, port, d.data(), static_cast<Integer>(d.size()));
    // One-chunk messages are handed on by the server itself.
    if (h.FirstSeq == h.LastSeq && h.Seq == h.FirstSeq) Deliver(this, ip, port, d.data() + 25, h.Size);
  }
  // A message of n chunks starting at first; chunk i carries "<i>;" padded.
  void SendMessage(Cardinal ip, Word port, std::uint32_t first, std::uint32_t n,
                   std::string* whole = nullptr, bool reverse = false) {
    std::vector<std::vector<std::uint8_t>> chunks;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::string p = std::to_string(i) + ";" + std::string(i % 7, 'x');
      if (whole) *whole += p;
      chunks.push_back(Chunk(first + i, first, first + n - 1, p));
    }
    if (reverse) std::reverse(chunks.begin(), chunks.end());
    for (auto& c : chunks) Feed(ip, port, c);
  }
};

TEST(Reassembly, ReversedTwoChunkMessageIsDeliveredOnceInOrder) {
  Fixture f;
  f.Feed(1, 10, Fixture::Chunk(6, 5, 6, "world"));
  EXPECT_TRUE(f.got.empty());
  f.Feed(1, 10, Fixture::Chunk(5, 5, 6, "hello "));
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.got[0].data, "hello world");
  EXPECT_EQ(f.got[0].ip, 1u);
  EXPECT_EQ(f.got[0].port, 10);
  // Late resends of either chunk are duplicates and deliver nothing.
  EXPECT_TRUE(f.mng.IsDuplicate(1, 10, 7, 5));
  EXPECT_TRUE(f.mng.IsDuplicate(1, 10, 7, 6));
  f.Feed(1, 10, Fixture::Chunk(5, 5, 6, "hello "));
  f.Feed(1, 10, Fixture::Chunk(6, 5, 6, "world"));
  EXPECT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.mng.StoredBytes(), 0u);
}

TEST(Reassembly, LongestMessageIs101Chunks) {
  Fixture f;
  std::string whole;
  f.SendMessage(2, 20, 1000, 101, &whole, /*reverse=*/true);
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.got[0].data, whole);
  f.SendMessage(2, 20, 2000, 102);
  EXPECT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.mng.StoredBytes(), 0u);  // nothing of the refused message is held
}

TEST(Reassembly, MessageAcrossTheSequenceWrapIsDelivered) {
  Fixture f;
  std::string whole;
  f.SendMessage(3, 30, 0xFFFFFFF0u, 40, &whole);
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.got[0].data, whole);
}

TEST(Reassembly, ChunksOutsideTheirMessageAreRefused) {
  Fixture f;
  struct Case {
    std::uint32_t seq, first, last;
  } cases[] = {
      {4, 5, 6},                 // before FirstSeq
      {7, 5, 6},                 // after LastSeq
      {5, 6, 5},                 // LastSeq before FirstSeq: a 4-billion-chunk span
      {100, 100, 201},           // 102 chunks
      {3, 0xFFFFFFFEu, 2},       // after LastSeq across the wrap
      {9, 9, 9 + 0x80000000u},   // absurd span
  };
  for (const auto& c : cases) {
    f.Feed(4, 40, Fixture::Chunk(c.seq, c.first, c.last, "abc"));
    EXPECT_FALSE(f.mng.IsDuplicate(4, 40, 7, c.seq)) << c.seq;
  }
  EXPECT_TRUE(f.got.empty());
  EXPECT_EQ(f.mng.StoredBytes(), 0u);
}

TEST(Reassembly, SameSeqWithAnotherTickReplacesTheSlot) {
  Fixture f;
  f.Feed(5, 50, Fixture::Chunk(11, 11, 11, "one", /*tick=*/100));
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_TRUE(f.mng.IsDuplicate(5, 50, 100, 11));
  // The sender restarted: same Seq, new Tick, so it is a new message.
  EXPECT_FALSE(f.mng.IsDuplicate(5, 50, 200, 11));
  f.Feed(5, 50, Fixture::Chunk(11, 11, 11, "two", 200));
  ASSERT_EQ(f.got.size(), 2u);
  EXPECT_EQ(f.got[1].data, "two");
  EXPECT_FALSE(f.mng.IsDuplicate(5, 50, 100, 11));
}

TEST(Reassembly, PortsAndAddressesKeepSeparateWindows) {
  Fixture f;
  // Interleaved halves of two messages with the same Seq values.
  f.Feed(6, 60, Fixture::Chunk(1, 1, 2, "A1"));
  f.Feed(6, 61, Fixture::Chunk(1, 1, 2, "B1"));
  f.Feed(7, 60, Fixture::Chunk(1, 1, 2, "C1"));
  f.Feed(6, 61, Fixture::Chunk(2, 1, 2, "B2"));
  f.Feed(7, 60, Fixture::Chunk(2, 1, 2, "C2"));
  f.Feed(6, 60, Fixture::Chunk(2, 1, 2, "A2"));
  ASSERT_EQ(f.got.size(), 3u);
  EXPECT_EQ(f.got[0].data, "B1B2");
  EXPECT_EQ(f.got[0].port, 61);
  EXPECT_EQ(f.got[1].data, "C1C2");
  EXPECT_EQ(f.got[1].ip, 7u);
  EXPECT_EQ(f.got[2].data, "A1A2");
}

TEST(Reassembly, SilentPeersAreForgottenAtTheNextExpiry) {
  g_now = 1000;
  Fixture f;
  f.Feed(8, 80, Fixture::Chunk(3, 3, 3, "x"));
  EXPECT_TRUE(f.mng.IsDuplicate(8, 80, 7, 3));
  g_now += 1200001;  // silent for more than 20 minutes
  f.Feed(9, 90, Fixture::Chunk(1, 1, 1, "y"));  // any traffic runs the expiry
  EXPECT_FALSE(f.mng.IsDuplicate(8, 80, 7, 3));
  EXPECT_TRUE(f.mng.IsDuplicate(9, 90, 7, 1));
  EXPECT_EQ(f.mng.PeerCount(), 1u);
}

TEST(Reassembly, SpoofedSourcesCannotGrowTheTables) {
  Fixture f;
  for (Cardinal ip = 1; ip <= 3000; ++ip) f.Feed(ip, 1, Fixture::Chunk(1, 1, 2, "part"));
  EXPECT_LE(f.mng.PeerCount(), Tv4udpPackMng::kMaxPeers);
  EXPECT_LE(f.mng.StoredBytes(), Tv4udpPackMng::kMaxPeers * 4);
  // Many ports of one address: windows are capped per address, the quietest
  // goes first, and the newest still work.
  for (Word port = 1; port <= 100; ++port) {
    g_now += 1;
    f.Feed(5000, port, Fixture::Chunk(1, 1, 2, "p1"));
  }
  f.Feed(5000, 100, Fixture::Chunk(2, 1, 2, "p2"));
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.got[0].data, "p1p2");
  EXPECT_FALSE(f.mng.IsDuplicate(5000, 1, 7, 1));  // evicted
}

TEST(Reassembly, OversizedClaimsAreBounded) {
  Fixture f;
  // Chunks of 60,000 bytes: a window holds at most kWindowBytes of payload
  // (the server then stops acknowledging) and a message over 102,400 bytes
  // is never delivered.
  const std::string big(60000, 'z');
  for (std::uint32_t s = 1; s <= 14; ++s) {
    if (s <= 12) {
      EXPECT_TRUE(f.mng.CanStore(11, 1, s, 1, 14, 60000)) << s;
    }
    f.Feed(11, 1, Fixture::Chunk(s, 1, 14, big));
  }
  EXPECT_FALSE(f.mng.CanStore(11, 1, 14, 1, 14, 60000));
  EXPECT_TRUE(f.mng.CanStore(11, 1, 1, 1, 1, 60000));  // one chunk keeps no payload
  EXPECT_LE(f.mng.StoredBytes(), Tv4udpPackMng::kWindowBytes);
  EXPECT_TRUE(f.got.empty());
  f.Feed(12, 1, Fixture::Chunk(1, 1, 2, big));
  f.Feed(12, 1, Fixture::Chunk(2, 1, 2, big));
  EXPECT_TRUE(f.got.empty());
  // A message of exactly 102,400 bytes still goes through.
  const std::string half(51200, 'h');
  f.Feed(13, 1, Fixture::Chunk(1, 1, 2, half));
  f.Feed(13, 1, Fixture::Chunk(2, 1, 2, half));
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.got[0].data.size(), 102400u);
}

TEST(Reassembly, ClearAllForgetsEverything) {
  Fixture f;
  f.Feed(14, 1, Fixture::Chunk(1, 1, 2, "a"));
  f.Feed(14, 1, Fixture::Chunk(5, 5, 5, "b"));
  f.mng.ClearAll();
  EXPECT_EQ(f.mng.PeerCount(), 0u);
  EXPECT_EQ(f.mng.StoredBytes(), 0u);
  EXPECT_FALSE(f.mng.IsDuplicate(14, 1, 7, 5));
  f.Feed(14, 1, Fixture::Chunk(2, 1, 2, "c"));  // its first half is gone
  EXPECT_EQ(f.got.size(), 1u);
}

}  // namespace
