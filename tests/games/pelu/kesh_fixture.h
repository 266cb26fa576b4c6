// Shared pieces of the lamp-wheel client's network tests: the class
// library brought up with its log lines collected, the GUI loop as the
// manual pump on the virtual clock (started above 20,000 ms, so the first
// tick sends a keep-alive), the connection and its pump, and handlers that
// write each message they get as one line of text.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../client/core/netpeer.h"
#include "../../support/net_test_util.h"
#include "clock.h"
#include "loop.h"
#include "pelu_test_util.h"
#include "text.h"
#include "ukesh_NetMng.h"
#include "ukesh_PackPump.h"

namespace keshtest {

using namespace std::chrono_literals;
using namespace kesh;

// inet_addr gives the address in network byte order, and all bits set for text that is not a
// dotted IPv4 address, so a mistyped address does not fail here.
inline Cardinal Ip(const char* text) { return inet_addr(text); }

inline std::string Utf8(const AnsiString& s) { return plat::AnsiToUtf8(s); }

// %g keeps six significant digits and drops trailing zeros: 5000 gives "5000" and 0.5 gives "0.5",
// but 1234567 gives "1.23457e+06". Expected lines must use that form, and two large amounts that
// differ only past the sixth digit read the same.
inline std::string Num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// Each handler appends one line: the command, then its fields.
inline void RecordAll(TKeshHandlers& h, std::vector<std::string>& out) {
  // Shared by the login answer and 16011, so both write a desk alike: state, remaining ms, winning
  // cell, then the history in brackets, as in "desk 1 0 9 [3 4 ...]".
  auto desk = [](const TKeshDesk& d) {
    std::string s = "desk " + std::to_string(d.State) + " " + std::to_string(d.RemainMs) + " " +
                    std::to_string(d.WinCell) + " [";
    for (int i = 0; i < kHistory; ++i) s += (i ? " " : "") + std::to_string(d.History[static_cast<std::size_t>(i)]);
    return s + "]";
  };
  // Names are joined with "|": two names give "[a|b]". An empty queue gives "[]", and so does a
  // queue holding one empty name.
  auto queue = [](const TKeshQueue& q) {
    std::string s = "[";
    for (std::size_t i = 0; i < q.Names.size(); ++i) s += (i ? "|" : "") + Utf8(q.Names[i]);
    return s + "]";
  };
  // queue is captured by value because this lambda is copied into handlers that run after
  // RecordAll has returned.
  auto banker = [queue](const TKeshBankerList& b) {
    return Utf8(b.BankerName) + " " + std::to_string(b.Rounds) + " " + Num(b.Coins) + " " + Num(b.Deposit) +
           " " + queue(b.Queue) + " " + std::to_string(b.BankerID);
  };
  // out is held by reference, so the vector must outlive the handlers; the formatting lambdas are
  // locals here and are therefore copied in.
  h.DoLoginAns = [&out, desk](const TKeshLoginAns& m) {
    out.push_back("15001 " + std::to_string(m.Session) + " " + std::to_string(m.Result) + " " +
                  std::to_string(m.User.UserID) + " " + Utf8(m.User.NickName) + " " + Num(m.User.Coins) + " " +
                  desk(m.Desk));
  };
  h.DoCounter = [&out](const TKeshCounter& m) { out.push_back("15004 " + std::to_string(m.Value)); };
  // Only blocks 0 and 143 are written, as a sample of the table. The cells follow with no
  // separator, brand then row: {2, 1} and {3, 0} give "2130".
  h.DoGameInfo = [&out](const TKeshGameInfo& m) {
    std::string s = "15006 a" + std::to_string(m.AreaBlock[0]) + "." + std::to_string(m.AreaBlock[143]) + " ";
    for (const auto& c : m.Cells) s += std::to_string(c.Brand) + std::to_string(c.Row);
    out.push_back(s);
  };
  h.DoCoinsAns = [&out](const TKeshCoinsAns& m) {
    out.push_back("15008 " + std::to_string(m.Coins) + " " + std::to_string(m.Result));
  };
  // The count comes first, so an empty list still leaves a line, "15012 0"; one winner reads
  // "15012 1 user10001=5000".
  h.DoWinnerList = [&out](const TKeshWinnerList& m) {
    std::string s = "15012 " + std::to_string(m.Winners.size());
    for (const auto& w : m.Winners) s += " " + Utf8(w.Name) + "=" + Num(w.Amount);
    out.push_back(s);
  };
  h.DoDeskState = [&out, desk](const TKeshDesk& m) { out.push_back("16011 " + desk(m)); };
  h.DoBankerInfo = [&out](const TKeshBankerInfo& m) {
    out.push_back("16012 " + std::to_string(m.Holder) + " " + std::to_string(m.Rounds) + " " + Num(m.Coins) +
                  " " + Num(m.Deposit) + " " + std::to_string(m.BankerID));
  };
  h.DoChat = [&out](const TKeshChat& m) {
    out.push_back("17001 " + std::to_string(m.SenderID) + " " + Utf8(m.SenderName) + ": " + Utf8(m.Text));
  };
  h.DoBankerList = [&out, banker](const TKeshBankerList& m) { out.push_back("150014 " + banker(m)); };
  h.DoApplyBankerAns = [&out](const TKeshApplyAns& m) { out.push_back("150016 " + std::to_string(m.Result)); };
  h.DoQueueList = [&out, queue](const TKeshQueue& m) { out.push_back("150017 " + queue(m)); };
  h.DoBecomeBanker = [&out](const TKeshBecomeBanker& m) { out.push_back("150018 " + Num(m.Coins)); };
  h.DoNewBanker = [&out, banker](const TKeshBankerList& m) { out.push_back("150019 " + banker(m)); };
  h.DoResignAns = [&out](const TKeshResignAns& m) { out.push_back("150021 " + std::to_string(m.Value)); };
  h.DoBankerOff = [&out](const TKeshBankerOff& m) {
    out.push_back("150022 " + Num(m.Coins) + " " + std::to_string(m.Reason));
  };
  // The area totals stand inside the brackets and the overall total after them, so the two cannot
  // be confused when a line is compared.
  h.DoBetAns = [&out](const TKeshBetAns& m) {
    std::string s = "150024 " + std::to_string(m.UserID) + " " + Num(m.Coins) + " " + std::to_string(m.Result) + " [";
    for (std::size_t i = 0; i < m.AreaTotals.size(); ++i) s += (i ? " " : "") + Num(m.AreaTotals[i]);
    out.push_back(s + "] " + Num(m.Total));
  };
  h.DoRoundResult = [&out](const TKeshRoundResult& m) {
    out.push_back("150026 " + Num(m.RoundAmount) + " " + std::to_string(m.Percentage) + " " + Num(m.Coins) + " " +
                  Num(m.Won) + " " + Num(m.BankerCoins) + " " + Num(m.FigureA) + " " + Num(m.FigureB));
  };
  h.DoBetNotify = [&out](const TKeshBetNotify& m) {
    out.push_back("150028 " + std::to_string(m.UserID) + " " + std::to_string(m.Error) + " " +
                  std::to_string(m.Area) + " " + Num(m.Amount));
  };
}

// The manual loop on the virtual clock and the class library with its log
// lines collected; secrets are checked against every log line at the end.
class KeshFixture : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kStartTick = 20000;

  // The clock and the loop are chosen before the runtime is built, so that whatever it starts
  // already finds them in place.
  void SetUp() override {
    plat::UseVirtualClock(kStartTick);
    plat::SelectLoop(plat::LoopBackend::Manual);
    runtime = std::make_unique<pelutest::TRuntime>();
  }
  void TearDown() override {
    // The pump was built on *net and goes first. The log is gathered after both are gone, so lines
    // written while they shut down are searched too, but before the runtime goes, since QzLines
    // reads from it.
    pump.reset();
    net.reset();
    std::vector<std::string> all = QzLines();
    for (const auto& l : log.Lines()) all.push_back(l);
    // A plain substring search: an empty string in secrets would be found in every line and fail
    // the test. EXPECT lets the loop go on and report each line that matches.
    for (const auto& l : all)
      for (const auto& s : secrets) EXPECT_EQ(l.find(s), std::string::npos) << l;
    runtime.reset();
    // The loop and clock are process-wide choices, put back so that a later test does not inherit
    // the manual ones.
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
  }

  // The connection to server (its address), with a pump whose handlers
  // record every message.
  void MakeNet(const char* server, Tkesh_NetMng::TOptions o = {}) {
    net = std::make_unique<Tkesh_NetMng>(std::move(o));
    net->ServerIP = Ip(server);
    pump = std::make_unique<Tkesh_PackPump>(*net);
    RecordAll(pump->Handlers, got);
  }
  std::string Client() const { return "127.0.0.1:" + std::to_string(net->LocalPort()); }
  // A message of cmd built by the peer from its fields.
  static void Push(TNetPeer& peer, unsigned cmd, const std::string& fields, const std::string& extra = "") {
    // Both strings are pasted in unescaped: fields must be a complete JSON value, and extra, which
    // lands in the outer object after it, must start with its own comma.
    peer.Control("{\"push\": " + std::to_string(cmd) + ", \"fields\": " + fields + extra + "}");
  }
  // Every line of the library's log sender so far.
  std::vector<std::string> QzLines() {
    // Fetched lines are kept in qz_lines, so those a test has already looked at through QzCount
    // are still there for the search in TearDown.
    for (auto& l : runtime->Lines(20)) qz_lines.push_back(l);
    return qz_lines;
  }
  std::size_t QzCount(const std::string& piece) {
    std::size_t n = 0;
    // Counts lines, not occurrences: a line holding piece twice adds one.
    for (const auto& l : QzLines()) n += l.find(piece) != std::string::npos;
    return n;
  }
  std::size_t Count(const std::string& prefix) const {
    std::size_t n = 0;
    // rfind from position 0 matches only at the start of the line. Commands differ in length, so
    // "15001" also counts lines of 150014 or 150016; end the prefix with a space, "15001 ", to
    // count one command.
    for (const auto& g : got) n += g.rfind(prefix, 0) == 0;
    return n;
  }

  static void Tick() { manualpump::Tick(); }
  static bool PumpUntil(const std::function<bool()>& done, int real_ms = 8000) {
    return manualpump::PumpUntil(done, real_ms);
  }
  static void PumpFor(int real_ms) { manualpump::PumpFor(real_ms); }
  // Waits in real time without moving the loop.
  static bool WaitReal(const std::function<bool()>& done, int real_ms = 5000) {
    return manualpump::WaitReal(done, real_ms);
  }

  TLogCapture log;
  std::unique_ptr<pelutest::TRuntime> runtime;
  std::unique_ptr<Tkesh_NetMng> net;
  std::unique_ptr<Tkesh_PackPump> pump;
  // The pump's handlers write here by reference. Members are destroyed in reverse order, which
  // would end this vector before the pump, so TearDown has to reset the pump itself.
  std::vector<std::string> got;
  std::vector<std::string> qz_lines;
  // Filled by the test with the texts that must not show up in a log line; while it is empty,
  // TearDown checks nothing.
  std::vector<std::string> secrets;
};

}  // namespace keshtest
