// The packet-UDP server on a scripted transport: every datagram it sends is
// recorded, every datagram it receives is handed in by the test. The work
// pass runs by hand on the virtual clock, so tries and due times are exact.
#include "uv4PackUdpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "log.h"
#include "uBufferEnc.h"

namespace {

using namespace packudp;

// The octets are copied in memory order, so the value is in network byte order on any host; on a
// little-endian one Ip(10, 0, 0, 2) is 0x0200000A.
Cardinal Ip(int a, int b, int c, int d) {
  const std::uint8_t x[4] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                             static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)};
  Cardinal v;
  std::memcpy(&v, x, 4);
  return v;
}

struct Sent {
  Cardinal ip;
  Word port;
  std::vector<std::uint8_t> bytes;  // as sent (scrambled)
  // Byte 0 is the scramble seed and travels in clear; the rest is decoded in a copy, so bytes
  // keeps what was really sent. With one byte or none there is nothing behind the seed to decode.
  std::vector<std::uint8_t> Plain() const {
    std::vector<std::uint8_t> p = bytes;
    if (p.size() > 1) BufferDecode(TBufferEncKey::Default(), p[0], p.data() + 1,
                                   static_cast<std::int32_t>(p.size() - 1));
    return p;
  }
};

// Stands in for the socket. Inject calls the server's read callback directly on the test's thread,
// so acks and deliveries can be checked as soon as it returns. The callback is called without a
// null check, so the server has to be opened on this transport first.
class TFakeUdp : public TIntfImpl<Iv4BaseudpServer> {
 public:
  Word GetPort() override { return port; }
  void SetPort(Word p) override { port = p; }
  void SetActive(Boolean v) override { active = v; }
  Boolean GetActive() override { return active; }
  void SetOnRead(TOnUdpRead c, void* d) override {
    cb = c;
    data = d;
  }
  void GetOnRead(TOnUdpRead& c, void*& d) override {
    c = cb;
    d = data;
  }
  void Send(Cardinal ip, Word p, const void* buf, Integer size) override {
    if (!active) return;
    // Sends can come from several threads at once, as in the concurrent senders test, or from a
    // server's own work thread.
    std::lock_guard lock(mu);
    const auto* b = static_cast<const std::uint8_t*>(buf);
    sent.push_back({ip, p, std::vector<std::uint8_t>(b, b + size)});
  }

  // The datagram is taken by value because it is scrambled in place; a test can inject the same
  // one twice. Byte 0 is overwritten by the seed, so whatever the test put there is lost, and the
  // vector must hold at least one byte.
  void Inject(Cardinal ip, Word p, std::vector<std::uint8_t> plain) {
    // Scramble as a peer would, with some seed.
    plain[0] = 77;
    BufferEncode(TBufferEncKey::Default(), 77, plain.data() + 1,
                 static_cast<std::int32_t>(plain.size() - 1));
    cb(data, ip, p, plain.data(), static_cast<Integer>(plain.size()));
  }
  std::vector<Sent> Take() {
    std::lock_guard lock(mu);
    // The record is emptied by reading it, so each call returns only what was sent since the one
    // before.
    return std::exchange(sent, {});
  }

  // The local port as the server sees it; the log line and the first field of the statistics block
  // are checked against this number.
  Word port = 4000;
  bool active = false;
  TOnUdpRead cb = nullptr;
  void* data = nullptr;
  std::mutex mu;
  std::vector<Sent> sent;
};

const Cardinal kPeer = Ip(10, 0, 0, 2);
const Word kPeerPort = 5202;

struct Received {
  Cardinal ip;
  Word port;
  std::string data;
};

class PackUdpServerTest : public ::testing::Test {
 protected:
  // The virtual clock is set before the server exists, so no time is taken from the system clock.
  // The transport must be opened before SetActive, which throws without one. The wrap test calls
  // this a second time with another start tick.
  void SetUp() override {
    plat::UseVirtualClock(start_tick_);
    server_ = MakeIntf<Tv4PackUdpServer>(Tv4PackUdpServer::TWorkMode::Manual);
    udp_ = MakeIntf<TFakeUdp>();
    server_->OpenOn(udp_, 200, 15);
    server_->SetOnPack(&PackUdpServerTest::OnPack, this);
    server_->SetActive(true);
    server_->WorkPass();  // the first statistics block goes out at once
    // Throws the first statistics block away, so each test begins with an empty record and a
    // statistics period that has just started.
    udp_->Take();
  }
  void TearDown() override {
    // The server goes before the clock it ran on is switched back.
    server_.reset();
    plat::UseSystemClock();
  }
  static void OnPack(void* self, Cardinal ip, Word port, const void* buf, Integer size) {
    // The payload is copied, so what the test compares later does not depend on the receive
    // buffer.
    static_cast<PackUdpServerTest*>(self)->got_.push_back(
        {ip, port, std::string(static_cast<const char*>(buf), static_cast<std::size_t>(size))});
  }
  // Builds an unscrambled data datagram: 25 header bytes, the payload and one spare zero byte, so
  // "abc" makes 29 bytes. Two datagrams from one peer with the same seq and tick count as the same
  // chunk, and tick is 9 unless given, so tests tell chunks apart by seq.
  static std::vector<std::uint8_t> DataDatagram(std::uint32_t seq, std::uint32_t first,
                                                std::uint32_t last, const std::string& payload,
                                                bool need_ack = true, std::uint32_t tick = 9) {
    TPackUdpHeader h;
    h.Seq = seq;
    h.NeedAck = need_ack ? 1 : 0;
    h.Tick = tick;
    h.PackID = 3;
    h.FirstSeq = first;
    h.LastSeq = last;
    h.Size = static_cast<std::uint16_t>(payload.size());
    std::vector<std::uint8_t> d(payload.size() + 26, 0);
    h.Write(d.data());
    std::memcpy(d.data() + 25, payload.data(), payload.size());
    return d;
  }
  static std::vector<std::uint8_t> Ack(std::uint32_t seq, std::size_t len = kAckSize) {
    // WriteAck always gets room for a whole ack; only afterwards is it cut or zero-padded to len,
    // which is how acks of a wrong length are made.
    std::vector<std::uint8_t> a(std::max<std::size_t>(len, kAckSize), 0);
    WriteAck(a.data(), seq);
    a.resize(len);
    return a;
  }
  // Data datagrams sent so far, unscrambled, with their headers.
  std::vector<std::pair<TPackUdpHeader, Sent>> TakeData() {
    std::vector<std::pair<TPackUdpHeader, Sent>> out;
    // Acks and statistics blocks are removed from the record too, but are not returned; a test
    // that wants them has to call Take itself.
    for (auto& s : udp_->Take()) {
      auto p = s.Plain();
      TPackUdpHeader h;
      if (h.Read(p.data(), p.size()) && h.Kind == kKindData) out.push_back({h, s});
    }
    return out;
  }

  // A member rather than a constant so that a test can change it and run SetUp again.
  std::uint64_t start_tick_ = 1000000;
  TIntf<Tv4PackUdpServer> server_;
  TIntf<TFakeUdp> udp_;
  std::vector<Received> got_;
};

// With one try no ack is asked for and SendPack transmits at once, without a work pass. 901 bytes
// become chunks of 900 and 1, hence 926 and 27 bytes on the wire with 26 bytes of overhead each;
// 900 bytes still fit one chunk.
TEST_F(PackUdpServerTest, MessagesAreCutIntoChunksOf900Bytes) {
  std::string msg(901, '\0');
  // The pattern makes a wrong offset show: byte 900 is 6300 mod 256 = 156, while byte 0 is 0.
  for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<char>(i * 7);
  server_->SendPack(kPeer, kPeerPort, msg.data(), 901, 1);
  server_->SendPack(kPeer, kPeerPort, msg.data(), 900, 1);
  server_->SendPack(kPeer, kPeerPort, msg.data(), 0, 1);  // nothing at all
  auto sent = udp_->Take();
  ASSERT_EQ(sent.size(), 3u);
  const std::size_t lens[] = {926, 27, 926};
  // Sequence numbers run on across messages, while the pack id goes up once per message: chunks 1
  // and 2 share id 1, chunk 3 has id 2.
  const std::uint32_t seqs[] = {1, 2, 3}, firsts[] = {1, 1, 3}, lasts[] = {2, 2, 3};
  const std::uint32_t ids[] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].ip, kPeer);
    EXPECT_EQ(sent[i].port, kPeerPort);
    EXPECT_LE(sent[i].bytes[0], 254);
    ASSERT_EQ(sent[i].bytes.size(), lens[i]);
    auto p = sent[i].Plain();
    TPackUdpHeader h;
    ASSERT_TRUE(h.Read(p.data(), p.size()));
    EXPECT_EQ(h.Kind, kKindData);
    EXPECT_EQ(h.Seq, seqs[i]);
    EXPECT_EQ(h.FirstSeq, firsts[i]);
    EXPECT_EQ(h.LastSeq, lasts[i]);
    EXPECT_EQ(h.PackID, ids[i]);
    EXPECT_EQ(h.NeedAck, 0);
    EXPECT_EQ(h.Tick, static_cast<std::uint32_t>(start_tick_));
    EXPECT_EQ(h.Size + 26u, lens[i]);
    EXPECT_EQ(p.back(), 0);  // the spare byte
    const std::size_t off = i == 1 ? 900 : 0;
    EXPECT_EQ(0, std::memcmp(p.data() + 25, msg.data() + off, h.Size));
  }
  // Chunks sent without asking for an ack never wait in the table.
  EXPECT_EQ(server_->PendingCount(), 0u);
}

TEST_F(PackUdpServerTest, UnacknowledgedChunkGoesOutAckTriesTimesThenIsDropped) {
  server_->SendPack(kPeer, kPeerPort, "abc", 3, 30);
  EXPECT_TRUE(udp_->Take().empty());  // the first transmission is the pass's
  int sends = 0;
  // Each round sends one try and then checks the wait after it. After try 1 the chunk is still
  // held at 200 ms and due at 201, after try 2 it is due at 202, and so on. The ten rounds beyond
  // the thirtieth show that nothing more is sent.
  for (int pass = 1; pass <= 40; ++pass) {
    server_->WorkPass();
    auto d = TakeData();
    sends += static_cast<int>(d.size());
    for (auto& [h, s] : d) {
      EXPECT_EQ(h.NeedAck, 1);
      // The receiver knows a duplicate by seq and tick together, so a resend with a fresh tick
      // would be delivered again.
      EXPECT_EQ(h.Tick, static_cast<std::uint32_t>(start_tick_));  // unchanged on resends
    }
    // Not due before interval + tries ms.
    plat::AdvanceVirtualClock(200 + pass - 1);
    server_->WorkPass();
    EXPECT_TRUE(TakeData().empty()) << pass;
    plat::AdvanceVirtualClock(1);
  }
  EXPECT_EQ(sends, 30);
  EXPECT_EQ(server_->PendingCount(), 0u);
}

TEST_F(PackUdpServerTest, ResendsCarryOnAcrossThe32BitTickWrap) {
  server_.reset();
  // The clock starts 100 ms before the 32-bit limit, so the very first wait crosses it. Steps of
  // 250 ms exceed the longest wait here, 200 + 4 ms, so each pass must send.
  start_tick_ = 0xFFFFFFFFull - 100;
  SetUp();
  server_->SendPack(kPeer, kPeerPort, "wrap", 4, 5);
  int sends = 0;
  for (int i = 0; i < 5; ++i) {
    server_->WorkPass();
    sends += static_cast<int>(TakeData().size());
    plat::AdvanceVirtualClock(250);
  }
  EXPECT_GT(plat::GetTickCount64(), 0xFFFFFFFFull);
  EXPECT_EQ(sends, 5);
}

TEST_F(PackUdpServerTest, AckTriesAreClampedToSixteenBits) {
  // 65,537 tries would read back as 1 try if cut to 16 bits.
  server_->SendPack(kPeer, kPeerPort, "x", 1, 65537);
  // Cut to 16 bits, the count would be 1 and the chunk would be gone after its first try. Three
  // sends with the chunk still pending show that the large count was kept.
  for (int i = 0; i < 3; ++i) {
    server_->WorkPass();
    plat::AdvanceVirtualClock(300);
  }
  EXPECT_EQ(TakeData().size(), 3u);
  EXPECT_EQ(server_->PendingCount(), 1u);
}

TEST_F(PackUdpServerTest, OnlyTheDestinationCanAcknowledge) {
  server_->SendPack(kPeer, kPeerPort, "hello", 5, 30);
  server_->WorkPass();
  ASSERT_EQ(TakeData().size(), 1u);
  // Forged from another address, another port, or of the wrong length.
  udp_->Inject(Ip(10, 0, 0, 66), kPeerPort, Ack(1));
  udp_->Inject(kPeer, kPeerPort + 1, Ack(1));
  udp_->Inject(kPeer, kPeerPort, Ack(1, 13));
  udp_->Inject(kPeer, kPeerPort, Ack(1, 15));
  EXPECT_EQ(server_->PendingCount(), 1u);
  // 200 ms plus one for the single try made: the earliest moment the second try is due.
  plat::AdvanceVirtualClock(201);
  server_->WorkPass();
  EXPECT_EQ(TakeData().size(), 1u);  // still resent
  udp_->Inject(kPeer, kPeerPort, Ack(1));
  EXPECT_EQ(server_->PendingCount(), 0u);
  // Far beyond any wait between tries, so silence now means that the chunk was removed and is not
  // merely waiting.
  plat::AdvanceVirtualClock(1000);
  server_->WorkPass();
  EXPECT_TRUE(TakeData().empty());
}

TEST_F(PackUdpServerTest, ReceivedChunksAreAcknowledgedTwiceAndDeliveredOnce) {
  const auto d = DataDatagram(41, 41, 41, "ping");
  udp_->Inject(kPeer, kPeerPort, d);
  // The duplicate has to be acknowledged again, since a sender that repeats a chunk may have
  // missed the first acks; only the delivery is suppressed.
  udp_->Inject(kPeer, kPeerPort, d);  // a resend
  ASSERT_EQ(got_.size(), 1u);
  EXPECT_EQ(got_[0].data, "ping");
  EXPECT_EQ(got_[0].ip, kPeer);
  EXPECT_EQ(got_[0].port, kPeerPort);
  auto sent = udp_->Take();
  // Every ack goes out as two identical datagrams, so two received chunks give four.
  ASSERT_EQ(sent.size(), 4u);
  for (auto& s : sent) {
    EXPECT_EQ(s.ip, kPeer);
    EXPECT_EQ(s.port, kPeerPort);
    auto p = s.Plain();
    ASSERT_EQ(p.size(), static_cast<std::size_t>(kAckSize));
    EXPECT_EQ(p[1], kKindAck);
    EXPECT_EQ(GetU32(p.data() + 2), 41u);
    EXPECT_TRUE(std::all_of(p.begin() + 6, p.end(), [](std::uint8_t b) { return b == 0; }));
  }
  auto st = server_->StatsSnapshot();
  EXPECT_EQ(st.Received, 2);
  EXPECT_EQ(st.DataAccepted, 1);
  // AcksSent counts acknowledged chunks, not datagrams: 2 here, against 4 in DatagramsSent.
  EXPECT_EQ(st.AcksSent, 2);
  EXPECT_EQ(st.DatagramsSent, 4);
}

TEST_F(PackUdpServerTest, BadDatagramsAreDroppedWithoutAcknowledgement) {
  // The length must be exactly Size + 26. For "abc" that is 29, so both 30 and 28 bytes are
  // refused.
  auto longer = DataDatagram(1, 1, 1, "abc");
  longer.push_back(0);
  auto shorter = DataDatagram(2, 2, 2, "abc");
  shorter.pop_back();
  udp_->Inject(kPeer, kPeerPort, longer);
  udp_->Inject(kPeer, kPeerPort, shorter);
  udp_->Inject(kPeer, kPeerPort, DataDatagram(9, 5, 6, "outside its message"));
  // 300 to 401 inclusive is 102 chunks, one more than a message may have.
  udp_->Inject(kPeer, kPeerPort, DataDatagram(300, 300, 401, "102 chunks"));
  udp_->Inject(kPeer, kPeerPort, {0, 9, 1, 2, 3});  // unknown kind
  udp_->Inject(kPeer, kPeerPort, {0});              // too short to read
  EXPECT_TRUE(udp_->Take().empty());
  EXPECT_TRUE(got_.empty());
  auto st = server_->StatsSnapshot();
  // Received counts datagrams before they are checked, so all six are in it. The one-byte datagram
  // has no kind byte and is not counted under UnknownKind.
  EXPECT_EQ(st.Received, 6);
  EXPECT_EQ(st.UnknownKind, 1);
  EXPECT_EQ(st.DataAccepted, 0);
}

TEST_F(PackUdpServerTest, RemoteFilterDropsDataFromOthersButNotAcks) {
  server_->SetRemote(kPeer, kPeerPort);
  udp_->Inject(Ip(10, 0, 0, 3), kPeerPort, DataDatagram(1, 1, 1, "a"));
  udp_->Inject(kPeer, kPeerPort + 1, DataDatagram(2, 2, 2, "b"));
  udp_->Inject(kPeer, kPeerPort, DataDatagram(3, 3, 3, "c"));
  ASSERT_EQ(got_.size(), 1u);
  EXPECT_EQ(got_[0].data, "c");
  EXPECT_EQ(udp_->Take().size(), 2u);  // the acks of "c" only
  // Acks are matched against the destination of the waiting chunk, so the remote filter must let
  // them through even from a peer whose data it would drop.
  const Cardinal other = Ip(10, 0, 0, 9);
  server_->SendPack(other, 7, "q", 1, 10);
  server_->WorkPass();
  udp_->Inject(other, 7, Ack(1));
  EXPECT_EQ(server_->PendingCount(), 0u);
}

TEST_F(PackUdpServerTest, MultiChunkMessagesAreReassembled) {
  std::string whole;
  std::vector<std::vector<std::uint8_t>> chunks;
  // Each chunk has its own letter and the last is shorter, so a wrong order or a wrong length
  // changes the result.
  for (std::uint32_t i = 0; i < 5; ++i) {
    std::string part(i == 4 ? 17 : 900, static_cast<char>('a' + i));
    whole += part;
    chunks.push_back(DataDatagram(100 + i, 100, 104, part));
  }
  // The first chunk arrives last, so the message can only be put together by sequence number, not
  // by arrival.
  std::reverse(chunks.begin(), chunks.end());
  for (auto& c : chunks) udp_->Inject(kPeer, kPeerPort, c);
  ASSERT_EQ(got_.size(), 1u);
  EXPECT_EQ(got_[0].data, whole);
}

TEST_F(PackUdpServerTest, MessagesOver101ChunksAreRefusedWithALogLine) {
  // Static, because a lambda turned into a plain function pointer cannot capture a local; the list
  // outlives the test run and must be cleared first.
  static std::vector<std::string> lines;
  lines.clear();
  plat::SetLogSink([](void*, std::string_view t) { lines.emplace_back(t); }, nullptr);
  // 90,901 bytes need 102 chunks; one byte less fits exactly into 101.
  std::vector<char> big(101 * 900 + 1, 'b');
  server_->SendPack(kPeer, kPeerPort, big.data(), static_cast<Integer>(big.size()), 30);
  EXPECT_EQ(server_->PendingCount(), 0u);
  server_->SendPack(kPeer, kPeerPort, big.data(), 101 * 900, 30);
  EXPECT_EQ(server_->PendingCount(), 101u);
  // The sink is taken off before the assertions, as a failing ASSERT leaves the test at once and
  // would leave it installed.
  plat::SetLogSink(nullptr, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("SendPack"), std::string::npos);
  // Sequence numbers were not spent on the refused message.
  server_->WorkPass();
  server_->WorkPass();
  auto d = TakeData();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.front().first.FirstSeq, 1u);
}

TEST_F(PackUdpServerTest, AnOverloadedTableDropsChunksAfterTheirSixthTry) {
  server_.reset();
  plat::UseVirtualClock(start_tick_);
  server_ = MakeIntf<Tv4PackUdpServer>(Tv4PackUdpServer::TWorkMode::Manual);
  udp_ = MakeIntf<TFakeUdp>();
  server_->OpenOn(udp_, 200, 10000);
  server_->SetActive(true);
  std::vector<char> msg(4500 / 50 * 900, 'o');  // 90 chunks a message
  // Fifty destinations, each well within its send window.
  for (int i = 0; i < 50; ++i)
    server_->SendPack(kPeer, static_cast<Word>(kPeerPort + i), msg.data(), 90 * 900, 30);
  ASSERT_EQ(server_->PendingCount(), 4500u);
  EXPECT_EQ(server_->StatsSnapshot().MaxPending, 4500);
  // 300 ms is longer than any wait up to the sixth try, so each pass is a new try for the chunks
  // it reaches.
  for (int pass = 1; pass <= 5; ++pass) {
    server_->WorkPass();
    plat::AdvanceVirtualClock(300);
  }
  EXPECT_EQ(server_->PendingCount(), 4500u);
  server_->WorkPass();
  // Although 30 tries were asked for, the sixth pass drops 500 chunks; the dropping stops once the
  // table is down to 4000.
  EXPECT_EQ(server_->PendingCount(), 4000u);
}

TEST_F(PackUdpServerTest, ChunksTowardsOneDestinationStayWithinItsWindow) {
  // 400 chunks to one peer: only 256 go out until the oldest is acknowledged;
  // another destination is not held up by it.
  std::vector<char> msg(100 * 900, 'w');
  for (int i = 0; i < 4; ++i) server_->SendPack(kPeer, kPeerPort, msg.data(), 90000, 30);
  server_->SendPack(Ip(10, 0, 0, 7), 7, "other", 5, 30);
  // 40 passes could send 640 chunks, more than the 401 queued, so it is the window that stops
  // them. With the clock standing still nothing is resent, and each datagram counted is a
  // different chunk.
  for (int i = 0; i < 40; ++i) server_->WorkPass();  // 16 a pass, time stands still
  auto d = TakeData();
  ASSERT_EQ(d.size(), 257u);
  std::uint32_t highest = 0;
  int other = 0;
  for (auto& [h, s] : d) {
    if (s.port == 7) {
      ++other;
      continue;
    }
    highest = std::max(highest, h.Seq);
  }
  EXPECT_EQ(other, 1);
  EXPECT_EQ(highest, 256u);
  // Acknowledging the oldest ten lets ten more go.
  for (std::uint32_t s = 1; s <= 10; ++s) udp_->Inject(kPeer, kPeerPort, Ack(s));
  // One pass is enough: ten chunks are below the 16 a pass can send.
  server_->WorkPass();
  d = TakeData();
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d.front().first.Seq, 257u);
  EXPECT_EQ(d.back().first.Seq, 266u);
}

// Peers that never acknowledge cannot make the queue grow without bound:
// chunks waiting per destination and in all stop at their caps, SendPack
// refuses past them (logged at a bounded rate), and room comes back as
// chunks are acknowledged. The first row is a server answering 500 ports
// that never acknowledge, at the default caps.
TEST_F(PackUdpServerTest, UnacknowledgedChunksStopAtTheCaps) {
  struct Case {
    const char* what;
    std::size_t per_dest, total;  // 0: the defaults
    int dests, messages, chunks;
    std::size_t pending;
    std::uint64_t refused;
  };
  // Refused is what was offered less what is held. 500 ports times 140 is 70,000 chunks, of which
  // 65,536 fit and 4,464 are refused; one port keeps 1,024 of 1,100. In the last row two messages
  // make six chunks, and a third would make nine against a cap of eight, so it is refused whole
  // and counts as three.
  const Case cases[] = {
      {"500 ports at the defaults", 0, 0, 500, 140, 1, Tv4PackUdpServer::kMaxWaiting, 500 * 140 - 65536},
      {"one port at the defaults", 0, 0, 1, 1100, 1, Tv4PackUdpServer::kMaxWaitingPerDestination, 76},
      {"500 ports, small caps", 8, 100, 500, 3, 1, 100, 1400},
      {"one port, three-chunk messages", 8, 100, 1, 3, 3, 6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static std::vector<std::string> lines;
    lines.clear();
    plat::SetLogSink([](void*, std::string_view t) { lines.emplace_back(t); }, nullptr);
    // A new server for each row starts its sequence numbers and refusal count afresh; the checks
    // after the loop rely on this when they acknowledge chunk 1.
    server_ = MakeIntf<Tv4PackUdpServer>(Tv4PackUdpServer::TWorkMode::Manual);
    udp_ = MakeIntf<TFakeUdp>();
    server_->OpenOn(udp_, 200, 15);
    server_->SetActive(true);
    server_->SetSendLimits(c.per_dest, c.total);
    const std::vector<char> msg(static_cast<std::size_t>(c.chunks) * 900, 'q');
    // The ports take turns, so in the third row the total cap of 100 is reached in the first
    // round, with no port near its own cap of eight.
    for (int m = 0; m < c.messages; ++m)
      for (int d = 0; d < c.dests; ++d)
        server_->SendPack(kPeer, static_cast<Word>(20000 + d), msg.data(), static_cast<Integer>(msg.size()), 100);
    // Time stands still, so no chunk gets past its first try, and the overload drop at the sixth
    // try cannot lower the count.
    for (int pass = 0; pass < 3; ++pass) server_->WorkPass();
    plat::SetLogSink(nullptr, nullptr);
    EXPECT_EQ(server_->PendingCount(), c.pending);
    EXPECT_EQ(server_->RefusedChunks(), c.refused);
    EXPECT_EQ(server_->StatsSnapshot().Pending, static_cast<std::int32_t>(c.pending));
    EXPECT_GE(lines.size(), 1u);
    // Thousands of refusals in the first row may produce only a handful of log lines.
    EXPECT_LE(lines.size(), 10u);
    EXPECT_NE(lines[0].find("Tv4PackUdpServer.SendPack refused:"), std::string::npos) << lines[0];
  }
  // Acknowledgements make room again (the last case: six chunks wait for
  // one port, whose cap is eight).
  udp_->Take();
  udp_->Inject(kPeer, 20000, Ack(1));
  const std::vector<char> three(3 * 900, 't');
  // Five chunks are left after the ack, and three more reach the cap of eight exactly, so the
  // message is accepted and the refusal count stays at 3.
  server_->SendPack(kPeer, 20000, three.data(), 2700, 100);
  EXPECT_EQ(server_->PendingCount(), 8u);
  EXPECT_EQ(server_->RefusedChunks(), 3u);
  server_->SendPack(kPeer, 20001, "x", 1, 100);  // another port has its own room
  EXPECT_EQ(server_->PendingCount(), 9u);
}

TEST_F(PackUdpServerTest, StatisticsBlockEveryThreeSecondsFromZero) {
  // Nine chunks divide evenly by the three seconds of a period, giving rates of exactly 3.
  for (int i = 0; i < 9; ++i) udp_->Inject(kPeer, kPeerPort, DataDatagram(i + 1, i + 1, i + 1, "s"));
  udp_->Take();
  server_->SendPack(kPeer, kPeerPort, "r", 1, 30);
  // One millisecond short of three seconds since the block that SetUp discarded.
  plat::AdvanceVirtualClock(2999);
  server_->WorkPass();  // sends the chunk, no block yet
  auto sent = udp_->Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].port, Tv4PackUdpServer::kStatsPort);
  plat::AdvanceVirtualClock(1);
  server_->WorkPass();
  sent = udp_->Take();
  auto block = std::find_if(sent.begin(), sent.end(),
                            [](const Sent& s) { return s.port == Tv4PackUdpServer::kStatsPort; });
  ASSERT_NE(block, sent.end());
  EXPECT_EQ(block->ip, Ip(127, 0, 0, 1));
  const auto& b = block->bytes;  // not scrambled
  ASSERT_EQ(b.size(), 54u);
  EXPECT_EQ(GetU16(b.data()), 4000);            // LocalPort
  EXPECT_EQ(GetU32(b.data() + 2), 3u);          // Received 9 / 3
  EXPECT_EQ(GetU32(b.data() + 6), 0u);          // UnknownKind
  EXPECT_EQ(GetU32(b.data() + 10), 3u);         // DataAccepted
  EXPECT_EQ(GetU32(b.data() + 14), 3u);         // AcksSent
  EXPECT_EQ(GetU32(b.data() + 18), 19u / 3);    // 18 acks + 1 chunk
  // Counters are sent as whole-number rates per second, so 1 / 3 becomes 0. MaxTries, Pending and
  // MaxPending are sent as they are, not divided.
  EXPECT_EQ(GetU32(b.data() + 22), 0u);         // ReliableQueued 1 / 3
  EXPECT_EQ(GetU32(b.data() + 26), 0u);         // Resends 1 / 3
  EXPECT_EQ(GetU32(b.data() + 30), 1u);         // MaxTries
  EXPECT_EQ(GetU32(b.data() + 34), 1u);         // Pending
  EXPECT_EQ(GetU32(b.data() + 38), 1u);         // MaxPending
  EXPECT_EQ(GetU32(b.data() + 42), 0u);
  EXPECT_EQ(GetU32(b.data() + 46), 0u);
  EXPECT_EQ(GetU32(b.data() + 50), plat::GetTickCount());
  // The next period starts from zero.
  auto st = server_->StatsSnapshot();
  EXPECT_EQ(st.Received, 0);
  EXPECT_EQ(st.MaxTries, 0);
  // The peak is zeroed with the rest, even though the unacknowledged chunk is still waiting.
  EXPECT_EQ(st.MaxPending, 0);
}

TEST_F(PackUdpServerTest, ConcurrentSendersGetDistinctNumbers) {
  constexpr int kThreads = 8, kEach = 250;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([&] {
      std::vector<char> m(1800, 'c');  // two chunks each
      // With one try the datagrams leave directly from the sending threads, so numbering and
      // sending really run side by side.
      for (int i = 0; i < kEach; ++i) server_->SendPack(kPeer, kPeerPort, m.data(), 1800, 1);
    });
  for (auto& t : ts) t.join();
  auto d = TakeData();
  ASSERT_EQ(d.size(), static_cast<std::size_t>(kThreads * kEach * 2));
  std::set<std::uint32_t> seqs, ids;
  for (auto& [h, s] : d) {
    seqs.insert(h.Seq);
    ids.insert(h.PackID);
    EXPECT_TRUE(h.SpanValid());
    // The numbers of a message are reserved as one block; if threads could mix within it, the two
    // chunks would not be neighbours.
    EXPECT_EQ(h.LastSeq, h.FirstSeq + 1);
  }
  EXPECT_EQ(seqs.size(), d.size());
  // All numbers are distinct and start at 1, so a highest number equal to the count, 4,000, means
  // that none was skipped.
  EXPECT_EQ(*seqs.rbegin(), static_cast<std::uint32_t>(d.size()));
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(PackUdpServerTest, SwitchingTheSocketForgetsPeersState) {
  const auto d = DataDatagram(5, 5, 5, "again");
  udp_->Inject(kPeer, kPeerPort, d);
  // Going inactive clears the memory of received chunks. Without that, the same seq and tick would
  // be taken for a resend and acknowledged but not delivered.
  server_->SetActive(false);
  server_->SetActive(true);
  udp_->Inject(kPeer, kPeerPort, d);  // no longer taken for a duplicate
  ASSERT_EQ(got_.size(), 2u);
  EXPECT_EQ(got_[1].data, "again");
}

TEST_F(PackUdpServerTest, CallbackFailuresAreLoggedAndSwallowed) {
  static std::vector<std::string> lines;
  lines.clear();
  plat::SetLogSink([](void*, std::string_view t) { lines.emplace_back(t); }, nullptr);
  server_->SetOnPack([](void*, Cardinal, Word, const void*, Integer) {
    throw std::runtime_error("boom");
  }, nullptr);
  udp_->Inject(kPeer, kPeerPort, DataDatagram(1, 1, 1, "x"));
  // A second datagram shows that the server goes on receiving after a callback has thrown.
  udp_->Inject(kPeer, kPeerPort, DataDatagram(2, 2, 2, "y"));
  plat::SetLogSink(nullptr, nullptr);
  ASSERT_EQ(lines.size(), 2u);
  // The port in the message is the server's own, not the peer's.
  EXPECT_EQ(lines[0], "Tudp ProcudpPack Error Port:4000 Message:boom");
  EXPECT_EQ(udp_->Take().size(), 4u);  // both still acknowledged
}

TEST(PackUdpServer, SetActiveBeforeOpenRaises) {
  TIntf<Iv4PackUdpServer> s;
  __Get_PackUdp_Server_Class(s.put());
  ASSERT_TRUE(s);
  try {
    s->SetActive(true);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "qzudp7 Not Inited");
  }
  EXPECT_FALSE(s->GetActive());
  EXPECT_EQ(s->GetPort(), 0);
  // Unlike SetActive, SendPack does not throw without a transport.
  s->SendPack(1, 1, "x", 1, 30);  // without a transport: nothing
}

// ----- The work thread and the object's end -------------------------------------

using namespace std::chrono_literals;

// A server whose idle hook counts the calls it gets while the object's own
// constructor or destructor runs, the hook's state standing all along:
// each of them waits for such a call before it goes on.
class TIdleWatch : public Tv4PackUdpServer {
 public:
  // The members are initialised before the body runs, so a hook call arriving this early finds a
  // working mutex and is counted instead of crashing the test.
  TIdleWatch(TIntf<Iv4BaseudpServer> udp, std::atomic<int>& stray) : stray_(stray) {
    OpenOn(udp, 200, 15);
    SetBusy(true);  // a pass every millisecond
    WaitStray();
    whole_ = true;
  }
  ~TIdleWatch() override {
    // Cleared before the wait, so that a call arriving during destruction counts as stray. The
    // members live until the body ends, so the hook can still lock and count.
    whole_ = false;
    WaitStray();
  }
  // Waits until the work thread has run the hook n times.
  bool WaitIdles(int n) {
    std::unique_lock lock(watch_mu_);
    return watch_cv_.wait_for(lock, 10s, [&] { return idles_ >= n; });
  }

 protected:
  void DoIdle() override {
    std::lock_guard lock(watch_mu_);
    ++idles_;
    // whole_ is atomic because the constructor and destructor change it without holding the lock.
    if (!whole_) {
      ++stray_;
      called_stray_ = true;
    }
    watch_cv_.notify_all();
  }

 private:
  // Leaves a work thread already running every chance to call in.
  void WaitStray() {
    std::unique_lock lock(watch_mu_);
    // Running into the 200 ms limit is the normal result here; a stray call ends the wait early.
    // The flag is then reset so that the destructor's wait starts afresh.
    watch_cv_.wait_for(lock, 200ms, [this] { return called_stray_; });
    called_stray_ = false;
  }

  // Refers to the test's counter, since the total is read after the objects are gone.
  std::atomic<int>& stray_;
  std::atomic<bool> whole_{false};
  std::mutex watch_mu_;
  std::condition_variable watch_cv_;
  int idles_ = 0;
  bool called_stray_ = false;
};

TEST(PackUdpServer, WorkThreadCallsTheIdleHookOnlyWhileTheObjectIsWhole) {
  std::atomic<int> stray{0};
  for (int round = 0; round < 5; ++round) {
    auto udp = MakeIntf<TFakeUdp>();
    udp->active = true;
    auto server = MakeIntf<TIdleWatch>(udp, stray);
    // Three calls show that the thread is really running before the last reference is dropped.
    ASSERT_TRUE(server->WaitIdles(3));
    server.reset();  // the last reference, the thread busy
  }
  EXPECT_EQ(stray.load(), 0);
}

// Linux lists one directory per thread of the process there, the calling thread included.
std::size_t ThreadCount() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// What the test sees of a server that drops its own last reference in its
// idle hook, on the work thread.
struct TSelfDrop {
  std::mutex mu;
  std::condition_variable cv;
  std::thread::id hook_thread, dtor_thread;
  bool destroyed = false;
};

class TIdleDrop : public Tv4PackUdpServer {
 public:
  explicit TIdleDrop(TSelfDrop& seen) : seen_(seen) {}
  ~TIdleDrop() override {
    std::lock_guard lock(seen_.mu);
    seen_.dtor_thread = std::this_thread::get_id();
    seen_.destroyed = true;
    // Notifying with the lock held keeps the waiting test from waking and destroying the condition
    // variable during the call.
    seen_.cv.notify_all();
  }
  std::atomic<bool> armed{false};

 protected:
  void DoIdle() override {
    // The exchange lets only one call through, so the single reference is released once.
    if (!armed.exchange(false)) return;
    {
      // This lock must end before Release: the destructor takes the same mutex on the same thread,
      // and std::mutex is not recursive.
      std::lock_guard lock(seen_.mu);
      seen_.hook_thread = std::this_thread::get_id();
    }
    Release();  // the object is gone from here on
  }

 private:
  TSelfDrop& seen_;
};

TEST(PackUdpServer, LastReleaseInTheIdleHookEndsTheThreadWithoutWaitingForItself) {
  // A sanitizer starts a thread of its own along with the first one.
  std::thread([] {}).join();
  const std::size_t before = ThreadCount();
  auto udp = MakeIntf<TFakeUdp>();
  udp->active = true;
  TSelfDrop seen;
  {
    auto server = MakeIntf<TIdleDrop>(seen);
    server->OpenOn(udp, 200, 15);
    server->SetBusy(true);
    // The hook takes the one reference over.
    server->armed = true;
    server.Detach();
  }
  {
    std::unique_lock lock(seen.mu);
    ASSERT_TRUE(seen.cv.wait_for(lock, 10s, [&] { return seen.destroyed; }));
    EXPECT_EQ(seen.dtor_thread, seen.hook_thread);
    EXPECT_NE(seen.dtor_thread, std::this_thread::get_id());
  }
  // The thread let go ends on its own.
  const auto limit = std::chrono::steady_clock::now() + 10s;
  // The destructor ran on the work thread, which cannot join itself, so nobody waits for its end.
  // The test polls the thread count instead, for at most ten seconds.
  while (ThreadCount() > before && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
