// The reliable message layer on the outside library's real sockets: key
// table and scrambler against the independent Python peer, messages both
// ways through a lossy proxy, one-try messages, destruction under traffic.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net.h"
#include "peer_process.h"
#include "pelu_test_util.h"
#include "uqzudp_Server.h"

using namespace std::chrono_literals;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string CommandOutput(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// A threaded endpoint on a socket of the outside library, collecting
// messages.
class TEndpoint {
 public:
  TEndpoint() {
    srv.Init(200);
    srv.SetOnPack(&TEndpoint::OnPack, this);
    srv.SetActive(true);
  }
  Word Port() { return srv.GetPort(); }
  bool WaitFor(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock l(mu);
    return cv.wait_for(l, limit, [&] { return got.size() >= n; });
  }
  std::vector<std::string> Got() {
    std::lock_guard l(mu);
    return got;
  }
  TqzudpServer srv;

 private:
  static void OnPack(void* d, Cardinal, Word, const void* buf, Integer size) {
    auto* e = static_cast<TEndpoint*>(d);
    std::lock_guard l(e->mu);
    e->got.emplace_back(static_cast<const char*>(buf), static_cast<std::size_t>(size));
    e->cv.notify_all();
  }
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> got;
};

std::string Pattern(std::size_t n, int salt) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + salt * 17 + n) & 0xFF);
  return s;
}

struct TReport {
  std::map<std::string, int> got;  // "length crc need-ack" -> count
  std::vector<std::string> violations;
};

TReport ParseReport(const std::string& path) {
  TReport r;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("GOT ", 0) == 0) ++r.got[line.substr(4)];
    if (line.rfind("VIOLATION ", 0) == 0) r.violations.push_back(line.substr(10));
  }
  return r;
}

std::string ReportKey(const std::string& m, int need_ack) {
  char k[64];
  std::snprintf(k, sizeof k, "%zu %08lx %d", m.size(),
                crc32(0, reinterpret_cast<const Bytef*>(m.data()), static_cast<uInt>(m.size())), need_ack);
  return k;
}

void ExpectEachOnce(const std::vector<std::string>& sent, const std::vector<std::string>& got) {
  std::map<std::string, int> want, have;
  for (auto& m : sent) ++want[m];
  for (auto& m : got) ++have[m];
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(want == have) << "lost, repeated or damaged messages";
}

class PeluLayerNet : public ::testing::Test {
 protected:
  pelutest::TRuntime rt;
  std::string report = std::string(DUNSO_BINARY_DIR) + "/pelu_lampudp_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
};

}  // namespace

TEST(PeluScrambler, KeyTableIsOursAndAgreesWithThePythonPeer) {
  const std::string fixture = Trim(ReadFile(DUNSO_SOURCE_DIR "/tests/fixtures/lamp_key.hex"));
  EXPECT_EQ(fixture, TSimpleEnc::BuiltInKeyText());
  EXPECT_NE(fixture, Trim(ReadFile(DUNSO_SOURCE_DIR "/tests/fixtures/scrambler_key.hex")));
  TSimpleEnc enc;
  EXPECT_EQ(enc.KeyHex(), fixture);
  // Every length 0..1,500 under every key byte 0..254, the pattern the peer
  // uses: byte i is (7i + key + length) mod 256.
  uLong crc = 0;
  std::vector<std::uint8_t> buf(1501), back(1501);
  for (unsigned key = 0; key < 255; ++key)
    for (unsigned n = 0; n <= 1500; ++n) {
      for (unsigned i = 0; i < n; ++i) buf[i] = static_cast<std::uint8_t>(i * 7 + key + n);
      back.assign(buf.begin(), buf.begin() + n);
      enc.Encode(key, buf.data(), static_cast<Integer>(n));
      crc = crc32(crc, buf.data(), n);
      enc.Decode(key, buf.data(), static_cast<Integer>(n));
      ASSERT_TRUE(std::equal(back.begin(), back.end(), buf.begin())) << key << " " << n;
    }
  char want[16];
  std::snprintf(want, sizeof want, "%08lx", crc);
  EXPECT_EQ(Trim(CommandOutput("python3 " DUNSO_SOURCE_DIR "/tests/peers/lampudp.py digest")), want);
}

TEST_F(PeluLayerNet, MessagesBothWaysThroughALossyProxy) {
  std::vector<std::string> msgs;
  for (std::size_t n : {1u, 1200u, 1201u, 30000u, 102400u}) msgs.push_back(Pattern(n, 5));
  {
    TPeerProcess peer("lampudp.py", {"echo", "--tries", "100", "--report", report});
    ASSERT_GT(peer.Port(), 0);
    TPeerProcess proxy("lossy_proxy.py",
                       {"--target", "127.0.0.1:" + std::to_string(peer.Port()), "--seed", "7", "--drop",
                        "0.1", "--dup", "0.1", "--reorder", "0.1", "--delay-ms", "2"});
    ASSERT_GT(proxy.Port(), 0);
    TEndpoint a;
    for (auto& m : msgs)
      a.srv.SendPack(plat::kIpv4Loopback, static_cast<Word>(proxy.Port()), m.data(),
                     static_cast<Integer>(m.size()), 100);
    EXPECT_TRUE(a.WaitFor(msgs.size(), 60s));
    std::this_thread::sleep_for(600ms);  // late repeats would show up here
    ExpectEachOnce(msgs, a.Got());
  }
  const TReport r = ParseReport(report);
  for (auto& m : msgs) EXPECT_EQ(r.got.count(ReportKey(m, 1)) ? r.got.at(ReportKey(m, 1)) : 0, 1) << m.size();
  EXPECT_EQ(r.got.size(), msgs.size());
  EXPECT_TRUE(r.violations.empty()) << r.violations.size() << " violations, first: "
                                    << (r.violations.empty() ? "" : r.violations[0]);
}

TEST_F(PeluLayerNet, OneTryMessagesCarryNoAckRequestAndGetNoAcknowledgement) {
  std::vector<std::string> msgs;
  for (std::size_t n : {1u, 700u, 1200u, 2500u}) msgs.push_back(Pattern(n, 9));
  {
    TPeerProcess peer("lampudp.py", {"echo", "--report", report});
    ASSERT_GT(peer.Port(), 0);
    TEndpoint a;
    for (auto& m : msgs)
      a.srv.SendPack(plat::kIpv4Loopback, static_cast<Word>(peer.Port()), m.data(),
                     static_cast<Integer>(m.size()), 1);
    EXPECT_TRUE(a.WaitFor(msgs.size(), 10s));
    std::this_thread::sleep_for(300ms);
    ExpectEachOnce(msgs, a.Got());
    EXPECT_EQ(a.srv.StatsSnapshot().AcksSent, 0);
    EXPECT_EQ(a.srv.SendListCount(), 0);
  }
  const TReport r = ParseReport(report);
  for (auto& m : msgs) EXPECT_EQ(r.got.count(ReportKey(m, 0)), 1u) << m.size();
  EXPECT_TRUE(r.violations.empty()) << (r.violations.empty() ? "" : r.violations[0]);
}

TEST_F(PeluLayerNet, DestroyUnderTrafficLeavesNoCallbackBehind) {
  auto b = std::make_unique<TEndpoint>();
  std::atomic<bool> destroyed{false};
  std::atomic<int> late{0};
  struct TCounter {
    std::atomic<bool>* destroyed;
    std::atomic<int>* late;
    std::atomic<int> calls{0};
  } counter{&destroyed, &late};
  b->srv.SetOnPack(
      [](void* d, Cardinal, Word, const void*, Integer) {
        auto* c = static_cast<TCounter*>(d);
        ++c->calls;
        if (c->destroyed->load()) ++*c->late;
      },
      &counter);
  const Word port = b->Port();
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread flood([&] {
    TEndpoint a;
    const std::string m = Pattern(5000, 1);
    while (!stop) {
      a.srv.SendPack(plat::kIpv4Loopback, port, m.data(), static_cast<Integer>(m.size()), 5);
      ++sent;
      std::this_thread::sleep_for(1ms);
    }
  });
  const auto started = std::chrono::steady_clock::now();
  while (counter.calls < 20 && std::chrono::steady_clock::now() < started + 20s)
    std::this_thread::sleep_for(1ms);
  if (counter.calls < 20) {
    stop = true;
    flood.join();
    FAIL() << "only " << counter.calls << " of " << sent << " messages arrived in 20 s";
  }
  b->srv.SendPack(plat::kIpv4Loopback, 9, "pending", 7, 50);  // still queued at the end
  b.reset();
  destroyed = true;
  // Another fifty messages go to the port the endpoint held.
  const int sentAtEnd = sent;
  const auto ended = std::chrono::steady_clock::now();
  while (sent < sentAtEnd + 50 && std::chrono::steady_clock::now() < ended + 20s)
    std::this_thread::sleep_for(1ms);
  stop = true;
  flood.join();
  EXPECT_GE(sent, sentAtEnd + 50);
  EXPECT_EQ(late.load(), 0);
}

// A burst of reliable messages queued at once between two endpoints: every
// one arrives exactly once and intact. The sender must not push more
// fragments than the receiver's socket buffer and slots can take, and a
// message longer than its window must still go whole. On a lossless path
// each case takes well under a second, so the bound is far off.
TEST_F(PeluLayerNet, BurstsOfReliableMessagesArriveWholeAndOnce) {
  struct TCase {
    std::size_t size;
    int count;
  };
  for (const TCase c : {TCase{10240, 400}, TCase{102400, 24}}) {
    SCOPED_TRACE(c.size);
    std::vector<std::string> msgs;
    for (int i = 0; i < c.count; ++i) msgs.push_back(Pattern(c.size, i));
    TEndpoint b;
    TEndpoint a;
    for (auto& m : msgs)
      a.srv.SendPack(plat::kIpv4Loopback, b.Port(), m.data(), static_cast<Integer>(m.size()), 100);
    EXPECT_TRUE(b.WaitFor(msgs.size(), 60s)) << b.Got().size() << " of " << c.count << " arrived";
    std::this_thread::sleep_for(600ms);  // late repeats would show up here
    ExpectEachOnce(msgs, b.Got());
    // Every fragment was acknowledged before its tries ran out: the send
    // list empties within one resend interval of the last acknowledgement.
    for (int i = 0; i < 50 && a.srv.SendListCount() > 0; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(a.srv.SendListCount(), 0);
  }
}
