// Lamp-wheel server messages from arbitrary bytes. The first byte picks one
// of the eighteen commands the dispatch knows and the rest is the body
// after the command, so every reader is reached; each handler indexes the
// 32-cell track and the eight areas with what it was given, so a reader
// that lets an index out of range shows up. A second pass dispatches the
// input as it stands.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ukesh_Proto.h"

using namespace kesh;

namespace {

volatile std::size_t g_sink;
std::uint8_t g_track[kTrackCells];
std::uint8_t g_areas[kAreas];

void Touch(const AnsiString& s) { g_sink = g_sink + s.size() + (s.empty() ? 0 : static_cast<unsigned char>(s.back())); }
void Touch(double v) { g_sink = g_sink + static_cast<std::size_t>(v == v); }
void Cell(Integer c) { g_sink = g_sink + g_track[c]; }
void Touch(const TKeshDesk& d) {
  Cell(d.WinCell);
  for (Integer h : d.History) Cell(h);
}
void Touch(const TKeshQueue& q) {
  for (const auto& n : q.Names) Touch(n);
}
void Touch(const TKeshBankerList& b) {
  Touch(b.BankerName);
  Touch(b.Queue);
  Touch(b.Coins);
}

const TKeshHandlers& Handlers() {
  static const TKeshHandlers h = [] {
    TKeshHandlers x;
    x.DoLoginAns = [](const TKeshLoginAns& a) { Touch(a.User.NickName); Touch(a.Desk); };
    x.DoCounter = [](const TKeshCounter& a) { g_sink = g_sink + a.Value; };
    x.DoGameInfo = [](const TKeshGameInfo& a) {
      for (const auto& c : a.Cells) g_sink = g_sink + g_areas[c.Brand * 2 + c.Row];
    };
    x.DoCoinsAns = [](const TKeshCoinsAns& a) { g_sink = g_sink + static_cast<std::size_t>(a.Coins); };
    x.DoWinnerList = [](const TKeshWinnerList& a) {
      if (a.Winners.size() > static_cast<std::size_t>(kMaxWinners)) __builtin_trap();
      for (const auto& w : a.Winners) Touch(w.Name);
    };
    x.DoDeskState = [](const TKeshDesk& a) { Touch(a); };
    x.DoBankerInfo = [](const TKeshBankerInfo& a) { Touch(a.Deposit); };
    x.DoChat = [](const TKeshChat& a) { Touch(a.SenderName); Touch(a.Text); };
    x.DoBankerList = [](const TKeshBankerList& a) { Touch(a); };
    x.DoApplyBankerAns = [](const TKeshApplyAns& a) { g_sink = g_sink + a.Result; };
    x.DoQueueList = [](const TKeshQueue& a) { Touch(a); };
    x.DoBecomeBanker = [](const TKeshBecomeBanker& a) { Touch(a.Coins); };
    x.DoNewBanker = [](const TKeshBankerList& a) { Touch(a); };
    x.DoResignAns = [](const TKeshResignAns& a) { g_sink = g_sink + a.Value; };
    x.DoBankerOff = [](const TKeshBankerOff& a) { Touch(a.Coins); };
    x.DoBetAns = [](const TKeshBetAns& a) { Touch(a.AreaTotals[kAreas - 1]); };
    x.DoRoundResult = [](const TKeshRoundResult& a) { Touch(a.FigureB); };
    x.DoBetNotify = [](const TKeshBetNotify& a) {
      if (a.Error == 0) g_sink = g_sink + g_areas[a.Area];
    };
    return x;
  }();
  return h;
}

const Cardinal kCommands[] = {cmdLoginAns,  cmdCounter,      cmdGameInfo,       cmdCoinsAns,    cmdWinnerList,
                              cmdDeskState, cmdBankerInfo,   cmdChat,           cmdBankerList,  cmdApplyBankerAns,
                              cmdQueueList, cmdBecomeBanker, cmdNewBanker,      cmdResignAns,   cmdBankerOff,
                              cmdBetAns,    cmdRoundResult,  cmdBetNotify};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TLogLimiter limiter(1000000);
  if (size > 1 << 17) return 0;
  if (size >= 1) {
    const Cardinal cmd = kCommands[data[0] % (sizeof kCommands / sizeof kCommands[0])];
    // The message in a buffer of its own size, so reading past it is caught.
    std::vector<std::uint8_t> msg(4 + size - 1);
    for (int i = 0; i < 4; ++i) msg[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(cmd >> (8 * i));
    if (size > 1) std::memcpy(msg.data() + 4, data + 1, size - 1);
    DispatchPack(Handlers(), msg.data(), static_cast<Integer>(msg.size()), limiter);
  }
  std::vector<std::uint8_t> raw(data, data + size);
  DispatchPack(Handlers(), raw.data(), static_cast<Integer>(raw.size()), limiter);
  return 0;
}
