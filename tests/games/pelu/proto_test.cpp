// The lamp-wheel game protocol in memory: the requests byte for byte, every
// reader on well-formed messages, on every prefix short of its furthest
// field and on fields outside their range, and the dispatch's guard.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../support/net_test_util.h"
#include "clock.h"
#include "text.h"
#include "ukesh_Proto.h"
#include "uv4Md5.h"

using namespace kesh;

namespace {

// Two pointers cannot become Byte values, so the braces pick the vector's range constructor. The
// copy is its own storage and can be indexed after the temporary record passed in is gone.
std::vector<Byte> Bytes(const TNetRecord& r) { return {r.Data(), r.Data() + r.Size()}; }

// Two lowercase digits per byte, high half first and in memory order, so little-endian numbers
// appear byte-reversed: 15000 is 0x3A98 and reads "983a0000".
std::string Hex(const Byte* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// A message of the given size with its command, fields written by the case.
TNetRecord Msg(Cardinal cmd, std::size_t size) {
  // The size must be at least 4, since the command takes the first four bytes. The cases set only
  // the fields they care about and count on the rest being zero.
  TNetRecord r(size);
  r.U32(0, cmd);
  return r;
}

}  // namespace

// ===== Requests ================================================================

TEST(KeshRequests, LoginIsFortyFourBytesWithTheDigestOfTheGbkPassword) {
  const AnsiString password = plat::ToAnsi(u"密码");
  // Checked before the digest, so that a wrong conversion to GBK shows up here and not as an
  // unexplained digest mismatch.
  ASSERT_EQ(Hex(reinterpret_cast<const Byte*>(password.data()), password.size()), "c3dcc2eb");
  // Python: hashlib.md5("密码".encode("gbk")).hexdigest()
  const std::string digest = quillet::Md5Hex(password);
  ASSERT_EQ(digest, "d2293e30f0c964c5f6242486aa8a483c");
  const auto b = Bytes(WriteLogin(10001, digest));
  ASSERT_EQ(b.size(), 44u);
  // Command, user id 10001 (0x2711), then the length byte 0x20 for the 32 digest characters. With
  // three zero bytes at the end that makes 4 + 4 + 1 + 32 + 3 = 44.
  EXPECT_EQ(Hex(b.data(), 9), "983a0000112700002" "0");
  EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 41), digest);
  EXPECT_EQ(Hex(b.data() + 41, 3), "000000");
}

TEST(KeshRequests, HeaderSwitchChatAndBetLayouts) {
  EXPECT_EQ(Hex(WriteHeader(cmdKeepAlive, 10001, 0x01020304).Data(), 12), "9a3a0000112700000403020" "1");
  // The vector's own size goes into Hex, so the comparison fixes the length at 16 bytes as well as
  // the four numbers.
  const auto sw = Bytes(WriteDeskSwitch(7, 9, 1));
  EXPECT_EQ(Hex(sw.data(), sw.size()), "893e0000070000000900000001000000");

  const std::string text(200, 'x');
  const auto chat = Bytes(WriteChat(10001, 55, text));
  // 33 bytes stand before the text: command, user id, 17 for the name (a length byte and room for
  // 16), session and text length. The session therefore starts at the odd offset 25, and 33 + 200
  // = 233.
  ASSERT_EQ(chat.size(), 233u);
  EXPECT_EQ(Hex(chat.data(), 8), "6942000011270000");
  for (std::size_t i = 8; i < 25; ++i) EXPECT_EQ(chat[i], 0) << i;  // empty sender name
  EXPECT_EQ(Hex(chat.data() + 25, 8), "37000000c8000000");
  EXPECT_EQ(std::string(chat.begin() + 33, chat.end()), text);

  // Four 32-bit numbers fill the first 16 bytes, and the amount follows as a little-endian double:
  // 10000.0 is 0x40C3880000000000, so its low zero bytes come first.
  const auto bet = Bytes(WriteBet(10001, 55, 3, 10000));
  ASSERT_EQ(bet.size(), 24u);
  EXPECT_EQ(Hex(bet.data(), bet.size()), "0b4a0200112700003700000003000000" "000000000088c340");
}

// ===== Readers: well-formed messages ===============================================

TEST(KeshReaders, EveryFieldAtItsOffset) {
  {
    auto r = Msg(cmdLoginAns, 136);
    r.U32(4, 4242);
    r.U8(8, 0);
    r.U32(9, 10001);
    r.ShortStr(13, 21, plat::ToAnsi(u"玩家一"));
    // The name occupies a length byte and 21 characters from 13 on, which puts the coins at 13 +
    // 22 = 35, unaligned.
    r.F64(35, 1234.5);
    r.U8(44, 1);
    r.U32(48, 25000);
    r.U32(52, 31);
    // The desk block starts at 44 and its history at 44 + 16 = 60, in records of eight bytes whose
    // first four are the cell. The tenth cell is at 60 + 72 = 132 and ends exactly at 136. Values
    // 20 to 29 stay inside the track's 0 to 31.
    for (int i = 0; i < 10; ++i) r.U32(60 + 8 * i, static_cast<std::uint32_t>(i + 20));
    TKeshLoginAns m;
    ASSERT_EQ(ReadLoginAns(TNetReader(r.Data(), 136), m), TKeshRead::Ok);
    EXPECT_EQ(m.Session, 4242u);
    EXPECT_EQ(m.User.UserID, 10001u);
    EXPECT_EQ(m.User.NickName, plat::ToAnsi(u"玩家一"));
    EXPECT_EQ(m.User.Coins, 1234.5);
    EXPECT_EQ(m.Desk.State, 1);
    EXPECT_EQ(m.Desk.RemainMs, 25000);
    EXPECT_EQ(m.Desk.WinCell, 31);
    EXPECT_EQ(m.Desk.History[0], 20);
    EXPECT_EQ(m.Desk.History[9], 29);  // the tenth record: its cell ends the block
  }
  {
    auto r = Msg(cmdGameInfo, 788);
    r.U8(4, 0xAB);
    r.U8(147, 0xCD);
    // After the 144 area bytes (4 to 147) come 32 cells of 20 bytes, ending at 148 + 640 = 788.
    // Brands cycle through 0 to 3 and the row changes at cell 16, so cell 7 has brand 3 and cell
    // 16 has row 1.
    for (int i = 0; i < 32; ++i) {
      r.U8(148 + 20 * i + 1, static_cast<std::uint8_t>(i % 4));
      r.U8(148 + 20 * i + 2, static_cast<std::uint8_t>(i / 16));
    }
    TKeshGameInfo m;
    ASSERT_EQ(ReadGameInfo(TNetReader(r.Data(), 788), m), TKeshRead::Ok);
    EXPECT_EQ(m.AreaBlock[0], 0xAB);
    EXPECT_EQ(m.AreaBlock[143], 0xCD);
    EXPECT_EQ(m.Cells[7].Brand, 3);
    EXPECT_EQ(m.Cells[16].Row, 1);
  }
  {
    auto r = Msg(cmdBankerList, 296);
    r.ShortStr(4, 19, "banker");
    r.U32(24, 5);
    // Two neighbouring doubles get different values to show that Deposit comes from offset 40 and
    // not from 32.
    r.F64(32, 100);
    r.F64(40, 200);
    r.ShortStr(48 + 4 + 4, 19, "first");
    // The queue block begins at 48, its entries four bytes later, 24 bytes each with the name four
    // bytes in. The tenth name is thus at 272 and takes 20 bytes, up to the banker's id at 292.
    r.ShortStr(48 + 4 + 24 * 9 + 4, 19, "tenth");
    r.U32(292, 777);
    TKeshBankerList m;
    ASSERT_EQ(ReadBankerList(TNetReader(r.Data(), 296), m), TKeshRead::Ok);
    EXPECT_EQ(m.BankerName, "banker");
    EXPECT_EQ(m.Rounds, 5);
    EXPECT_EQ(m.Deposit, 200);
    EXPECT_EQ(m.Queue.Names[0], "first");
    EXPECT_EQ(m.Queue.Names[1], "");
    EXPECT_EQ(m.Queue.Names[9], "tenth");
    EXPECT_EQ(m.BankerID, 777u);
  }
  {
    auto r = Msg(cmdBetAns, 96);
    r.U32(4, 9);
    r.F64(8, 50);
    r.U8(16, 2);
    // The one-byte result at 16 leaves the eight doubles unaligned: they run from 17 to 81, while
    // the total sits at 88.
    for (int i = 0; i < 8; ++i) r.F64(17 + 8 * i, i + 0.5);
    r.F64(88, 36);
    TKeshBetAns m;
    ASSERT_EQ(ReadBetAns(TNetReader(r.Data(), 96), m), TKeshRead::Ok);
    EXPECT_EQ(m.Result, 2);
    EXPECT_EQ(m.AreaTotals[0], 0.5);
    EXPECT_EQ(m.AreaTotals[7], 7.5);
    EXPECT_EQ(m.Total, 36);
  }
  {
    // The coins of 15008 are a signed 32-bit number.
    auto r = Msg(cmdCoinsAns, 13);
    r.U32(8, static_cast<std::uint32_t>(-5));
    r.U8(12, 1);
    TKeshCoinsAns m;
    ASSERT_EQ(ReadCoinsAns(TNetReader(r.Data(), 13), m), TKeshRead::Ok);
    EXPECT_EQ(m.Coins, -5);
    EXPECT_EQ(m.Result, 1);
  }
}

// ===== Readers: malformed messages ===================================================

// A message of every incoming command at exactly its furthest byte, with
// fields in range, reads Ok; every shorter prefix is refused and never
// reaches a handler.
TEST(KeshReaders, EveryPrefixShortOfTheFurthestFieldIsRefused) {
  const std::vector<Cardinal> cmds = {cmdLoginAns,   cmdCounter,     cmdGameInfo,       cmdCoinsAns,
                                      cmdWinnerList, cmdDeskState,   cmdBankerInfo,     cmdChat,
                                      cmdBankerList, cmdApplyBankerAns, cmdQueueList,   cmdBecomeBanker,
                                      cmdNewBanker,  cmdResignAns,   cmdBankerOff,      cmdBetAns,
                                      cmdRoundResult, cmdBetNotify};
  // A new incoming command needs an entry in the list and a counting handler below; without the
  // handler its full message would come back as NoHandler.
  ASSERT_EQ(cmds.size(), 18u);
  TLogCapture log;
  TLogLimiter limiter(0);
  std::map<Cardinal, int> handled;
  TKeshHandlers h;
  // The generic parameter lets one factory serve every handler's message type. The command is
  // captured by value because the factory's parameter is gone once it returns; the map is captured
  // by reference and must outlive the handlers' use.
  auto count = [&](Cardinal c) { return [&handled, c](const auto&) { ++handled[c]; }; };
  h.DoLoginAns = count(cmdLoginAns);
  h.DoCounter = count(cmdCounter);
  h.DoGameInfo = count(cmdGameInfo);
  h.DoCoinsAns = count(cmdCoinsAns);
  h.DoWinnerList = count(cmdWinnerList);
  h.DoDeskState = count(cmdDeskState);
  h.DoBankerInfo = count(cmdBankerInfo);
  h.DoChat = count(cmdChat);
  h.DoBankerList = count(cmdBankerList);
  h.DoApplyBankerAns = count(cmdApplyBankerAns);
  h.DoQueueList = count(cmdQueueList);
  h.DoBecomeBanker = count(cmdBecomeBanker);
  h.DoNewBanker = count(cmdNewBanker);
  h.DoResignAns = count(cmdResignAns);
  h.DoBankerOff = count(cmdBankerOff);
  h.DoBetAns = count(cmdBetAns);
  h.DoRoundResult = count(cmdRoundResult);
  h.DoBetNotify = count(cmdBetNotify);
  for (Cardinal cmd : cmds) {
    const std::size_t n = MinSize(cmd);
    ASSERT_GE(n, 6u) << cmd;
    // Zero also means no winners and no chat text, so the two messages of variable length are
    // complete at their minimum size.
    const auto full = Msg(cmd, n);  // zeros: every cell, brand, row and area in range
    EXPECT_EQ(DispatchPack(h, full.Data(), static_cast<Integer>(n), limiter), TKeshDispatch::Handled) << cmd;
    for (std::size_t k = 0; k < n; ++k) {
      const auto res = DispatchPack(h, full.Data(), static_cast<Integer>(k), limiter);
      // Below four bytes the command itself cannot be read, so the message is Unknown; from four
      // on the command is known and the missing fields make it Refused.
      EXPECT_EQ(res, k < 4 ? TKeshDispatch::Unknown : TKeshDispatch::Refused) << cmd << " cut to " << k;
    }
    // Still one after all the prefixes: only the full message got through to the handler.
    EXPECT_EQ(handled[cmd], 1) << cmd;
  }
  EXPECT_GE(log.Count("DispatchPack Cmd:16011 short Size:95"), 1u);
}

TEST(KeshReaders, CellsBrandsRowsAndAreasOutsideTheirRangeAreInvalid) {
  struct TCase {
    const char* what;
    Cardinal cmd;
    // Counted from the message's start and written in the table as block plus field: the desk
    // block is at 44 in the login answer and at 4 in the desk state, so its winning cell is 44 + 8
    // or 4 + 8.
    std::size_t at;
    std::uint32_t value;
    // Brand and row are single bytes; a 32-bit write there would also change the bytes after them.
    bool u8;
    TKeshRead expect;
  };
  const TCase cases[] = {
      {"login winning cell 32", cmdLoginAns, 44 + 8, 32, false, TKeshRead::Invalid},
      {"login winning cell -1", cmdLoginAns, 44 + 8, 0xFFFFFFFF, false, TKeshRead::Invalid},
      {"login tenth history 32", cmdLoginAns, 44 + 88, 32, false, TKeshRead::Invalid},
      {"login history 31", cmdLoginAns, 44 + 16, 31, false, TKeshRead::Ok},
      {"desk winning cell 31", cmdDeskState, 4 + 8, 31, false, TKeshRead::Ok},
      {"desk first history -5", cmdDeskState, 4 + 16, 0xFFFFFFFB, false, TKeshRead::Invalid},
      {"desk history unread bytes", cmdDeskState, 4 + 20, 0xFFFFFFFF, false, TKeshRead::Ok},
      {"desk tenth history 1000", cmdDeskState, 4 + 88, 1000, false, TKeshRead::Invalid},
      {"cell brand 4", cmdGameInfo, 148 + 20 * 5 + 1, 4, true, TKeshRead::Invalid},
      {"cell brand 3", cmdGameInfo, 148 + 20 * 5 + 1, 3, true, TKeshRead::Ok},
      {"cell row 2", cmdGameInfo, 148 + 20 * 31 + 2, 2, true, TKeshRead::Invalid},
      {"cell unread byte", cmdGameInfo, 148 + 20 * 31 + 3, 0xFF, true, TKeshRead::Ok},
      {"accepted bet area 8", cmdBetNotify, 20, 8, false, TKeshRead::Invalid},
      {"accepted bet area -1", cmdBetNotify, 20, 0xFFFFFFFF, false, TKeshRead::Invalid},
      {"accepted bet area 7", cmdBetNotify, 20, 7, false, TKeshRead::Ok},
  };
  for (const auto& c : cases) {
    // Everything but the one field under test stays zero and so in range, which ties the result to
    // that field alone.
    auto r = Msg(c.cmd, MinSize(c.cmd));
    if (c.u8)
      r.U8(c.at, static_cast<std::uint8_t>(c.value));
    else
      r.U32(c.at, c.value);
    const TNetReader rd(r.Data(), static_cast<std::size_t>(r.Size()));
    TKeshRead got{};
    if (c.cmd == cmdLoginAns) {
      // The login answer stands; only its desk block is left out.
      TKeshLoginAns m;
      ASSERT_EQ(ReadLoginAns(rd, m), TKeshRead::Ok) << c.what;
      // The login reader reports a bad desk block through DeskValid and not through its result, so
      // the flag is turned into the value the table expects.
      got = m.DeskValid ? TKeshRead::Ok : TKeshRead::Invalid;
      if (!m.DeskValid) {
        EXPECT_EQ(m.Desk.WinCell, 0) << c.what;
      }
    } else if (c.cmd == cmdDeskState) {
      TKeshDesk m;
      got = ReadDeskState(rd, m);
    } else if (c.cmd == cmdGameInfo) {
      TKeshGameInfo m;
      got = ReadGameInfo(rd, m);
    } else {
      TKeshBetNotify m;
      got = ReadBetNotify(rd, m);
    }
    EXPECT_EQ(got, c.expect) << c.what;
  }
  // A refused bet carries no area the table uses.
  auto r = Msg(cmdBetNotify, 32);
  // The error byte at 16 decides whether the area at 20 is checked: area 99 passes with error 6,
  // while area 8 with error 0 is Invalid in the table above.
  r.U8(16, 6);
  r.U32(20, 99);
  TKeshBetNotify m;
  EXPECT_EQ(ReadBetNotify(TNetReader(r.Data(), 32), m), TKeshRead::Ok);
  EXPECT_EQ(m.Error, 6);
}

TEST(KeshReaders, WinnerCountIsClampedAndMustFitTheMessage) {
  struct TCase {
    std::int32_t count;
    std::size_t entries;  // entries present in the message
    TKeshRead expect;
    std::size_t read;
  };
  // The count is first brought into 0 to 40 and then compared with the entries present. So 41 with
  // 40 entries reads 40, 41 with 39 is Short, and a negative count reads none even when entries
  // follow.
  const TCase cases[] = {
      {-1, 0, TKeshRead::Ok, 0},      {-100000, 3, TKeshRead::Ok, 0}, {0, 0, TKeshRead::Ok, 0},
      {3, 3, TKeshRead::Ok, 3},       {3, 2, TKeshRead::Short, 0},   {40, 40, TKeshRead::Ok, 40},
      {41, 40, TKeshRead::Ok, 40},    {0x7FFFFFFF, 40, TKeshRead::Ok, 40}, {41, 39, TKeshRead::Short, 0},
  };
  for (const auto& c : cases) {
    auto r = Msg(cmdWinnerList, 8 + 29 * c.entries);
    r.U32(4, static_cast<std::uint32_t>(c.count));
    for (std::size_t i = 0; i < c.entries; ++i) {
      r.ShortStr(8 + 29 * i + 4, 16, "w" + std::to_string(i));
      r.F64(8 + 29 * i + 21, 10.0 * static_cast<double>(i));
    }
    TKeshWinnerList m;
    EXPECT_EQ(ReadWinnerList(TNetReader(r.Data(), static_cast<std::size_t>(r.Size())), m), c.expect) << c.count;
    if (c.expect == TKeshRead::Ok) {
      ASSERT_EQ(m.Winners.size(), c.read) << c.count;
      // back() needs a non-empty vector, and several Ok cases read no winner.
      if (c.read) {
        EXPECT_EQ(m.Winners.back().Name, "w" + std::to_string(c.read - 1));
        EXPECT_EQ(m.Winners.back().Amount, 10.0 * static_cast<double>(c.read - 1));
      }
    }
  }
}

TEST(KeshReaders, ChatLengthIsCheckedAgainstTheMessageAndStringsAreClamped) {
  struct TCase {
    std::uint32_t len;
    std::size_t extra;  // text bytes present
    TKeshRead expect;
  };
  // Bytes beyond the stated length are ignored (5 of 9). The last length is chosen for overflow:
  // 0xFFFFFFE0 + 33 wraps to 1 in 32 bits, which would seem to fit the 73-byte message.
  const TCase cases[] = {{0, 0, TKeshRead::Ok},          {5, 5, TKeshRead::Ok},
                         {5, 9, TKeshRead::Ok},          {6, 5, TKeshRead::Short},
                         {0xFFFFFFFF, 5, TKeshRead::Short}, {0xFFFFFFE0, 40, TKeshRead::Short}};
  for (const auto& c : cases) {
    auto r = Msg(cmdChat, 33 + c.extra);
    r.U32(4, 10002);
    r.ShortStr(8, 16, "bob");
    r.U32(29, c.len);
    for (std::size_t i = 0; i < c.extra; ++i) r.U8(33 + i, static_cast<std::uint8_t>('a' + i));
    TKeshChat m;
    EXPECT_EQ(ReadChat(TNetReader(r.Data(), static_cast<std::size_t>(r.Size())), m), c.expect) << c.len;
    if (c.expect == TKeshRead::Ok) {
      EXPECT_EQ(m.Text.size(), c.len);
      EXPECT_EQ(m.SenderName, "bob");
    }
  }
  // A name's length byte over its room reads as the room; the 150017 queue
  // entries likewise, and nothing past them is taken.
  auto r = Msg(cmdChat, 33);
  r.U8(8, 255);
  for (std::size_t i = 9; i < 25; ++i) r.U8(i, 'n');
  r.U8(25, 'X');  // the session field: not part of the name
  TKeshChat m;
  ASSERT_EQ(ReadChat(TNetReader(r.Data(), 33), m), TKeshRead::Ok);
  EXPECT_EQ(m.SenderName, std::string(16, 'n'));

  auto q = Msg(cmdQueueList, 248);
  // The length byte is at 228 and its 19 characters end at 248, the message's end, so taking the
  // stated 200 would read beyond the buffer.
  q.U8(4 + 4 + 24 * 9 + 4, 200);  // the tenth entry, at the very end
  TKeshQueue qm;
  ASSERT_EQ(ReadQueueList(TNetReader(q.Data(), 248), qm), TKeshRead::Ok);
  EXPECT_EQ(qm.Names[9].size(), 19u);
}

// ===== Dispatch =========================================================================

TEST(KeshDispatch, UnknownCommandsAreDroppedAndAThrowingHandlerIsContained) {
  TLogCapture log;
  TLogLimiter limiter(0);
  TKeshHandlers h;
  int counters = 0;
  h.DoCounter = [&](const TKeshCounter& c) {
    // Counted before the throw, so the failed call is included in the two expected below.
    ++counters;
    if (c.Value == 13) throw std::runtime_error("unlucky");
  };
  auto m = Msg(cmdCounter, 6);
  m.U16(4, 13);
  EXPECT_EQ(DispatchPack(h, m.Data(), 6, limiter), TKeshDispatch::Failed);
  m.U16(4, 14);
  EXPECT_EQ(DispatchPack(h, m.Data(), 6, limiter), TKeshDispatch::Handled);
  EXPECT_EQ(counters, 2);
  EXPECT_EQ(log.Count("DispatchPack Cmd:15004 Error:unlucky"), 1u);

  const auto other = Msg(15003, 12);  // a request, never an answer
  EXPECT_EQ(DispatchPack(h, other.Data(), 12, limiter), TKeshDispatch::Unknown);
  // A known command of full size whose handler is unset gives NoHandler, which keeps it apart from
  // a command the dispatch does not know.
  const auto noHandler = Msg(cmdBetNotify, 32);
  EXPECT_EQ(DispatchPack(h, noHandler.Data(), 32, limiter), TKeshDispatch::NoHandler);
  // A null buffer with a plausible size, and a negative size with a good buffer, end like a
  // message too short to hold a command.
  EXPECT_EQ(DispatchPack(h, nullptr, 6, limiter), TKeshDispatch::Unknown);
  EXPECT_EQ(DispatchPack(h, m.Data(), -1, limiter), TKeshDispatch::Unknown);
}

TEST(KeshDispatch, RefusedMessagesAreLoggedAtMostOncePerInterval) {
  plat::UseVirtualClock(50000);
  {
    TLogCapture log;
    TLogLimiter limiter(1000);
    TKeshHandlers h;
    // One byte short of the 96 the bet answer needs.
    const auto m = Msg(cmdBetAns, 95);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(DispatchPack(h, m.Data(), 95, limiter), TKeshDispatch::Refused);
    EXPECT_EQ(log.Count("DispatchPack Cmd:150024 short"), 1u);
    // One past the interval of 1000. The first of the hundred refusals was logged and 99 were held
    // back; the next one logs again and carries that number.
    plat::AdvanceVirtualClock(1001);
    DispatchPack(h, m.Data(), 95, limiter);
    EXPECT_EQ(log.Count("(99 more refused before)"), 1u);
  }
  // The capture and the limiter are already gone at the inner brace, so neither sees the clock
  // change; later tests get the real clock back.
  plat::UseSystemClock();
}
