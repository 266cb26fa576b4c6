// The Hornfray program itself: one running copy per user, the command-line
// login against the scripted server on 127.0.0.2, and the logouts of an
// ordinary end. Each test has a runtime folder of its own, so the copies of
// other tests never meet its lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "../../fixtures/py_fixture.h"
#include "bull_fixture.h"
#include "proc.h"
#include "uBullProto.h"
#include "uNetMng.h"

extern "C" void __Get_PackUdp_Server_Class(Iv4PackUdpServer** out);

using namespace bulltest;

namespace {

const std::string kExe = HORNFRAY_EXE;

// The peer reads its one socket in order: once it reports a request the
// test sent after a program ended, it has reported everything that program
// sent. The marker is a command the server does not know.
class TMarker {
 public:
  static constexpr Cardinal kCmd = 9999;
  TMarker() {
    __Get_PackUdp_Server_Class(udp_.put());
    udp_->Open(TNetMng::kResendMs);
    udp_->SetPort(0);
    udp_->SetActive(true);
  }
  ~TMarker() { udp_->SetActive(false); }
  // Sends the next marker and waits until the peer reports it.
  bool Settle(TNetPeer& peer) {
    const TNetRecord r = bull::WriteHeader(kCmd, 0, 0);
    udp_->SendPack(Ip("127.0.0.2"), static_cast<Word>(peer.Port()), r.Data(), static_cast<Integer>(r.Size()),
                   TNetMng::kTries);
    return peer.WaitReceived(kCmd, ++sent_, 10000);
  }

 private:
  TIntf<Iv4PackUdpServer> udp_;
  std::size_t sent_ = 0;
};

class HornfrayProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // The font libraries keep their caches for the life of the program.
    setenv("LSAN_OPTIONS", "suppressions=" HORNFRAY_LSAN_SUPP, 1);
  }
  void TearDown() override {
    for (pid_t p : started)
      if (!plat::WaitProcess(p, 0)) {
        kill(p, SIGKILL);
        plat::WaitProcess(p, -1);
      }
  }
  pid_t Start(std::vector<Utf8String> args = {}) {
    const plat::SpawnResult r = plat::Spawn(kExe, args);
    EXPECT_TRUE(r) << r.error;
    started.push_back(r.pid);
    return r.pid;
  }
  // Running still, as seen a little later.
  static bool Runs(pid_t p, int ms = 400) { return !plat::WaitProcess(p, ms).has_value(); }
  static void ExpectEndsWithZero(pid_t p, int ms = 5000) {
    const auto s = plat::WaitProcess(p, ms);
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->exited) << "signal " << s->signal;
    EXPECT_EQ(s->code, 0);
  }

  fixture::TempDir runtime;
  std::vector<pid_t> started;
};

}  // namespace

TEST_F(HornfrayProcess, ASecondCopyEndsAtOnceAndAKilledFirstLeavesNoLock) {
  // A copy is up when its login reaches the server.
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.2", "--password", "pw"});
  TMarker marker;
  const pid_t first = Start({"33554559|0|10001|pw"});
  ASSERT_TRUE(peer.WaitReceived(bull::cmdLogin, 1, 10000));
  // The second copy ends by itself, having logged nothing in.
  ExpectEndsWithZero(Start({"33554559|0|10001|pw"}), 30000);
  ASSERT_TRUE(marker.Settle(peer));
  EXPECT_EQ(peer.Received(bull::cmdLogin).size(), 1u) << "the second copy logged in";
  EXPECT_TRUE(Runs(first, 200));

  kill(first, SIGKILL);  // no chance to clean up
  const auto killed = plat::WaitProcess(first, 5000);
  ASSERT_TRUE(killed.has_value());
  EXPECT_EQ(killed->signal, SIGKILL);
  const pid_t next = Start({"33554559|0|10001|pw"});
  ASSERT_TRUE(peer.WaitReceived(bull::cmdLogin, 2, 10000));
  EXPECT_TRUE(Runs(next, 100));
  kill(next, SIGTERM);
  ExpectEndsWithZero(next);
  // Only the two copies that ran logged in.
  EXPECT_EQ(CountWith(peer, bull::cmdLogin, {kNoErrors}), 2u);
}

TEST_F(HornfrayProcess, WithoutParametersItEndsAtOnceHavingSentNothing) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.2"});
  ASSERT_EQ(peer.Port(), 44015);
  TMarker marker;
  ExpectEndsWithZero(Start());
  ASSERT_TRUE(marker.Settle(peer));
  EXPECT_EQ(peer.Find({"RECV"}), peer.Received(TMarker::kCmd)) << "only the marker arrived";
  // The lock went with it.
  const pid_t again = Start({"0|0|1|x"});
  EXPECT_TRUE(Runs(again));
}

TEST_F(HornfrayProcess, APasswordWithABlankIsSentWholeAndTheEndSendsTwentyLogouts) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.2", "--password", "a b", "--session", "31"});
  const pid_t p = Start({"33554559|0|10001|a b"});
  ASSERT_TRUE(peer.WaitReceived(bull::cmdLogin, 1, 8000));
  EXPECT_EQ(CountWith(peer, bull::cmdLogin, {kNoErrors, kAcked, "\"user\": 10001"}), 1u)
      << peer.Received(bull::cmdLogin)[0];
  // The program holds the session once a heartbeat carries it (they come
  // every ten seconds); then the end through SIGTERM: the window closes
  // without its button, so only the destructor's logouts.
  ASSERT_TRUE(manualpump::WaitReal([&] { return !peer.Find({"RECV {\"cmd\": 3,", "\"session\": 31"}).empty(); }, 30000))
      << "no heartbeat with the session of the login answer";
  kill(p, SIGTERM);
  ExpectEndsWithZero(p);
  TMarker marker;
  ASSERT_TRUE(marker.Settle(peer));
  EXPECT_EQ(peer.Received(bull::cmdLogOut).size(), 20u);
  EXPECT_EQ(CountWith(peer, bull::cmdLogOut, {kOnce, kNoErrors, "\"session\": 31"}), 20u);
}
