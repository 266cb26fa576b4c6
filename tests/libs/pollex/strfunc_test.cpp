// The string helper, held to an independent Python codec where one exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pollex_test_util.h"
#include "uPollexExports.h"

namespace {

using pollex_test::Hex;

// The tests get the helper from Func, feed it fixed cases and compare with expected texts or with
// a Python script run by Peer. Binary data travels to the script and back as hexadecimal, because
// command-line arguments cannot hold zero bytes. Results are often preset to "junk" or "kept": the
// first must be overwritten, while the second must survive a call that refuses its input or has
// nothing to do.
TIntf<IsStrFunc> Func() {
  TIntf<IsStrFunc> f;
  __Get_StrFunc_Class(f.put());
  return f;
}

// The peer's answer without its line end.
std::string Peer(const std::vector<std::string>& args) {
  std::string out = fixture::RunScript("tests/peers/pollex_str.py", args);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Texts with zero bytes, code-page-936 bytes and long runs.
std::vector<std::string> Samples() {
  // The explicit length keeps the zero bytes, as a plain literal would end at the first one and
  // give an empty string.
  return {std::string("a"), std::string("hello, world"), std::string("\0\x01\xff\0", 4),
          std::string("\xc4\xe3\xba\xc3 room"), std::string(5000, 'x') + "tail"};
}

TEST(PollexStrFunc, PackedFormMatchesAnIndependentPacker) {
  auto f = Func();
  for (const std::string& s : Samples()) {
    std::string packed, back = "old";
    f->CompressStr(s, packed);
    EXPECT_EQ(Peer({"pack", Hex(s)}), Hex(packed)) << s.size();
    ASSERT_GE(packed.size(), 4u);
    // The first four bytes hold the unpacked length, lowest byte first: 5004 is 0x138C, stored as
    // 8C 13 00 00. The cast to Byte stops a signed char such as 8C from being widened to FFFFFF8C.
    const auto len = static_cast<Cardinal>(static_cast<Byte>(packed[0])) |
                     static_cast<Cardinal>(static_cast<Byte>(packed[1])) << 8 |
                     static_cast<Cardinal>(static_cast<Byte>(packed[2])) << 16 |
                     static_cast<Cardinal>(static_cast<Byte>(packed[3])) << 24;
    EXPECT_EQ(s.size(), len);
    f->DeCompressStr(packed, back);
    EXPECT_EQ(s, back);
  }
  std::string r = "kept";
  // Empty input leaves the result as it was, in both directions, and does not clear it.
  f->CompressStr("", r);
  EXPECT_EQ("kept", r);
  f->DeCompressStr("", r);
  EXPECT_EQ("kept", r);
}

// The length prefix must match what inflates: more, less, a huge claim
// over a tiny stream (never allocated up front), a cut stream, garbage.
TEST(PollexStrFunc, DeCompressRefusesBadPackedStrings) {
  auto f = Func();
  std::string good;
  f->CompressStr("abcdefghij", good);
  // Only the prefix is rewritten, so the stream still inflates to 10 characters and a claim of 9
  // or 11 must be noticed by comparing lengths.
  auto with_len = [&](Cardinal len) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(len >> (8 * i));
    return s;
  };
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"longer claim", with_len(11)},
      {"shorter claim", with_len(9)},
      {"huge claim", with_len(0xFFFFFFFFu)},
      {"cut stream", good.substr(0, good.size() - 3)},
      {"no stream", good.substr(0, 4)},
      {"short prefix", "ab"},
      {"garbage", with_len(3).substr(0, 4) + "not zlib at all"},
  };
  for (const auto& [name, s] : bad) {
    std::string r = "kept";
    EXPECT_THROW(f->DeCompressStr(s, r), EsZlibError) << name;
    // A refused string must not leave partly inflated output in the caller's result.
    EXPECT_EQ("kept", r) << name;
  }
}

TEST(PollexStrFunc, SubstringHelpers) {
  auto f = Func();
  struct Case {
    std::string text, a, b, want;
  };
  // CopyStrbetween(text, left, right)
  const Case between[] = {
      {"a[b]c", "[", "]", "b"},
      {"a]b[c", "[", "]", ""},  // the only ] stands before [
      {"]a[b", "[", "]", ""},   // ] is the first character
      {"a[b", "[", "]", ""},
      {"ab]c", "[", "]", ""},
      {"x<<1>>y<<2>>", "<<", ">>", "1"},
      {"a[]c", "[", "]", ""},
  };
  // Marks may be longer than one character, and of several pairs the first counts, so
  // "x<<1>>y<<2>>" gives "1". A missing mark gives an empty text.
  for (const Case& c : between) {
    std::string r = "junk";
    f->CopyStrbetween(c.text, c.a, c.b, r);
    EXPECT_EQ(c.want, r) << c.text;
  }
  // When the mark is missing or empty, CopyStrLeft returns an empty text.
  const Case left[] = {{"key=value", "=", "", "key"}, {"key", "=", "", ""},
                       {"a==b", "==", "", "a"}, {"abc", "", "", ""}};
  for (const Case& c : left) {
    std::string r = "junk";
    f->CopyStrLeft(c.text, c.a, r);
    EXPECT_EQ(c.want, r) << c.text;
  }
  // DelStrLeft differs here: with a missing or empty mark it returns the whole text. It cuts
  // through the first mark only, so "key=value=2" becomes "value=2".
  const Case del[] = {{"key=value=2", "=", "", "value=2"}, {"key", "=", "", "key"},
                      {"abc", "", "", "abc"}, {"abc", "c", "", ""}};
  for (const Case& c : del) {
    std::string r = "junk";
    f->DelStrLeft(c.text, c.a, r);
    EXPECT_EQ(c.want, r) << c.text;
  }
}

TEST(PollexStrFunc, SplitItems) {
  auto f = Func();
  struct Case {
    std::string text;
    Integer index;
    std::string want;
  };
  // Indexes start at 0 and empty items count, so the three commas of "a,,b," make four items, the
  // last one empty. An index past the end gives an empty text.
  const Case cases[] = {{"a,,b,", 0, "a"}, {"a,,b,", 1, ""}, {"a,,b,", 2, "b"},
                        {"a,,b,", 3, ""},  {",x", 0, ""},    {",x", 1, "x"},
                        {"", 0, ""},       {"solo", 0, "solo"}, {"solo", 1, ""}};
  for (const Case& c : cases) {
    std::string r = "junk";
    f->GetSplitItem(c.text, ',', c.index, r);
    EXPECT_EQ(c.want, r) << c.text << " #" << c.index;
  }
  std::string r;
  // A negative index raises an error, unlike one that is too large.
  EXPECT_THROW(f->GetSplitItem("a,b", ',', -1, r), EsListIndexError);
}

TEST(PollexStrFunc, Base64) {
  auto f = Func();
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"}};
  // The last pair covers the two special characters: 00 FF FE splits into the 6-bit values 0, 15,
  // 63 and 62, which are written A, P, / and +.
  for (const auto& [plain, coded] : vectors) {
    std::string r;
    f->Base64Encode(plain, r);
    EXPECT_EQ(coded, r);
    f->Base64Decode(coded, r);
    EXPECT_EQ(plain, r);
  }
  std::string r = "junk";
  // One character outside the alphabet voids the whole result, although "Zm9v" alone would decode
  // to "foo".
  f->Base64Decode("Zm9v!", r);
  EXPECT_EQ("", r);
}

// The rolling XOR against the independent codec; a character equal to the
// key's high byte comes out as a zero character and still decrypts.
TEST(PollexStrFunc, RollingXorMatchesAnIndependentCodec) {
  auto f = Func();
  struct Case {
    Word key;
    std::string text;
  };
  const Case cases[] = {
      {0x4100, "A"},  // 'A' is the key's high byte: the output is 0
      {0x1234, std::string("\x12xyz\0", 5)},
      {0, "hello, world"},
      {0xFFFF, "\xc4\xe3\xba\xc3"},
      {777, std::string(300, 'q')},
  };
  for (const Case& c : cases) {
    std::string enc, dec;
    f->Encrypt(c.text, c.key, enc);
    // Encryption keeps the length, zero bytes included, so a result cut at the first zero fails
    // here.
    ASSERT_EQ(c.text.size(), enc.size());
    EXPECT_EQ(Peer({"enc", std::to_string(c.key), Hex(c.text)}), Hex(enc)) << c.key;
    f->Decrypt(enc, c.key, dec);
    EXPECT_EQ(c.text, dec) << c.key;
    // Asking the script to decrypt as well checks both directions separately, since two matching
    // mistakes in Encrypt and Decrypt would still undo each other.
    EXPECT_EQ(Peer({"dec", std::to_string(c.key), Hex(enc)}), Hex(dec)) << c.key;
  }
  std::string enc;
  f->Encrypt("A", 0x4100, enc);
  // 0x41 XOR 0x41 is 0, and the result must be a string of one zero character, not an empty one.
  EXPECT_EQ(std::string(1, '\0'), enc);
}

}  // namespace
