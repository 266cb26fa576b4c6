// The bull-game protocol as the client speaks it: command numbers, the
// shared records, one writer per request and one reader per answer, and the
// dispatch table that hands each answer, read into a plain record, to the
// game window's handler.
//
// All integers are little-endian; money is a Double counting coins; texts
// are string[n] fields of code-page text. A request starts with the 12-byte
// header (command, user id, session id), the login excepted. An answer
// starts with its command; its reader first compares the message size with
// the size of that answer (computed from the count for 5 and the length for
// 52) and reads nothing from a message of any other size. Records are never
// laid over the bytes: every field is read at its offset through a bounded
// reader, and the offsets below are those of the wire.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "types.h"
#include "uNetRecord.h"
#include "uQuillet_Intf.h"

namespace bull {

// ----- Commands -----------------------------------------------------------------

// Requests.
constexpr Cardinal cmdLogin = 1;
constexpr Cardinal cmdHeartbeat = 3;
constexpr Cardinal cmdLogOut = 4;
constexpr Cardinal cmdBankerGet = 21;
constexpr Cardinal cmdBankerCancel = 23;
constexpr Cardinal cmdChat = 52;  // both ways
constexpr Cardinal cmdGetBank = 53;
constexpr Cardinal cmdSaveBank = 57;
constexpr Cardinal cmdCBet = 59;
constexpr Cardinal cmdGetCHis = 64;
constexpr Cardinal cmdLogGetMoney = 122;
constexpr Cardinal cmdBetting = 280;
constexpr Cardinal cmdRefresh = 570;

// Answers and broadcasts.
constexpr Cardinal cmdLoginAns = 2;
constexpr Cardinal cmdUserList = 5;
constexpr Cardinal cmdUserLeave = 6;
constexpr Cardinal cmdPoker = 9;
constexpr Cardinal cmdHisList = 10;
constexpr Cardinal cmdBankerGetAns = 22;
constexpr Cardinal cmdBankerCancelAns = 24;
constexpr Cardinal cmdBankerList = 25;
constexpr Cardinal cmdBankerForce = 26;
constexpr Cardinal cmdNewBanker = 27;
constexpr Cardinal cmdDeskState = 51;
constexpr Cardinal cmdGetBankAns = 54;
constexpr Cardinal cmdSaveBankAns = 58;
constexpr Cardinal cmdCBetAns = 60;
constexpr Cardinal cmdCOpen = 61;
constexpr Cardinal cmdCMoney = 62;
constexpr Cardinal cmdCTime = 63;
constexpr Cardinal cmdCHisAns = 65;
constexpr Cardinal cmdUserMoney = 123;
constexpr Cardinal cmdBettingAns = 230;
constexpr Cardinal cmdUserOpen = 262;
constexpr Cardinal cmdBankerOpen = 263;
constexpr Cardinal cmdRefreshAns = 580;
constexpr Cardinal cmdDeskInfo = 2333;

constexpr std::size_t kHeaderSize = 12;  // command, user id, session id
// Entries of every fixed list: lottery tickets, history rows, banker queue,
// lottery wins.
constexpr Integer kListMax = 20;

}  // namespace bull

// ----- Shared records ---------------------------------------------------------------

// The server's game state of the table.
enum TDeskState : Byte { tsBetting = 0, tsOpen = 1, tsChangeBanker = 2 };
enum TBankerMode : Byte { bmsystem = 0, bmUser = 1, bmRobot = 2 };

struct TBaseUserInfo {
  static constexpr std::size_t kSize = 26;
  Cardinal UserID = 0;       // [0]
  AnsiString UserSex;        // [4] string[2]: "男" for male
  Byte UserType = 0;         // [7]
  AnsiString NickName;       // [8] string[16]
  Byte HeaderIndex = 0;      // [25]
};

struct TOnlineUserInfo {
  static constexpr std::size_t kSize = 8;
  double UserMoney = 0;  // [0]
};

struct TcUserInfo {
  static constexpr std::size_t kSize = 34;  // packed
  TBaseUserInfo Base;       // [0]
  TOnlineUserInfo Online;   // [26]
};

// Lottery ticket: three digits and how many tickets of them.
struct TCItem {
  static constexpr std::size_t kSize = 16;
  std::array<Integer, 3> Num{};  // [0] 0..9 each
  Integer Count = 0;             // [12] 1..20
  bool operator==(const TCItem&) const = default;
};

struct TCItemA {
  static constexpr std::size_t kSize = 324;
  Integer Count = 0;                          // [0] entries used
  std::array<TCItem, bull::kListMax> List{};  // [4]
};

// One hand of five cards.
struct THand {
  static constexpr std::size_t kSize = 29;  // packed; the last 4 bytes are not read
  std::array<Integer, 5> Card{};  // [0] cells of the card picture grid
  Byte Win = 0;                   // [20] hands 0..3: the position beats the banker
  Integer Niu = 0;                // [21] 0 = no niu
};

struct TDeskInfo {
  static constexpr std::size_t kSize = 400;  // aligned; padding as listed
  Integer OpenIndex = 0;              // [0]
  Integer Commission = 0;             // [4]
  double Exchange = 0;                // [8]
  double BankerMinMoney = 0;          // [16]
  Integer BankerMaxNumber = 0;        // [24], 4 bytes padding
  double UserMinMoney = 0;            // [32]
  double SysRemainderMoney = 0;       // [40]
  double SysMinRemainderMoney = 0;    // [48]
  std::array<double, 7> bA{};         // [56] the seven chips
  double ChipMoney = 0;               // [112]
  Integer ModGroupID = 0;             // [120]
  Byte State = tsBetting;             // [124] TDeskState, 3 bytes padding
  Cardinal BankerUserID = 0;          // [128]
  AnsiString BankerName;              // [132] string[16], 3 bytes padding
  Integer BankerNumber = 0;           // [152], 4 bytes padding
  double BankerScore = 0;             // [160]
  Byte BankerChanged = 0;             // [168], 7 bytes padding
  double BankerMoney = 0;             // [176]
  Byte BankerMode = bmsystem;         // [184] TBankerMode
  std::array<THand, 5> Poker{};       // [185], 2 bytes padding
  Integer UserCount = 0;              // [332]
  Integer CIndex = 0;                 // [336]
  Cardinal OpenTime = 0;              // [340] s
  Cardinal BetTime = 0;               // [344] s
  Cardinal ChangeTime = 0;            // [348] s
  Cardinal Time = 0;                  // [352] s
  Cardinal CTime = 0;                 // [356] ms
  Cardinal COpenTime = 0;             // [360] ms, 4 bytes padding
  double CMoney = 0;                  // [368]
  TCItem COpenNum;                    // [376]
  double CBetSeal = 0;                // [392]
};

struct TBankerInfo {
  static constexpr std::size_t kSize = 32;  // aligned
  Cardinal UserID = 0;     // [0]
  AnsiString NickName;     // [4] string[16], 3 bytes padding
  double BankerMoney = 0;  // [24]
};

// One round of the result history: per betting position 0 = won, 1 = won
// with the user's bet on it, 2 = lost, 3 = lost with the user's bet on it.
struct THisList {
  static constexpr std::size_t kSize = 16;
  std::array<Integer, 4> His{};
  bool operator==(const THisList&) const = default;
};

// ----- Answers ---------------------------------------------------------------------

struct TLoginAns {  // 2
  static constexpr std::size_t kSize = 488;
  Byte Error = 0;        // [4] 0 ok, 2 not enough coins to enter, other: failure
  Cardinal SessionID = 0;  // [8]
  TcUserInfo User;       // [12], 2 bytes padding
  TDeskInfo Desk;        // [48], 40 bytes not read
};

struct TUserListAns {  // 5: 10 + 34 n bytes, the records from 8
  Integer Count = 0;                // [4]
  std::vector<TcUserInfo> Users;    // [8]
};

struct TUserLeaveAns {  // 6
  static constexpr std::size_t kSize = 8;
  Cardinal UserID = 0;  // [4]
};

struct TPokerA {  // 9
  static constexpr std::size_t kSize = 294;
  std::array<THand, 5> Dealt{};  // [4] hands 0..3 = positions, 4 = banker
  std::array<THand, 5> Shown{};  // [149] showing order, same hands
};

struct THisListAns {  // 10
  static constexpr std::size_t kSize = 328;
  std::array<THisList, bull::kListMax> List{};  // [4]
  Integer Count = 0;                             // [324] clamped to 0..20
};

struct TBankerGetAns {  // 22
  static constexpr std::size_t kSize = 9;
  Cardinal UserID = 0;  // [4]
  Byte Result = 0;      // [8] 0 accepted, 2 not enough coins, 3 queue full
};

struct TBankerCancelAns {  // 24
  static constexpr std::size_t kSize = 9;
  Cardinal UserID = 0;  // [4]
  Byte Result = 0;      // [8] 0 done, 1 at the next change, 2 no such banker
};

struct TBankerListAns {  // 25
  static constexpr std::size_t kSize = 648;
  Integer Count = 0;                                  // [4] clamped to 0..20
  std::array<TBankerInfo, bull::kListMax> List{};     // [8]
};

struct TBankerForceAns {  // 26
  static constexpr std::size_t kSize = 8;
  Cardinal UserID = 0;  // [4]
};

struct TNewBankerAns {  // 27
  static constexpr std::size_t kSize = 40;
  Cardinal UserID = 0;     // [4] 0 = none
  double BankerMoney = 0;  // [8]
  AnsiString NickName;     // [16] string[16], 7 bytes padding
};

struct TDeskStateAns {  // 51
  static constexpr std::size_t kSize = 12;
  Byte State = tsBetting;  // [4], 3 bytes padding
  Integer Time = 0;        // [8] seconds of the phase
};

struct TChatAns {  // 52: 16 + n bytes
  Cardinal UserID = 0;  // [4] sender; [8] not read
  AnsiString Text;      // [12] n, [16] n bytes of code-page text
};

// 54 and 58 share this layout.
struct TBankMoneyAns {
  static constexpr std::size_t kSize = 25;
  Cardinal UserID = 0;    // [4]
  Byte ErrorCode = 0;     // [8]
  double BankMoney = 0;   // [9]
  double UserMoney = 0;   // [17]
};
using TGetBankMoneyAns = TBankMoneyAns;   // 54: 1 wrong password or coins, 2 coins
using TSaveBankMoneyAns = TBankMoneyAns;  // 58: 1 failed, 2 coins, 3 not now

struct TCBettingAns {  // 60
  static constexpr std::size_t kSize = 353;
  Cardinal UserID = 0;  // [4]
  Integer Index = 0;    // [8] period
  TCItemA Item;         // [12], Count clamped to 0..20
  Byte ErrorCode = 0;   // [336] 0 ok, 1 not enough coins
  double Money = 0;     // [337] buyer's coins after
  double CMoney = 0;    // [345]
};

struct TCOpenAns {  // 61
  static constexpr std::size_t kSize = 60;
  Integer Index = 0;              // [4] period
  std::array<Integer, 3> Num{};   // [8], 4 bytes not read
  Cardinal UserID = 0;            // [24] winner, 0 = the general announcement
  Integer Count = 0;              // [32] winning tickets
  double Money = 0;               // [36] prize per ticket
  double UserMoney = 0;           // [44] winner's coins after
  double CMoney = 0;              // [52] new pool
};

struct TCMoneyAns {  // 62
  static constexpr std::size_t kSize = 12;
  double CMoney = 0;  // [4]
};

struct TCTimeAns {  // 63
  static constexpr std::size_t kSize = 8;
  float Time = 0;  // [4] seconds until the draw
};

struct TCLuckHis {
  static constexpr std::size_t kSize = 56;
  Integer Index = 0;             // [0] period
  std::array<Integer, 3> Num{};  // [4]
  Integer Count = 0;             // [16] winning tickets, 4 bytes padding
  double Money = 0;              // [24] prize
  AnsiString Note;               // [32] string[23]
};

struct TCLuckHisAns {  // 65
  static constexpr std::size_t kSize = 1133;
  Cardinal UserID = 0;                          // [4]
  Byte Error = 0;                               // [8]
  std::array<TCLuckHis, bull::kListMax> List{};  // [9]
  Integer Count = 0;                            // [1129] clamped to 0..20
};

struct TUserMoneyAns {  // 123
  static constexpr std::size_t kSize = 12;
  double UserMoney = 0;  // [4]
};

struct TBettingAns {  // 230, to all
  static constexpr std::size_t kSize = 21;
  Cardinal UserID = 0;  // [4]
  Integer Pos = 0;      // [8] 0..3
  double Money = 0;     // [12]
  Byte Result = 0;      // [20] 0 accepted, 1 coins, 2 banker's coins exhausted
};

struct TUserOpenAns {  // 262
  static constexpr std::size_t kSize = 32;
  Cardinal UserID = 0;    // [4]
  double Money = 0;       // [8] first amount
  double Score = 0;       // [16]
  double UserMoney = 0;   // [24] coins after settlement
};

struct TBankerOpenAns {  // 263
  static constexpr std::size_t kSize = 24;
  Cardinal UserID = 0;    // [4]
  double Score = 0;       // [8]
  double UserMoney = 0;   // [16]
};

struct TRefreshMoneyAns {  // 580
  static constexpr std::size_t kSize = 25;
  Cardinal UserID = 0;    // [4]
  Byte ErrorCode = 0;     // [8]
  double UserMoney = 0;   // [9]
  double BankMoney = 0;   // [17]
};

struct TDeskInfoAns {  // 2333
  static constexpr std::size_t kSize = 408;
  TDeskInfo Desk;  // [8]; [4] not read
};

namespace bull {

// ----- Requests --------------------------------------------------------------------

// Longest chat line in UTF-16 units, and its code-page bytes at most.
constexpr std::size_t kMaxChatChars = 1024;
constexpr std::size_t kMaxChatBytes = 2048;

// The 12-byte request of commands 3, 4, 21, 23, 64 and 570.
TNetRecord WriteHeader(Cardinal Cmd, Cardinal UserID, Cardinal SessionID);
// 64 bytes: [4] user, [8] string[32] password digest, [41] string[20]
// machine fingerprint (its first 20 characters).
TNetRecord WriteLogin(Cardinal UserID, std::string_view PassDigest, std::string_view Fingerprint);
// 16 + n: the code-page text with its byte count (the caller keeps it to
// kMaxChatBytes).
TNetRecord WriteChat(Cardinal UserID, Cardinal SessionID, std::string_view Text);
// 53: [12] string[32] bank password digest, [45] amount.
TNetRecord WriteGetBank(Cardinal UserID, Cardinal SessionID, std::string_view PassDigest,
                        double Money);
// 20: [12] amount, for 57 and 122.
TNetRecord WriteMoney(Cardinal Cmd, Cardinal UserID, Cardinal SessionID, double Money);
// 344: [12] the tickets, [336] total price. The caller has checked Count.
TNetRecord WriteCBet(Cardinal UserID, Cardinal SessionID, const TCItemA& List, double Money);
// 24: [12] betting position, [16] amount.
TNetRecord WriteBetting(Cardinal UserID, Cardinal SessionID, Integer Pos, double Money);

// ----- Answers ---------------------------------------------------------------------

// Each reader returns false, and leaves Out as it was, when the message
// size is not that of the answer.
bool Read(const TNetReader& R, TLoginAns& Out);
bool Read(const TNetReader& R, TUserListAns& Out);
bool Read(const TNetReader& R, TUserLeaveAns& Out);
bool Read(const TNetReader& R, TPokerA& Out);
bool Read(const TNetReader& R, THisListAns& Out);
bool Read(const TNetReader& R, TBankerGetAns& Out);
bool Read(const TNetReader& R, TBankerCancelAns& Out);
bool Read(const TNetReader& R, TBankerListAns& Out);
bool Read(const TNetReader& R, TBankerForceAns& Out);
bool Read(const TNetReader& R, TNewBankerAns& Out);
bool Read(const TNetReader& R, TDeskStateAns& Out);
bool Read(const TNetReader& R, TChatAns& Out);
bool Read(const TNetReader& R, TBankMoneyAns& Out);
bool Read(const TNetReader& R, TCBettingAns& Out);
bool Read(const TNetReader& R, TCOpenAns& Out);
bool Read(const TNetReader& R, TCMoneyAns& Out);
bool Read(const TNetReader& R, TCTimeAns& Out);
bool Read(const TNetReader& R, TCLuckHisAns& Out);
bool Read(const TNetReader& R, TUserMoneyAns& Out);
bool Read(const TNetReader& R, TBettingAns& Out);
bool Read(const TNetReader& R, TUserOpenAns& Out);
bool Read(const TNetReader& R, TBankerOpenAns& Out);
bool Read(const TNetReader& R, TRefreshMoneyAns& Out);
bool Read(const TNetReader& R, TDeskInfoAns& Out);

// Size of a user list of n records (10 + 34 n), in 64 bits.
constexpr std::uint64_t UserListSize(std::uint64_t n) { return 10 + TcUserInfo::kSize * n; }

// Records inside a message, at a given offset (the caller has checked the
// size).
TcUserInfo ReadUserInfo(const TNetReader& R, std::size_t At);
TDeskInfo ReadDeskInfo(const TNetReader& R, std::size_t At);

}  // namespace bull

// ----- Dispatch ---------------------------------------------------------------------

// The game window's handlers, one per answer; an empty one leaves its
// answer unread. 54 and 58 share a record.
struct TBullHandlers {
  std::function<void(const TLoginAns&)> OnLogin;                   // 2
  std::function<void(const TUserListAns&)> OnUserList;             // 5
  std::function<void(const TUserLeaveAns&)> OnUserLeave;           // 6
  std::function<void(const TPokerA&)> OnPoker;                     // 9
  std::function<void(const THisListAns&)> OnHisList;               // 10
  std::function<void(const TBankerGetAns&)> OnBankerGet;           // 22
  std::function<void(const TBankerCancelAns&)> OnBankerCancel;     // 24
  std::function<void(const TBankerListAns&)> OnBankerList;         // 25
  std::function<void(const TBankerForceAns&)> OnBankerForce;       // 26
  std::function<void(const TNewBankerAns&)> OnNewBanker;           // 27
  std::function<void(const TDeskStateAns&)> OnDeskState;           // 51
  std::function<void(const TChatAns&)> OnChat;                     // 52
  std::function<void(const TGetBankMoneyAns&)> OnGetBank;          // 54
  std::function<void(const TSaveBankMoneyAns&)> OnSaveBank;        // 58
  std::function<void(const TCBettingAns&)> OnCBet;                 // 60
  std::function<void(const TCOpenAns&)> OnCOpen;                   // 61
  std::function<void(const TCMoneyAns&)> OnCMoney;                 // 62
  std::function<void(const TCTimeAns&)> OnCTime;                   // 63
  std::function<void(const TCLuckHisAns&)> OnCHis;                 // 65
  std::function<void(const TUserMoneyAns&)> OnUserMoney;           // 123
  std::function<void(const TBettingAns&)> OnBetting;               // 230
  std::function<void(const TUserOpenAns&)> OnUserOpen;             // 262
  std::function<void(const TBankerOpenAns&)> OnBankerOpen;         // 263
  std::function<void(const TRefreshMoneyAns&)> OnRefresh;          // 580
  std::function<void(const TDeskInfoAns&)> OnDeskInfo;             // 2333
};

// Reads the command at offset 0 and hands the answer, read at its exact
// size, to its handler. Commands that are not answers, messages shorter
// than a command and answers of another size are ignored. What a handler
// throws goes to the caller (the drain timer ends its tick with it).
class TBullDispatcher {
 public:
  TBullHandlers Handlers;

  // The OnPack handler of the connection (GUI thread).
  void Dispatch(Cardinal IP, Word Port, const void* Buf, Integer Size);
  // For the connection's OnPack.
  TMethod<Cardinal, Word, const void*, Integer> AsMethod() {
    return MakeMethod<&TBullDispatcher::Dispatch>(this);
  }
  // The answers the table knows (tests).
  static std::vector<Cardinal> Commands();
};
