// The lamp-wheel client's connection and message pump against the scripted
// lamp-wheel server on real loopback sockets (directly and through the
// lossy proxy). The GUI loop is the manual pump on the virtual clock, so
// ticks and keep-alive periods are exact; the peers run in real time and
// report every request they decoded and checked.
#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "kesh_fixture.h"
#include "mem_socket.h"
#include "uv4Md5.h"

using namespace keshtest;

namespace {

// Adds nothing to KeshFixture and only gives the suite its name. Where a test uses the scripted
// server, the server starts first and MakeNet then connects the client to its address. Received
// messages wait in the client's queue until the manual loop runs, so waiting with WaitReal lets
// them pile up, while PumpUntil and RunFor hand them to the handlers, which record one text line
// each in got.
class KeshNet : public KeshFixture {};

// The server's reply lines expected for each request the client sends.
bool AllReceived(TNetPeer& peer, const std::vector<unsigned>& cmds) {
  // One record for each command is enough here, so a request recorded twice passes too; the exact
  // counts are left to CountWith.
  return std::all_of(cmds.begin(), cmds.end(), [&](unsigned c) { return !peer.Received(c).empty(); });
}

}  // namespace

// ===== Requests through a lossy link ================================================

TEST_F(KeshNet, EveryRequestReachesTheServerThroughALossyLinkWithItsSession) {
  const std::string pass = "灯轮 密码";
  const AnsiString ansiPass = plat::Utf8ToAnsi(pass);
  // The digest is taken over the code-page bytes, the same bytes SendLogin gets; the UTF-8 form of
  // this password would give another digest.
  secrets = {pass, quillet::Md5Hex(ansiPass)};
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.111", "--password", pass, "--session", "5151"});
  // The proxy has a loopback address of its own, and the client is given only that one, so
  // requests and answers both cross the lossy link. The fixed seed keeps the proxy's random
  // choices from changing with each run.
  TNetPeer proxy("lossy_proxy.py", {"--listen", "127.0.0.112:44008", "--target", "127.0.0.111:44008",
                                    "--seed", "11", "--drop", "0.1", "--dup", "0.1", "--reorder", "0.1"});
  // The proxy's target was written out before the server reported its port, so both ports must
  // really be 44008 for the route to exist.
  ASSERT_EQ(peer.Port(), 44008);
  ASSERT_EQ(proxy.Port(), 44008);
  MakeNet("127.0.0.112");

  Tick();  // the first keep-alive: no user, no session yet
  net->SendLogin(10001, ansiPass);
  // The blank after the number matters: without it, lines of 150014 and the other six-digit
  // commands starting with 15001 would be counted as well.
  ASSERT_TRUE(PumpUntil([&] { return Count("15001 ") == 1; }, 20000));
  EXPECT_EQ(got[0], "15001 5151 0 10001 user10001 1000 desk 0 25000 7 [3 4 5 6 7 8 9 10 11 12]");
  // The login answer alone does not change the client's session. Its handler has to copy the
  // number, and requests sent before that carry 0.
  EXPECT_EQ(net->SessionID, 0u);
  net->SessionID = 5151;  // what the login handler of the table does
  ASSERT_TRUE(peer.WaitReceived(cmdKeepAlive, 1, 5000));
  // Exactly one, although the proxy repeats datagrams and lost ones are sent again: a copy must
  // not be recorded as a second request.
  EXPECT_EQ(CountWith(peer, cmdKeepAlive, {kAcked, kNoErrors, "\"user\": 0", "\"session\": 0"}), 1u);
  EXPECT_EQ(CountWith(peer, cmdLogin, {kAcked, kNoErrors, "\"user\": 10001"}), 1u);

  const std::u16string hundred(100, u'灯');  // 200 bytes of code-page text
  // The limit counts code-page bytes, not characters: 100 characters of two bytes make 200, which
  // is still accepted.
  EXPECT_TRUE(net->SendChat(plat::ToAnsi(hundred)));
  EXPECT_FALSE(net->SendChat(plat::ToAnsi(hundred) + "x"));  // 201 bytes: not sent
  net->SendGameInfoRequest();
  net->SendWinnersRequest();
  net->SendBankerListRequest();
  net->SendApplyBanker();
  net->SendResignBanker();
  net->SendDrawDone();
  net->SendDeskSwitch(1);
  net->SendBet(3, 10000);
  const std::vector<unsigned> sent = {cmdChat,        cmdGameInfoReq, cmdWinnersReq, cmdBankerListReq,
                                      cmdApplyBanker, cmdResignBanker, cmdDrawDone,  cmdDeskSwitch, cmdBet};
  ASSERT_TRUE(PumpUntil([&] { return AllReceived(peer, sent); }, 30000));
  for (unsigned c : sent) {
    // Received(c)[0] exists for each command because the wait above ended only when none of the
    // lists was empty.
    EXPECT_EQ(CountWith(peer, c, {kAcked, kNoErrors}), 1u) << c << ": " << peer.Received(c)[0];
    // Chat is left out of the session check; its own fields are compared below.
    if (c != cmdChat) {
      EXPECT_EQ(CountWith(peer, c, {"\"session\": 5151"}), 1u) << c;
    }
  }
  // 100 characters give n = 200, and the other fields of the message take 33 bytes, so 233 in all.
  EXPECT_EQ(CountWith(peer, cmdChat, {"\"size\": 233", "\"n\": 200", "\"text\": \"" + plat::ToUtf8(hundred) + "\""}), 1u);
  EXPECT_EQ(CountWith(peer, cmdDeskSwitch, {"\"size\": 16", "\"on\": 1"}), 1u);
  EXPECT_EQ(CountWith(peer, cmdBet, {"\"size\": 24", "\"area\": 3", "\"amount\": 10000.0"}), 1u);

  // The answers came back through the proxy to their handlers.
  ASSERT_TRUE(PumpUntil([&] {
    // That a request arrived says nothing about its answer, which crosses the lossy link
    // separately, so the handlers get a wait of their own.
    return Count("15006 ") && Count("150014 ") && Count("150016 ") && Count("150021 ") && Count("150024 ") &&
           Count("150028 ") && Count("17001 ");
  }, 30000));
  EXPECT_EQ(Count("150028 10001 0 3 10000"), 1u);
  // The user logged in with 1000 coins and bet 10000, which leaves -9000. Areas count from 0, so
  // area 3 is the fourth number in the list, and the total repeats the single bet.
  EXPECT_EQ(Count("150024 10001 -9000 0 [0 0 0 10000 0 0 0 0] 10000"), 1u);
  EXPECT_EQ(Count("150014  0 0 0 [排队甲||排队乙|||||||] 0"), 1u);
  EXPECT_EQ(Count("17001 10001 user10001: " + plat::ToUtf8(hundred)), 1u);
  std::string cells;
  // Two digits for each cell, brand then row: cell 5 has brand 1 and row 1 and gives "11". Eight
  // cells make 16 characters, and four rounds make the 32 cells of the message.
  for (int i = 0; i < 4; ++i) cells += "0010203001112131";  // brand i mod 4, row (i div 4) mod 2
  EXPECT_EQ(Count("15006 a0.0 " + cells), 1u);
}

// ===== Notifications ====================================================================

TEST_F(KeshNet, EveryNotificationReachesItsHandlerAndOneCutShortReachesNone) {
  // One notification: the command number, the JSON fields the server builds it from, and the exact
  // line its handler must add to got.
  struct TCase {
    unsigned cmd;
    std::string fields;
    std::string line;
  };
  // Some rows leave values out on purpose to fix what fills the gap: a history of [9] arrives as 9
  // and nine zeros, two cells are followed by thirty zero cells, and missing names stay empty
  // between the bars.
  const std::vector<TCase> cases = {
      {15001, R"({"session": 31, "result": 2, "user": {"id": 77, "nick": "昵称", "coins": 12.5}, "desk": {"state": 1, "remain": 9000, "win": 31, "history": [0,1,2,3,4,5,6,7,8,31]}})",
       "15001 31 2 77 昵称 12.5 desk 1 9000 31 [0 1 2 3 4 5 6 7 8 31]"},
      {15004, R"({"value": 65535})", "15004 65535"},
      {15006, R"({"area_hex": "07", "cells": [[3,1],[2,0]]})",
       "15006 a7.0 3120" + std::string(60, '0')},
      {15008, R"({"coins": -20, "result": 1})", "15008 -20 1"},
      {15012, R"({"winners": [["甲", 5.5], ["乙", 6]]})", "15012 2 甲=5.5 乙=6"},
      {16011, R"({"state": 0, "remain": 30000, "win": 5, "history": [9]})", "16011 desk 0 30000 5 [9 0 0 0 0 0 0 0 0 0]"},
      {16012, R"({"holder": 1, "rounds": 4, "coins": 300, "deposit": 50.5, "banker": 10009})",
       "16012 1 4 300 50.5 10009"},
      {17001, R"({"sender": 10002, "name": "对方", "text": "你好 lamp"})", "17001 10002 对方: 你好 lamp"},
      {150014, R"({"name": "庄家", "rounds": 2, "coins": 8, "deposit": 9, "queue": ["a", "", "c"], "banker": 5})",
       "150014 庄家 2 8 9 [a||c|||||||] 5"},
      {150016, R"({"result": 3})", "150016 3"},
      {150017, R"({"queue": ["", "", "", "", "", "", "", "", "", "最后"]})", "150017 [|||||||||最后]"},
      {150018, R"({"coins": 1e5})", "150018 100000"},
      {150019, R"({"name": "", "rounds": 0, "banker": 0})", "150019  0 0 0 [|||||||||] 0"},
      {150021, R"({"value": 1})", "150021 1"},
      {150022, R"({"coins": 4.25, "reason": 2})", "150022 4.25 2"},
      {150024, R"({"user": 7, "coins": 90, "result": 0, "areas": [1,2,3,4,5,6,7,8], "total": 36})",
       "150024 7 90 0 [1 2 3 4 5 6 7 8] 36"},
      {150026, R"({"amount": 1, "percentage": -3, "coins": 2, "won": 3, "banker_coins": 4, "a": 5, "b": 6})",
       "150026 1 -3 2 3 4 5 6"},
      {150028, R"({"user": 8, "error": 0, "area": 7, "amount": 250})", "150028 8 0 7 250"},
  };
  // The number 18 is written out again below for the refused copies, so a new row must change it
  // in each place.
  ASSERT_EQ(cases.size(), 18u);
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.113"});
  TNetPeer proxy("lossy_proxy.py", {"--listen", "127.0.0.114:44008", "--target", "127.0.0.113:44008",
                                    "--seed", "5", "--drop", "0.1", "--dup", "0.1", "--reorder", "0.1"});
  MakeNet("127.0.0.114");
  // The server learns the client's address (the proxy's side) from a request.
  net->SendGameInfoRequest();
  ASSERT_TRUE(PumpUntil([&] { return Count("15006 ") == 1; }, 20000));
  // Drops the answer that was just awaited, so that from here on got holds only lines of pushed
  // notifications.
  got.clear();
  for (const auto& c : cases) {
    // The shortened copy goes first and the whole one after it, so a refusal must not keep the
    // same command from being handled later.
    Push(peer, c.cmd, c.fields, ", \"cut\": 1");
    Push(peer, c.cmd, c.fields);
  }
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= cases.size(); }, 30000)) << testing::PrintToString(got);
  // The cut copies may come later than the whole ones through the lossy
  // link: wait until each was refused.
  EXPECT_TRUE(PumpUntil([&] { return pump->RefusedCount() >= 18; }, 30000)) << pump->RefusedCount();
  // Compared only after the refusals are in: if a late cut copy had reached a handler, it would
  // show here as an extra line.
  ASSERT_EQ(got.size(), cases.size());
  // The link may change the order, so each line is looked up by itself and must occur exactly
  // once.
  for (const auto& c : cases) EXPECT_EQ(std::count(got.begin(), got.end(), c.line), 1) << c.line;
  EXPECT_EQ(pump->RefusedCount(), 18);
  EXPECT_GE(QzCount("DispatchPack Cmd:"), 1u);  // rate-limited
}

// ===== The pump ==========================================================================

TEST_F(KeshNet, SixtyQueuedMessagesAreHandledFiftyOneThenNine) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.115"});
  MakeNet("127.0.0.115");
  // The client has sent nothing yet, so the server does not know its address and the push has to
  // name it.
  peer.Control("{\"push\": 15004, \"fields\": {\"value\": 1}, \"repeat\": 60, \"to\": \"" + Client() + "\"}");
  // Waits in real time without running the loop, so that the whole burst is queued before the
  // first tick.
  ASSERT_TRUE(WaitReal([&] { return net->QueuedCount() == 60; }));
  auto& loop = plat::GuiManualLoop();
  loop.RunFor(1);
  // One tick stops after 51 messages even though more are waiting; 60 - 51 = 9 stay queued for the
  // next one.
  EXPECT_EQ(got.size(), 51u);
  EXPECT_EQ(net->QueuedCount(), 9);
  loop.RunFor(1);
  EXPECT_EQ(got.size(), 60u);
}

TEST_F(KeshNet, KeepAliveOnTheFirstTickThenOnlyAfterMoreThanTwentySeconds) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.116"});
  MakeNet("127.0.0.116");
  net->UserID = 10001;
  auto& loop = plat::GuiManualLoop();
  loop.RunFor(1);  // tick 20,001
  ASSERT_TRUE(peer.WaitReceived(cmdKeepAlive, 1, 3000));
  loop.RunFor(20000);  // tick 40,001: exactly 20,000 ms later, not more
  // The loop's clock is virtual but the server runs in real time, so a wrongly sent datagram needs
  // real time to arrive before its absence means anything.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(peer.Received(cmdKeepAlive).size(), 1u);
  loop.RunFor(1);
  ASSERT_TRUE(peer.WaitReceived(cmdKeepAlive, 2, 3000));
  // The second keep-alive left at 40,002 and the clock now reads 60,002, again exactly 20,000
  // later. The period is therefore measured from the last one sent.
  loop.RunFor(20000);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(peer.Received(cmdKeepAlive).size(), 2u);
  EXPECT_EQ(CountWith(peer, cmdKeepAlive, {kAcked, kNoErrors, "\"size\": 12", "\"user\": 10001"}), 2u);
}

TEST_F(KeshNet, SessionIsZeroBeforeTheLoginAnswerAndTheAnswersAfter) {
  // Above 2,147,483,647, so a session handled as a signed 32-bit number at some step would come
  // back negative.
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.117", "--session", "4000000000"});
  MakeNet("127.0.0.117");
  // Replaces the recording handler, so no line goes to got; the wait below watches SessionID
  // instead.
  pump->Handlers.DoLoginAns = [&](const TKeshLoginAns& a) {
    if (a.Result == 0) net->SessionID = a.Session;
  };
  net->SendLogin(10001, "secret");
  net->SendBankerListRequest();  // before the answer
  ASSERT_TRUE(PumpUntil([&] { return net->SessionID != 0; }));
  net->SendBankerListRequest();
  ASSERT_TRUE(peer.WaitReceived(cmdBankerListReq, 2, 5000));
  EXPECT_EQ(CountWith(peer, cmdBankerListReq, {"\"session\": 0}"}), 1u);
  EXPECT_EQ(CountWith(peer, cmdBankerListReq, {"\"session\": 4000000000}"}), 1u);
}

TEST_F(KeshNet, MessagesFromAnotherPortAreDroppedWithALogLine) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.118"});
  MakeNet("127.0.0.118");
  // Both pushes carry the same command and differ in the sending port and the value, so the value
  // tells which one got through.
  Push(peer, cmdCounter, "{\"value\": 5}", ", \"via\": \"other\", \"to\": \"" + Client() + "\"");
  Push(peer, cmdCounter, "{\"value\": 6}", ", \"to\": \"" + Client() + "\"");
  ASSERT_TRUE(PumpUntil([&] { return Count("15004 6") == 1; }));
  // The two senders have no order between them, so 5 gets another 200 ms to turn up after 6 was
  // handled.
  PumpFor(200);
  EXPECT_EQ(got, std::vector<std::string>{"15004 6"});
  // The text stops at the colon because the other port is not known in advance.
  ASSERT_TRUE(WaitReal([&] { return QzCount("kesh_NetMng dropped Cmd:15004 from 127.0.0.118:") == 1; }));
  EXPECT_EQ(QzCount("from 127.0.0.118:44008"), 0u);
}

TEST_F(KeshNet, AThrowingHandlerDoesNotStopThePump) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.119"});
  MakeNet("127.0.0.119");
  int calls = 0;
  pump->Handlers.DoCounter = [&](const TKeshCounter& c) {
    ++calls;
    // Thrown after the call was counted but before the line is recorded, hence three calls and two
    // lines.
    if (c.Value == 1) throw std::runtime_error("bad table state");
    got.push_back("15004 " + std::to_string(c.Value));
  };
  for (int v = 1; v <= 3; ++v) Push(peer, cmdCounter, "{\"value\": " + std::to_string(v) + "}", ", \"to\": \"" + Client() + "\"");
  ASSERT_TRUE(WaitReal([&] { return net->QueuedCount() == 3; }));
  // All three messages are handled in this one tick, so the exception has to be caught around each
  // message, not around the whole batch.
  plat::GuiManualLoop().RunFor(1);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(got, (std::vector<std::string>{"15004 2", "15004 3"}));
  EXPECT_TRUE(WaitReal([&] { return QzCount("DispatchPack Cmd:15004 Error:bad table state") == 1; }));
}

// A handler that runs a nested loop (a modal box) does not hold the
// received-message list: the receive thread keeps taking messages and the
// server keeps getting its acknowledgements meanwhile.
TEST_F(KeshNet, WhileAHandlerRunsANestedLoopTheServerStillGetsAcknowledgements) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.120"});
  MakeNet("127.0.0.120");
  bool queued_meanwhile = false, acked_meanwhile = false;
  pump->Handlers.DoCounter = [&](const TKeshCounter& c) {
    got.push_back("15004 " + std::to_string(c.Value));
    // Only the first message runs the nested loop; the second one records its line and returns.
    if (c.Value != 1) return;
    Push(peer, cmdCounter, "{\"value\": 2}", ", \"to\": \"" + Client() + "\"");
    auto& loop = plat::GuiLoop();
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The five-second limit turns a blocked receive thread into a failed expectation instead of a
    // test that hangs.
    while (std::chrono::steady_clock::now() < end && !(queued_meanwhile && acked_meanwhile)) {
      loop.ProcessPending();
      queued_meanwhile = net->QueuedCount() == 1;
      // The status is asked for only once message 2 is queued here. Before that, nothing pending
      // could simply mean that the server had not sent it yet.
      if (queued_meanwhile && !acked_meanwhile) {
        peer.Control("{\"status\": 1}");
        std::this_thread::sleep_for(20ms);
        acked_meanwhile = !peer.Find({"STATUS {\"pending\": 0,"}).empty();
      }
      std::this_thread::sleep_for(1ms);
    }
  };
  Push(peer, cmdCounter, "{\"value\": 1}", ", \"to\": \"" + Client() + "\"");
  ASSERT_TRUE(WaitReal([&] { return net->QueuedCount() == 1; }));
  // This one run handles message 1 and then message 2, which arrived only while the handler of the
  // first was still running.
  plat::GuiManualLoop().RunFor(1);
  EXPECT_TRUE(queued_meanwhile);
  EXPECT_TRUE(acked_meanwhile);
  EXPECT_EQ(got, (std::vector<std::string>{"15004 1", "15004 2"}));
}

TEST_F(KeshNet, AMessageOverTheCopyRoomIsRemovedUnread) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.121"});
  MakeNet("127.0.0.121");
  // Builds a counter message of size bytes in hex: four command bytes, low byte first (15004 is
  // 0x3A9C), one value byte and zeros for the rest. With size 6 that is 4 + 1 + 1 bytes, or 12
  // digits. The size must be at least 5, since size - 5 is unsigned.
  auto raw = [&](std::size_t size, std::uint8_t value) {
    std::string hex = "9c3a0000" + std::string(2, '0');  // 15004
    hex[8] = "0123456789abcdef"[value >> 4];
    hex[9] = "0123456789abcdef"[value & 15];
    hex += std::string(2 * (size - 5), '0');
    peer.Control("{\"push\": \"raw\", \"hex\": \"" + hex + "\", \"to\": \"" + Client() + "\"}");
  };
  // One byte over the room, then exactly the room, then a small one. The second still counts as
  // value 2, so surplus bytes after the value do no harm.
  raw(51209, 1);
  raw(51208, 2);
  raw(6, 3);
  ASSERT_TRUE(WaitReal([&] { return net->QueuedCount() == 3; }, 10000));
  // A single tick must get past the oversized message; left at the head of the queue, it would
  // hold up the two behind it.
  plat::GuiManualLoop().RunFor(1);
  EXPECT_EQ(got, (std::vector<std::string>{"15004 2", "15004 3"}));
  EXPECT_EQ(net->QueuedCount(), 0);
  EXPECT_TRUE(WaitReal([&] { return QzCount("GetFirst Error Size:51209") == 1; }));
}

// There is no expectation about the result: the test passes when three rounds of tearing down
// under traffic end without a crash or a hang.
TEST_F(KeshNet, DestroyedWhileTheServerFloodsIt) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.122"});
  for (int round = 0; round < 3; ++round) {
    MakeNet("127.0.0.122");
    peer.Control("{\"push\": 150028, \"fields\": {\"user\": 1, \"area\": 2, \"amount\": 5}, \"repeat\": 400, \"pace\": 64, "
                 "\"to\": \"" + Client() + "\"}");
    // More than 20 of the 400 messages have come, so the teardown falls in the middle of the
    // stream.
    ASSERT_TRUE(WaitReal([&] { return net->QueuedCount() > 20; }));
    Tick();
    // The pump is destroyed before the connection whose messages it hands out.
    pump.reset();
    net.reset();  // messages keep arriving while the endpoint goes
  }
}

TEST_F(KeshNet, LogoutReachesTheServerAsFiveUnacknowledgedRequests) {
  TNetPeer peer("lamp_server.py", {"--bind", "127.0.0.124"});
  MakeNet("127.0.0.124");
  pump->SetEnabled(false);
  net->UserID = 10001;
  net->SessionID = 0;
  net->SendLogout();
  ASSERT_TRUE(peer.WaitReceived(cmdLogout, 5, 5000));
  // The requests are of the one-try kind, marked kOnce instead of kAcked. Nothing resends a lost
  // one, so five copies stand in for the acknowledgement.
  EXPECT_EQ(CountWith(peer, cmdLogout, {kOnce, kNoErrors, "\"size\": 12", "\"user\": 10001"}), 5u);
}

// ===== Logout on the virtual clock =======================================================

namespace {

// Records the virtual tick of every datagram the client sends.
class TTimedSocket : public pelutest::TMemSocket {
 public:
  using TMemSocket::TMemSocket;
  // Records before passing on, so a call is noted even when the base class drops the datagram
  // because the socket is not active.
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) override {
    Ticks.push_back(plat::GetTickCount());
    Sizes.push_back(Size);
    TMemSocket::Send(IP, Port, Buf, Size);
  }
  // Both lists grow by one entry per call, so the same index in each belongs to the same datagram.
  std::vector<Cardinal> Ticks;
  std::vector<Integer> Sizes;
};

}  // namespace

TEST_F(KeshNet, LogoutIsFiveSingleDatagramsFifteenMillisecondsApart) {
  // Declared before the socket, which keeps a reference to it, so that it is destroyed after it.
  pelutest::TMemNet memnet;
  TIntf<TTimedSocket> sock(new TTimedSocket(memnet, Ip("127.0.0.1")));
  Tkesh_NetMng::TOptions o;
  o.Mode = TqzudpServer::TWorkMode::Manual;
  o.Socket = sock;
  MakeNet("127.0.0.123", std::move(o));
  pump->SetEnabled(false);
  net->UserID = 10001;
  net->SessionID = 9;
  // Clears the queue and both lists so that only datagrams sent by SendLogout are measured.
  memnet.Take();
  sock->Ticks.clear();
  sock->Sizes.clear();
  net->SendLogout();
  // Checked straight after the call: all five have left by the time SendLogout returns, and the
  // virtual clock has moved on between them.
  ASSERT_EQ(sock->Ticks.size(), 5u);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_GE(sock->Ticks[i] - sock->Ticks[i - 1], 15u) << i;
  // Four gaps of at least 15 ms take 60 ms or more; staying under 75 means that the delays
  // together add less than one further gap.
  EXPECT_LT(sock->Ticks[4] - sock->Ticks[0], 75u);
  // One fragment each: 25 header bytes, the 12-byte request, the end byte.
  for (Integer s : sock->Sizes) EXPECT_EQ(s, 38);
  EXPECT_EQ(net->Server->SendListCount(), 0);  // nothing waits for an acknowledgement
  pump.reset();
  net.reset();  // before the in-memory network it sends into
}
