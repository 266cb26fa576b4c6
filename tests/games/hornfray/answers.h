// Every answer of the bull-game server, built byte by byte at the offsets
// of the wire tables with distinctive values, and the text the recording
// handlers below make of the record the dispatcher read. A case holds the
// answer at its exact size; tests make the one-byte-longer and -shorter
// copies themselves.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "uBullProto.h"
#include "uNetRecord.h"

namespace answers {

// snprintf cuts the text to 63 characters plus its closing zero, so a long result is shortened and
// cannot run past b. f must hold exactly one conversion for a double, since v is the only
// argument.
inline std::string Fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}
// %g keeps six significant digits and drops trailing zeros: 1234.5 and 888888 print in full, while
// 5000000 becomes 5e+06. Integers go through double as well. Values that differ only after the
// sixth digit give the same text, so test values should stay within six.
inline std::string N(double v) { return Fmt("%g", v); }

// ----- Texts of the records ----------------------------------------------------------

inline std::string Describe(const TcUserInfo& u) {
  // UserSex and NickName are joined as raw bytes, which is why the expected texts spell them as
  // the same hex escapes that PutUser writes.
  return "{" + N(u.Base.UserID) + " " + u.Base.UserSex + " t" + N(u.Base.UserType) + " " +
         u.Base.NickName + " h" + N(u.Base.HeaderIndex) + " $" + N(u.Online.UserMoney) + "}";
}
// Only the first and fifth card go into the text; the three between them are not compared. PutHand
// with base 40 reads back as "[40,44 w1 n7]".
inline std::string Describe(const THand& h) {
  return "[" + N(h.Card[0]) + "," + N(h.Card[4]) + " w" + N(h.Win) + " n" + N(h.Niu) + "]";
}
// The three numbers are joined without a separator, so 3, 1, 4 with a count of 1 gives "(314x1)".
// Single digits keep that unambiguous.
inline std::string Describe(const TCItem& i) {
  return "(" + N(i.Num[0]) + N(i.Num[1]) + N(i.Num[2]) + "x" + N(i.Count) + ")";
}
// Of the arrays, only chip 6 and hand 4 are printed; as elements far from the start they shift
// visibly if an element size is read wrongly. The labels and their order must match kDeskText
// character by character.
inline std::string Describe(const TDeskInfo& d) {
  return "desk " + N(d.OpenIndex) + " ex" + N(d.Exchange) + " bm" + N(d.BankerMinMoney) + " um" +
         N(d.UserMinMoney) + " chip6=" + N(d.bA[6]) + " st" + N(d.State) + " b" +
         N(d.BankerUserID) + " " + d.BankerName + " n" + N(d.BankerNumber) + " sc" +
         N(d.BankerScore) + " ch" + N(d.BankerChanged) + " $" + N(d.BankerMoney) + " mode" +
         N(d.BankerMode) + " p4" + Describe(d.Poker[4]) + " ci" + N(d.CIndex) + " t" +
         N(d.OpenTime) + "/" + N(d.BetTime) + "/" + N(d.ChangeTime) + "/" + N(d.Time) + " c" +
         N(d.CTime) + "/" + N(d.COpenTime) + " pool" + N(d.CMoney) + " " + Describe(d.COpenNum) +
         " seal" + N(d.CBetSeal);
}

// ----- Writing the bytes -------------------------------------------------------------

inline void PutUser(TNetRecord& r, std::size_t at, Cardinal id, const char* nick, double money) {
  // A user takes 34 bytes without alignment gaps. Each string has a length byte before its room: 4
  // + 1 + 2 ends at 7, and 8 + 1 + 16 ends at 25. The double therefore starts at 26, and callers
  // place the next user 34 further on.
  r.U32(at, id);
  r.ShortStr(at + 4, 2, "\xC4\xD0");  // 男
  r.U8(at + 7, 2);
  r.ShortStr(at + 8, 16, nick);
  r.U8(at + 25, 7);
  r.F64(at + 26, money);
}

// A hand takes 29 bytes: five 4-byte cards, one byte, and two 4-byte values that start at the odd
// offset 21. Callers step by 29 and vary base so that each hand can be told from its neighbours.
inline void PutHand(TNetRecord& r, std::size_t at, int base) {
  for (int k = 0; k < 5; ++k) r.U32(at + 4 * k, static_cast<Cardinal>(base + k));
  r.U8(at + 20, 1);
  // The remainder keeps this value within 0 to 10 and makes it follow from base: 40 gives 7, 24
  // gives 2.
  r.U32(at + 21, static_cast<Cardinal>(base % 11));
  r.U32(at + 25, 0xEEEEEEEE);  // not read
}

// A desk spans 400 bytes, the last double starting at 392. The login and settings answers both
// embed it, so a changed offset or value here affects both, and kDeskText has to change with it.
// The 9 at 24 and the 55 at 332 do not appear in that text.
inline void PutDesk(TNetRecord& r, std::size_t at) {
  r.U32(at + 0, 41);
  r.U32(at + 4, 5);
  r.F64(at + 8, 1.5);
  r.F64(at + 16, 100000);
  r.U32(at + 24, 9);
  r.U32(at + 28, 0xCCCCCCCC);  // padding
  r.F64(at + 32, 2000);
  // Chip 6 of an array of doubles that starts at 56, so it lands at 104. This is the element
  // Describe prints as chip6.
  r.F64(at + 56 + 6 * 8, 5000000);
  r.U8(at + 124, 2);
  r.U8(at + 125, 0xCC);
  r.U32(at + 128, 20002);
  r.ShortStr(at + 132, 16, "\xD7\xAF\xBC\xD2");  // 庄家
  r.U32(at + 152, 3);
  r.F64(at + 160, -250.5);
  r.U8(at + 168, 1);
  r.F64(at + 176, 888888);
  r.U8(at + 184, 1);
  // The five hands fill 185 to 329 with bases 0, 10, 20, 30 and 40. The last one starts at 301 and
  // is the p4 of the text.
  for (int i = 0; i < 5; ++i) PutHand(r, at + 185 + 29 * static_cast<std::size_t>(i), 10 * i);
  r.U32(at + 332, 55);
  r.U32(at + 336, 77);
  r.U32(at + 340, 22);
  r.U32(at + 344, 15);
  r.U32(at + 348, 5);
  r.U32(at + 352, 4);
  r.U32(at + 356, 300000);
  r.U32(at + 360, 120000);
  r.F64(at + 368, 123456);
  r.U32(at + 376, 3);
  r.U32(at + 380, 1);
  r.U32(at + 384, 4);
  r.U32(at + 388, 1);
  r.F64(at + 392, 2);
}

// What Describe must return for the bytes of PutDesk. A hex escape takes in all hex digits that
// follow it, so the space after \xD2 is also what ends the name's last byte.
inline const char* kDeskText =
    "desk 41 ex1.5 bm100000 um2000 chip6=5e+06 st2 b20002 \xD7\xAF\xBC\xD2 n3 sc-250.5 ch1 "
    "$888888 mode1 p4[40,44 w1 n7] ci77 t22/15/5/4 c300000/120000 pool123456 (314x1) seal2";

// One answer and its expected reading. Cmd repeats the number held in the first four bytes of
// Bytes, so a test can name the case without parsing it.
struct TCase {
  Cardinal Cmd;
  std::vector<Byte> Bytes;  // the answer at its exact size
  std::string Text;         // what the handler makes of it
};

// Copies the bytes out, so that a case stays valid after the record it was built in is gone.
inline std::vector<Byte> Take(const TNetRecord& r) { return {r.Data(), r.Data() + r.Size()}; }

// One case per answer the dispatcher knows.
inline std::vector<TCase> Cases() {
  std::vector<TCase> c;
  // Builds one case: a record of the exact size, the command number at offset 0, then the body
  // from fill. A fill starts at offset 4, because it runs after the command is written and would
  // overwrite it.
  auto add = [&](Cardinal cmd, std::size_t size, const std::function<void(TNetRecord&)>& fill,
                 std::string text) {
    TNetRecord r(size);
    r.U32(0, cmd);
    fill(r);
    c.push_back({cmd, Take(r), std::move(text)});
  };
  // The user takes 12 to 45 and the desk 48 to 447, with filler on both sides. The text starts as
  // a std::string because two character pointers cannot be added with +.
  add(2, 488, [](TNetRecord& r) {
    r.U8(4, 0);
    r.U32(8, 777);
    PutUser(r, 12, 10001, "me", 1234.5);
    r.U16(46, 0xCCCC);
    PutDesk(r, 48);
    // Read by mistake as an unsigned number, this filler would print as 3.7223e+09, which no
    // expected text contains.
    r.U32(448, 0xDDDDDDDD);
  }, std::string("login e0 s777 {10001 \xC4\xD0 t2 me h7 $1234.5} ") + kDeskText);
  // The users start at 8, 42 and 76, and the last one ends at 110. The size of 112 thus includes
  // two bytes after it, which belong to the exact size.
  add(5, 10 + 34 * 3, [](TNetRecord& r) {
    r.U32(4, 3);
    PutUser(r, 8, 1, "a", 10);
    PutUser(r, 42, 2, "bb", 20);
    PutUser(r, 76, 3, "\xD3\xC3\xBB\xA7", 30);  // 用户
  }, "users 3 {1 \xC4\xD0 t2 a h7 $10}{2 \xC4\xD0 t2 bb h7 $20}{3 \xC4\xD0 t2 \xD3\xC3\xBB\xA7 h7 $30}");
  add(6, 8, [](TNetRecord& r) { r.U32(4, 30003); }, "leave 30003");
  // Two blocks of five hands: the first from 4 to 148, the second from 149 to 293. Bases 0 to 4
  // and 20 to 24 keep the blocks apart in the text.
  add(9, 294, [](TNetRecord& r) {
    for (int i = 0; i < 5; ++i) {
      PutHand(r, 4 + 29 * static_cast<std::size_t>(i), i);
      PutHand(r, 149 + 29 * static_cast<std::size_t>(i), 20 + i);
    }
  }, "poker [0,4 w1 n0][4,8 w1 n4] [20,24 w1 n9][24,28 w1 n2]");
  // Twenty rows of four numbers come first and the count follows at 324. Row i starts at i % 4, so
  // row 0 reads 0123 and row 19 reads 3012. The count of 17 does not shorten the list.
  add(10, 328, [](TNetRecord& r) {
    for (std::size_t i = 0; i < 20; ++i)
      for (std::size_t k = 0; k < 4; ++k) r.U32(4 + 16 * i + 4 * k, static_cast<Cardinal>((i + k) % 4));
    r.U32(324, 17);
  }, "his 17 0123 3012");
  add(22, 9, [](TNetRecord& r) { r.U32(4, 10001); r.U8(8, 3); }, "bankerget 10001 r3");
  add(24, 9, [](TNetRecord& r) { r.U32(4, 10001); r.U8(8, 1); }, "bankercancel 10001 r1");
  // The list has a fixed room of twenty 32-byte rows from offset 8, whatever the count says. With
  // a count of 2, row 19 is still filled and printed, which checks the row size over the whole
  // list: 8 + 19 * 32 is 616.
  add(25, 648, [](TNetRecord& r) {
    r.U32(4, 2);
    r.U32(8, 501);
    r.ShortStr(12, 16, "one");
    r.U16(29, 0xCCCC);  // padding
    r.U8(31, 0xCC);
    r.F64(32, 1e6);
    r.U32(8 + 19 * 32, 520);
    r.ShortStr(8 + 19 * 32 + 4, 16, "last");
    r.F64(8 + 19 * 32 + 24, 7);
  }, "bankers 2 501 one 1e+06 | 520 last 7");
  add(26, 8, [](TNetRecord& r) { r.U32(4, 20002); }, "force 20002");
  add(27, 40, [](TNetRecord& r) {
    r.U32(4, 20003);
    r.F64(8, 99999.5);
    r.ShortStr(16, 16, "newbanker");
  }, "newbanker 20003 99999.5 newbanker");
  add(51, 12, [](TNetRecord& r) { r.U8(4, 1); r.U32(8, 22); }, "state 1 22s");
  // The 4 at offset 12 is the text length in bytes, not characters: the two characters take four
  // bytes, and the record ends right after them. The value at 8 does not appear in the expected
  // text.
  add(52, 16 + 4, [](TNetRecord& r) {
    r.U32(4, 30003);
    r.U32(8, 0xFFFFFFFF);
    r.U32(12, 4);
    r.Bytes(16, "\xC4\xE3\xBA\xC3", 4);  // 你好
  }, "chat 30003 \xC4\xE3\xBA\xC3");
  // The doubles start at the odd offset 9, directly after the one-byte code. Bank money comes
  // first here and in 58, whereas 580 has user money first.
  add(54, 25, [](TNetRecord& r) { r.U32(4, 10001); r.U8(8, 1); r.F64(9, 500); r.F64(17, 60); },
      "getbank 10001 e1 bank500 user60");
  add(58, 25, [](TNetRecord& r) { r.U32(4, 10001); r.U8(8, 3); r.F64(9, 700); r.F64(17, 80); },
      "savebank 10001 e3 bank700 user80");
  // Two items are filled, but the room is for twenty of 16 bytes each, so the fields after the
  // list stay at 16 + 20 * 16 = 336 and onward regardless of the count.
  add(60, 353, [](TNetRecord& r) {
    r.U32(4, 10001);
    r.U32(8, 88);
    r.U32(12, 2);
    for (std::size_t i = 0; i < 2; ++i) {
      for (std::size_t k = 0; k < 3; ++k) r.U32(16 + 16 * i + 4 * k, static_cast<Cardinal>(i + k));
      r.U32(16 + 16 * i + 12, static_cast<Cardinal>(5 + i));
    }
    r.U8(336, 1);
    r.F64(337, 42.5);
    r.F64(345, 9000);
  }, "cbet 10001 #88 2 (012x5)(123x6) e1 $42.5 pool9000");
  // The two fillers at 20 and 28 surround the user id, so a reader that is off by one field prints
  // a huge number. The 0 in the middle of 7, 0, 9 checks that a zero digit is kept.
  add(61, 60, [](TNetRecord& r) {
    r.U32(4, 88);
    r.U32(8, 7);
    r.U32(12, 0);
    r.U32(16, 9);
    r.U32(20, 0xDDDDDDDD);
    r.U32(24, 10001);
    r.U32(28, 0xDDDDDDDD);
    r.U32(32, 4);
    r.F64(36, 250);
    r.F64(44, 2250);
    r.F64(52, 100);
  }, "copen #88 709 w10001 x4 250 2250 pool100");
  add(62, 12, [](TNetRecord& r) { r.F64(4, 31415.5); }, "cmoney 31415.5");
  // The bytes, lowest first, form the 32-bit float 0x42480000, which is 50. The length is passed
  // separately because the literal begins with zero bytes.
  add(63, 8, [](TNetRecord& r) { r.Bytes(4, "\x00\x00\x48\x42", 4); }, "ctime 50");  // 50.0f
  add(65, 1133, [](TNetRecord& r) {
    r.U32(4, 10001);
    r.U8(8, 0);
    // The last of twenty 56-byte rows, at 1073. It ends at 1129, where the count follows the list.
    // The other rows are left unfilled, as the handler prints only row 19.
    const std::size_t at = 9 + 56 * 19;
    r.U32(at, 87);
    r.U32(at + 4, 1);
    r.U32(at + 8, 2);
    r.U32(at + 12, 3);
    r.U32(at + 16, 2);
    r.F64(at + 24, 60.5);
    r.ShortStr(at + 32, 23, "note");
    r.U32(1129, 20);
  }, "chis 10001 e0 20 last #87 123 x2 60.5 note");
  add(123, 12, [](TNetRecord& r) { r.F64(4, 77.25); }, "money 77.25");
  add(230, 21, [](TNetRecord& r) { r.U32(4, 10001); r.U32(8, 2); r.F64(12, 150.5); r.U8(20, 1); },
      "bet 10001 p2 150.5 r1");
  add(262, 32, [](TNetRecord& r) { r.U32(4, 10001); r.F64(8, 10); r.F64(16, -5); r.F64(24, 995); },
      "useropen 10001 10 -5 995");
  add(263, 24, [](TNetRecord& r) { r.U32(4, 20002); r.F64(8, 300); r.F64(16, 1e7); },
      "bankeropen 20002 300 1e+07");
  // The layout matches 54 and 58 except that user money (11) precedes bank money (22); the
  // distinct values expose a swap.
  add(580, 25, [](TNetRecord& r) { r.U32(4, 10001); r.U8(8, 0); r.F64(9, 11); r.F64(17, 22); },
      "refresh 10001 e0 user11 bank22");
  add(2333, 408, [](TNetRecord& r) { r.U32(4, 0xDDDDDDDD); PutDesk(r, 8); },
      std::string("settings ") + kDeskText);
  return c;
}

// ----- Recording handlers ---------------------------------------------------------

// Sets every handler of the table to append the text of what it got.
inline void Record(TBullHandlers& h, std::vector<std::string>& out) {
  // Each handler keeps its own copy of push, but all copies refer to the same out. The vector must
  // therefore outlive any use of the handlers; its order is the order in which they were called.
  auto push = [&out](std::string s) { out.push_back(std::move(s)); };
  h.OnLogin = [push](const TLoginAns& a) {
    push("login e" + N(a.Error) + " s" + N(a.SessionID) + " " + Describe(a.User) + " " + Describe(a.Desk));
  };
  // Walks the list as read, not the count, so a list whose length disagrees with Count yields a
  // different text.
  h.OnUserList = [push](const TUserListAns& a) {
    std::string s = "users " + N(a.Count) + " ";
    for (auto& u : a.Users) s += Describe(u);
    push(s);
  };
  h.OnUserLeave = [push](const TUserLeaveAns& a) { push("leave " + N(a.UserID)); };
  h.OnPoker = [push](const TPokerA& a) {
    push("poker " + Describe(a.Dealt[0]) + Describe(a.Dealt[4]) + " " + Describe(a.Shown[0]) +
         Describe(a.Shown[4]));
  };
  // Prints the first and last row regardless of Count, to match the case that fills all twenty.
  h.OnHisList = [push](const THisListAns& a) {
    std::string s = "his " + N(a.Count) + " ";
    for (int k = 0; k < 4; ++k) s += N(a.List[0].His[k]);
    s += " ";
    for (int k = 0; k < 4; ++k) s += N(a.List[19].His[k]);
    push(s);
  };
  h.OnBankerGet = [push](const TBankerGetAns& a) { push("bankerget " + N(a.UserID) + " r" + N(a.Result)); };
  h.OnBankerCancel = [push](const TBankerCancelAns& a) {
    push("bankercancel " + N(a.UserID) + " r" + N(a.Result));
  };
  h.OnBankerList = [push](const TBankerListAns& a) {
    push("bankers " + N(a.Count) + " " + N(a.List[0].UserID) + " " + a.List[0].NickName + " " +
         N(a.List[0].BankerMoney) + " | " + N(a.List[19].UserID) + " " + a.List[19].NickName + " " +
         N(a.List[19].BankerMoney));
  };
  h.OnBankerForce = [push](const TBankerForceAns& a) { push("force " + N(a.UserID)); };
  h.OnNewBanker = [push](const TNewBankerAns& a) {
    push("newbanker " + N(a.UserID) + " " + N(a.BankerMoney) + " " + a.NickName);
  };
  h.OnDeskState = [push](const TDeskStateAns& a) { push("state " + N(a.State) + " " + N(a.Time) + "s"); };
  h.OnChat = [push](const TChatAns& a) { push("chat " + N(a.UserID) + " " + a.Text); };
  h.OnGetBank = [push](const TGetBankMoneyAns& a) {
    push("getbank " + N(a.UserID) + " e" + N(a.ErrorCode) + " bank" + N(a.BankMoney) + " user" + N(a.UserMoney));
  };
  h.OnSaveBank = [push](const TSaveBankMoneyAns& a) {
    push("savebank " + N(a.UserID) + " e" + N(a.ErrorCode) + " bank" + N(a.BankMoney) + " user" + N(a.UserMoney));
  };
  // Only the first Count items are printed, so the unused room of the list stays out of the text.
  h.OnCBet = [push](const TCBettingAns& a) {
    std::string s = "cbet " + N(a.UserID) + " #" + N(a.Index) + " " + N(a.Item.Count) + " ";
    for (Integer i = 0; i < a.Item.Count; ++i) s += Describe(a.Item.List[static_cast<std::size_t>(i)]);
    push(s + " e" + N(a.ErrorCode) + " $" + N(a.Money) + " pool" + N(a.CMoney));
  };
  h.OnCOpen = [push](const TCOpenAns& a) {
    push("copen #" + N(a.Index) + " " + N(a.Num[0]) + N(a.Num[1]) + N(a.Num[2]) + " w" + N(a.UserID) +
         " x" + N(a.Count) + " " + N(a.Money) + " " + N(a.UserMoney) + " pool" + N(a.CMoney));
  };
  h.OnCMoney = [push](const TCMoneyAns& a) { push("cmoney " + N(a.CMoney)); };
  h.OnCTime = [push](const TCTimeAns& a) { push("ctime " + N(a.Time)); };
  h.OnCHis = [push](const TCLuckHisAns& a) {
    const TCLuckHis& l = a.List[19];
    push("chis " + N(a.UserID) + " e" + N(a.Error) + " " + N(a.Count) + " last #" + N(l.Index) + " " +
         N(l.Num[0]) + N(l.Num[1]) + N(l.Num[2]) + " x" + N(l.Count) + " " + N(l.Money) + " " + l.Note);
  };
  h.OnUserMoney = [push](const TUserMoneyAns& a) { push("money " + N(a.UserMoney)); };
  h.OnBetting = [push](const TBettingAns& a) {
    push("bet " + N(a.UserID) + " p" + N(a.Pos) + " " + N(a.Money) + " r" + N(a.Result));
  };
  h.OnUserOpen = [push](const TUserOpenAns& a) {
    push("useropen " + N(a.UserID) + " " + N(a.Money) + " " + N(a.Score) + " " + N(a.UserMoney));
  };
  h.OnBankerOpen = [push](const TBankerOpenAns& a) {
    push("bankeropen " + N(a.UserID) + " " + N(a.Score) + " " + N(a.UserMoney));
  };
  h.OnRefresh = [push](const TRefreshMoneyAns& a) {
    push("refresh " + N(a.UserID) + " e" + N(a.ErrorCode) + " user" + N(a.UserMoney) + " bank" + N(a.BankMoney));
  };
  h.OnDeskInfo = [push](const TDeskInfoAns& a) { push("settings " + Describe(a.Desk)); };
}

}  // namespace answers
