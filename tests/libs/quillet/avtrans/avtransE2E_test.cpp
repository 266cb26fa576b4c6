// Sender, relay and receivers of the audio/video transport together on
// loopback, with the lossy proxy dropping, duplicating and reordering
// datagrams on the way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "avtransTestUtil.h"
#include "umedlTrans.h"
#include "umedlTransServer.h"

using namespace avtest;

namespace {

constexpr plat::Ipv4 kLo = plat::kIpv4Loopback;
constexpr std::uint32_t kSenderId = 500;

template <class I, class F>
TIntf<I> Make(F factory) {
  I* p = nullptr;
  factory(&p);
  return TIntf<I>::Adopt(p);
}

// Collects the frame numbers a receiver delivers (each frame carries its
// number in its first four bytes).
struct Viewer {
  TIntf<ImedlTrans_Recv> recv = Make<ImedlTrans_Recv>(__Get_avTrans_Recv_Class);
  std::mutex m;
  std::multiset<std::uint32_t> frames;
  std::vector<std::uint8_t> replays;

  Viewer(std::uint32_t user, std::uint16_t relay_port, plat::Ipv4 relay_ip = kLo) {
    recv->SetUserID(user);
    recv->SetSenderUserID(kSenderId);
    recv->SetOnPack(&Cb, this);
    recv->SetTarget(0, relay_ip, relay_port);
  }
  static void Cb(void* self, Byte replay, Cardinal user, const void* buf, Integer size) {
    auto* v = static_cast<Viewer*>(self);
    if (user != kSenderId || size < 4) return;
    std::lock_guard lock(v->m);
    v->frames.insert(Get32(Bytes(static_cast<const char*>(buf), 4), 0));
    v->replays.push_back(replay);
  }
  // Frame numbers from first to last that never arrived.
  std::vector<std::uint32_t> Missing(std::uint32_t first, std::uint32_t last) {
    std::lock_guard lock(m);
    std::vector<std::uint32_t> out;
    for (std::uint32_t s = first; s <= last; ++s)
      if (!frames.count(s)) out.push_back(s);
    return out;
  }
  // The first frame delivered: gaps before it are nobody's to repair.
  std::uint32_t First() {
    std::lock_guard lock(m);
    return frames.empty() ? 0 : *frames.begin();
  }
  bool WaitComplete(std::uint32_t first, std::uint32_t last, int ms) {
    for (int i = 0; i < ms / 20; ++i) {
      if (Missing(first, last).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Missing(first, last).empty();
  }
};

struct Stream {
  TIntf<ImedlTrans_Sender> sender = Make<ImedlTrans_Sender>(__Get_avTrans_Sender_Class);
  std::uint32_t sent = 0;
  explicit Stream(std::uint16_t relay_port) {
    sender->SetUserID(kSenderId);
    sender->SetTarget(9, kLo, relay_port);
    sender->Start();
  }
  // Frames numbered from 1; a key frame every 25.
  void Send(int n, int interval_ms) {
    for (int i = 0; i < n; ++i) {
      ++sent;
      Bytes frame(600, static_cast<char>(sent));
      Put32(frame, 0, sent);
      sender->Send(sent % 25 == 1 ? 3 : 2, frame.data(), static_cast<Integer>(frame.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
    }
  }
};

TIntf<ImedlTrans_Server> StartRelay(Byte flag = 0, Word relay_port = 0) {
  TIntf<ImedlTrans_Server> relay = Make<ImedlTrans_Server>(__Get_avTrans_Server_Class);
  // Statistics stay off the shared monitor port.
  static_cast<TmedlTrans_Server*>(relay.get())->SetStatsTarget(0, 0);
  relay->Start(0, 0, 0, flag, flag ? kLo : 0, relay_port, {});
  relay->SetSenderUserID(kSenderId);
  return relay;
}

TEST(AvEndToEnd, ThreeReceiversGetEveryPacketAtTenPercentLoss) {
  if (!HaveProxy()) GTEST_SKIP() << "lossy proxy not present";
  auto relay = StartRelay();
  LossyProxy proxy;
  ASSERT_TRUE(proxy.Start(relay->GetPort(), "7", "0.10"));
  std::vector<std::unique_ptr<Viewer>> viewers;
  for (std::uint32_t u = 1; u <= 3; ++u) viewers.push_back(std::make_unique<Viewer>(u, proxy.Port()));
  for (auto& v : viewers) v->recv->Start();
  auto* server = static_cast<TmedlTrans_Server*>(relay.get());
  for (int i = 0; i < 200 && server->ReceiverCount() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server->ReceiverCount(), 3u);

  Stream stream(relay->GetPort());
  stream.Send(150, 15);
  // A gap shows only when a later packet arrives (a receiver looks three
  // back), so the stream's tail proves nothing.
  const std::uint32_t last = stream.sent - 3;
  Integer nacks = 0;
  for (auto& v : viewers) {
    // Five requests 200 ms apart end a second after the last gap.
    const std::uint32_t first = v->First();
    EXPECT_LE(first, 4u);
    EXPECT_TRUE(v->WaitComplete(first, last, 1500))
        << "missing " << ::testing::PrintToString(v->Missing(first, last));
    nacks += static_cast<TmedlTrans_Recv*>(v->recv.get())->NacksSent();
  }
  EXPECT_GT(nacks, 0) << "losses were repaired, not absent";
}

TEST(AvEndToEnd, RelayRepairsLossesFromTheSender) {
  if (!HaveProxy()) GTEST_SKIP() << "lossy proxy not present";
  auto relay = StartRelay();
  LossyProxy proxy;
  ASSERT_TRUE(proxy.Start(relay->GetPort(), "11", "0.10"));
  Viewer viewer(1, relay->GetPort());
  viewer.recv->Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Stream stream(proxy.Port());  // the sender's leg is the lossy one
  Integer resent = 0;
  for (int round = 0; round < 15; ++round) {
    stream.Send(10, 15);
    resent = std::max(resent, stream.sender->GetResendRate());
  }
  viewer.WaitComplete(viewer.First(), stream.sent - 5, 1200);
  // The relay asks at most three times, so a packet whose request and
  // answers are all lost stays lost; at 10% that is well under 1%. The
  // tail is left out: a gap shows only when later packets arrive.
  const auto missing = viewer.Missing(viewer.First(), stream.sent - 5);
  EXPECT_LE(missing.size(), 2u) << ::testing::PrintToString(missing);
  EXPECT_GT(resent, 0) << "the sender answered the relay's requests";
}

// A relay bound to the wildcard address and reached at 127.0.0.3: its
// receivers there take data only from that address, and its sender's way in
// is lossy and passes answers only from the address it sent to (as a NAT
// does). The relay answers each from the address it was reached at, so the
// loss requests reach the sender and every receiver gets the whole stream.
TEST(AvEndToEnd, WildcardRelayReachedAtAnotherAddressRepairsLosses) {
  if (!HaveProxy()) GTEST_SKIP() << "lossy proxy not present";
  constexpr plat::Ipv4 kThree = plat::MakeIpv4(127, 0, 0, 3);
  auto relay = StartRelay();
  LossyProxy proxy;
  ASSERT_TRUE(proxy.Start(relay->GetPort(), "13", "0.10", "127.0.0.3", true));
  std::vector<std::unique_ptr<Viewer>> viewers;
  for (std::uint32_t u = 1; u <= 2; ++u) viewers.push_back(std::make_unique<Viewer>(u, relay->GetPort(), kThree));
  for (auto& v : viewers) v->recv->Start();
  auto* server = static_cast<TmedlTrans_Server*>(relay.get());
  for (int i = 0; i < 200 && server->ReceiverCount() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server->ReceiverCount(), 2u);
  Stream stream(proxy.Port());
  Integer resent = 0;
  for (int round = 0; round < 15; ++round) {
    stream.Send(10, 15);
    resent = std::max(resent, stream.sender->GetResendRate());
  }
  EXPECT_GT(resent, 0) << "the relay's loss requests reached the sender";
  for (auto& v : viewers) {
    v->WaitComplete(v->First(), stream.sent - 5, 1200);
    // As above: a packet whose request and answers were all lost stays lost.
    const auto missing = v->Missing(v->First(), stream.sent - 5);
    EXPECT_LE(v->First(), 4u);
    EXPECT_LE(missing.size(), 2u) << ::testing::PrintToString(missing);
  }
}

TEST(AvEndToEnd, LateReceiverStartsWithTheCurrentGroup) {
  auto relay = StartRelay();
  Viewer early(1, relay->GetPort());
  early.recv->Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Stream stream(relay->GetPort());
  stream.Send(60, 1);  // key frames at 1, 26 and 51
  ASSERT_TRUE(early.WaitComplete(1, 60, 1000));
  Viewer late(2, relay->GetPort());
  late.recv->Start();
  ASSERT_TRUE(late.WaitComplete(51, 60, 1000));
  std::lock_guard lock(late.m);
  EXPECT_EQ(*late.frames.begin(), 51u) << "nothing before the newest key frame";
  for (std::uint8_t r : late.replays) EXPECT_EQ(r, 0) << "a span under 20 is not marked";
}

TEST(AvEndToEnd, UpstreamRelayChainCarriesTheStream) {
  auto downstream = StartRelay();
  auto upstream = StartRelay(1, downstream->GetPort());
  // The downstream relay takes relay data from the upstream one only.
  downstream->Start(downstream->GetPort(), 0, 0, 0, kLo, upstream->GetPort(), {});
  Viewer near(1, upstream->GetPort()), far(2, downstream->GetPort());
  near.recv->Start();
  far.recv->Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Stream stream(upstream->GetPort());
  stream.Send(40, 2);
  EXPECT_TRUE(near.WaitComplete(1, 40, 1000));
  EXPECT_TRUE(far.WaitComplete(1, 40, 1000));
  std::lock_guard lock(far.m);
  EXPECT_EQ(far.frames.size(), 40u) << "two upstream copies, delivered once";
}

}  // namespace
