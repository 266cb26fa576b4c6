// The player's start-up as the client's argument reaches it: a table of
// arguments scrambled by the independent scrambler (tests/peers), with the
// exit status, the log line the monitor on 127.0.0.1:18001 receives, and
// whether an effect played. Runs on the virtual clock.
#include "uzqMain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "net.h"
#include "text.h"
#include "uGiftEffectKey.h"
#include "zq_test_util.h"
#include "../support/lsan_fonts.h"  // labels are laid out with pango

using namespace zqtest;
using plat::U;

namespace {

// The client's scrambling of a text, done by the test peer.
std::string Scramble(const std::string& utf8) {
  const AnsiString bytes = plat::Utf8ToAnsi(utf8);
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  const std::string cmd = fixture::Python() + " " +
                          fixture::Quote(std::string(DUNSO_SOURCE_DIR) + "/tests/peers/str_scramble.py") + " enc " +
                          std::to_string(kGiftEffectKey) + " " + hex;
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[8192];
  std::size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_TRUE(p && ::pclose(p) == 0) << cmd;
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  // the peer prints the scrambled text's bytes in hex: they are the hex digits
  std::string text;
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) text += static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16));
  return text;
}

// The local monitor: every log datagram of this process.
class Monitor {
 public:
  Monitor() { opened_ = sock_.Open({.bind_ip = plat::kIpv4Loopback, .port = 18001}) == 0; }
  bool Opened() const { return opened_; }
  // The texts of the lines that arrive before `marker` (sent last), in
  // code page 936 converted to UTF-8.
  std::vector<std::string> Until(const std::string& marker) {
    v4Func.Log(marker.c_str());
    std::vector<std::string> lines;
    std::vector<char> buf(65536);
    for (int i = 0; i < 500; ++i) {
      const auto r = sock_.Receive(buf.data(), buf.size());
      if (r.status != plat::UdpReceive::Status::kData) {
        ::usleep(10000);
        continue;
      }
      const std::string line = plat::AnsiToUtf8(std::string_view(buf.data(), r.size));
      // Other test programs log to the same port; their lines start with
      // their own name.
      if (line.rfind(tag_, 0) != 0) continue;
      if (line.find(marker) != std::string::npos) return lines;
      lines.push_back(line);
    }
    ADD_FAILURE() << "the marker never came";
    return lines;
  }

 private:
  plat::UdpSocket sock_;
  bool opened_ = false;
  const std::string tag_ = "[" + std::string(program_invocation_short_name) + "]";
};

struct StartCase {
  const char* name;
  std::function<std::vector<UnicodeString>()> args;
  int status;
  const char* logged;     // the refusal's line; nullptr: none
  const char* picture;    // the flower picture when it played
  const char* sender;     // L_sNickName's caption when it played
};

std::vector<UnicodeString> Arg(const std::string& s) { return {plat::FromUtf8(s)}; }
std::vector<UnicodeString> Scrambled(const std::string& text) { return Arg(Scramble(text)); }

}  // namespace

class ZqStart : public VirtualTime {};

TEST_F(ZqStart, ArgumentsAsTheClientPassesThem) {
  Monitor monitor;
  ASSERT_TRUE(monitor.Opened()) << "port 18001 is taken";
  std::string fifty = "zq|5|99";
  for (int i = 0; i < 48; ++i) fifty += "|x";
  const StartCase cases[] = {
      {"valid", [] { return Scrambled("zq|5|99|Alice|小明|朵|玫瑰"); }, 0, nullptr, "105.png", "Alice"},
      {"none", [] { return std::vector<UnicodeString>{}; }, 2, "zq: no argument", nullptr, nullptr},
      {"wrong marker", [] { return Scrambled("zx|5|99|Alice|小明|朵|玫瑰"); }, 2, "marked \"zq\"", nullptr, nullptr},
      {"empty last field", [] { return Scrambled("zq|5|99|Alice|小明|朵|"); }, 2, "has 6 fields, 7 expected",
       nullptr, nullptr},
      {"empty nickname", [] { return Scrambled("zq|5|99||小明|朵|玫瑰"); }, 0, nullptr, "105.png", ""},
      {"empty count", [] { return Scrambled("zq|5||Alice|小明|朵|玫瑰"); }, 2, "gift count \"\" is not a decimal",
       nullptr, nullptr},
      {"| in a nickname", [] { return Scrambled("zq|5|99|Al|ice|小明|朵|玫瑰"); }, 2, "has 8 fields, 7 expected",
       nullptr, nullptr},
      {"51 fields", [&] { return Scrambled(fifty + "|x"); }, 2, "at least 50 fields", nullptr, nullptr},
      {"2,049 digits", [] { return Arg(std::string(2049, 'A')); }, 2, "argument of 2049 characters refused",
       nullptr, nullptr},
      {"lower-case hex",
       [] {
         std::string s = Scramble("zq|5|99|Alice|小明|朵|玫瑰");
         for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return Arg(s);
       },
       // digits 0-9 read the same either way, so the marker may survive;
       // the text after it does not
       2, "zq: the argument ", nullptr, nullptr},
      {"count ../1", [] { return Scrambled("zq|5|../1|Alice|小明|朵|玫瑰"); }, 2,
       "gift count \"../1\" is not a decimal", nullptr, nullptr},
      {"gift id not a number", [] { return Scrambled("zq|five|99|Alice|小明|朵|玫瑰"); }, 0, nullptr, "101.png",
       "Alice"},
      {"effect folder missing", [] { return Scrambled("zq|5|908|Alice|小明|朵|玫瑰"); }, 3, "is missing", nullptr,
       nullptr},
  };
  int n = 0;
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<UnicodeString> args = c.args();
    (void)monitor.Until("case start " + std::to_string(n));
    bool played = false, shown = false;
    UnicodeString picture, sender;
    TzqHooks hooks;
    hooks.Ended = [&](TG2Flower& f) {
      played = f.Done();
      shown = f.FramesShown() > 0 && f.Form().GetWindow().Visible();
      picture = f.FlowerFileName();
      sender = f.Label(0)->Caption;
    };
    const std::uint64_t start = Now();
    EXPECT_EQ(zqRun(args, AppPath(), hooks), c.status);
    const std::vector<std::string> lines = monitor.Until("case end " + std::to_string(n++));
    if (c.logged) {
      ASSERT_EQ(lines.size(), 1u) << "one line with its cause";
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
      EXPECT_FALSE(shown);
      EXPECT_EQ(Now(), start) << "refused at once";
    } else {
      EXPECT_TRUE(lines.empty()) << lines.front();
    }
    if (c.picture) {
      EXPECT_TRUE(played) << "the effect ran to its end";
      EXPECT_TRUE(shown);
      EXPECT_EQ(Now() - start, 12000u);
      EXPECT_TRUE(picture.ends_with(U(std::string("pic\\") + c.picture))) << plat::ToUtf8(picture);
      EXPECT_EQ(sender, U(c.sender));
    } else {
      EXPECT_FALSE(played);
    }
  }
}

TEST_F(ZqStart, TheLongestArgumentThatFitsIsTakenWhole) {
  // 1,024 characters of text: 2,048 digits, the most the unscrambler's
  // buffer holds; the gift name fills it up
  std::string text = "zq|5|99|Alice|Bob|x|";
  text += std::string(1024 - text.size(), 'n');
  UnicodeString name;
  TzqHooks hooks;
  hooks.Ended = [&](TG2Flower& f) { name = f.Label(4)->Caption; };
  const std::vector<UnicodeString> args = Scrambled(text);
  ASSERT_EQ(args[0].size(), 2048u);
  EXPECT_EQ(zqRun(args, AppPath(), hooks), 0);
  EXPECT_EQ(name, UnicodeString(1024 - 20, u'n'));
}

TEST_F(ZqStart, AnEffectThatNeverEndsIsClosedAfter40s) {
  // the end of the effect is a queued action; with the queue cleared the
  // loop's own limit ends the run
  TzqHooks hooks;
  hooks.Playing = [](TG2Flower& f) { f.Events().Clear(); };
  bool done = true;
  hooks.Ended = [&](TG2Flower& f) { done = f.Done(); };
  const std::uint64_t start = Now();
  EXPECT_EQ(zqRun(Scrambled("zq|5|99|a|b|c|d"), AppPath(), hooks), 0);
  EXPECT_FALSE(done);
  EXPECT_GE(Now() - start, 40000u);
  EXPECT_LE(Now() - start, 40001u);
}

TEST_F(ZqStart, TheLimitActsBetweenTicksOfAnyLength) {
  // every frame takes 15 s and the end of the effect never comes: the run
  // still ends at the first event after 40 s, not after the ticks left
  TzqHooks hooks;
  int frames = 0;
  hooks.Playing = [&](TG2Flower& f) {
    f.Events().Clear();
    f.AniMng().SetOnChange([&](TG2AniMng*) {
      ++frames;
      plat::AdvanceVirtualClock(15000);
    });
  };
  bool done = true;
  hooks.Ended = [&](TG2Flower& f) { done = f.Done(); };
  const std::uint64_t start = Now();
  EXPECT_EQ(zqRun(Scrambled("zq|5|99|a|b|c|d"), AppPath(), hooks), 0);
  EXPECT_FALSE(done);
  EXPECT_EQ(frames, 3) << "ticks at 0.1 s, 15.2 s and 30.3 s; the third ended past 40 s";
  EXPECT_GE(Now() - start, 40000u);
  EXPECT_LT(Now() - start, 40000u + 15000u + 100u);
}
