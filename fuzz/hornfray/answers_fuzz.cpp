// Bull-game answers from arbitrary bytes. The first byte picks one of the
// answers the dispatch table knows and the rest is its body (after the
// command), so every reader is reached; each handler touches every field
// it was given. A second pass dispatches the input as it stands.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "uBullProto.h"

namespace {

// Volatile, so the compiler must keep the reads whose results are added here.
volatile std::size_t g_sink;

// Adds the length and the last byte, which reaches the far end of the text; back() is not allowed
// on an empty string, hence the test.
void Touch(const std::string& s) { g_sink = g_sink + s.size() + (s.empty() ? 0 : static_cast<unsigned char>(s.back())); }
// Adds 1 for a number and 0 for NaN. Converting the value itself to an integer would be undefined
// for NaN or anything out of range.
void Touch(double v) { g_sink = g_sink + static_cast<std::size_t>(v == v); }
void Touch(const TcUserInfo& u) {
  Touch(u.Base.UserSex);
  Touch(u.Base.NickName);
  Touch(u.Online.UserMoney);
}
void Touch(const TDeskInfo& d) {
  Touch(d.BankerName);
  Touch(d.CBetSeal);
  g_sink = g_sink + static_cast<std::size_t>(d.Poker[4].Niu);
}

// The handlers are set up once, on the first call, and the same dispatcher then serves both passes
// of every input.
TBullDispatcher& Dispatcher() {
  static TBullDispatcher d = [] {
    TBullDispatcher x;
    TBullHandlers& h = x.Handlers;
    h.OnLogin = [](const TLoginAns& a) { Touch(a.User); Touch(a.Desk); };
    h.OnUserList = [](const TUserListAns& a) {
      // A negative Count becomes a huge unsigned value in the cast, so it fails this comparison
      // too.
      if (a.Users.size() != static_cast<std::size_t>(a.Count)) __builtin_trap();
      for (auto& u : a.Users) Touch(u);
    };
    h.OnUserLeave = [](const TUserLeaveAns& a) { g_sink = g_sink + a.UserID; };
    h.OnPoker = [](const TPokerA& a) { g_sink = g_sink + static_cast<std::size_t>(a.Shown[4].Card[4]); };
    h.OnHisList = [](const THisListAns& a) {
      // The count is checked before it is used as an index or a loop limit; the handlers for the
      // other counted lists keep the same order.
      if (a.Count < 0 || a.Count > bull::kListMax) __builtin_trap();
      // The remainder keeps the index within 0 to 19: a Count of 7 reads entry 7, a Count of 20
      // reads entry 0. An empty list still reads entry 0.
      g_sink = g_sink + static_cast<std::size_t>(a.List[static_cast<std::size_t>(a.Count) % 20].His[3]);
    };
    h.OnBankerGet = [](const TBankerGetAns& a) { g_sink = g_sink + a.Result; };
    h.OnBankerCancel = [](const TBankerCancelAns& a) { g_sink = g_sink + a.Result; };
    h.OnBankerList = [](const TBankerListAns& a) {
      if (a.Count < 0 || a.Count > bull::kListMax) __builtin_trap();
      // Reads each entry the reader claims to have filled, so a Count larger than the array would
      // show up here.
      for (Integer i = 0; i < a.Count; ++i) Touch(a.List[static_cast<std::size_t>(i)].NickName);
    };
    h.OnBankerForce = [](const TBankerForceAns& a) { g_sink = g_sink + a.UserID; };
    h.OnNewBanker = [](const TNewBankerAns& a) { Touch(a.NickName); };
    h.OnDeskState = [](const TDeskStateAns& a) { g_sink = g_sink + a.State; };
    h.OnChat = [](const TChatAns& a) { Touch(a.Text); };
    h.OnGetBank = [](const TGetBankMoneyAns& a) { Touch(a.BankMoney); };
    h.OnSaveBank = [](const TSaveBankMoneyAns& a) { Touch(a.UserMoney); };
    h.OnCBet = [](const TCBettingAns& a) {
      if (a.Item.Count < 0 || a.Item.Count > bull::kListMax) __builtin_trap();
      for (Integer i = 0; i < a.Item.Count; ++i) g_sink = g_sink + static_cast<std::size_t>(a.Item.List[static_cast<std::size_t>(i)].Count);
    };
    h.OnCOpen = [](const TCOpenAns& a) { Touch(a.CMoney); };
    h.OnCMoney = [](const TCMoneyAns& a) { Touch(a.CMoney); };
    h.OnCTime = [](const TCTimeAns& a) { Touch(a.Time); };
    h.OnCHis = [](const TCLuckHisAns& a) {
      if (a.Count < 0 || a.Count > bull::kListMax) __builtin_trap();
      for (Integer i = 0; i < a.Count; ++i) Touch(a.List[static_cast<std::size_t>(i)].Note);
    };
    h.OnUserMoney = [](const TUserMoneyAns& a) { Touch(a.UserMoney); };
    h.OnBetting = [](const TBettingAns& a) { Touch(a.Money); };
    h.OnUserOpen = [](const TUserOpenAns& a) { Touch(a.Score); };
    h.OnBankerOpen = [](const TBankerOpenAns& a) { Touch(a.Score); };
    h.OnRefresh = [](const TRefreshMoneyAns& a) { Touch(a.BankMoney); };
    h.OnDeskInfo = [](const TDeskInfoAns& a) { Touch(a.Desk); };
    return x;
  }();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no byte to pick a command with, and the upper limit keeps single runs
  // short.
  if (size == 0 || size > 64 * 1024) return 0;
  static const std::vector<Cardinal> cmds = TBullDispatcher::Commands();
  const Cardinal cmd = cmds[data[0] % cmds.size()];
  // The picking byte is replaced by a four-byte command: an input of 10 bytes gives a message of
  // 13, an input of 1 byte gives a bare command with no body. The exact size lets a memory checker
  // notice a read past the end.
  std::vector<Byte> msg(4 + size - 1);
  std::memcpy(msg.data(), &cmd, 4);  // little-endian machine
  if (size > 1) std::memcpy(msg.data() + 4, data + 1, size - 1);
  Dispatcher().Dispatch(0, 0, msg.data(), static_cast<Integer>(msg.size()));
  // Here the input's own leading bytes stand where the command would be, so unknown commands and
  // messages too short to hold one are tried as well.
  Dispatcher().Dispatch(0, 0, data, static_cast<Integer>(size));
  return 0;
}
