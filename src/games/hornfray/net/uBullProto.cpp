/*
 * Builds the client's requests as byte records and turns incoming messages into plain structs for
 * the game's handlers. Request fills the common header, except for login, which carries no session
 * id and lays out its own start. On the way in, Dispatch takes the command from the first four
 * bytes, finds its row in kTable by binary search and calls the Deliver instance stored there; the
 * answer type of that instance picks the Read overload. Answer readers count offsets from the
 * start of the message, record readers from At. Nothing is kept between messages; the dispatcher
 * holds only its Handlers.
 */
#include "uBullProto.h"

#include <algorithm>

namespace bull {

namespace {

// The end of each record's last field, padding included, is its size.
static_assert(25 + 1 == TBaseUserInfo::kSize);
// kSize is the size on the wire, not sizeof: the structs hold AnsiString and have their own
// padding in memory. These checks tie the sizes together but do not see the literal offsets in the
// readers and writers, so moving a field means changing both.
static_assert(TBaseUserInfo::kSize + TOnlineUserInfo::kSize == TcUserInfo::kSize);
static_assert(12 + 4 == TCItem::kSize);
static_assert(4 + kListMax * TCItem::kSize == TCItemA::kSize);
static_assert(25 + 4 == THand::kSize);
// Five hands of 29 bytes from 185 end at 330, and two bytes of padding bring UserCount to 332.
static_assert(185 + 5 * THand::kSize + 2 == 332 && 392 + 8 == TDeskInfo::kSize);
static_assert(24 + 8 == TBankerInfo::kSize);
static_assert(4 * 4 == THisList::kSize);
static_assert(48 + TDeskInfo::kSize + 40 == TLoginAns::kSize);
static_assert(149 + 5 * THand::kSize == TPokerA::kSize);
static_assert(4 + kListMax * THisList::kSize + 4 == THisListAns::kSize);
static_assert(8 + kListMax * TBankerInfo::kSize == TBankerListAns::kSize);
static_assert(16 + 17 + 7 == TNewBankerAns::kSize);
static_assert(12 + TCItemA::kSize + 1 + 8 + 8 == TCBettingAns::kSize);
static_assert(52 + 8 == TCOpenAns::kSize);
static_assert(32 + 24 == TCLuckHis::kSize);
static_assert(9 + kListMax * TCLuckHis::kSize + 4 == TCLuckHisAns::kSize);
static_assert(8 + TDeskInfo::kSize == TDeskInfoAns::kSize);

// A count of a fixed list of 20, as the server may send anything.
Integer ClampCount(Integer n) { return std::clamp<Integer>(n, 0, kListMax); }

// Equality, not a minimum: a longer message is refused as well. Callers test this before the first
// field, so a refused message leaves Out untouched.
bool SizeIs(const TNetReader& R, std::size_t Size) { return R.Size() == Size; }

// The casts keep the bit pattern of a negative value, so the signed read in ReadCItem would give
// the same number back.
void WriteCItem(TNetRecord& W, std::size_t At, const TCItem& I) {
  for (std::size_t k = 0; k < 3; ++k) W.U32(At + 4 * k, static_cast<std::uint32_t>(I.Num[k]));
  W.U32(At + 12, static_cast<std::uint32_t>(I.Count));
}

TCItem ReadCItem(const TNetReader& R, std::size_t At) {
  TCItem I;
  for (std::size_t k = 0; k < 3; ++k) I.Num[k] = R.I32(At + 4 * k);
  I.Count = R.I32(At + 12);
  return I;
}

// Reads all 20 entries whatever Count says, since the list has a fixed size on the wire. An odd
// count is clamped, not refused: 25 becomes 20 and -1 becomes 0, so a loop up to Count stays
// inside List.
TCItemA ReadCItemA(const TNetReader& R, std::size_t At) {
  TCItemA A;
  A.Count = ClampCount(R.I32(At));
  for (std::size_t i = 0; i < A.List.size(); ++i) A.List[i] = ReadCItem(R, At + 4 + i * TCItem::kSize);
  return A;
}

// The record is packed, so Niu starts at the odd offset 21, right after the Win byte. Bytes 25 to
// 28 are skipped but still count in the step from one hand to the next.
THand ReadHand(const TNetReader& R, std::size_t At) {
  THand H;
  for (std::size_t k = 0; k < 5; ++k) H.Card[k] = R.I32(At + 4 * k);
  H.Win = R.U8(At + 20);
  H.Niu = R.I32(At + 21);
  return H;
}

}  // namespace

// ----- Requests --------------------------------------------------------------------

namespace {
// A request of Size bytes with its header filled in.
TNetRecord Request(Cardinal Cmd, Cardinal UserID, Cardinal SessionID, std::size_t Size) {
  // Size is the whole request, header included, so it must be at least 12; the callers put their
  // own fields from offset 12 on.
  TNetRecord W(Size);
  W.U32(0, Cmd);
  W.U32(4, UserID);
  W.U32(8, SessionID);
  return W;
}
}  // namespace

TNetRecord WriteHeader(Cardinal Cmd, Cardinal UserID, Cardinal SessionID) {
  return Request(Cmd, UserID, SessionID, kHeaderSize);
}

TNetRecord WriteLogin(Cardinal UserID, std::string_view PassDigest, std::string_view Fingerprint) {
  // A string[n] takes n + 1 bytes, its length byte first: the digest fills 8 to 40, which puts the
  // fingerprint at 41 to 61. Bytes 62 and 63 are not written here.
  TNetRecord W(64);
  W.U32(0, cmdLogin);
  W.U32(4, UserID);
  W.ShortStr(8, 32, PassDigest);
  W.ShortStr(41, 20, Fingerprint);
  return W;
}

TNetRecord WriteChat(Cardinal UserID, Cardinal SessionID, std::string_view Text) {
  // The text follows its length directly, with no terminator. Empty text gives a 16-byte request
  // with a count of 0.
  TNetRecord W = Request(cmdChat, UserID, SessionID, 16 + Text.size());
  W.U32(12, static_cast<std::uint32_t>(Text.size()));
  W.Bytes(16, Text.data(), Text.size());
  return W;
}

TNetRecord WriteGetBank(Cardinal UserID, Cardinal SessionID, std::string_view PassDigest,
                        double Money) {
  // Packed: the digest takes 33 bytes from 12, so the amount sits unaligned at 45 and ends the
  // request at 53.
  TNetRecord W = Request(cmdGetBank, UserID, SessionID, 53);
  W.ShortStr(12, 32, PassDigest);
  W.F64(45, Money);
  return W;
}

TNetRecord WriteMoney(Cardinal Cmd, Cardinal UserID, Cardinal SessionID, double Money) {
  TNetRecord W = Request(Cmd, UserID, SessionID, 20);
  W.F64(12, Money);
  return W;
}

TNetRecord WriteCBet(Cardinal UserID, Cardinal SessionID, const TCItemA& List, double Money) {
  // All 20 entries are sent, used or not, so the price stays at 16 + 20 * 16 = 336. Count goes out
  // unclamped, and entries past it go out as the caller left them.
  TNetRecord W = Request(cmdCBet, UserID, SessionID, 344);
  W.U32(12, static_cast<std::uint32_t>(List.Count));
  for (std::size_t i = 0; i < List.List.size(); ++i) WriteCItem(W, 16 + i * TCItem::kSize, List.List[i]);
  W.F64(336, Money);
  return W;
}

TNetRecord WriteBetting(Cardinal UserID, Cardinal SessionID, Integer Pos, double Money) {
  // Pos takes 12 to 15, which moves the amount to 16, whereas WriteMoney has it at 12.
  TNetRecord W = Request(cmdBetting, UserID, SessionID, 24);
  W.U32(12, static_cast<std::uint32_t>(Pos));
  W.F64(16, Money);
  return W;
}

// ----- Records ----------------------------------------------------------------------

TcUserInfo ReadUserInfo(const TNetReader& R, std::size_t At) {
  // Base fills the first 26 bytes, so UserMoney, at offset 0 of the online part, is read at At +
  // 26. The next record of a list starts at At + 34 with no padding.
  TcUserInfo U;
  U.Base.UserID = R.U32(At);
  U.Base.UserSex = R.ShortStr(At + 4, 2);
  U.Base.UserType = R.U8(At + 7);
  U.Base.NickName = R.ShortStr(At + 8, 16);
  U.Base.HeaderIndex = R.U8(At + 25);
  U.Online.UserMoney = R.F64(At + 26);
  return U;
}

TDeskInfo ReadDeskInfo(const TNetReader& R, std::size_t At) {
  // Used at 48 in the login answer and at 8 in the desk answer, so each offset here is relative to
  // At; BankerUserID, for one, lies at 176 in a login message. The jumps between offsets are the
  // padding of the wire layout and must stay.
  TDeskInfo D;
  D.OpenIndex = R.I32(At + 0);
  D.Commission = R.I32(At + 4);
  D.Exchange = R.F64(At + 8);
  D.BankerMinMoney = R.F64(At + 16);
  D.BankerMaxNumber = R.I32(At + 24);
  D.UserMinMoney = R.F64(At + 32);
  D.SysRemainderMoney = R.F64(At + 40);
  D.SysMinRemainderMoney = R.F64(At + 48);
  for (std::size_t i = 0; i < D.bA.size(); ++i) D.bA[i] = R.F64(At + 56 + 8 * i);
  D.ChipMoney = R.F64(At + 112);
  D.ModGroupID = R.I32(At + 120);
  D.State = R.U8(At + 124);
  D.BankerUserID = R.U32(At + 128);
  D.BankerName = R.ShortStr(At + 132, 16);
  D.BankerNumber = R.I32(At + 152);
  D.BankerScore = R.F64(At + 160);
  D.BankerChanged = R.U8(At + 168);
  D.BankerMoney = R.F64(At + 176);
  D.BankerMode = R.U8(At + 184);
  // The hands follow the BankerMode byte at once and are unaligned; the last one starts at 185 + 4
  // * 29 = 301.
  for (std::size_t i = 0; i < D.Poker.size(); ++i) D.Poker[i] = ReadHand(R, At + 185 + i * THand::kSize);
  D.UserCount = R.I32(At + 332);
  D.CIndex = R.I32(At + 336);
  D.OpenTime = R.U32(At + 340);
  D.BetTime = R.U32(At + 344);
  D.ChangeTime = R.U32(At + 348);
  D.Time = R.U32(At + 352);
  D.CTime = R.U32(At + 356);
  D.COpenTime = R.U32(At + 360);
  D.CMoney = R.F64(At + 368);
  D.COpenNum = ReadCItem(R, At + 376);
  D.CBetSeal = R.F64(At + 392);
  return D;
}

// ----- Answers ---------------------------------------------------------------------

bool Read(const TNetReader& R, TLoginAns& Out) {
  // Error does not cut the reading short: user and desk are filled from the bytes even on a failed
  // login, so the handler has to look at Error first.
  if (!SizeIs(R, TLoginAns::kSize)) return false;
  Out.Error = R.U8(4);
  Out.SessionID = R.U32(8);
  Out.User = ReadUserInfo(R, 12);
  Out.Desk = ReadDeskInfo(R, 48);
  return true;
}

bool Read(const TNetReader& R, TUserListAns& Out) {
  // The count at 4 can be read only once the message is known to hold 8 bytes.
  if (R.Size() < 8) return false;
  const Integer n = R.I32(4);
  // The size is computed in 64 bits from a count that is not negative.
  if (n < 0 || R.Size() != UserListSize(static_cast<std::uint64_t>(n))) return false;
  Out.Count = n;
  Out.Users.clear();
  // Reserved only after the size matched, so a false count cannot ask for more records than the
  // message holds.
  Out.Users.reserve(static_cast<std::size_t>(n));
  for (Integer i = 0; i < n; ++i)
    Out.Users.push_back(ReadUserInfo(R, 8 + static_cast<std::size_t>(i) * TcUserInfo::kSize));
  return true;
}

bool Read(const TNetReader& R, TUserLeaveAns& Out) {
  if (!SizeIs(R, TUserLeaveAns::kSize)) return false;
  Out.UserID = R.U32(4);
  return true;
}

bool Read(const TNetReader& R, TPokerA& Out) {
  if (!SizeIs(R, TPokerA::kSize)) return false;
  // Both groups use the same index but not the same order: Dealt[i] is a position or the banker,
  // Shown[i] the i-th hand to be shown. The second group starts at 4 + 5 * 29 = 149.
  for (std::size_t i = 0; i < 5; ++i) {
    Out.Dealt[i] = ReadHand(R, 4 + i * THand::kSize);
    Out.Shown[i] = ReadHand(R, 149 + i * THand::kSize);
  }
  return true;
}

bool Read(const TNetReader& R, THisListAns& Out) {
  if (!SizeIs(R, THisListAns::kSize)) return false;
  for (std::size_t i = 0; i < Out.List.size(); ++i)
    for (std::size_t k = 0; k < 4; ++k) Out.List[i].His[k] = R.I32(4 + i * THisList::kSize + 4 * k);
  // Here the count comes after the rows, which end at 4 + 20 * 16 = 324; in the banker list it
  // comes first.
  Out.Count = ClampCount(R.I32(324));
  return true;
}

bool Read(const TNetReader& R, TBankerGetAns& Out) {
  if (!SizeIs(R, TBankerGetAns::kSize)) return false;
  Out.UserID = R.U32(4);
  Out.Result = R.U8(8);
  return true;
}

bool Read(const TNetReader& R, TBankerCancelAns& Out) {
  if (!SizeIs(R, TBankerCancelAns::kSize)) return false;
  Out.UserID = R.U32(4);
  Out.Result = R.U8(8);
  return true;
}

bool Read(const TNetReader& R, TBankerListAns& Out) {
  if (!SizeIs(R, TBankerListAns::kSize)) return false;
  Out.Count = ClampCount(R.I32(4));
  for (std::size_t i = 0; i < Out.List.size(); ++i) {
    // Entries are 32 bytes apart. The name takes at + 4 to at + 20, and three bytes of padding
    // align the money at at + 24.
    const std::size_t at = 8 + i * TBankerInfo::kSize;
    Out.List[i].UserID = R.U32(at);
    Out.List[i].NickName = R.ShortStr(at + 4, 16);
    Out.List[i].BankerMoney = R.F64(at + 24);
  }
  return true;
}

bool Read(const TNetReader& R, TBankerForceAns& Out) {
  if (!SizeIs(R, TBankerForceAns::kSize)) return false;
  Out.UserID = R.U32(4);
  return true;
}

bool Read(const TNetReader& R, TNewBankerAns& Out) {
  if (!SizeIs(R, TNewBankerAns::kSize)) return false;
  // The money comes before the name here, the reverse of an entry in the banker list.
  Out.UserID = R.U32(4);
  Out.BankerMoney = R.F64(8);
  Out.NickName = R.ShortStr(16, 16);
  return true;
}

bool Read(const TNetReader& R, TDeskStateAns& Out) {
  if (!SizeIs(R, TDeskStateAns::kSize)) return false;
  Out.State = R.U8(4);
  Out.Time = R.I32(8);
  return true;
}

bool Read(const TNetReader& R, TChatAns& Out) {
  if (R.Size() < 16) return false;
  // Widened to 64 bits so that 16 + n cannot wrap: with a 32-bit sum, a length of 4294967280 would
  // give 0.
  const std::uint64_t n = R.U32(12);
  if (R.Size() != 16 + n) return false;
  Out.UserID = R.U32(4);
  Out.Text = R.Bytes(16, static_cast<std::size_t>(n));
  return true;
}

bool Read(const TNetReader& R, TBankMoneyAns& Out) {
  if (!SizeIs(R, TBankMoneyAns::kSize)) return false;
  Out.UserID = R.U32(4);
  Out.ErrorCode = R.U8(8);
  // Bank coins come first here. The refresh answer has the same 25 bytes with the two amounts the
  // other way round, so the readers cannot stand in for each other.
  Out.BankMoney = R.F64(9);
  Out.UserMoney = R.F64(17);
  return true;
}

bool Read(const TNetReader& R, TCBettingAns& Out) {
  if (!SizeIs(R, TCBettingAns::kSize)) return false;
  Out.UserID = R.U32(4);
  Out.Index = R.I32(8);
  // The list ends at 12 + 324 = 336, where the error byte follows and leaves both amounts at odd
  // offsets.
  Out.Item = ReadCItemA(R, 12);
  Out.ErrorCode = R.U8(336);
  Out.Money = R.F64(337);
  Out.CMoney = R.F64(345);
  return true;
}

bool Read(const TNetReader& R, TCOpenAns& Out) {
  if (!SizeIs(R, TCOpenAns::kSize)) return false;
  Out.Index = R.I32(4);
  for (std::size_t k = 0; k < 3; ++k) Out.Num[k] = R.I32(8 + 4 * k);
  // Bytes 20 to 23, before the user id, and 28 to 31, after it, are skipped.
  Out.UserID = R.U32(24);
  Out.Count = R.I32(32);
  Out.Money = R.F64(36);
  Out.UserMoney = R.F64(44);
  Out.CMoney = R.F64(52);
  return true;
}

bool Read(const TNetReader& R, TCMoneyAns& Out) {
  if (!SizeIs(R, TCMoneyAns::kSize)) return false;
  Out.CMoney = R.F64(4);
  return true;
}

bool Read(const TNetReader& R, TCTimeAns& Out) {
  if (!SizeIs(R, TCTimeAns::kSize)) return false;
  // A 4-byte single, unlike the amounts, which are 8-byte doubles.
  Out.Time = R.F32(4);
  return true;
}

bool Read(const TNetReader& R, TCLuckHisAns& Out) {
  if (!SizeIs(R, TCLuckHisAns::kSize)) return false;
  Out.UserID = R.U32(4);
  Out.Error = R.U8(8);
  for (std::size_t i = 0; i < Out.List.size(); ++i) {
    // Entries start right after the error byte, so they are unaligned: 9, 65 and so on up to 1073.
    // The last one ends at 1129, where the count stands.
    const std::size_t at = 9 + i * TCLuckHis::kSize;
    TCLuckHis& h = Out.List[i];
    h.Index = R.I32(at);
    for (std::size_t k = 0; k < 3; ++k) h.Num[k] = R.I32(at + 4 + 4 * k);
    h.Count = R.I32(at + 16);
    h.Money = R.F64(at + 24);
    h.Note = R.ShortStr(at + 32, 23);
  }
  Out.Count = ClampCount(R.I32(1129));
  return true;
}

bool Read(const TNetReader& R, TUserMoneyAns& Out) {
  if (!SizeIs(R, TUserMoneyAns::kSize)) return false;
  Out.UserMoney = R.F64(4);
  return true;
}

bool Read(const TNetReader& R, TBettingAns& Out) {
  if (!SizeIs(R, TBettingAns::kSize)) return false;
  Out.UserID = R.U32(4);
  Out.Pos = R.I32(8);
  Out.Money = R.F64(12);
  // The result comes last, after the amount, while the banker and bank answers have theirs at 8.
  Out.Result = R.U8(20);
  return true;
}

bool Read(const TNetReader& R, TUserOpenAns& Out) {
  if (!SizeIs(R, TUserOpenAns::kSize)) return false;
  Out.UserID = R.U32(4);
  Out.Money = R.F64(8);
  Out.Score = R.F64(16);
  Out.UserMoney = R.F64(24);
  return true;
}

bool Read(const TNetReader& R, TBankerOpenAns& Out) {
  if (!SizeIs(R, TBankerOpenAns::kSize)) return false;
  Out.UserID = R.U32(4);
  // There is no first amount as in the user's settlement, so the score moves up to 8 and the coins
  // to 16.
  Out.Score = R.F64(8);
  Out.UserMoney = R.F64(16);
  return true;
}

bool Read(const TNetReader& R, TRefreshMoneyAns& Out) {
  if (!SizeIs(R, TRefreshMoneyAns::kSize)) return false;
  Out.UserID = R.U32(4);
  Out.ErrorCode = R.U8(8);
  // User coins first, then bank coins: the opposite order to TBankMoneyAns.
  Out.UserMoney = R.F64(9);
  Out.BankMoney = R.F64(17);
  return true;
}

bool Read(const TNetReader& R, TDeskInfoAns& Out) {
  if (!SizeIs(R, TDeskInfoAns::kSize)) return false;
  Out.Desk = ReadDeskInfo(R, 8);
  return true;
}

}  // namespace bull

// ----- Dispatch ---------------------------------------------------------------------

namespace {

using TDeliver = void (*)(const TBullHandlers& H, const TNetReader& R);

// Reads the answer only when its handler is set, and hands it over only
// when it was read at its size.
template <class T, std::function<void(const T&)> TBullHandlers::*Handler>
void Deliver(const TBullHandlers& H, const TNetReader& R) {
  // The handler is a template argument, not looked up by type, because 54 and 58 share one answer
  // type and would otherwise be indistinguishable.
  const auto& fn = H.*Handler;
  if (!fn) return;
  // A fresh record for each message, so nothing carries over from the last one. It ends with this
  // call: a handler that needs the data later must copy it.
  T answer;
  if (bull::Read(R, answer)) fn(answer);
}

// One row per answer: its command and the Deliver instance that ties record type and handler
// together. A new answer needs a row here, at its place in the order.
struct TEntry {
  Cardinal Cmd;
  TDeliver Fn;
};

// Sorted by command.
constexpr TEntry kTable[] = {
    {bull::cmdLoginAns, &Deliver<TLoginAns, &TBullHandlers::OnLogin>},
    {bull::cmdUserList, &Deliver<TUserListAns, &TBullHandlers::OnUserList>},
    {bull::cmdUserLeave, &Deliver<TUserLeaveAns, &TBullHandlers::OnUserLeave>},
    {bull::cmdPoker, &Deliver<TPokerA, &TBullHandlers::OnPoker>},
    {bull::cmdHisList, &Deliver<THisListAns, &TBullHandlers::OnHisList>},
    {bull::cmdBankerGetAns, &Deliver<TBankerGetAns, &TBullHandlers::OnBankerGet>},
    {bull::cmdBankerCancelAns, &Deliver<TBankerCancelAns, &TBullHandlers::OnBankerCancel>},
    {bull::cmdBankerList, &Deliver<TBankerListAns, &TBullHandlers::OnBankerList>},
    {bull::cmdBankerForce, &Deliver<TBankerForceAns, &TBullHandlers::OnBankerForce>},
    {bull::cmdNewBanker, &Deliver<TNewBankerAns, &TBullHandlers::OnNewBanker>},
    {bull::cmdDeskState, &Deliver<TDeskStateAns, &TBullHandlers::OnDeskState>},
    {bull::cmdChat, &Deliver<TChatAns, &TBullHandlers::OnChat>},
    {bull::cmdGetBankAns, &Deliver<TGetBankMoneyAns, &TBullHandlers::OnGetBank>},
    {bull::cmdSaveBankAns, &Deliver<TSaveBankMoneyAns, &TBullHandlers::OnSaveBank>},
    {bull::cmdCBetAns, &Deliver<TCBettingAns, &TBullHandlers::OnCBet>},
    {bull::cmdCOpen, &Deliver<TCOpenAns, &TBullHandlers::OnCOpen>},
    {bull::cmdCMoney, &Deliver<TCMoneyAns, &TBullHandlers::OnCMoney>},
    {bull::cmdCTime, &Deliver<TCTimeAns, &TBullHandlers::OnCTime>},
    {bull::cmdCHisAns, &Deliver<TCLuckHisAns, &TBullHandlers::OnCHis>},
    {bull::cmdUserMoney, &Deliver<TUserMoneyAns, &TBullHandlers::OnUserMoney>},
    {bull::cmdBettingAns, &Deliver<TBettingAns, &TBullHandlers::OnBetting>},
    {bull::cmdUserOpen, &Deliver<TUserOpenAns, &TBullHandlers::OnUserOpen>},
    {bull::cmdBankerOpen, &Deliver<TBankerOpenAns, &TBullHandlers::OnBankerOpen>},
    {bull::cmdRefreshAns, &Deliver<TRefreshMoneyAns, &TBullHandlers::OnRefresh>},
    {bull::cmdDeskInfo, &Deliver<TDeskInfoAns, &TBullHandlers::OnDeskInfo>},
};

// The comparison is >=, so a command listed twice fails too; the search would only ever reach the
// first of the two.
constexpr bool Sorted() {
  for (std::size_t i = 1; i < std::size(kTable); ++i)
    if (kTable[i - 1].Cmd >= kTable[i].Cmd) return false;
  return true;
}
// A misplaced row stops the build; at run time it could make the binary search miss commands that
// are in the table.
static_assert(Sorted());

}  // namespace

void TBullDispatcher::Dispatch(Cardinal, Word, const void* Buf, Integer Size) {
  // Size is signed: this test also drops negative values, which the cast below would turn into
  // huge lengths.
  if (!Buf || Size < 4) return;
  const TNetReader r(Buf, static_cast<std::size_t>(Size));
  const Cardinal cmd = r.U32(0);
  const auto* e = std::lower_bound(std::begin(kTable), std::end(kTable), cmd,
                                   [](const TEntry& x, Cardinal c) { return x.Cmd < c; });
  // lower_bound gives the first command not below cmd, which need not be a match: 7 lands on the
  // row of 9, and 3000 on the end. Both are dropped without a word to the caller.
  if (e != std::end(kTable) && e->Cmd == cmd) e->Fn(Handlers, r);
}

// Built from kTable itself, so the numbers come in ascending order and follow each change of the
// table.
std::vector<Cardinal> TBullDispatcher::Commands() {
  std::vector<Cardinal> v;
  for (const TEntry& e : kTable) v.push_back(e.Cmd);
  return v;
}
