// The command-line parser and the answer readers' guards against what a
// server (or anyone) may put on the wire: counts and lengths that do not
// fit, sizes that only match when computed in 32 bits, string lengths
// beyond their field or the message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answers.h"
#include "text.h"
#include "uBullProto.h"
#include "uCmdLine.h"
#include "uNetRecord.h"

namespace {

// ===== Command line ========================================================================

TEST(GameCmdLine, SplitsAtBarsOnlyAndKeepsThePasswordVerbatim) {
  const struct {
    const char* arg;
    Cardinal ip;
    Cardinal user;
    const char* pass;
  } cases[] = {
      {"33554559|0|10001|a b", 0x0200007Fu, 10001, "a b"},  // 127.0.0.2
      {"33554559|0|10001|p|q r|", 0x0200007Fu, 10001, "p|q r|"},
      {"1|0|5|\"quoted pass\"", 1, 5, "\"quoted pass\""},
      {"1|0|5| lead and trail ", 1, 5, " lead and trail "},
      {"1|0|5|密码 口令", 1, 5, "密码 口令"},
      {"1|0|5|", 1, 5, ""},
      {"1|0|5", 1, 5, ""},
      {"", 0, 0, ""},
      {"4294967297|9|7|x", 1, 7, "x"},               // low 32 bits of a 64-bit number
      {"-1|0|7|x", 0xFFFFFFFFu, 7, "x"},
      {"+2|0|+7|x", 2, 7, "x"},
      {"abc|0|10001|pw", 0, 10001, "pw"},              // not a number: 0
      {"1 |0|10001|pw", 0, 10001, "pw"},
      {"1|0|10x|pw", 1, 0, "pw"},
      {"1|0|2147483648|pw", 1, 0, "pw"},               // beyond a 32-bit integer: 0
      {"1|0|-5|pw", 1, 0xFFFFFFFBu, "pw"},
      {"99999999999999999999|0|1|pw", 0, 1, "pw"},     // beyond 64 bits: 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const TGameCmdLine r = ParseGameCmdLine(c.arg);
    EXPECT_EQ(r.ServerIP, c.ip);
    EXPECT_EQ(r.UserID, c.user);
    EXPECT_EQ(r.Password, plat::FromUtf8(c.pass));
  }
}

// ===== Readers ===========================================================================

class Readers : public ::testing::Test {
 protected:
  void SetUp() override { answers::Record(disp.Handlers, got); }
  void Send(const TNetRecord& r) { disp.Dispatch(0, 0, r.Data(), r.Size()); }
  TBullDispatcher disp;
  std::vector<std::string> got;
};

TEST_F(Readers, UserListSizeIsComputedInSixtyFourBitsFromACountNotBelowZero) {
  const struct {
    Integer n;
    std::size_t size;
    bool taken;
  } cases[] = {
      {0, 10, true},
      {3, 112, true},
      {3, 110, false},          // records from 8: the two last bytes belong to the size
      {-1, 10, false},
      // 10 + 34 n is 112 again when taken modulo 2^32.
      {static_cast<Integer>(3 - 2147483648LL), 112, false},
      {0x7FFFFFFF, 112, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    got.clear();
    TNetRecord r(c.size);
    r.U32(0, bull::cmdUserList);
    r.U32(4, static_cast<Cardinal>(c.n));
    Send(r);
    EXPECT_EQ(got.size(), c.taken ? 1u : 0u);
  }
}

TEST_F(Readers, ChatLengthMustMatchTheMessageIn64Bits) {
  for (const auto& [n, size, taken] : std::vector<std::tuple<Cardinal, std::size_t, bool>>{
           {0, 16, true}, {4, 20, true}, {4, 19, false}, {0xFFFFFFFFu, 15, false}, {0xFFFFFFFFu, 16, false}}) {
    SCOPED_TRACE(size);
    got.clear();
    TNetRecord r(size);
    r.U32(0, bull::cmdChat);
    if (size >= 16) r.U32(12, n);
    Send(r);
    EXPECT_EQ(got.size(), taken ? 1u : 0u);
  }
}

TEST_F(Readers, ListCountsAreClampedToZeroToTwenty) {
  // (command, size, offset of the count, prefix of the text for 20 and 0)
  const struct {
    Cardinal cmd;
    std::size_t size;
    std::size_t at;
    const char* full;
    const char* none;
  } cases[] = {
      {bull::cmdHisList, 328, 324, "his 20 ", "his 0 "},
      {bull::cmdBankerList, 648, 4, "bankers 20 ", "bankers 0 "},
      {bull::cmdCBetAns, 353, 12, "cbet 0 #0 20 ", "cbet 0 #0 0 "},
      {bull::cmdCHisAns, 1133, 1129, "chis 0 e0 20 ", "chis 0 e0 0 "},
  };
  for (const auto& c : cases) {
    for (const auto& [count, expect] : std::vector<std::pair<Integer, const char*>>{
             {21, c.full}, {0x7FFFFFFF, c.full}, {-3, c.none}, {static_cast<Integer>(0x80000000u), c.none}}) {
      SCOPED_TRACE(std::to_string(c.cmd) + " count " + std::to_string(count));
      got.clear();
      TNetRecord r(c.size);
      r.U32(0, c.cmd);
      r.U32(c.at, static_cast<Cardinal>(count));
      Send(r);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].rfind(expect, 0), 0u) << got[0];
    }
  }
}

TEST_F(Readers, StringLengthsAreClampedToTheirFieldAndTheMessage) {
  // New banker: string[16] at 16 with a length byte of 200 and 23 bytes
  // after it: 16 of them are the name.
  TNetRecord r(40);
  r.U32(0, bull::cmdNewBanker);
  r.U32(4, 7);
  r.U8(16, 200);
  for (std::size_t i = 17; i < 40; ++i) r.U8(i, static_cast<Byte>('a' + (i - 17)));
  Send(r);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "newbanker 7 0 abcdefghijklmnop");

  // A field at the very end of a message: the text stops at the message.
  const Byte bytes[] = {5, 'x', 'y'};
  const TNetReader end(bytes, sizeof bytes);
  EXPECT_EQ(end.ShortStr(0, 16), "xy");
  EXPECT_EQ(end.ShortStr(2, 16), "");
  EXPECT_EQ(end.ShortStr(3, 16), "");
  EXPECT_EQ(end.U32(1), 0u);  // outside: zero, never a read past the end
  EXPECT_EQ(end.Bytes(1, 100), "xy");
  EXPECT_FALSE(end.Has(SIZE_MAX, 2));
  EXPECT_FALSE(end.Has(2, SIZE_MAX));
}

TEST_F(Readers, ShortOrUnknownMessagesAreIgnored) {
  const Byte three[] = {2, 0, 0};
  disp.Dispatch(0, 0, three, 3);
  disp.Dispatch(0, 0, nullptr, 488);
  disp.Dispatch(0, 0, three, -1);
  TNetRecord unknown(21);
  unknown.U32(0, 231);
  Send(unknown);
  EXPECT_TRUE(got.empty());
}

}  // namespace
