/*
 * Translates between the server's byte layouts and the client's records. The writers place request
 * fields at fixed offsets in a TNetRecord; the readers check the length first, then pick out
 * fields, answering Short for missing bytes and Invalid for values out of range. DispatchPack
 * chooses a reader and a handler by the command in the first four bytes, and Route runs the two,
 * so a handler sees only a record that its reader accepted. A changed offset must be matched by
 * the minimum sizes below.
 */
#include "ukesh_Proto.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "uqzLog.h"

namespace kesh {

namespace {

// Offsets inside the shared blocks.
constexpr std::size_t kUserBlock = 34;  // u32 id, string[21] nick, f64 coins
constexpr std::size_t kDeskHistory = 16;
// History entries lie 8 bytes apart, but only the first four bytes of each are read.
constexpr std::size_t kHistoryRecord = 8;
constexpr std::size_t kQueueEntries = 4;
// Each entry has its name 4 bytes in, so the names start at 8, 32, 56 and so on within the block.
constexpr std::size_t kQueueEntry = 24;

// Furthest byte of each fixed reader.
constexpr std::size_t kLoginAnsMin = 44 + kDeskBlock;               // 136
constexpr std::size_t kGameInfoMin = 148 + kTrackCells * kCellRecord;  // 788
// The last field is the u32 at 292, which ends at 296.
constexpr std::size_t kBankerListMin = 296;
constexpr std::size_t kWinnersHead = 8;

bool Cell(Integer C) { return C >= 0 && C < kTrackCells; }

// The name takes a length byte and 21 characters, so the coins follow at 4 + 22 = 26 and the block
// ends at 34. The size must have been checked by the caller.
void ReadUser(const TNetReader& R, std::size_t At, TKeshUser& U) {
  U.UserID = R.U32(At);
  U.NickName = R.ShortStr(At + 4, 21);
  U.Coins = R.F64(At + 26);
}

// The desk block at At; false when a cell is outside the track.
bool ReadDesk(const TNetReader& R, std::size_t At, TKeshDesk& D) {
  D.State = R.U8(At);
  D.RemainMs = R.I32(At + 4);
  D.WinCell = R.I32(At + 8);
  bool ok = Cell(D.WinCell);
  // Reading goes on after a bad cell, so D is filled even when the result is false; the caller
  // must then discard it.
  for (std::size_t i = 0; i < kHistory; ++i) {
    D.History[i] = R.I32(At + kDeskHistory + kHistoryRecord * i);
    ok = ok && Cell(D.History[i]);
  }
  return ok;
}

void ReadQueue(const TNetReader& R, std::size_t At, TKeshQueue& Q) {
  for (std::size_t i = 0; i < kQueuePlaces; ++i)
    Q.Names[i] = R.ShortStr(At + kQueueEntries + kQueueEntry * i + 4, 19);
}

// Only a lower limit: a longer message passes and its extra bytes are ignored.
TKeshRead Need(const TNetReader& R, std::size_t Size) {
  return R.Size() < Size ? TKeshRead::Short : TKeshRead::Ok;
}

}  // namespace

// ----- Writers -----------------------------------------------------------------

TNetRecord WriteLogin(Cardinal UserID, std::string_view DigestHex) {
  TNetRecord r(kLoginSize);
  r.U32(0, cmdLogin);
  r.U32(4, UserID);
  // A length byte at 8 and 32 digest characters end at byte 41.
  r.ShortStr(8, kDigestChars, DigestHex);
  return r;  // 41..43 stay zero
}

// Serves each request that carries nothing beyond the two ids.
TNetRecord WriteHeader(Cardinal Cmd, Cardinal UserID, Cardinal SessionID) {
  TNetRecord r(kHeaderSize);
  r.U32(0, Cmd);
  r.U32(4, UserID);
  r.U32(8, SessionID);
  return r;
}

TNetRecord WriteDeskSwitch(Cardinal UserID, Cardinal SessionID, Byte On) {
  TNetRecord r(kDeskSwitchSize);
  r.U32(0, cmdDeskSwitch);
  r.U32(4, UserID);
  r.U32(8, SessionID);
  r.U8(12, On);
  return r;
}

TNetRecord WriteChat(Cardinal UserID, Cardinal SessionID, std::string_view Text) {
  // The only request here whose size varies: fixed head, then the text without a terminator. The
  // text limit is applied by the caller, not here.
  TNetRecord r(kChatHead + Text.size());
  r.U32(0, cmdChat);
  r.U32(4, UserID);
  // 8..24: the sender name, left empty.
  r.U32(25, SessionID);
  r.U32(29, static_cast<std::uint32_t>(Text.size()));
  r.Bytes(kChatHead, Text.data(), Text.size());
  return r;
}

TNetRecord WriteBet(Cardinal UserID, Cardinal SessionID, Integer Area, double Amount) {
  TNetRecord r(kBetSize);
  r.U32(0, cmdBet);
  r.U32(4, UserID);
  r.U32(8, SessionID);
  // The cast keeps the bit pattern, so a signed value reads back unchanged on the other side.
  r.U32(12, static_cast<std::uint32_t>(Area));
  r.F64(16, Amount);
  return r;
}

// ----- Readers -----------------------------------------------------------------

const char* ReadText(TKeshRead R) {
  switch (R) {
    case TKeshRead::Ok: return "ok";
    case TKeshRead::Short: return "short";
    case TKeshRead::Invalid: return "invalid";
  }
  return "?";
}

// Smallest length a reader accepts, which is the end of its furthest fixed field: the counter's
// u16 at 4 gives 6. For chat and winner list this is the head alone, and their readers check the
// variable part themselves. An unknown command gives 0.
std::size_t MinSize(Cardinal Cmd) {
  switch (Cmd) {
    case cmdLoginAns: return kLoginAnsMin;
    case cmdCounter: return 6;
    case cmdGameInfo: return kGameInfoMin;
    case cmdCoinsAns: return 13;
    case cmdWinnerList: return kWinnersHead;
    case cmdDeskState: return 4 + kDeskBlock;
    case cmdBankerInfo: return 36;
    case cmdChat: return kChatHead;
    case cmdBankerList:
    case cmdNewBanker: return kBankerListMin;
    case cmdApplyBankerAns: return 9;
    case cmdQueueList: return 4 + kQueueBlock;
    case cmdBecomeBanker: return 16;
    case cmdResignAns: return 8;
    case cmdBankerOff: return 20;
    case cmdBetAns: return 96;
    case cmdRoundResult: return 64;
    case cmdBetNotify: return 32;
    default: return 0;
  }
}

TKeshRead ReadLoginAns(const TNetReader& R, TKeshLoginAns& Out) {
  if (Need(R, kLoginAnsMin) != TKeshRead::Ok) return TKeshRead::Short;
  Out.Session = R.U32(4);
  Out.Result = R.U8(8);
  // The user block covers bytes 9 to 42, just short of the desk block at 44.
  ReadUser(R, 9, Out.User);
  static_assert(9 + kUserBlock <= 44);
  // A desk block that would index the track out of range is dropped alone:
  // the login itself stands.
  Out.DeskValid = ReadDesk(R, 44, Out.Desk);
  // Resets the cells already read, so no out-of-range index stays behind in the record.
  if (!Out.DeskValid) Out.Desk = TKeshDesk{};
  return TKeshRead::Ok;
}

TKeshRead ReadCounter(const TNetReader& R, TKeshCounter& Out) {
  if (Need(R, MinSize(cmdCounter)) != TKeshRead::Ok) return TKeshRead::Short;
  Out.Value = R.U16(4);
  return TKeshRead::Ok;
}

TKeshRead ReadGameInfo(const TNetReader& R, TKeshGameInfo& Out) {
  if (Need(R, kGameInfoMin) != TKeshRead::Ok) return TKeshRead::Short;
  // These bytes are handed on undecoded.
  const std::string area = R.Bytes(4, kAreaBlock);
  std::copy(area.begin(), area.end(), Out.AreaBlock.begin());
  bool ok = true;
  for (std::size_t i = 0; i < kTrackCells; ++i) {
    const std::size_t at = 148 + kCellRecord * i;
    // Byte 0 of each cell record is skipped: for cell 0 the brand is at 149 and the row at 150.
    Out.Cells[i].Brand = R.U8(at + 1);
    Out.Cells[i].Row = R.U8(at + 2);
    // One bad cell refuses the whole message, unlike the login answer, which drops just its desk.
    ok = ok && Out.Cells[i].Brand < kBrands && Out.Cells[i].Row <= 1;
  }
  return ok ? TKeshRead::Ok : TKeshRead::Invalid;
}

TKeshRead ReadCoinsAns(const TNetReader& R, TKeshCoinsAns& Out) {
  if (Need(R, MinSize(cmdCoinsAns)) != TKeshRead::Ok) return TKeshRead::Short;
  // This answer carries the coins as a 32-bit integer, where the other messages use a double.
  Out.Coins = R.I32(8);
  Out.Result = R.U8(12);
  return TKeshRead::Ok;
}

TKeshRead ReadWinnerList(const TNetReader& R, TKeshWinnerList& Out) {
  if (Need(R, kWinnersHead) != TKeshRead::Ok) return TKeshRead::Short;
  // Clamped while still signed: -1 becomes 0 instead of a huge size. Entries beyond kMaxWinners
  // are ignored.
  const Integer count = std::clamp<Integer>(R.I32(4), 0, kMaxWinners);
  const auto n = static_cast<std::size_t>(count);
  // The announced entries must really be there before the vector is sized and read.
  if (!R.Has(kWinnersHead, kWinnerEntry * n)) return TKeshRead::Short;
  Out.Winners.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = kWinnersHead + kWinnerEntry * i;
    Out.Winners[i].Name = R.ShortStr(at + 4, 16);
    // The name takes 4 to 20 (length byte and 16 characters), which puts the amount at 21.
    Out.Winners[i].Amount = R.F64(at + 21);
  }
  return TKeshRead::Ok;
}

TKeshRead ReadDeskState(const TNetReader& R, TKeshDesk& Out) {
  if (Need(R, MinSize(cmdDeskState)) != TKeshRead::Ok) return TKeshRead::Short;
  // Out may hold a bad cell when this returns Invalid; Route then drops the record.
  return ReadDesk(R, 4, Out) ? TKeshRead::Ok : TKeshRead::Invalid;
}

TKeshRead ReadBankerInfo(const TNetReader& R, TKeshBankerInfo& Out) {
  if (Need(R, MinSize(cmdBankerInfo)) != TKeshRead::Ok) return TKeshRead::Short;
  Out.Holder = R.U32(4);
  Out.Rounds = R.I32(8);
  Out.Coins = R.F64(16);
  Out.Deposit = R.F64(24);
  Out.BankerID = R.U32(32);
  return TKeshRead::Ok;
}

TKeshRead ReadChat(const TNetReader& R, TKeshChat& Out) {
  if (Need(R, kChatHead) != TKeshRead::Ok) return TKeshRead::Short;
  // The length is the peer's: checked against what arrived in 64 bits.
  const std::uint64_t len = R.U32(29);
  // In 32 bits a length of 0xFFFFFFFF plus the head would wrap to a small number and pass.
  if (kChatHead + len > R.Size()) return TKeshRead::Short;
  Out.SenderID = R.U32(4);
  Out.SenderName = R.ShortStr(8, 16);
  Out.Text = R.Bytes(kChatHead, static_cast<std::size_t>(len));
  return TKeshRead::Ok;
}

TKeshRead ReadBankerList(const TNetReader& R, TKeshBankerList& Out) {
  if (Need(R, kBankerListMin) != TKeshRead::Ok) return TKeshRead::Short;
  Out.BankerName = R.ShortStr(4, 19);
  Out.Rounds = R.I32(24);
  Out.Coins = R.F64(32);
  Out.Deposit = R.F64(40);
  // The queue block sits between the deposit and the banker's id at 292.
  ReadQueue(R, 48, Out.Queue);
  Out.BankerID = R.U32(292);
  return TKeshRead::Ok;
}

TKeshRead ReadApplyBankerAns(const TNetReader& R, TKeshApplyAns& Out) {
  if (Need(R, MinSize(cmdApplyBankerAns)) != TKeshRead::Ok) return TKeshRead::Short;
  Out.Result = R.U8(8);
  return TKeshRead::Ok;
}

TKeshRead ReadQueueList(const TNetReader& R, TKeshQueue& Out) {
  if (Need(R, MinSize(cmdQueueList)) != TKeshRead::Ok) return TKeshRead::Short;
  ReadQueue(R, 4, Out);
  return TKeshRead::Ok;
}

TKeshRead ReadBecomeBanker(const TNetReader& R, TKeshBecomeBanker& Out) {
  if (Need(R, MinSize(cmdBecomeBanker)) != TKeshRead::Ok) return TKeshRead::Short;
  Out.Coins = R.F64(8);
  return TKeshRead::Ok;
}

TKeshRead ReadResignAns(const TNetReader& R, TKeshResignAns& Out) {
  if (Need(R, MinSize(cmdResignAns)) != TKeshRead::Ok) return TKeshRead::Short;
  Out.Value = R.U32(4);
  return TKeshRead::Ok;
}

TKeshRead ReadBankerOff(const TNetReader& R, TKeshBankerOff& Out) {
  if (Need(R, MinSize(cmdBankerOff)) != TKeshRead::Ok) return TKeshRead::Short;
  Out.Coins = R.F64(8);
  Out.Reason = R.I32(16);
  return TKeshRead::Ok;
}

TKeshRead ReadBetAns(const TNetReader& R, TKeshBetAns& Out) {
  if (Need(R, MinSize(cmdBetAns)) != TKeshRead::Ok) return TKeshRead::Short;
  Out.UserID = R.U32(4);
  Out.Coins = R.F64(8);
  Out.Result = R.U8(16);
  // The totals follow the result byte directly, at 17, 25, 33 and so on, so they are unaligned and
  // must be read by offset.
  for (std::size_t i = 0; i < kAreas; ++i) Out.AreaTotals[i] = R.F64(17 + 8 * i);
  Out.Total = R.F64(88);
  return TKeshRead::Ok;
}

TKeshRead ReadRoundResult(const TNetReader& R, TKeshRoundResult& Out) {
  if (Need(R, MinSize(cmdRoundResult)) != TKeshRead::Ok) return TKeshRead::Short;
  Out.RoundAmount = R.F64(8);
  // Bytes 20 to 23 are not read; the doubles resume at 24.
  Out.Percentage = R.I32(16);
  Out.Coins = R.F64(24);
  Out.Won = R.F64(32);
  Out.BankerCoins = R.F64(40);
  Out.FigureA = R.F64(48);
  Out.FigureB = R.F64(56);
  return TKeshRead::Ok;
}

TKeshRead ReadBetNotify(const TNetReader& R, TKeshBetNotify& Out) {
  if (Need(R, MinSize(cmdBetNotify)) != TKeshRead::Ok) return TKeshRead::Short;
  // A notice with an error passes whatever its area is, so a handler must look at Error before
  // using Area as an index.
  Out.UserID = R.U32(4);
  Out.Error = R.U8(16);
  Out.Area = R.I32(20);
  Out.Amount = R.F64(24);
  // An accepted bet drops a chip on its area: the area must be one.
  if (Out.Error == 0 && (Out.Area < 0 || Out.Area >= kAreas)) return TKeshRead::Invalid;
  return TKeshRead::Ok;
}

// ----- Dispatch ------------------------------------------------------------------

namespace {

// Reads one message into a local record and calls its handler. Reader and handler share T, so a
// mismatched pair in the switch does not compile. The reader runs even when no handler is set, so
// a malformed message is reported as Refused in that case too.
template <class T>
TKeshDispatch Route(Cardinal Cmd, const TNetReader& R, TKeshRead (*Reader)(const TNetReader&, T&),
                    const THandler<T>& Handler, TLogLimiter& RefusedLog) {
  T msg;
  const TKeshRead res = Reader(R, msg);
  if (res != TKeshRead::Ok) {
    std::uint32_t held = 0;
    // The limiter decides whether this line is written; held supplies the number of earlier ones
    // left out.
    if (RefusedLog.Allow(held)) {
      char line[128];
      std::snprintf(line, sizeof line, "DispatchPack Cmd:%u %s Size:%zu (%u more refused before)",
                    static_cast<unsigned>(Cmd), ReadText(res), R.Size(), static_cast<unsigned>(held));
      QzLog(line);
    }
    return TKeshDispatch::Refused;
  }
  if (!Handler) return TKeshDispatch::NoHandler;
  // An exception ends here as Failed, so one failing handler does not break off the caller's loop
  // over the remaining messages.
  try {
    Handler(msg);
  } catch (const std::exception& e) {
    char line[192];
    std::snprintf(line, sizeof line, "DispatchPack Cmd:%u Error:%s", static_cast<unsigned>(Cmd), e.what());
    QzLog(line);
    return TKeshDispatch::Failed;
  } catch (...) {
    char line[64];
    std::snprintf(line, sizeof line, "DispatchPack Cmd:%u Error:unknown", static_cast<unsigned>(Cmd));
    QzLog(line);
    return TKeshDispatch::Failed;
  }
  return TKeshDispatch::Handled;
}

}  // namespace

TKeshDispatch DispatchPack(const TKeshHandlers& H, const void* Data, Integer Size,
                           TLogLimiter& RefusedLog) {
  // Tested before the cast, which would turn a negative Size into a huge length. Under four bytes
  // there is no command to read.
  if (!Data || Size < 4) return TKeshDispatch::Unknown;
  const TNetReader r(Data, static_cast<std::size_t>(Size));
  const Cardinal cmd = r.U32(0);
  auto& L = RefusedLog;
  switch (cmd) {
    case cmdLoginAns: return Route(cmd, r, &ReadLoginAns, H.DoLoginAns, L);
    case cmdCounter: return Route(cmd, r, &ReadCounter, H.DoCounter, L);
    case cmdGameInfo: return Route(cmd, r, &ReadGameInfo, H.DoGameInfo, L);
    case cmdCoinsAns: return Route(cmd, r, &ReadCoinsAns, H.DoCoinsAns, L);
    case cmdWinnerList: return Route(cmd, r, &ReadWinnerList, H.DoWinnerList, L);
    case cmdDeskState: return Route(cmd, r, &ReadDeskState, H.DoDeskState, L);
    case cmdBankerInfo: return Route(cmd, r, &ReadBankerInfo, H.DoBankerInfo, L);
    case cmdChat: return Route(cmd, r, &ReadChat, H.DoChat, L);
    case cmdBankerList: return Route(cmd, r, &ReadBankerList, H.DoBankerList, L);
    case cmdApplyBankerAns: return Route(cmd, r, &ReadApplyBankerAns, H.DoApplyBankerAns, L);
    case cmdQueueList: return Route(cmd, r, &ReadQueueList, H.DoQueueList, L);
    case cmdBecomeBanker: return Route(cmd, r, &ReadBecomeBanker, H.DoBecomeBanker, L);
    // Same layout as the banker list, so the reader is shared; only the handler differs.
    case cmdNewBanker: return Route(cmd, r, &ReadBankerList, H.DoNewBanker, L);
    case cmdResignAns: return Route(cmd, r, &ReadResignAns, H.DoResignAns, L);
    case cmdBankerOff: return Route(cmd, r, &ReadBankerOff, H.DoBankerOff, L);
    case cmdBetAns: return Route(cmd, r, &ReadBetAns, H.DoBetAns, L);
    case cmdRoundResult: return Route(cmd, r, &ReadRoundResult, H.DoRoundResult, L);
    case cmdBetNotify: return Route(cmd, r, &ReadBetNotify, H.DoBetNotify, L);
    // An unknown command is neither logged nor passed to the limiter; the caller learns of it from
    // the result alone.
    default: return TKeshDispatch::Unknown;
  }
}

}  // namespace kesh
