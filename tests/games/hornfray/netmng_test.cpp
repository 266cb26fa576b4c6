// The bull-game client's connection and main window against the scripted
// bull-game server on real loopback sockets (directly and through the lossy
// proxy). The GUI loop is the manual pump on the virtual clock, so ticks
// and heartbeat periods are exact; the peers run in real time and report
// every request they decoded and checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include <cstdlib>

#include "answers.h"
#include "skinned_fixture.h"
#include "gfx.h"
#include "path.h"
#include "text.h"
#include "uMainForm.h"
#include "uNetMng.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window.h"
#include "../../support/lsan_fonts.h"  // text is laid out with pango

using namespace bulltest;

namespace {

// Drives the client over real sockets: a scripted peer pushes bytes to the client's own port, the
// client caches them, and ticks of the manual loop hand them to OnPack. OnPack notes each message
// in raw, may throw on request, then dispatches it, and the recorded handlers add a line to texts.
// Tests therefore compare raw (what was delivered) with texts (what was accepted), and ask the
// peer what it decoded. Network waits use real time while client periods use the virtual clock, so
// a test first waits for arrival and then advances the loop. A second fixture does the same
// through the main window, from command line to logout.
class NetMngTest : public BullFixture {
 protected:
  // One entry per message handed to OnPack, taken before dispatch, so messages that the dispatcher
  // ignores or that end in a throw are counted too.
  struct TRaw {
    Cardinal cmd;
    Integer size;
  };

  // The port is fixed, so the peer or proxy must already listen on this address at kServerPort.
  // The handlers are wired to texts before OnPack is connected, so no delivered message can miss
  // its recorder.
  void MakeNet(const char* server) {
    net = std::make_unique<TNetMng>();
    net->SetServerIP(Ip(server));
    net->SetServerPort(TNetMng::kServerPort);
    answers::Record(disp.Handlers, texts);
    net->SetOnPack(MakeMethod<&NetMngTest::OnPack>(static_cast<NetMngTest*>(this)));
  }
  void OnPack(Cardinal IP, Word Port, const void* Buf, Integer Size) {
    // A message shorter than four bytes has no full command and is noted as command 0; reading it
    // would go past the end of the buffer.
    raw.push_back({Size >= 4 ? TNetReader(Buf, static_cast<std::size_t>(Size)).U32(0) : 0, Size});
    // The message is already in raw here, so throwAt counts from 1: with 3, the third message is
    // noted but never dispatched. Zero disables it, and as raw only grows it throws once.
    if (throwAt && raw.size() == throwAt) throw std::runtime_error("handler failed");
    disp.Dispatch(IP, Port, Buf, Size);
  }
  void TearDown() override {
    // net is declared before raw and texts, so plain member destruction would remove it after
    // them, while it could still call OnPack. It is ended here, before anything it calls into.
    net.reset();
    BullFixture::TearDown();
  }
  // Pushes a message from the peer straight to our endpoint.
  void Push(TNetPeer& peer, const std::vector<Byte>& bytes, const std::string& extra = "") {
    peer.Control("{\"push\": \"raw\", \"hex\": \"" + Hex(bytes) + "\", \"to\": \"127.0.0.1:" +
                 std::to_string(net->LocalPort()) + "\"" + extra + "}");
  }
  bool Seen(const std::string& prefix) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  }

  std::unique_ptr<TNetMng> net;
  TBullDispatcher disp;
  std::vector<std::string> texts;
  std::vector<TRaw> raw;
  // Position in raw, counted from 1, of the message whose handling throws; 0 means none.
  std::size_t throwAt = 0;
};

// Eight bytes: the command at offset 0 and the user id at 4. The id comes back in the recorded
// text, "leave 7" for 7, which lets tests check order and loss.
std::vector<Byte> UserLeave(Cardinal id) {
  TNetRecord r(8);
  r.U32(0, bull::cmdUserLeave);
  r.U32(4, id);
  return answers::Take(r);
}

}  // namespace

// ===== Drain and heartbeat ==========================================================

TEST_F(NetMngTest, TwentyFiveQueuedMessagesAreHandledTenTenFiveInOrder) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.65"});
  ASSERT_EQ(peer.Port(), 44015);
  MakeNet("127.0.0.65");
  for (Cardinal i = 1; i <= 25; ++i) Push(peer, UserLeave(i));
  // All 25 must be cached before the first tick; otherwise the first batch could be short and the
  // counts below would depend on network timing.
  ASSERT_TRUE(WaitReal([&] { return net->CachedCount() == 25; }));
  auto& loop = plat::GuiManualLoop();
  // A tick takes at most ten messages, so the running totals are 10, 20 and then 25 with the last
  // five.
  for (std::size_t handled : {10u, 20u, 25u}) {
    loop.RunFor(1);
    EXPECT_EQ(raw.size(), handled);
  }
  ASSERT_EQ(texts.size(), 25u);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], "leave " + std::to_string(i + 1));
}

TEST_F(NetMngTest, AThrowingHandlerEndsItsTickAndTheRestComeNextTick) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.73"});
  MakeNet("127.0.0.73");
  throwAt = 3;
  for (Cardinal i = 1; i <= 25; ++i) Push(peer, UserLeave(i));
  ASSERT_TRUE(WaitReal([&] { return net->CachedCount() == 25; }));
  auto& loop = plat::GuiManualLoop();
  // The third message throws and ends the first tick at 3. Full batches of ten follow, giving 13
  // and 23, and the last two make 25.
  for (std::size_t handled : {3u, 13u, 23u, 25u}) {
    loop.RunFor(1);
    EXPECT_EQ(raw.size(), handled);
  }
  // The message being handled is lost; the others all arrive in order.
  ASSERT_EQ(texts.size(), 24u);
  EXPECT_EQ(texts[1], "leave 2");
  EXPECT_EQ(texts[2], "leave 4");
  EXPECT_EQ(texts.back(), "leave 25");
  EXPECT_EQ(log.Count("handler failed"), 1u);
}

TEST_F(NetMngTest, HeartbeatAtTheFirstTickThenOnlyAfterTenSecondsWhateverTheTraffic) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.63"});
  MakeNet("127.0.0.63");
  // There is no login in this test, so the user id that the heartbeat header must carry is set by
  // hand.
  net->_UserID = 10001;
  auto& loop = plat::GuiManualLoop();
  loop.RunFor(1);  // tick 20,001: the first heartbeat
  ASSERT_TRUE(peer.WaitReceived(bull::cmdHeartbeat, 1, 3000));
  // A message every second; the heartbeat still waits its 10,000 ms.
  for (Cardinal s = 1; s <= 10; ++s) {
    Push(peer, UserLeave(s));
    // Waiting for each message to be cached ensures that the following second really has traffic
    // to handle.
    ASSERT_TRUE(WaitReal([&] { return net->CachedCount() == 1; }));
    loop.RunFor(1000);
  }
  // An unwanted heartbeat can only be ruled out by giving it real time to reach the peer; the
  // virtual clock does not move meanwhile.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(raw.size(), 10u);
  EXPECT_EQ(peer.Received(bull::cmdHeartbeat).size(), 1u);  // 10,000 ms: not more than
  // The first heartbeat went at 20,001 and the clock now reads 30,001, a gap of exactly 10,000.
  // One more millisecond makes 10,001 and releases the second.
  loop.RunFor(1);
  ASSERT_TRUE(peer.WaitReceived(bull::cmdHeartbeat, 2, 3000));
  // Again exactly 10,000 ms after the last heartbeat, so the count must stay at two.
  loop.RunFor(10000);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(peer.Received(bull::cmdHeartbeat).size(), 2u);
  // Sent once each, never for acknowledgement, header as the server expects.
  EXPECT_EQ(CountWith(peer, bull::cmdHeartbeat, {kOnce, kNoErrors, "\"user\": 10001"}), 2u);
}

// ===== Answers ==========================================================================

TEST_F(NetMngTest, EveryAnswerReachesTheDispatcherOnlyAtItsExactSize) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.66"});
  MakeNet("127.0.0.66");
  const auto cases = answers::Cases();
  std::vector<Cardinal> cmds;
  for (auto& c : cases) cmds.push_back(c.Cmd);
  // The lists are compared in order, so a command added to the dispatcher without a sample answer
  // fails here.
  ASSERT_EQ(cmds, TBullDispatcher::Commands());  // all 25, none left out
  std::map<Cardinal, std::size_t> size;
  for (auto& c : cases) size[c.Cmd] = c.Bytes.size();
  EXPECT_EQ(size[bull::cmdUserList], 112u);  // n = 3
  EXPECT_EQ(size[bull::cmdBankerGetAns], 9u);

  for (auto& c : cases) {
    // Each answer goes out one byte short, one byte long and exact. All three reach OnPack, but
    // only the exact one may produce a text.
    std::vector<Byte> shorter(c.Bytes.begin(), c.Bytes.end() - 1), longer = c.Bytes;
    longer.push_back(0);
    Push(peer, shorter);
    Push(peer, longer);
    Push(peer, c.Bytes);
  }
  // The largest message the cache takes arrives; one byte more is dropped.
  // Commands 999 and 998 are known to no handler.
  auto unknown = [](Cardinal cmd, std::size_t size) {
    TNetRecord r(size);
    r.U32(0, cmd);
    for (std::size_t i = 4; i < size; ++i) r.U8(i, static_cast<Byte>(i));
    return answers::Take(r);
  };
  Push(peer, unknown(999, 51200));
  Push(peer, unknown(998, 51201));
  // A login answer from the server's address but another port: dropped
  // before the cache, like anything else from there.
  std::vector<Byte> stranger = cases[0].Bytes;
  // Makes sure the first case is the login answer, since the copy sent from the wrong port is
  // built from it.
  ASSERT_EQ(stranger[0], bull::cmdLoginAns);
  // The changed byte keeps this copy from being identical to the genuine login answer.
  stranger[4] = 1;
  Push(peer, stranger, ", \"via\": \"other\"");

  ASSERT_TRUE(PumpUntil([&] { return texts.size() >= cases.size() && raw.size() >= 3 * cases.size() + 1; }));
  // Extra pumping lets late or surplus messages show up before the exact counts are checked.
  PumpFor(300);
  std::vector<std::string> expected;
  for (auto& c : cases) expected.push_back(c.Text);
  std::vector<std::string> got = texts;
  // Both sides are sorted because this test checks which answers were accepted, not the order in
  // which they arrived.
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  // Three sizes for each answer plus the one large unknown message: 3 x 25 + 1 = 76. The oversized
  // message and the one from the other port must not add to it.
  EXPECT_EQ(raw.size(), 3 * cases.size() + 1);  // every size reached the handler
  EXPECT_EQ(std::count_if(raw.begin(), raw.end(), [](const TRaw& r) { return r.cmd == 999 && r.size == 51200; }), 1);
  EXPECT_EQ(std::count_if(raw.begin(), raw.end(), [](const TRaw& r) { return r.cmd == 998; }), 0);
  // The two drops are the 51,201-byte message and the one from the other port.
  EXPECT_EQ(log.Count("TNetMng: dropped 2 from 127.0.0.66:"), 1u);
}

// ===== Requests ==========================================================================

TEST_F(NetMngTest, EveryRequestReachesTheServerThroughALossyLink) {
  const std::string pass = "牛牛密码", bank = "银行 密码";
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.70", "--password", pass, "--bank-password", bank,
                                   "--session", "5151", "--ticket-price", "2"});
  // The client knows only the proxy's address; the proxy listens on the client's fixed port and
  // forwards to the real server. The seed is fixed, while drops, duplicates and reordering are
  // each set to 0.1.
  TNetPeer proxy("lossy_proxy.py", {"--listen", "127.0.0.71:44015", "--target", "127.0.0.70:44015",
                                    "--seed", "7", "--drop", "0.1", "--dup", "0.1", "--reorder", "0.1"});
  ASSERT_EQ(proxy.Port(), 44015);
  for (const std::string& s : {pass, bank})
    secrets.insert(secrets.end(), {s, plat::ToUtf8(v4Func.Md5(plat::FromUtf8(s)))});
  MakeNet("127.0.0.71");

  net->SendLogin(10001, plat::FromUtf8(pass));
  ASSERT_TRUE(PumpUntil([&] { return Seen("login "); }, 20000));
  ASSERT_EQ(texts[0].rfind("login e0 s5151 {10001 ", 0), 0u) << texts[0];
  // No main window is here to take the session from the login answer, so it is set by hand. It
  // must come before the other requests, whose headers are checked for 5151.
  net->SetSessionID(5151);
  const std::string fingerprint = plat::ToUtf8(v4Func.GetHardWareMd5Str()).substr(0, 20);
  ASSERT_EQ(fingerprint.size(), 20u);
  EXPECT_EQ(CountWith(peer, bull::cmdLogin, {kAcked, kNoErrors, "\"fingerprint\": \"" + fingerprint + "\""}), 1u);

  const std::u16string chat(1024, u'牛');
  net->SendChat(chat);
  net->SendChat(chat + u'牛');  // 1,025 characters: not sent
  net->SendBetting(2, 150.5);
  net->SendGetBank(100, plat::FromUtf8(bank));
  net->SendSaveBank(50);
  TCItemA tickets;
  tickets.Count = 20;
  double total = 0;
  for (Integer i = 0; i < 20; ++i) {
    // Ticket 19 gets the numbers 9, 22 % 10 = 2 and 133 % 10 = 3 with count 20, the entry looked
    // for below. At 2 per unit the total is 2 x (1 + ... + 20) = 420.
    tickets.List[static_cast<std::size_t>(i)] = {{i % 10, (i + 3) % 10, (i * 7) % 10}, 1 + i};
    total += 2.0 * (1 + i);
  }
  EXPECT_TRUE(net->SendCBet(tickets, total));
  net->SendRefresh();
  net->SendBankerGet();
  net->SendBankerCancel();
  net->SendGetCHis();
  net->SendLogGetMoney(5);

  // Command numbers of the ten requests sent after the login; the overlong chat must leave no
  // second 52.
  const std::vector<Cardinal> sent = {52, 280, 53, 57, 59, 570, 21, 23, 64, 122};
  ASSERT_TRUE(PumpUntil([&] {
    return std::all_of(sent.begin(), sent.end(), [&](Cardinal c) { return !peer.Received(c).empty(); });
  }, 30000));
  // And their answers came back through the proxy.
  ASSERT_TRUE(PumpUntil([&] {
    // Nine prefixes for ten requests: for SendLogGetMoney only the arrival at the server is
    // checked.
    for (const char* a : {"chat 10001 ", "bet 10001 p2 150.5 r0", "getbank 10001 e0 bank", "savebank 10001 e0 bank", "cbet 10001 #100 20 ", "refresh 10001 e0",
                          "bankerget 10001 r0", "bankercancel 10001 r0", "chis 10001 e0 2 "})
      if (!Seen(a)) return false;
    return true;
  }, 30000));
  PumpFor(300);
  for (Cardinal c : sent) {
    // Exactly one of each, although the proxy loses and repeats packets: a resent request must not
    // be taken twice.
    EXPECT_EQ(peer.Received(c).size(), 1u) << c;
    EXPECT_EQ(CountWith(peer, c, {kAcked, kNoErrors, "\"user\": 10001", "\"session\": 5151"}), 1u) << c;
  }
  const std::string chatText = plat::ToUtf8(chat);
  // 1,024 UTF-16 units of two bytes make n = 2048; the message adds 16 more bytes, hence 2064.
  EXPECT_EQ(CountWith(peer, 52, {"\"size\": 2064", "\"n\": 2048", "\"text\": \"" + chatText + "\""}), 1u);
  EXPECT_EQ(CountWith(peer, 280, {"\"pos\": 2", "\"amount\": 150.5"}), 1u);
  EXPECT_EQ(CountWith(peer, 53, {"\"amount\": 100.0"}), 1u);
  EXPECT_EQ(peer.Find({"wrong_password"}).size(), 0u);
  EXPECT_EQ(CountWith(peer, 57, {"\"amount\": 50.0"}), 1u);
  EXPECT_EQ(CountWith(peer, 59, {"\"count\": 20", "\"total\": 420.0", "{\"num\": [9, 2, 3], \"count\": 20}"}), 1u);
  EXPECT_EQ(CountWith(peer, 122, {"\"amount\": 5.0"}), 1u);
}

TEST_F(NetMngTest, DestroyedWhileMessagesArriveNothingIsCalledAfterwards) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.76"});
  MakeNet("127.0.0.76");
  Push(peer, UserLeave(1), ", \"repeat\": 3000, \"pace\": 40");
  // The loop is not pumped here, so messages pile up and the client is destroyed with a filled
  // cache and more still arriving.
  ASSERT_TRUE(WaitReal([&] { return net->CachedCount() > 100; }));
  // The endpoint's threads are joined before the cache goes: a message
  // arriving now must find neither a freed cache nor a freed owner.
  net.reset();
  const std::size_t handled = raw.size();
  std::this_thread::sleep_for(300ms);
  // Pumping also gives any loop callback left behind by the destroyed client its chance to fire.
  PumpFor(50);
  EXPECT_EQ(raw.size(), handled);
}

TEST_F(NetMngTest, LotteryTicketsOutsideZeroToTwentyAreRefused) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.72", "--session", "0"});
  MakeNet("127.0.0.72");
  net->_UserID = 10001;
  TCItemA t;
  // 21 is the first count above the limit; -1 and 1,000,000 cover a negative and a far too large
  // value. Each refusal must return false and be logged once.
  for (Integer count : {21, -1, 1000000}) {
    t.Count = count;
    EXPECT_FALSE(net->SendCBet(t, 2));
    EXPECT_EQ(log.Count("SendCBet: " + std::to_string(count) + " tickets refused"), 1u);
  }
  t.Count = 0;
  EXPECT_TRUE(net->SendCBet(t, 0));
  ASSERT_TRUE(peer.WaitReceived(bull::cmdCBet, 1, 5000, [] { Tick(); }));
  PumpFor(300);
  // Only the empty bet arrived, so the three refused ones never left the client.
  EXPECT_EQ(peer.Received(bull::cmdCBet).size(), 1u);
  EXPECT_EQ(CountWith(peer, bull::cmdCBet, {kNoErrors, "\"count\": 0"}), 1u);
}

// ===== Main window =====================================================================

namespace {

// Builds the real main window from a command line and counts in terminated how often it asks the
// program to quit.
class MainFormTest : public BullFixture {
 protected:
  void MakeForm(std::vector<Utf8String> params) {
    // The table's skin from the built application folder.
    SetUpSkins();
    // The folder is made once per test and reused, since a test may build several windows in turn.
    if (!app) app = std::make_unique<AppFolder>();
    form = std::make_unique<TfrmMainForm>(std::move(params), [this] { ++terminated; });
  }
  void TearDown() override {
    // The window goes first: it was made on top of the application folder, and its quit callback
    // writes to this fixture.
    form.reset();
    app.reset();
    BullFixture::TearDown();
  }
  // Fields are joined by "|": the address as a number, 0, the user id and the password, as in
  // "<number>|0|10001|pw".
  static Utf8String CmdLine(const char* ip, const std::string& pass) {
    return std::to_string(Ip(ip)) + "|0|10001|" + pass;
  }
  // Logs in through the window against a peer expecting pass.
  void LogIn(TNetPeer& peer, const char* ip, const std::string& pass) {
    MakeForm({CmdLine(ip, pass)});
    form->ShowMain();
    ASSERT_TRUE(PumpUntil([&] { return form->NetMng().GetSessionID() == 4242; }));
    EXPECT_EQ(form->NetMng()._UserID, 10001u);
    EXPECT_EQ(CountWith(peer, bull::cmdLogin, {kNoErrors}), 1u);
  }
  std::unique_ptr<AppFolder> app;
  std::unique_ptr<TfrmMainForm> form;
  int terminated = 0;
};

}  // namespace

TEST_F(MainFormTest, CloseButtonSendsThirtyLogoutsOnceEach) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.67", "--password", "a b", "--session", "4242"});
  secrets = {"a b"};
  LogIn(peer, "127.0.0.67", "a b");
  EXPECT_EQ(form->UserPass(), u"a b");
  // The skin's close button, clicked where the window shows it.
  const TvgRect b = form->SkinMng().B_Close->GetAbsoluteRect();
  plat::headless::Click(form->GetWindow(), static_cast<int>((b.Left + b.Right) / 2),
                        static_cast<int>((b.Top + b.Bottom) / 2));
  EXPECT_EQ(terminated, 1);
  EXPECT_FALSE(form->Visible());
  // Closing sends the first ten; the destructor adds its own twenty, which makes thirty in all.
  // The peer must outlive the window to count them.
  ASSERT_TRUE(peer.WaitReceived(bull::cmdLogOut, 10, 3000));
  form.reset();
  ASSERT_TRUE(peer.WaitReceived(bull::cmdLogOut, 30, 3000));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(peer.Received(bull::cmdLogOut).size(), 30u);
  EXPECT_EQ(CountWith(peer, bull::cmdLogOut, {kOnce, kNoErrors, "\"session\": 4242"}), 30u);
}

TEST_F(MainFormTest, DestructorAloneSendsTwentyLogouts) {
  TNetPeer peer("bull_server.py", {"--bind", "127.0.0.74", "--password", "pw", "--session", "4242"});
  LogIn(peer, "127.0.0.74", "pw");
  form.reset();
  ASSERT_TRUE(peer.WaitReceived(bull::cmdLogOut, 20, 3000));
  // Leaves time for a surplus logout to arrive, so that the exact count means something.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(CountWith(peer, bull::cmdLogOut, {kOnce, kNoErrors}), 20u);
  // Destroying the window without closing it must not ask the program to quit.
  EXPECT_EQ(terminated, 0);
}

TEST_F(MainFormTest, RefusedLoginShowsWhyAndQuits) {
  const struct {
    const char* error;
    const char* ip;
    const char16_t* text;
  } cases[] = {{"2", "127.0.0.68", u"金币不足,无法进入房间"}, {"1", "127.0.0.69", u"登陆失败"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Dialogs and the quit count carry over between cases, so both are cleared to let each case
    // expect exactly one box.
    plat::HeadlessDialogBackend().Reset();
    terminated = 0;
    TNetPeer peer("bull_server.py", {"--bind", c.ip, "--password", "pw", "--error", c.error});
    MakeForm({CmdLine(c.ip, "pw")});
    form->ShowMain();
    ASSERT_TRUE(PumpUntil([&] { return terminated > 0; }));
    const auto& boxes = plat::HeadlessDialogBackend().Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, c.text);
    EXPECT_EQ(boxes[0].Caption, u"提示");
    EXPECT_EQ(form->NetMng().GetSessionID(), 0u);
    // Ends this window while its peer still runs and before the next case builds another.
    form.reset();
  }
}

TEST_F(MainFormTest, WithoutParametersItQuitsBeforeContactingAnyone) {
  MakeForm({});
  form->ShowMain();
  EXPECT_EQ(terminated, 1);
  // The address is still zero, so the window gave up before it configured the connection.
  EXPECT_EQ(form->NetMng().GetServerIP(), 0u);
  // The skin's "bg" gives the window its size.
  EXPECT_EQ(form->GetWindow().Bounds().Width(), static_cast<int>(form->SkinMng().bg->Width()));
  EXPECT_EQ(form->GetWindow().Bounds().Height(), static_cast<int>(form->SkinMng().bg->Height()));
}
