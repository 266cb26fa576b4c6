// The packet-UDP server on real sockets: two endpoints with their own
// threads through a lossy proxy, against the independent Python peer, and
// with acknowledgements forged from another address.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net.h"
#include "peer_process.h"
#include "uBufferEnc.h"
#include "uPackUdpWire.h"
#include "uQuillet_Intf.h"

extern "C" void __Get_PackUdp_Server_Class(Iv4PackUdpServer** out);

namespace {

using namespace std::chrono_literals;

struct TMessage {
  Cardinal ip;
  Word port;
  std::string data;
};

// One endpoint: a packet-UDP server collecting what it receives.
class TEndpoint {
 public:
  TEndpoint() {
    __Get_PackUdp_Server_Class(srv_.put());
    srv_->Open(100);
    srv_->SetPort(0);
    srv_->SetOnPack(&TEndpoint::OnPack, this);
    srv_->SetActive(true);
  }
  ~TEndpoint() { srv_.reset(); }

  Iv4PackUdpServer* operator->() { return srv_.get(); }
  Word Port() { return srv_->GetPort(); }

  bool WaitFor(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return got_.size() >= n; });
  }
  std::vector<TMessage> Got() {
    std::lock_guard lock(mu_);
    return got_;
  }

 private:
  static void OnPack(void* self, Cardinal ip, Word port, const void* buf, Integer size) {
    auto* e = static_cast<TEndpoint*>(self);
    {
      std::lock_guard lock(e->mu_);
      e->got_.push_back({ip, port, std::string(static_cast<const char*>(buf), size)});
    }
    e->cv_.notify_all();
  }

  TIntf<Iv4PackUdpServer> srv_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<TMessage> got_;
};

// 1-byte, 900-byte, 901-byte and 90,000-byte messages (100 chunks), each
// round with its own content.
std::vector<std::string> MakeMessages(int rounds, int salt) {
  std::vector<std::string> out;
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t len : {1u, 900u, 901u, 90000u}) {
      std::string m(len, '\0');
      for (std::size_t i = 0; i < len; ++i)
        m[i] = static_cast<char>((i * 131 + r * 17 + salt * 101 + len) & 0xFF);
      out.push_back(std::move(m));
    }
  }
  return out;
}

// Every message arrived exactly once and intact.
void ExpectExactlyOnce(const std::vector<std::string>& sent, const std::vector<TMessage>& got) {
  std::map<std::string, int> want, have;
  for (auto& m : sent) ++want[m];
  for (auto& m : got) ++have[m.data];
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(want == have) << "messages lost, duplicated or damaged";
}

TEST(PackUdpNet, TwoEndpointsThroughALossyProxyDeliverExactlyOnce) {
  TEndpoint a, b;
  ASSERT_NE(a.Port(), 0);
  ASSERT_NE(b.Port(), 0);
  TPeerProcess proxy("lossy_proxy.py",
                     {"--target", "127.0.0.1:" + std::to_string(b.Port()), "--seed", "7", "--drop",
                      "0.1", "--dup", "0.1", "--reorder", "0.1", "--delay-ms", "2"});
  ASSERT_GT(proxy.Port(), 0);
  const auto to_b = MakeMessages(3, 1);
  const auto to_a = MakeMessages(3, 2);
  for (auto& m : to_b)
    a->SendPack(plat::kIpv4Loopback, static_cast<Word>(proxy.Port()), m.data(),
                static_cast<Integer>(m.size()), 30);
  ASSERT_TRUE(b.WaitFor(1, 10s));
  const TMessage first = b.Got()[0];  // the proxy's side towards b
  for (auto& m : to_a)
    b->SendPack(first.ip, first.port, m.data(), static_cast<Integer>(m.size()), 30);
  EXPECT_TRUE(b.WaitFor(to_b.size(), 15s));
  EXPECT_TRUE(a.WaitFor(to_a.size(), 15s));
  std::this_thread::sleep_for(300ms);  // late duplicates would show up here
  ExpectExactlyOnce(to_b, b.Got());
  ExpectExactlyOnce(to_a, a.Got());
  for (auto& m : a.Got()) {
    EXPECT_EQ(m.ip, plat::kIpv4Loopback);
    EXPECT_EQ(m.port, proxy.Port());
  }
}

TEST(PackUdpNet, PythonPeerAndServerExchangeMessages) {
  TPeerProcess peer("packudp.py", {"echo"});
  ASSERT_GT(peer.Port(), 0);
  TEndpoint a;
  const auto msgs = MakeMessages(2, 3);
  for (auto& m : msgs)
    a->SendPack(plat::kIpv4Loopback, static_cast<Word>(peer.Port()), m.data(),
                static_cast<Integer>(m.size()), 30);
  ASSERT_TRUE(a.WaitFor(msgs.size(), 15s));
  std::this_thread::sleep_for(200ms);
  ExpectExactlyOnce(msgs, a.Got());  // each came back as the peer's own message
}

TEST(PackUdpNet, PythonPeerThroughALossyProxy) {
  TPeerProcess peer("packudp.py", {"echo"});
  ASSERT_GT(peer.Port(), 0);
  TPeerProcess proxy("lossy_proxy.py",
                     {"--target", "127.0.0.1:" + std::to_string(peer.Port()), "--seed", "11",
                      "--drop", "0.1", "--dup", "0.05", "--reorder", "0.05"});
  ASSERT_GT(proxy.Port(), 0);
  TEndpoint a;
  const auto msgs = MakeMessages(1, 4);
  for (auto& m : msgs)
    a->SendPack(plat::kIpv4Loopback, static_cast<Word>(proxy.Port()), m.data(),
                static_cast<Integer>(m.size()), 30);
  ASSERT_TRUE(a.WaitFor(msgs.size(), 15s));
  std::this_thread::sleep_for(200ms);
  ExpectExactlyOnce(msgs, a.Got());
}

// A plain socket standing in for a peer that reads chunks itself.
struct TRawPeer {
  plat::UdpSocket sock;
  TRawPeer() {
    plat::UdpOpenOptions o;
    o.bind_ip = plat::kIpv4Loopback;
    EXPECT_EQ(sock.Open(o), 0);
  }
  // The next datagram within the time limit, unscrambled; empty if none.
  std::vector<std::uint8_t> Next(int ms, Word* from_port = nullptr) {
    pollfd p{sock.Handle(), POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return {};
    std::vector<std::uint8_t> buf(2048);
    auto r = sock.Receive(buf.data(), buf.size());
    if (r.status != plat::UdpReceive::Status::kData) return {};
    buf.resize(r.size);
    if (from_port) *from_port = r.port;
    BufferDecode(TBufferEncKey::Default(), buf[0], buf.data() + 1,
                 static_cast<std::int32_t>(buf.size() - 1));
    return buf;
  }
  void SendAck(Word to, std::uint32_t seq) {
    std::uint8_t ack[packudp::kAckSize];
    packudp::WriteAck(ack, seq);
    ack[0] = 3;
    BufferEncode(TBufferEncKey::Default(), 3, ack + 1, packudp::kAckSize - 1);
    EXPECT_EQ(sock.SendTo(plat::kIpv4Loopback, to, ack, sizeof ack), 0);
  }
};

TEST(PackUdpNet, ForgedAcknowledgementsDoNotCancelDelivery) {
  TEndpoint a;
  TRawPeer peer, forger;
  a->SendPack(plat::kIpv4Loopback, peer.sock.LocalPort(), "important", 9, 30);
  auto first = peer.Next(2000);
  ASSERT_EQ(first.size(), 9u + 26u);
  packudp::TPackUdpHeader h;
  ASSERT_TRUE(h.Read(first.data(), first.size()));
  // Acknowledgements from another port of the same host, many times over.
  for (int i = 0; i < 20; ++i) forger.SendAck(a.Port(), h.Seq);
  // The chunk keeps coming until the real peer acknowledges it.
  auto again = peer.Next(2000);
  ASSERT_EQ(again.size(), first.size());
  EXPECT_EQ(0, std::memcmp(again.data() + 1, first.data() + 1, first.size() - 1));
  peer.SendAck(a.Port(), h.Seq);
  std::this_thread::sleep_for(50ms);
  while (!peer.Next(0).empty()) {
  }
  EXPECT_TRUE(peer.Next(400).empty());  // acknowledged: no more resends
}

}  // namespace
