// The lamp-wheel game protocol as the client speaks it: command numbers,
// one writer per request, one reader per incoming message into a plain
// record, and the dispatch that routes a received message by its command
// to the table's handler.
//
// All integers are little-endian, balances are f64 (the 15008 coins
// excepted, an i32), texts are code-page 936 bytes in string[n] fields (a
// length byte and n bytes of room). Requests start with the 12-byte header
// (command, user id, session), login and chat excepted.
//
// A reader reads every field at its wire offset through a bounded reader:
// it refuses a message shorter than the furthest byte it reads, clamps each
// string[n] length to n and to the message, and reports invalid a message
// whose cell, brand, row or area would index the table's arrays out of
// range. Only a message that reads Ok reaches its handler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "types.h"
#include "uLogLimiter.h"
#include "uNetRecord.h"

namespace kesh {

// ----- Commands -------------------------------------------------------------

// Requests.
constexpr Cardinal cmdLogin = 15000;
constexpr Cardinal cmdKeepAlive = 15002;
constexpr Cardinal cmdLogout = 15003;
constexpr Cardinal cmdGameInfoReq = 15005;
constexpr Cardinal cmdWinnersReq = 15011;
constexpr Cardinal cmdDeskSwitch = 16009;
constexpr Cardinal cmdChat = 17001;  // both ways
constexpr Cardinal cmdBankerListReq = 150013;
constexpr Cardinal cmdApplyBanker = 150015;
constexpr Cardinal cmdResignBanker = 150020;
constexpr Cardinal cmdDrawDone = 150025;
constexpr Cardinal cmdBet = 150027;

// Answers and notifications.
constexpr Cardinal cmdLoginAns = 15001;
constexpr Cardinal cmdCounter = 15004;
constexpr Cardinal cmdGameInfo = 15006;
constexpr Cardinal cmdCoinsAns = 15008;
constexpr Cardinal cmdWinnerList = 15012;
constexpr Cardinal cmdDeskState = 16011;
constexpr Cardinal cmdBankerInfo = 16012;
constexpr Cardinal cmdBankerList = 150014;
constexpr Cardinal cmdApplyBankerAns = 150016;
constexpr Cardinal cmdQueueList = 150017;
constexpr Cardinal cmdBecomeBanker = 150018;
constexpr Cardinal cmdNewBanker = 150019;
constexpr Cardinal cmdResignAns = 150021;
constexpr Cardinal cmdBankerOff = 150022;
constexpr Cardinal cmdBetAns = 150024;
constexpr Cardinal cmdRoundResult = 150026;
constexpr Cardinal cmdBetNotify = 150028;

// ----- Sizes ---------------------------------------------------------------

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kLoginSize = 44;
constexpr std::size_t kDeskSwitchSize = 16;
constexpr std::size_t kBetSize = 24;
constexpr std::size_t kChatHead = 33;   // the chat text starts here
constexpr std::size_t kMaxChatText = 200;  // longer chat is not sent
constexpr std::size_t kDigestChars = 32;

constexpr int kTrackCells = 32;   // lamp cells around the track
constexpr int kBrands = 4;
constexpr int kAreas = 8;         // bet areas: four brands, two rows each
constexpr int kHistory = 10;
constexpr int kQueuePlaces = 10;
constexpr Integer kMaxWinners = 40;  // places of the winners store
constexpr std::size_t kDeskBlock = 92;
constexpr std::size_t kQueueBlock = 244;
constexpr std::size_t kAreaBlock = 144;
constexpr std::size_t kCellRecord = 20;
constexpr std::size_t kWinnerEntry = 29;

// ----- Request writers -------------------------------------------------------

// 15000: user id, the digest as string[32], three zero bytes.
TNetRecord WriteLogin(Cardinal UserID, std::string_view DigestHex);
// The 12-byte request of Cmd.
TNetRecord WriteHeader(Cardinal Cmd, Cardinal UserID, Cardinal SessionID);
TNetRecord WriteDeskSwitch(Cardinal UserID, Cardinal SessionID, Byte On);
// 17001 with an empty sender name; the caller refuses texts over 200 bytes.
TNetRecord WriteChat(Cardinal UserID, Cardinal SessionID, std::string_view Text);
TNetRecord WriteBet(Cardinal UserID, Cardinal SessionID, Integer Area, double Amount);

// ----- Incoming records ------------------------------------------------------

struct TKeshUser {
  Cardinal UserID = 0;
  AnsiString NickName;
  double Coins = 0;
};

// The 92-byte desk state: state, remaining time, winning cell and the
// cells of the last ten draws (the tenth record holds only its cell).
struct TKeshDesk {
  Byte State = 0;  // 0 betting time, 1 draw
  Integer RemainMs = 0;
  Integer WinCell = 0;  // 0..31
  std::array<Integer, kHistory> History{};  // each 0..31
};

struct TKeshLoginAns {
  Cardinal Session = 0;
  Byte Result = 0;  // 0 success
  TKeshUser User;
  // False when the desk block named a cell outside the track: Desk is then
  // left at its defaults and the rest of the answer still counts.
  bool DeskValid = true;
  TKeshDesk Desk;
};

struct TKeshCounter {
  Word Value = 0;
};

struct TKeshCell {
  Byte Brand = 0;  // 0..3
  Byte Row = 0;    // 1 big-odds row, 0 small-odds row
};

struct TKeshGameInfo {
  std::array<Byte, kAreaBlock> AreaBlock{};  // stored as received
  std::array<TKeshCell, kTrackCells> Cells{};
};

struct TKeshCoinsAns {
  Integer Coins = 0;
  Byte Result = 0;
};

struct TKeshWinner {
  AnsiString Name;
  double Amount = 0;
};

struct TKeshWinnerList {
  std::vector<TKeshWinner> Winners;  // at most 40
};

struct TKeshBankerInfo {
  Cardinal Holder = 0;  // 0: the system holds the bank
  Integer Rounds = 0;
  double Coins = 0;
  double Deposit = 0;
  Cardinal BankerID = 0;
};

struct TKeshChat {
  Cardinal SenderID = 0;
  AnsiString SenderName;
  AnsiString Text;
};

// Ten places of the banker queue; an empty name is a free place.
struct TKeshQueue {
  std::array<AnsiString, kQueuePlaces> Names;
};

// 150014 and 150019.
struct TKeshBankerList {
  AnsiString BankerName;  // empty: the system holds the bank
  Integer Rounds = 0;
  double Coins = 0;
  double Deposit = 0;
  TKeshQueue Queue;
  Cardinal BankerID = 0;
};

struct TKeshApplyAns {
  Byte Result = 0;  // 0 accepted, 1 not enough coins, 2 too many, 3 applied already
};

struct TKeshBecomeBanker {
  double Coins = 0;
};

struct TKeshResignAns {
  Cardinal Value = 0;  // 0: takes effect after this round
};

struct TKeshBankerOff {
  double Coins = 0;
  Integer Reason = 0;  // 0 resigned, 1 not enough coins, 2 round limit
};

struct TKeshBetAns {
  Cardinal UserID = 0;
  double Coins = 0;
  Byte Result = 0;
  std::array<double, kAreas> AreaTotals{};  // in pair-index order
  double Total = 0;
};

struct TKeshRoundResult {
  double RoundAmount = 0;
  Integer Percentage = 0;
  double Coins = 0;
  double Won = 0;
  double BankerCoins = 0;
  double FigureA = 0;
  double FigureB = 0;
};

struct TKeshBetNotify {
  Cardinal UserID = 0;
  Byte Error = 0;  // 0 accepted
  Integer Area = 0;  // 0..7 when accepted
  double Amount = 0;
};

// ----- Readers ---------------------------------------------------------------

enum class TKeshRead {
  Ok,
  Short,    // shorter than the furthest byte the reader needs
  Invalid,  // a field outside its range
};

const char* ReadText(TKeshRead R);

// The furthest byte each reader reads (the 15012 and 17001 readers need
// more, as their count or length says); 0 for a command without a reader.
std::size_t MinSize(Cardinal Cmd);

TKeshRead ReadLoginAns(const TNetReader& R, TKeshLoginAns& Out);
TKeshRead ReadCounter(const TNetReader& R, TKeshCounter& Out);
TKeshRead ReadGameInfo(const TNetReader& R, TKeshGameInfo& Out);
TKeshRead ReadCoinsAns(const TNetReader& R, TKeshCoinsAns& Out);
TKeshRead ReadWinnerList(const TNetReader& R, TKeshWinnerList& Out);
TKeshRead ReadDeskState(const TNetReader& R, TKeshDesk& Out);
TKeshRead ReadBankerInfo(const TNetReader& R, TKeshBankerInfo& Out);
TKeshRead ReadChat(const TNetReader& R, TKeshChat& Out);
TKeshRead ReadBankerList(const TNetReader& R, TKeshBankerList& Out);  // 150014, 150019
TKeshRead ReadApplyBankerAns(const TNetReader& R, TKeshApplyAns& Out);
TKeshRead ReadQueueList(const TNetReader& R, TKeshQueue& Out);
TKeshRead ReadBecomeBanker(const TNetReader& R, TKeshBecomeBanker& Out);
TKeshRead ReadResignAns(const TNetReader& R, TKeshResignAns& Out);
TKeshRead ReadBankerOff(const TNetReader& R, TKeshBankerOff& Out);
TKeshRead ReadBetAns(const TNetReader& R, TKeshBetAns& Out);
TKeshRead ReadRoundResult(const TNetReader& R, TKeshRoundResult& Out);
TKeshRead ReadBetNotify(const TNetReader& R, TKeshBetNotify& Out);

// ----- Dispatch --------------------------------------------------------------

template <class T>
using THandler = std::function<void(const T&)>;

// The table's handlers, one per incoming command, filled by the owner; an
// empty one drops its message.
struct TKeshHandlers {
  THandler<TKeshLoginAns> DoLoginAns;           // 15001
  THandler<TKeshCounter> DoCounter;             // 15004
  THandler<TKeshGameInfo> DoGameInfo;           // 15006
  THandler<TKeshCoinsAns> DoCoinsAns;           // 15008
  THandler<TKeshWinnerList> DoWinnerList;       // 15012
  THandler<TKeshDesk> DoDeskState;              // 16011
  THandler<TKeshBankerInfo> DoBankerInfo;       // 16012
  THandler<TKeshChat> DoChat;                   // 17001
  THandler<TKeshBankerList> DoBankerList;       // 150014
  THandler<TKeshApplyAns> DoApplyBankerAns;     // 150016
  THandler<TKeshQueue> DoQueueList;             // 150017
  THandler<TKeshBecomeBanker> DoBecomeBanker;   // 150018
  THandler<TKeshBankerList> DoNewBanker;        // 150019
  THandler<TKeshResignAns> DoResignAns;         // 150021
  THandler<TKeshBankerOff> DoBankerOff;         // 150022
  THandler<TKeshBetAns> DoBetAns;               // 150024
  THandler<TKeshRoundResult> DoRoundResult;     // 150026
  THandler<TKeshBetNotify> DoBetNotify;         // 150028
};

enum class TKeshDispatch {
  Handled,   // read and handed to its handler (which may have thrown)
  Unknown,   // no reader for the command, or shorter than a command
  Refused,   // the reader refused it (short or invalid)
  NoHandler,
  Failed,    // the handler threw; the exception was swallowed and logged
};

// Routes one message by its first u32. Unknown commands are dropped; a
// message its reader refuses is dropped with a rate-limited log line (the
// limiter is the caller's); what a handler throws is caught and logged.
TKeshDispatch DispatchPack(const TKeshHandlers& H, const void* Data, Integer Size,
                           TLogLimiter& RefusedLog);

}  // namespace kesh
