/*
 * Checks the scrambler that XORs a buffer with a 128-byte key table and then swaps bytes at
 * distances taken from the seed, with decoding undoing both. Known answers pin the start index and
 * the swap passes, and round trips over many seeds and lengths pin the inverse. The free functions
 * work in place on the caller's buffer, mostly under the shared default key, and the last test
 * holds the library object to the same output.
 */
#include "uBufferEnc.h"
#include "Get_BufferEnc_Class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace {

const TBufferEncKey& Key() { return TBufferEncKey::Default(); }

TEST(Scrambler, BuiltInKeyIsTheSharedFixture) {
  // Reading with >> stops at white space, so a newline at the end of the fixture does not matter;
  // a file that cannot be opened leaves text empty.
  std::ifstream f(DUNSO_SOURCE_DIR "/tests/fixtures/scrambler_key.hex");
  std::string text;
  f >> text;
  EXPECT_EQ(text, TBufferEncKey::BuiltInKeyText());
  EXPECT_EQ(Key().KeyText(), text);
}

TEST(Scrambler, RoundTripsEveryLengthForATableOfSeeds) {
  // Seeds chosen for their step bytes: all zero, some zero, large steps, and
  // the packet server's seeds below 256.
  const std::uint32_t seeds[] = {0,          1,          5,          127,        128,
                                 254,        255,        0x00000100, 0x01000000, 0x00FF0000,
                                 0xFF000000, 0xFFFFFFFF, 0x12345678, 0x80808080, 0x0000FFFF,
                                 0x00010001, 0x7F7F0000};
  std::mt19937 rng(42);
  std::vector<std::uint8_t> data(2001), work;
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  for (std::uint32_t seed : seeds) {
    for (int len = 0; len <= 2000; ++len) {
      work.assign(data.begin(), data.begin() + len);
      BufferEncode(Key(), seed, work.data(), len);
      // At length 0 memcmp finds no difference, and over a few bytes the XOR and swaps could
      // happen to give the input back, so a change is demanded only above 16.
      if (len > 16) {
        ASSERT_NE(0, std::memcmp(work.data(), data.data(), len)) << seed << " " << len;
      }
      BufferDecode(Key(), seed, work.data(), len);
      ASSERT_TRUE(std::equal(work.begin(), work.end(), data.begin())) << "seed " << seed << " len " << len;
    }
  }
}

TEST(Scrambler, KnownAnswersFollowTheDerivedStepsAndStart) {
  auto t = [](int i) { return Key().At(i % 128); };
  // Seed 5: XOR from index 5; steps 0,0,5,0 -> neighbours swapped three
  // times (net once), the step-5 pass finds no pair in 4 bytes.
  std::uint8_t b4[4] = {0, 0, 0, 0};
  // The input is all zeros, so the XOR leaves t(5), t(6), t(7), t(8), and one net swap of
  // neighbours gives t(6), t(5), t(8), t(7).
  BufferEncode(Key(), 5, b4, 4);
  EXPECT_EQ(b4[0], t(6));
  EXPECT_EQ(b4[1], t(5));
  EXPECT_EQ(b4[2], t(8));
  EXPECT_EQ(b4[3], t(7));

  // One byte is only XORed; start index (0x0003 + 0x0001) mod 128 = 4.
  std::uint8_t one = 0x5A;
  BufferEncode(Key(), 0x00010003, &one, 1);
  EXPECT_EQ(one, 0x5A ^ t(4));

  // Longer than the table: index 127 is followed by index 0.
  std::vector<std::uint8_t> z(300, 0);
  // Seed 0x7F7F0000: j0 = (0 + 0x7F7F) mod 128 = 127; steps b1=0, b2=0x7F,
  // b3=0, b4=0x7F.
  BufferEncode(Key(), 0x7F7F0000, z.data(), 300);
  std::vector<std::uint8_t> want(300);
  for (int i = 0; i < 300; ++i) want[i] = t(127 + i);
  // For s = 0x7F the pairs are (0,127) and (128,255); the next would need index 383, past the end
  // at 300. A step byte of 0 swaps neighbours, so the calls below pass 1 for it.
  auto swap_pass = [&](int s) {
    for (int c = 0; c + s < 300; c += s + 1) std::swap(want[c], want[c + s]);
  };
  swap_pass(1);
  swap_pass(0x7F);
  swap_pass(1);
  swap_pass(0x7F);
  EXPECT_EQ(z, want);
}

TEST(Scrambler, NonPositiveLengthsLeaveTheBufferAlone) {
  std::uint8_t b[3] = {1, 2, 3};
  BufferEncode(Key(), 77, b, 0);
  BufferEncode(Key(), 77, b, -5);
  BufferDecode(Key(), 77, b, -1);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 2);
  EXPECT_EQ(b[2], 3);
}

TEST(Scrambler, KeyTextIsCheckedBeforeUse) {
  TBufferEncKey k;
  EXPECT_FALSE(k.SetKeyText("00"));
  std::string bad(256, '0');
  bad[17] = 'g';
  EXPECT_FALSE(k.SetKeyText(bad));
  // Lower case digits are accepted and come back in upper case; 256 digits make the 128 table
  // bytes.
  std::string good(256, 'a');
  ASSERT_TRUE(k.SetKeyText(good));
  EXPECT_EQ(k.At(0), 0xAA);
  EXPECT_EQ(k.KeyText(), std::string(256, 'A'));
}

}  // namespace

namespace {

TEST(Scrambler, LibraryObjectUsesTheSameTable) {
  TIntf<Iv4BufferEnc> enc;
  __Get_BufferEnc_Class(enc.put());
  ASSERT_TRUE(enc);
  char text[1025];
  // The fill leaves no zero byte behind, so the strings below end in the right place only if the
  // calls write their own terminator.
  std::memset(text, 'x', sizeof text);
  enc->GetKeyTextA(text);
  EXPECT_EQ(std::string(text), TBufferEncKey::BuiltInKeyText());
  enc->GetKeyTextB(text);
  EXPECT_EQ(std::strlen(text), 256u);
  std::uint8_t a[50], b[50];
  for (int i = 0; i < 50; ++i) a[i] = b[i] = static_cast<std::uint8_t>(i);
  enc->Encode(0xDEADBEEF, a, 50);
  BufferEncode(TBufferEncKey::Default(), 0xDEADBEEF, b, 50);
  EXPECT_EQ(0, std::memcmp(a, b, 50));
  enc->Decode(0xDEADBEEF, a, 50);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(a[i], i);
}

}  // namespace
