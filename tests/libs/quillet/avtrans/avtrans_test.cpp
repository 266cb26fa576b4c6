// Packets, ring, sender and receiver of the audio/video transport, each
// against plain loopback sockets playing the relay.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "avtransTestUtil.h"
#include "umedlPackMng.h"
#include "umedlTrans.h"

using namespace avtest;
using udptest::Datagram;

namespace {

// Tests the transport from the inside out: first the packet codec and the ring on plain byte
// strings, then a sender and a receiver over real loopback sockets. In the socket tests a Peer
// stands where the relay would be, so the test sees each datagram the object emits and can inject
// good, malformed or foreign ones. The objects must have their IDs and target set before Start.
// Proving that something is not sent takes a timed Drain, so the waits are part of the checks.
constexpr plat::Ipv4 kLo = plat::kIpv4Loopback;

// The factory releases whatever the pointer already holds before storing the new object, so it has
// to start as null. Adopt then takes over the one reference the factory hands out.
template <class I, class F>
TIntf<I> Make(F factory) {
  I* p = nullptr;
  factory(&p);
  return TIntf<I>::Adopt(p);
}

// ----- Wire and ring ----------------------------------------------------------

TEST(AvPacket, AcceptsOnlyExactLengthsAndSizesUpTo976) {
  // The size field and the real length vary separately, so a row can be wrong in either. 977 with
  // 1001 bytes agrees with itself and fails only on the 976 limit; 0 with 23 bytes is one short of
  // the smallest packet.
  struct Case {
    std::size_t size_field;
    std::size_t actual_len;
    bool ok;
  } cases[] = {
      {0, 24, true},     {10, 34, true},    {976, 1000, true}, {977, 1001, false},
      {10, 33, false},   {10, 35, false},   {0, 23, false},    {0xFFFF, 0xFFFF + 24, false},
  };
  for (const Case& c : cases) {
    // The payload is capped at 2000 because its content is irrelevant here: the lines below
    // overwrite the field and force the length.
    Bytes b = Data({.seq = 1, .data = Bytes(std::min<std::size_t>(c.size_field, 2000), 'x')});
    // Low byte first: 977 is 0x03D1, stored as D1 then 03.
    b[21] = static_cast<char>(c.size_field & 0xFF);
    b[22] = static_cast<char>(c.size_field >> 8);
    b.resize(c.actual_len, '\0');
    medl::TmedlTransHeader h;
    EXPECT_EQ(medl::ParseData(b.data(), b.size(), h), c.ok) << c.size_field << " / " << c.actual_len;
  }
  medl::TmedlTransHeader h;
  // Every prefix of a good packet is refused.
  const Bytes good = Data({.seq = 9, .user = 5, .data = "abc"});
  // The whole packet is 27 bytes, so this tries lengths 0 to 26.
  for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(medl::ParseData(good.data(), n, h));
  ASSERT_TRUE(medl::ParseData(good.data(), good.size(), h));
  EXPECT_EQ(h.Seq, 9u);
  EXPECT_EQ(h.UserID, 5u);
  EXPECT_EQ(h.Size, 3);
}

TEST(AvPacket, OwnEncoderMatchesTheWireTable) {
  medl::TmedlTransHeader h;
  h.Channel = 0x01020304;
  h.Seq = 0xA1B2C3D4;
  h.Resent = 1;
  h.UserID = 77;
  h.Tick = 0x11223344;
  h.FrameKind = 3;
  h.Replay = 1;
  h.Size = 4;
  Byte out[medl::kMaxPacket];
  ASSERT_EQ(medl::WriteData(out, h, "wxyz"), 28);
  const Bytes ours(reinterpret_cast<char*>(out), 28);
  EXPECT_EQ(ours, Data({.channel = 0x01020304, .seq = 0xA1B2C3D4, .resent = 1, .user = 77,
                        .tick = 0x11223344, .frame = 3, .replay = 1, .data = "wxyz"}));
  // One byte over the limit yields length 0, meaning no packet was written.
  h.Size = 977;
  EXPECT_EQ(medl::WriteData(out, h, out), 0);
}

// One payload byte makes each stored packet 25 bytes long, the length the ring must give back
// below.
Bytes Stored(std::uint32_t seq, std::uint8_t frame) { return Data({.seq = seq, .frame = frame, .data = "f"}); }
void Put(medl::TmedlPackMng& ring, const Bytes& b) { ring.Store(reinterpret_cast<const Byte*>(b.data()), static_cast<int>(b.size())); }

TEST(AvRing, SlotsAreRewrittenAndIndexedUnsigned) {
  medl::TmedlPackMng ring(400);
  Put(ring, Stored(5, 2));
  EXPECT_TRUE(ring.Has(5));
  // 5 and 405 both fall in slot 5 (405 % 400), so Has must compare the stored number and not just
  // see that the slot is filled.
  EXPECT_FALSE(ring.Has(405));
  Put(ring, Stored(405, 2));
  EXPECT_FALSE(ring.Has(5)) << "slot taken over by the packet 400 later";
  EXPECT_TRUE(ring.Has(405));
  // Numbers beyond 2^31 use the unsigned remainder (no negative index).
  for (std::uint32_t seq : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    // 0xFFFFFFFF lands in slot 95; taken as a signed number it would be -1, with remainder -1,
    // outside the array.
    Put(ring, Stored(seq, 2));
    int len = 0;
    ASSERT_NE(ring.Get(seq, len), nullptr) << seq;
    EXPECT_EQ(len, 25);
  }
  ring.Clear();
  EXPECT_FALSE(ring.Has(0xFFFFFFFFu));
  EXPECT_FALSE(ring.AllPresent());
}

TEST(AvRing, GroupIsCompleteFromKeyFrameToNewestFrame) {
  medl::TmedlPackMng ring(400);
  EXPECT_FALSE(ring.AllPresent()) << "no key frame yet";
  Put(ring, Stored(10, 3));
  Put(ring, Stored(11, 2));
  // 13 is stored ahead of 12 to leave a hole: the newest-frame mark moves at once, while
  // completeness has to look at each number from 10 to 13.
  Put(ring, Stored(13, 4));
  EXPECT_EQ(ring.KeyMark(), 10u);
  EXPECT_EQ(ring.FrameMark(), 13u);
  EXPECT_FALSE(ring.AllPresent()) << "12 is missing";
  Put(ring, Stored(12, 1));  // audio fills the number but is no frame data
  EXPECT_TRUE(ring.AllPresent());
  EXPECT_EQ(ring.FrameMark(), 13u);
  Put(ring, Stored(9, 2));  // an old packet moves no mark
  EXPECT_EQ(ring.FrameMark(), 13u);
  // A group across the numbers' wrap.
  ring.Clear();
  // The group is 0xFFFFFFFF, 0, 1. A plain "greater than" would take 0 for older than the key
  // frame, so the marks need a comparison that survives the wrap. The slots jump as well, from 95
  // to 0.
  Put(ring, Stored(0xFFFFFFFFu, 3));
  Put(ring, Stored(0, 2));
  Put(ring, Stored(1, 2));
  EXPECT_TRUE(ring.AllPresent());
  // A group longer than the ring cannot be complete.
  ring.Clear();
  // Numbers 1 to 401 are 401 packets for 400 slots, so the last one overwrites the key frame in
  // slot 1.
  Put(ring, Stored(1, 3));
  for (std::uint32_t s = 2; s <= 401; ++s) Put(ring, Stored(s, 2));
  EXPECT_FALSE(ring.AllPresent());
}

// ----- Sender ----------------------------------------------------------------

struct SenderFixture : ::testing::Test {
  Peer relay;
  TIntf<ImedlTrans_Sender> sender = Make<ImedlTrans_Sender>(__Get_avTrans_Sender_Class);
  // Valid because the factory builds this concrete class; the tests need it for LocalPort.
  TmedlTrans_Sender* impl() { return static_cast<TmedlTrans_Sender*>(sender.get()); }
  void SetUp() override {
    ASSERT_TRUE(relay.Ok());
    ASSERT_TRUE(sender);
    sender->SetUserID(4242);
    sender->SetTarget(0x55, kLo, relay.Port());
    sender->Start();
  }
  Pkt Expect() {
    Datagram d;
    EXPECT_TRUE(relay.Next(d));
    return Parse(d.data);
  }
};

TEST_F(SenderFixture, PacketsCarryTheTableFieldsAndOversizedFramesLeaveAGap) {
  const Bytes frame(976, 'a');
  sender->Send(3, frame.data(), 976);
  Datagram d;
  ASSERT_TRUE(relay.Next(d));
  ASSERT_EQ(d.data.size(), 1000u);
  Pkt p = Parse(d.data);
  EXPECT_EQ(p.kind, 20);
  EXPECT_EQ(p.channel, 0x55u);
  EXPECT_EQ(p.seq, 1u);
  EXPECT_EQ(p.resent, 0);
  EXPECT_EQ(p.user, 4242u);
  EXPECT_EQ(p.frame, 3);
  EXPECT_EQ(p.replay, 0);
  EXPECT_EQ(p.data, frame);
  EXPECT_EQ(d.data.back(), '\0');

  const Bytes big(977, 'b');
  // The refused frame still consumes a sequence number, so the loss shows up at the far end as a
  // gap.
  sender->Send(2, big.data(), 977);
  sender->Send(2, "hi", 2);
  p = Expect();
  EXPECT_EQ(p.seq, 3u) << "the refused frame used up number 2";
  EXPECT_EQ(p.data, "hi");
  EXPECT_TRUE(relay.Drain(100).empty());

  sender->Stop();
  sender->Send(2, "x", 1);
  EXPECT_TRUE(relay.Drain(100).empty()) << "nothing while stopped";
}

TEST_F(SenderFixture, AnswersLossRequestsOnlyFromItsRelayAndOnlyFromTheRing) {
  for (int i = 0; i < 3; ++i) sender->Send(2, "abc", 3);
  relay.Drain(100);

  relay.Send(impl()->LocalPort(), Nack(2, 0));
  Pkt p = Expect();
  EXPECT_EQ(p.seq, 2u);
  EXPECT_EQ(p.resent, 1);

  // The same request from a stranger, or malformed, gets nothing.
  Peer stranger;
  // The bytes are the same as in the answered request; only the source address differs.
  stranger.Send(impl()->LocalPort(), Nack(2, 0));
  relay.Send(impl()->LocalPort(), Nack(2, 0) + "x");
  relay.Send(impl()->LocalPort(), Nack(99, 0));
  EXPECT_TRUE(stranger.Drain(150).empty());
  EXPECT_TRUE(relay.Drain(50).empty());

  // 200 packets later (up to 203) the ring holds 4..203 only.
  for (int i = 0; i < 200; ++i) sender->Send(2, "z", 1);
  relay.Drain(200);
  // The 200 short packets took numbers 4 to 203. Number 3 has just been displaced and 4 is the
  // oldest left, so these two requests test both sides of the ring's edge.
  relay.Send(impl()->LocalPort(), Nack(3, 0));
  relay.Send(impl()->LocalPort(), Nack(4, 0));
  const auto got = relay.Drain(200);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Parse(got[0].data).seq, 4u);
  // Two repairs have gone out by now, yet the rate stays 0 until a full second can be measured.
  EXPECT_EQ(sender->GetResendRate(), 0) << "no full second has passed";
}

// ----- Receiver --------------------------------------------------------------

struct Delivered {
  // Guards items, which the callback fills while the test thread polls Count.
  std::mutex m;
  std::vector<std::pair<std::uint8_t, Bytes>> items;
  static void Cb(void* self, Byte replay, Cardinal, const void* buf, Integer size) {
    auto* d = static_cast<Delivered*>(self);
    std::lock_guard lock(d->m);
    // Copies the bytes during the call, so the test does not depend on how long the caller's
    // buffer lives.
    d->items.emplace_back(replay, Bytes(static_cast<const char*>(buf), static_cast<std::size_t>(size)));
  }
  std::size_t Count() {
    std::lock_guard lock(m);
    return items.size();
  }
};

struct RecvFixture : ::testing::Test {
  Peer relay;
  // Declared before recv and therefore destroyed after it, because the callback is registered with
  // this object's address.
  Delivered delivered;
  TIntf<ImedlTrans_Recv> recv = Make<ImedlTrans_Recv>(__Get_avTrans_Recv_Class);
  TmedlTrans_Recv* impl() { return static_cast<TmedlTrans_Recv*>(recv.get()); }
  void SetUp() override {
    ASSERT_TRUE(relay.Ok());
    ASSERT_TRUE(recv);
    recv->SetUserID(7);
    recv->SetSenderUserID(100);
    recv->SetOnPack(&Delivered::Cb, &delivered);
    recv->SetTarget(1, kLo, relay.Port());
  }
  // The payload repeats the sequence number, so a delivered item shows which packet it came from.
  void Feed(std::uint32_t seq, std::uint8_t replay = 0, std::uint32_t user = 100) {
    relay.Send(impl()->LocalPort(), Data({.seq = seq, .user = user, .replay = replay, .data = "s" + std::to_string(seq)}));
  }
  // Polls for up to about a second (200 times 5 ms) and returns as soon as n items are there.
  bool WaitDelivered(std::size_t n) {
    for (int i = 0; i < 200 && delivered.Count() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return delivered.Count() >= n;
  }
};

TEST_F(RecvFixture, StartLogsInTenTimesAndStopLeavesTwentyOneTimes) {
  recv->Start();
  auto got = relay.Drain(200);
  ASSERT_EQ(got.size(), 10u);
  for (const auto& d : got) EXPECT_EQ(d.data, Control(15, 7));
  recv->Start();  // already active
  EXPECT_TRUE(relay.Drain(100).empty());
  recv->Stop();
  got = relay.Drain(200);
  ASSERT_EQ(got.size(), 21u);
  for (const auto& d : got) EXPECT_EQ(d.data, Control(17, 7));
}

TEST_F(RecvFixture, StartWithoutRelayDoesNothing) {
  recv->SetTarget(1, 0, relay.Port());
  recv->Start();
  // Data is offered as well, so the test covers both directions: no login goes out and nothing is
  // delivered.
  Feed(1);
  EXPECT_TRUE(relay.Drain(150).empty());
  EXPECT_EQ(delivered.Count(), 0u);
}

TEST_F(RecvFixture, DeliversOnlyWellFormedDataOfItsSenderFromItsRelay) {
  recv->Start();
  relay.Drain(100);
  Feed(1);
  Feed(1);                       // duplicates reach the callback
  Feed(2, 0, 555);               // another sender
  Peer stranger;
  stranger.Send(impl()->LocalPort(), Data({.seq = 2, .user = 100, .data = "evil"}));
  Bytes bad = Data({.seq = 2, .user = 100, .data = "bad"});
  relay.Send(impl()->LocalPort(), bad + "x");                 // one byte too long
  relay.Send(impl()->LocalPort(), bad.substr(0, bad.size() - 1));
  Bytes huge = Data({.seq = 2, .user = 100, .data = Bytes(977, 'h')});
  relay.Send(impl()->LocalPort(), huge);                      // Size above 976
  Feed(3, 1);                                                 // replayed packet
  ASSERT_TRUE(WaitDelivered(3));
  // The expected items are 1, 1 and 3. The extra wait gives a wrongly accepted packet time to
  // appear before the exact count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::lock_guard lock(delivered.m);
  ASSERT_EQ(delivered.items.size(), 3u);
  EXPECT_EQ(delivered.items[0].second, "s1");
  EXPECT_EQ(delivered.items[1].second, "s1");
  EXPECT_EQ(delivered.items[2], (std::pair<std::uint8_t, Bytes>{1, "s3"}));
}

TEST_F(RecvFixture, MissingPacketIsRequestedAtOnceThenEvery200MsFiveTimes) {
  recv->Start();
  relay.Drain(100);
  Feed(6);
  Feed(8);
  std::vector<std::chrono::steady_clock::time_point> at;
  // Five requests 200 ms apart end after about 800 ms; the remaining time would expose a sixth.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  Datagram d;
  // This loop ends at the first 100 ms of silence, which normally comes between two requests. The
  // loop after it keeps collecting until the deadline.
  while (std::chrono::steady_clock::now() < end && relay.Next(d, 100)) {
    if (d.data.size() == 16 && d.data[0] == 21) {
      // The two sevens are unrelated: the first is the missing packet, the second the receiver's
      // user ID.
      EXPECT_EQ(d.data, Nack(7, 7));
      at.push_back(std::chrono::steady_clock::now());
    }
    if (std::chrono::steady_clock::now() >= end) break;
  }
  while (std::chrono::steady_clock::now() < end) {
    if (relay.Next(d, 50) && d.data.size() == 16) at.push_back(std::chrono::steady_clock::now());
  }
  ASSERT_EQ(at.size(), 5u);
  for (std::size_t i = 1; i < at.size(); ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(at[i] - at[i - 1]).count();
    // The bounds are loose around 200 ms to allow for thread scheduling and the time spent
    // reading.
    EXPECT_GE(gap, 170) << i;
    EXPECT_LE(gap, 400) << i;
  }
}

TEST_F(RecvFixture, ArrivingRepairEndsTheRequests) {
  recv->Start();
  relay.Drain(100);
  Feed(10);
  Feed(12);
  Datagram d;
  ASSERT_TRUE(relay.Next(d));
  EXPECT_EQ(d.data, Nack(11, 7));
  relay.Send(impl()->LocalPort(), Data({.seq = 11, .resent = 1, .user = 100, .data = "s11"}));
  // Three deliveries are 10, 12 and the repair 11, so the repair has been processed before the
  // silence is measured.
  ASSERT_TRUE(WaitDelivered(3));
  // 500 ms spans two request intervals, enough for a request that was not cancelled to show up.
  const auto rest = relay.Drain(500);
  for (const auto& x : rest) EXPECT_NE(x.data[0], 21) << "no request after the repair";
}

TEST(AvFactories, TwoCallsGiveIndependentObjects) {
  ImedlTrans_Recv* a = nullptr;
  __Get_avTrans_Recv_Class(&a);
  ImedlTrans_Recv* keep = a;
  // The second factory call drops the reference held in a; without this extra one the first object
  // would be gone while keep still points to it.
  keep->AddRef();
  __Get_avTrans_Recv_Class(&a);  // releases the old reference, stores a new object
  ASSERT_NE(a, keep);
  a->SetUserID(1);
  keep->SetUserID(2);
  EXPECT_EQ(a->GetUserID(), 1u);
  EXPECT_EQ(keep->GetUserID(), 2u);
  // Each object has one reference left here: the new one from the factory, the first from AddRef.
  a->Release();
  keep->Release();
}

}  // namespace
