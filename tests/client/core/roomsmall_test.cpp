// The older function binding, the login refusal texts, the edition object
// and the colour-bar list.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "text.h"
#include "uBrindle_Intf.h"
#include "uColorBarMng.h"
#include "uPortConst.h"
#include "uVer.h"
#include "uv4StrCipher.h"

using plat::ToUtf8;

namespace {

// Writes two lowercase digits per byte, high nibble first, so 0x7c becomes "7c". The unsigned loop
// variable keeps bytes from 0x80 up from turning into negative indexes into the digit table.
std::string Hex(std::string_view s) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) h += d[c >> 4], h += d[c & 15];
  return h;
}

// The scrambler's output as the independent Python peer computes it.
std::string PeerEncrypt(std::string_view text, Word key) {
  // The text travels as hex because the shell parses this line: a raw '|' from a gift command
  // would start a pipeline.
  const std::string cmd = "python3 " + std::string(DUNSO_SOURCE_DIR) + "/tests/peers/str_scramble.py enc " +
                          std::to_string(key) + " " + Hex(text);
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the script and returns its exit status, so a script that fails is reported
  // here and not only as a mismatch of the bytes.
  EXPECT_EQ(::pclose(p), 0);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  std::string bytes;
  // Each digit pair becomes one byte, "7a71" giving "zq". The i + 1 bound leaves out an unpaired
  // last digit, and stoi throws if a pair does not start with a hex digit.
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) bytes += static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

TEST(LoginErrorTexts, CodesOneToFourteenAndOthers) {
  EXPECT_EQ(ToUtf8(LoginErrorText(1)), "登陆失败,帐号或密码错误");
  EXPECT_EQ(ToUtf8(LoginErrorText(7)), "你曾经被本房间的管理员踢出，将被限制登陆10分钟");
  EXPECT_EQ(ToUtf8(LoginErrorText(13)), "登陆失败，你已被MAC");
  EXPECT_EQ(ToUtf8(LoginErrorText(14)), "本房间禁止游客进入！");
  // Codes without an exact text above must at least give some text.
  for (int code = 1; code <= 14; ++code) EXPECT_FALSE(LoginErrorText(code).empty()) << code;
  // Codes outside the table (a byte of the answer, or any other number) get
  // the general text with the code.
  const std::pair<Integer, const char*> others[] = {
      {0, "登陆失败,错误代码 0"},
      {15, "登陆失败,错误代码 15"},
      {255, "登陆失败,错误代码 255"},
      {-3, "登陆失败,错误代码 -3"},
      {std::numeric_limits<Integer>::min(), "登陆失败,错误代码 -2147483648"},
      {std::numeric_limits<Integer>::max(), "登陆失败,错误代码 2147483647"},
  };
  for (const auto& [code, text] : others) EXPECT_EQ(ToUtf8(LoginErrorText(code)), text) << code;
}

TEST(ColorBarMng, TheListIsEmpty) {
  TColorBarMng bars;
  EXPECT_EQ(bars.Count(), 0);
  EXPECT_TRUE(bars.GetText(0).empty());
  EXPECT_TRUE(bars.GetText(-1).empty());
}

TEST(VerRimsol, SkinFolders) {
  TVerRimsol v("/opt/app/");
  // The base path is kept as passed, while the separators added after it are backslashes.
  EXPECT_EQ(v.SkinPath, "/opt/app/skin\\");
  EXPECT_EQ(v.SkinXmlPath, "/opt/app/skin\\Xml\\");
}

TEST(V2Function2, StringEncryptMatchesThePeerForEveryLength) {
  TV2Function2 f("/opt/app/");
  EXPECT_EQ(f.AppPath, "/opt/app/");
  EXPECT_EQ(f.IniFileName.substr(f.IniFileName.size() - 4), ".ini");
  const std::string cmd = "zq|5|99|送花人|收花人|朵|玫瑰";
  const std::string s = f.StringEncrypt(plat::Utf8ToAnsi(cmd), kGiftEffectKey);
  // The peer comparison fixes the exact bytes. The round trip below could not do that alone, since
  // it also passes when both directions share the same mistake.
  EXPECT_EQ(s, PeerEncrypt(plat::Utf8ToAnsi(cmd), kGiftEffectKey));
  EXPECT_EQ(quillet::StringDecrypt(s, kGiftEffectKey), plat::Utf8ToAnsi(cmd));
  // A text past the old 1,024-character buffer comes out whole.
  const std::string longText(1500, 'x');
  const std::string l = f.StringEncrypt(longText, 7);
  // The output is two characters per input byte, so 1,500 become 3,000.
  EXPECT_EQ(l.size(), 3000u);
  EXPECT_EQ(l, PeerEncrypt(longText, 7));
  EXPECT_EQ(quillet::StringDecrypt(l, 7), longText);
  EXPECT_TRUE(f.StringEncrypt("", 7).empty());
}

TEST(V2Function2, SpliteFields) {
  TV2Function2& f = v2Function2();
  struct Case {
    const char16_t* text;
    std::vector<const char16_t*> fields;
  };
  // A delimiter ends a field and opens none at the end of the text: "a,b," has two fields, "," one
  // empty field and "" none, while the gap in "a,,b" counts.
  const Case cases[] = {
      {u"a,,b", {u"a", u"", u"b"}},
      {u"a,b,", {u"a", u"b"}},
      {u"", {}},
      {u",", {u""}},
      {u"甲,乙", {u"甲", u"乙"}},
  };
  for (const Case& c : cases) {
    Tv2StringA50 a;
    // The filler shows that Splite also clears the slots after the last field.
    a.fill(u"stale");
    ASSERT_EQ(f.Splite(c.text, u',', a), static_cast<Integer>(c.fields.size())) << ToUtf8(c.text);
    for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(a[i], c.fields[i]);
    for (std::size_t i = c.fields.size(); i < a.size(); ++i) EXPECT_TRUE(a[i].empty());
  }
  // Sixty fields: the first fifty are kept.
  UnicodeString many;
  for (int i = 0; i < 60; ++i) many += plat::FromUtf8("f" + std::to_string(i) + ",");
  Tv2StringA50 a;
  EXPECT_EQ(f.Splite(many, u',', a), 50);
  EXPECT_EQ(a[0], u"f0");
  EXPECT_EQ(a[49], u"f49");
  many.pop_back();  // fifty fields exactly, no trailing delimiter
  UnicodeString fifty;
  // The comma goes before each field but the first, so the fiftieth ends with the text and not at
  // a delimiter.
  for (int i = 0; i < 50; ++i) fifty += plat::FromUtf8((i ? "," : "") + std::string("g") + std::to_string(i));
  EXPECT_EQ(f.Splite(fifty, u',', a), 50);
  EXPECT_EQ(a[49], u"g49");
}
