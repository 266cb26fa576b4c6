// The helper object: its log line as the monitor on 127.0.0.1:18001 gets
// it, the text, colour, money and duration helpers, the wrappers over the
// class library and the bilinear resize.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "clock.h"
#include "log.h"
#include "dialogs.h"
#include "monitor_lines.h"
#include "net.h"
#include "shell.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uv4LogSender.h"

namespace fs = std::filesystem;
using plat::U;

namespace {

// 480 characters of Chinese chat text.
UnicodeString ChineseLine(std::size_t chars) {
  const UnicodeString unit = U("聊天");
  UnicodeString s;
  while (s.size() < chars) s += unit;
  // The loop adds two characters at a time and can go one too far: 127 is reached by cutting 128.
  s.resize(chars);
  return s;
}

// Takes the monitor's place on port 18001 of the loopback address, so the helper's log datagrams
// arrive here. A failed bind is kept in a flag, and the test has to ask Opened() before it relies
// on the socket.
class Monitor {
 public:
  Monitor() {
    opened_ = sock_.Open({.bind_ip = plat::kIpv4Loopback, .port = 18001}) == 0;
  }
  bool Opened() const { return opened_; }
  // The next datagram of this program, or nothing after about 3 s.
  bool Next(std::string& line) {
    // Larger than any UDP payload, so a long line is not cut on receipt.
    std::vector<char> buf(65536);
    // 300 tries with 10 ms of sleep after an empty one make about 3 s; a line from another program
    // uses up a try without sleeping.
    for (int i = 0; i < 300; ++i) {
      const auto r = sock_.Receive(buf.data(), buf.size());
      if (r.status == plat::UdpReceive::Status::kData) {
        line.assign(buf.data(), r.size);
        if (!monitortest::OtherProgramsLine(line, {"dunso.exe"})) return true;
        continue;
      }
      usleep(10000);
    }
    return false;
  }

 private:
  plat::UdpSocket sock_;
  bool opened_ = false;
};

// Splits "[app]  yy-mm-dd hh:mm:ss:zzz text" into its stamp and text.
bool ParseLine(const std::string& line, const std::string& app, plat::DateTimeParts& t, std::string& text) {
  const std::string head = "[" + app + "]  ";
  // The stamp has 21 characters (8 for the date, a blank, 12 for the time) and a blank follows it,
  // so the text starts 22 after the head. An empty text is valid.
  if (line.rfind(head, 0) != 0 || line.size() < head.size() + 22) return false;
  int yy, mo, dd, hh, mi, ss, ms;
  // The scan is lenient, as %2d also accepts a single digit; the log test makes up for it by
  // building the whole line again from these parts.
  if (std::sscanf(line.c_str() + head.size(), "%2d-%2d-%2d %2d:%2d:%2d:%3d", &yy, &mo, &dd, &hh, &mi,
                  &ss, &ms) != 7)
    return false;
  if (line[head.size() + 21] != ' ') return false;
  t = {2000 + yy, mo, dd, hh, mi, ss, ms};
  text = line.substr(head.size() + 22);
  return true;
}

// A type of the test's own, so Log cannot know it by name and has to work with the four fields it
// finds.
struct Rect {
  Integer Left, Top, Right, Bottom;
};

}  // namespace

TEST(V4FuncLog, LinesReachTheMonitorByteForByte) {
  // The socket has to be open before the first line is logged, as a datagram sent to a port
  // without a listener is lost.
  Monitor monitor;
  ASSERT_TRUE(monitor.Opened()) << "port 18001 is taken";
  ASSERT_TRUE(v4Func.udp());
  EXPECT_TRUE(v4Func.udp()->GetActive());
  // This name opens each line, and it is also the one the monitor's filter lets through; the two
  // have to agree.
  v4Func.SetAppName(u"dunso.exe");
  {
    // Another program's line on the same port is passed over.
    plat::UdpSocket other;
    ASSERT_EQ(0, other.Open({.bind_ip = plat::kIpv4Loopback}));
    const std::string foreign = "[test_other]  26-12-14 16:32:59:986 another program";
    // Sent before the first line of our own, so it waits ahead of it in the socket and the filter
    // has to skip it.
    ASSERT_EQ(0, other.SendTo(plat::kIpv4Loopback, 18001, foreign.data(), foreign.size()));
  }

  const UnicodeString chinese = ChineseLine(480);
  struct Case {
    std::function<void()> log;
    std::string text;  // code-page bytes expected after the stamp
  } cases[] = {
      {[] { v4Func.Log("set active Port:5000"); }, "set active Port:5000"},
      {[] { v4Func.Log("set active Port:%d", 5000); }, "set active Port:5000"},
      {[] { v4Func.Log("%s 用户:%u", "进入", 10086u); }, plat::Utf8ToAnsi("进入 用户:10086")},
      {[&] { v4Func.Log(chinese); }, plat::ToAnsi(chinese)},
      {[] { v4Func.Log(std::string_view("")); }, ""},
      {[] { v4Func.Log(-42); }, "-42"},
      {[] {
         Rect r{10, 20, 110, 70};
         v4Func.Log(r);
       },
       "Rect:Left:10 Top:20 Right:110 Bottom:70 Width:100 Height:50"},
      {[] {
         // The width is 2147483647 + 2147483648 = 4294967295, too large for 32 signed bits, so Log
         // has to subtract in a wider type. The lowest value is written as a difference because
         // 2147483648 does not fit an int.
         Rect r{-2147483647 - 1, 0, 2147483647, 0};
         v4Func.Log(r);
       },
       "Rect:Left:-2147483648 Top:0 Right:2147483647 Bottom:0 Width:4294967295 Height:0"},
  };
  // Each line is received before the next one is logged, so a lost or extra datagram shows at the
  // case that caused it.
  for (const auto& c : cases) {
    c.log();
    std::string line, text;
    ASSERT_TRUE(monitor.Next(line)) << c.text;
    plat::DateTimeParts t;
    ASSERT_TRUE(ParseLine(line, "dunso.exe", t, text)) << line;
    EXPECT_EQ(text, c.text);
    // The parsed stamp goes back into the line builder, which allows an exact comparison without
    // knowing the time of the call.
    EXPECT_EQ(line, v4LogLine("dunso.exe", t, c.text));  // nothing before, between or after
  }
  EXPECT_EQ(plat::ToAnsi(chinese).size(), 960u);

  // The libraries' own lines take the same way.
  plat::LogLine("from the platform");
  std::string line, text;
  plat::DateTimeParts t;
  ASSERT_TRUE(monitor.Next(line));
  ASSERT_TRUE(ParseLine(line, "dunso.exe", t, text));
  EXPECT_EQ(text, "from the platform");
}

TEST(V4Func, PathsAndName) {
  Tv4Func& f = v4Func;
  EXPECT_FALSE(f.AppPath.empty());
  // The closing slash is part of the path, so a file name can be added directly.
  EXPECT_EQ(f.AppPath.back(), u'/');
  EXPECT_TRUE(f.IsReleaseMode);
  EXPECT_TRUE(f.Func());
  EXPECT_EQ(f._IniFileName.substr(f._IniFileName.size() - 4), u".ini");
}

TEST(V4Func, MoneyText) {
  // Amounts are rounded to whole units: 15000 is 1.5万 and gives 2万, and 99999999 gives 10000万. The
  // larger unit starts above 100000000, which itself still reads 10000万; 1e12 moves on to 万亿. A
  // negative amount is written plainly.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},          {9999, "9999"},          {10000, "1万"},          {15000, "2万"},
      {99999999, "10000万"}, {100000000, "10000万"}, {210000000, "2亿"},    {999e9, "9990亿"},
      {1e12, "1万亿"},      {2e12, "2万亿"},          {-5, "-5"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(v4Func.Float2Str2(x), U(text)) << x;
}

TEST(V4Func, DurationText) {
  // Durations are counted in days, so a second is 1/86400.
  const double sec = 1.0 / 86400;
  // Leading units that are zero are left out, but the smaller ones after the first shown are
  // written even when zero: 300 s gives 5分0秒. 59.9996 s is 59999.6 ms, which rounds to 60000 and
  // so to a full minute.
  const std::pair<double, const char*> cases[] = {
      {0, "0秒"},
      {30 * sec, "30秒"},
      {300 * sec, "5分0秒"},
      {3605 * sec, "1小时0分5秒"},
      {1.0, "1天0小时0分0秒"},
      {2 + (3 * 3600 + 4 * 60 + 5) * sec, "2天3小时4分5秒"},
      {59.9996 * sec, "1分0秒"},  // rounded to the millisecond first
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(v4Func.TimeTohhmmssStr(t), U(text)) << t;
}

TEST(V4Func, ColourTexts) {
  // The text has to be # and exactly six hex digits. Anything else gives 0, which is also the
  // value of black. Red is the low byte, so #123456 becomes 0x563412.
  const std::pair<const char16_t*, TColor> parse[] = {
      {u"#ff0000", 255},     {u"#FF0000", 255},    {u"#00ff00", 0xFF00}, {u"#123456", 0x563412},
      {u"ff0000", 0},        {u"#ff00000", 0},     {u"#ff000", 0},       {u"#gg0000", 0},
      {u"", 0},              {u"#ff 000", 0},
  };
  for (const auto& [text, colour] : parse) EXPECT_EQ(v4Func.Str2Clolor(text), colour) << plat::ToUtf8(text);
  EXPECT_EQ(v4Func.Color2Str(255), u"#ff0000");
  EXPECT_EQ(v4Func.Color2Str(0x563412), u"#123456");
  EXPECT_EQ(v4Func.Color2Str(static_cast<TColor>(0xFF00ABCD)), u"#cdab00");  // the top byte is ignored
  // Holds for colours without a top byte, since Color2Str drops that byte.
  for (TColor c : {0, 1, 0xFFFFFF, 0x80FF01}) EXPECT_EQ(v4Func.Str2Clolor(v4Func.Color2Str(c)), c);
}

TEST(V4Func, Split) {
  // Empty fields at the front and in the middle are kept, but one after the last separator is not:
  // "a,b," has two fields, "," has one empty field and the empty text has none.
  struct Case {
    const char* text;
    std::vector<const char*> fields;
  } cases[] = {
      {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b"}}, {"", {}},         {",", {""}},
      {",a", {"", "a"}},        {"单,双", {"单", "双"}}, {"abc", {"abc"}},
  };
  for (const auto& c : cases) {
    // The old entry must be gone afterwards; fields are not added to what the list held.
    std::vector<UnicodeString> l{u"stale"};
    ASSERT_EQ(v4Func.Splite(U(c.text), u',', l), static_cast<Integer>(c.fields.size())) << c.text;
    for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(l[i], U(c.fields[i])) << c.text;
  }
  // The array form keeps at most 50 fields.
  UnicodeString many;
  // Sixty fields are offered; the first fifty are kept and the rest are dropped without an error.
  for (int i = 0; i < 60; ++i) many += plat::FromUtf8(std::to_string(i) + "|");
  Tv4StringA50 a;
  EXPECT_EQ(v4Func.Splite(many, u'|', a), 50);
  EXPECT_EQ(a[0], u"0");
  EXPECT_EQ(a[49], u"49");
  // The array is used again after a longer result, so the returned count is what tells how many
  // entries belong to this call.
  EXPECT_EQ(v4Func.Splite(u"x|y", u'|', a), 2);
  EXPECT_EQ(a[1], u"y");
}

TEST(V4Func, PiecesOfText) {
  // Both functions cut at the first separator. They differ when there is none: CopyStrLeft gives
  // nothing, while DelStrLeft gives the whole text back.
  EXPECT_EQ(v4Func.CopyStrLeft(u"key=value=x", u"="), u"key");
  EXPECT_EQ(v4Func.CopyStrLeft(u"novalue", u"="), u"");
  EXPECT_EQ(v4Func.DelStrLeft(u"key=value=x", u"="), u"value=x");
  EXPECT_EQ(v4Func.DelStrLeft(u"novalue", u"="), u"novalue");
  EXPECT_EQ(v4Func.DelStrLeft(u"a::b", u"::"), u"b");
  EXPECT_EQ(v4Func.CopyStrbetween(u"xaYbz", u"a", u"b"), u"Y");
  EXPECT_EQ(v4Func.CopyStrbetween(u"bxaYz", u"a", u"b"), u"");  // second separator first
  EXPECT_EQ(v4Func.CopyStrbetween(u"xYbz", u"a", u"b"), u"");
  EXPECT_EQ(v4Func.CopyStrbetween(u"<b>粗</b>", u"<b>", u"</b>"), U("粗"));
  // &amp; is left alone, so &amp;lt; does not turn into a bracket.
  EXPECT_EQ(v4Func.WideUnFilterHtmlStr(u"&lt;b&gt;x&lt;/b&gt; &amp;lt;"), u"<b>x</b> &amp;lt;");
}

TEST(V4Func, FixedTextFieldCountsCodePageBytes) {
  struct Case {
    // 254 bytes is the longest text taken, counted after conversion to the code page: 127 Chinese
    // characters are 254 bytes and fit, 128 are 256 and do not.
    UnicodeString text;
    bool copied;
  } cases[] = {
      {UnicodeString(254, u'a'), true},
      {UnicodeString(255, u'a'), false},
      {ChineseLine(127), true},   // 254 bytes
      {ChineseLine(128), false},  // 256 bytes, though 128 characters
      {u"", true},
  };
  for (const auto& c : cases) {
    Tv4Strings a;
    // The filler shows which bytes were written. A text that is too long is refused as a whole,
    // with the field untouched, and is not shortened.
    std::memset(a, 'Z', sizeof a);
    EXPECT_EQ(v4Func.StrPCopyv4Strings(a, c.text), c.copied) << c.text.size();
    const AnsiString ansi = plat::ToAnsi(c.text);
    if (c.copied) {
      EXPECT_EQ(std::string(a), ansi);
      EXPECT_EQ(a[ansi.size() + 1], 'Z');  // nothing past the terminator
    } else {
      EXPECT_EQ(a[0], 'Z');
      EXPECT_EQ(a[255], 'Z');
    }
    // This form has no flag to return, so a text that is too long comes back as an empty field.
    const Tv4StringsValue v = v4Func.String2v4Strings(c.text);
    EXPECT_EQ(std::string(v.data()), c.copied ? ansi : "");
  }
}

TEST(V4Func, FunctionObjectResultsAreNotCut) {
  const UnicodeString chat = ChineseLine(480);
  const AnsiString utf8 = v4Func.WideToUtf8(chat);
  // 480 characters at three bytes each.
  EXPECT_EQ(utf8.size(), 1440u);
  EXPECT_EQ(utf8, plat::ToUtf8(chat));
  EXPECT_EQ(v4Func.utf8ToWide(utf8), chat);
  EXPECT_EQ(v4Func.utf8ToWide("abc"), u"abc");
  EXPECT_EQ(v4Func.WideToUtf8(u""), "");

  EXPECT_EQ(v4Func.Base64Encode("Man"), "TWFu");
  EXPECT_EQ(v4Func.Base64Encode("Ma"), "TWE=");
  EXPECT_EQ(v4Func.Base64Decode("TWE="), "Ma");
  const AnsiString long_text(3000, 'q');
  const AnsiString b64 = v4Func.Base64Encode(long_text);
  // 3000 / 3 * 4 = 4000, so there are no line breaks in the result.
  EXPECT_EQ(b64.size(), 4000u);
  EXPECT_EQ(v4Func.Base64Decode(b64), long_text);
  EXPECT_EQ(v4Func.Base64Decode("not base64!"), "");

  // The first number of the address is the lowest byte: 0x7F is 127.
  EXPECT_EQ(v4Func.Ip2Str(0x0100007F), u"127.0.0.1");
  EXPECT_EQ(v4Func.Str2IP(u"127.0.0.1"), 0x0100007Fu);
  EXPECT_EQ(v4Func.HostToIP(u"127.0.0.1"), u"127.0.0.1");
  // Names under .invalid are reserved and do not resolve; a failed lookup gives 0.
  EXPECT_EQ(v4Func.Str2IP(u"no.such.host.invalid"), 0u);
  // The arguments are low, high and value: 11 is brought down to 10 and -3 up to 1.
  EXPECT_EQ(v4Func.MinMax(1, 10, 11), 10);
  EXPECT_EQ(v4Func.MinMax(1, 10, -3), 1);
  EXPECT_EQ(v4Func.IIF(true, 1, 2), 1);
  EXPECT_EQ(v4Func.IIF(false, 1, 2), 2);
  EXPECT_TRUE(std::regex_match(plat::ToUtf8(v4Func.GetHardWareMd5Str()), std::regex("[0-9a-f]{32}")));
}

TEST(V4Func, Digests) {
  EXPECT_EQ(v4Func.Md5(u"abc"), u"900150983cd24fb0d6963f7d28e17f72");
  // Of the code-page bytes (Python: hashlib.md5('聊天室'.encode('gbk'))).
  EXPECT_EQ(v4Func.Md5(U("聊天室")), u"72ea7730e487f5452ac6293308371bd1");
  const fs::path file = fs::temp_directory_path() / ("v4func_crc_" + std::to_string(getpid()));
  // The unnamed stream closes at the end of this statement, so the bytes are in the file before it
  // is read.
  std::ofstream(file, std::ios::binary) << "123456789";
  // The published check value of CRC-32 for these nine digits.
  EXPECT_EQ(v4Func.CRCFile32(plat::FromUtf8(file.string())), 0xCBF43926u);
  fs::remove(file);
  // A missing file gives 0 and no exception.
  EXPECT_EQ(v4Func.CRCFile32(plat::FromUtf8(file.string())), 0u);
}

TEST(V4Func, StreamsAndZlib) {
  std::string data;
  // Steps of 7 pass through all 256 byte values, as 7 and 256 share no factor, so handling the
  // data as text would damage it.
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i * 7);
  std::stringstream in(data);
  in.seekg(100);  // copied from the start whatever the position
  TIntf<Iv4MemoryStream> intf;
  v4Func.Stream2Intf(in, intf);
  ASSERT_TRUE(intf);
  EXPECT_EQ(intf->GetSize(), 5000);
  std::unique_ptr<std::iostream> out;
  v4Func.Intf2Stream(intf.get(), out);
  ASSERT_TRUE(out);
  // The cast relies on Intf2Stream handing out a std::stringstream.
  EXPECT_EQ(static_cast<std::stringstream&>(*out).str(), data);
  EXPECT_EQ(intf->GetSize(), 0);  // moved out

  // Python: zlib.compress(b'hello hello hello hello')
  const std::string py = "\x78\x9c\xcb\x48\xcd\xc9\xc9\x57\xc8\x40\x27\x01\x68\x03\x08\xb1";
  std::stringstream zin(py), zout;
  // The output is added behind what the stream already holds, so the earlier text must still be
  // there.
  zout << "kept:";
  EXPECT_TRUE(v4Func.ZlibDeCompressStream(zin, zout));
  EXPECT_EQ(zout.str(), "kept:hello hello hello hello");
  std::stringstream bad("not zlib"), bad_out;
  EXPECT_FALSE(v4Func.ZlibDeCompressStream(bad, bad_out));

  EXPECT_EQ(v4Func.CompressStr("hello hello hello hello"), py);  // same library, default level
  EXPECT_EQ(v4Func.DeCompressStr(py), "hello hello hello hello");
  // The length is given because the literal holds a zero byte, at which it would otherwise end.
  const AnsiString binary(std::string("a\0b\xff", 4) + data);
  EXPECT_EQ(v4Func.DeCompressStr(v4Func.CompressStr(binary)), binary);
  EXPECT_EQ(v4Func.DeCompressStr(v4Func.CompressStr("")), "");
  // A failure gives the same empty text as unpacking an empty one, so the result alone cannot tell
  // them apart.
  EXPECT_EQ(v4Func.DeCompressStr(py.substr(0, 8)), "");  // truncated
  EXPECT_EQ(v4Func.BufferToString("a\0b", 3), std::string("a\0b", 3));
  EXPECT_EQ(v4Func.BufferToString(nullptr, 3), "");
}

TEST(V4Func, SqlParameters) {
  // A name runs from the colon to a comma, a bracket, a quote, white space or the end. Quoting is
  // not considered, so the :c inside the quoted name counts as a parameter and ends at the quote.
  struct Case {
    const char* sql;
    std::vector<AnsiString> params;
  } cases[] = {
      {"insert into t(a,b) values(:a, :b)", {"a", "b"}},
      {"insert into t(a,b) values(:a,:b)", {"a", "b"}},
      {"update u set name=:name,score=:score where id=:id", {"name", "score", "id"}},
      {"select * from t", {}},
      {"", {}},
      {"select \"a b:c\" from t where k=:k", {"c", "k"}},
      {"exec p(:x))", {"x"}},
      {"  where\ta=:a\r\n", {"a"}},
  };
  for (const auto& c : cases) {
    std::vector<AnsiString> l{"stale"};
    v4Func.SpliteSQLParams(c.sql, l);
    EXPECT_EQ(l, c.params) << c.sql;
  }
}

TEST(V4Func, ResizeOfTinyAndEdgePictures) {
  // A one-pixel source fills any destination (rows and columns past the
  // last are never read).
  const std::vector<Byte> one = {10, 20, 30};
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {1, 5}, {7, 1}}) {
    // Three bytes for each pixel and no padding after a row.
    std::vector<Byte> dst(static_cast<std::size_t>(w * h * 3), 0);
    ASSERT_TRUE(v4Func.SmoothResizeDBI(one.data(), 1, 1, dst.data(), w, h));
    for (std::size_t i = 0; i < dst.size(); ++i) EXPECT_EQ(dst[i], one[i % 3]) << w << "x" << h;
  }
  // Two pixels stretched to four: steps of a quarter (worked by hand).
  const std::vector<Byte> two = {0, 0, 0, 200, 100, 40};
  std::vector<Byte> dst(12);
  // Each step covers (2 - 1) / 4 of a source pixel, so the weights are 0, 0.25, 0.5 and 0.75: 200
  // gives 0, 50, 100 and 150. The last source pixel is approached but not reached.
  ASSERT_TRUE(v4Func.SmoothResizeDBI(two.data(), 2, 1, dst.data(), 4, 1));
  EXPECT_EQ(dst, (std::vector<Byte>{0, 0, 0, 50, 25, 10, 100, 50, 20, 150, 75, 30}));
  // Vertically the same.
  std::vector<Byte> col(12);
  ASSERT_TRUE(v4Func.SmoothResizeDBI(two.data(), 1, 2, col.data(), 1, 4));
  EXPECT_EQ(col, dst);
  // A flat picture stays flat, shrinking or growing.
  for (auto [sw, sh, dw, dh] : {std::array{5, 3, 2, 7}, {9, 9, 4, 4}, {2, 2, 11, 13}}) {
    std::vector<Byte> src(static_cast<std::size_t>(sw * sh), 0);
    src.clear();
    // Rows are packed: 5 x 3 pixels take 45 bytes, where a Windows bitmap would pad each row of 15
    // bytes to 16.
    for (int i = 0; i < sw * sh; ++i) src.insert(src.end(), {77, 128, 255});
    std::vector<Byte> out(static_cast<std::size_t>(dw * dh * 3));
    ASSERT_TRUE(v4Func.SmoothResizeDBI(src.data(), sw, sh, out.data(), dw, dh));
    for (std::size_t i = 0; i < out.size(); i += 3) {
      ASSERT_EQ(out[i], 77);
      ASSERT_EQ(out[i + 1], 128);
      ASSERT_EQ(out[i + 2], 255);
    }
  }
  // Nothing to do: refused, nothing written.
  Byte sentinel[3] = {1, 2, 3};
  EXPECT_FALSE(v4Func.SmoothResizeDBI(one.data(), 1, 1, sentinel, 0, 1));
  EXPECT_FALSE(v4Func.SmoothResizeDBI(one.data(), 0, 1, sentinel, 1, 1));
  EXPECT_FALSE(v4Func.SmoothResizeDBI(nullptr, 1, 1, sentinel, 1, 1));
  EXPECT_EQ(sentinel[0], 1);
}

TEST(V4Func, FilesAndNames) {
  const fs::path dir = fs::temp_directory_path() / ("v4func_files_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto name = [&](const char* n) { return plat::FromUtf8((dir / n).string()); };
  std::ofstream(dir / "ansi.txt", std::ios::binary) << plat::Utf8ToAnsi("房间\r\n公告");
  std::ofstream(dir / "utf8.txt", std::ios::binary) << "\xEF\xBB\xBF" << "房间";
  // Little-endian UTF-16 behind its mark: 3F 62 is U+623F and F4 95 is U+95F4. The length is given
  // so that exactly six bytes are written.
  std::ofstream(dir / "utf16.txt", std::ios::binary) << std::string("\xFF\xFE\x3F\x62\xF4\x95", 6);
  // The mark at the start of a file selects the encoding; without one the bytes are read as
  // code-page text.
  EXPECT_EQ(v4Func.FileToString(name("ansi.txt")), U("房间\r\n公告"));
  EXPECT_EQ(v4Func.FileToString(name("utf8.txt")), U("房间"));
  EXPECT_EQ(v4Func.FileToString(name("utf16.txt")), U("房间"));
  EXPECT_EQ(v4Func.FileToString(name("missing.txt")), u"");
  EXPECT_EQ(v4Func.FileToString(plat::FromUtf8(dir.string())), u"");  // a folder
  // Four characters of two bytes each and the line end: 4 + 2 + 4 = 10.
  EXPECT_EQ(v4Func.FileSize(plat::ToAnsi(name("ansi.txt"))), 10);
  EXPECT_EQ(v4Func.FileSize(plat::ToAnsi(name("missing.txt"))), 0);
  EXPECT_EQ(v4Func.FileSize(plat::ToAnsi(plat::FromUtf8(dir.string()))), 0);
  fs::remove_all(dir);

  // The pattern is a random (version 4) GUID: the third group starts with 4 and the fourth with 8,
  // 9, A or B.
  const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\}\.jpg)");
  const UnicodeString a = v4Func.GetGuidFileName(u".jpg"), b = v4Func.GetGuidFileName(u".jpg");
  EXPECT_TRUE(std::regex_match(plat::ToUtf8(a), guid)) << plat::ToUtf8(a);
  EXPECT_NE(a, b);
}

TEST(V4Func, MessageBoxesAndOpening) {
  plat::HeadlessDialogs& dialogs = plat::HeadlessDialogBackend();
  // The backend is shared by the whole program and keeps its messages, so earlier ones are cleared
  // before the count is checked.
  dialogs.Reset();
  v4Func.ShowMessageBox(U("余额不足"));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Caption, U("提示"));
  EXPECT_EQ(dialogs.Messages()[0].Text, U("余额不足"));
  EXPECT_EQ(dialogs.Messages()[0].Icon, plat::MessageIcon::Information);

  plat::RecordingShell shell;
  plat::SetShellBackend(&shell);
  EXPECT_TRUE(v4Func.ShellExecute(u"https://pay.example.com/?uid=1"));
  EXPECT_FALSE(v4Func.ShellExecute(u"cmd /c del *.*"));
  EXPECT_FALSE(v4Func.ShellExecute(u"file:///etc/passwd"));
  // The recorder is a local object, so it is taken out before it dies, and before the ASSERT
  // below, which could leave the test early.
  plat::SetShellBackend(nullptr);
  // One entry for three calls: the command line and the file address were refused before they
  // reached the shell.
  ASSERT_EQ(shell.Opened().size(), 1u);
  EXPECT_EQ(shell.Opened()[0].target, "https://pay.example.com/?uid=1");

  v4Func.ClearMemory();  // runs without a window system
}
