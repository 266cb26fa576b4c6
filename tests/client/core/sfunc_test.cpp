/*
 * Checks the helpers reached through the global sFunc object against fixed values, and its MD5 and
 * Base64 results also against a Python script. Text moves between UTF-8 literals, UTF-16 strings
 * and ANSI bytes through FromUtf8, ToAnsi and ToUtf8, so each check has to use the form its helper
 * takes. The dialog and timer tests work on process-wide backends, which they reset or select
 * before use. The timer test puts the GLib loop and the system clock back at its end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../fixtures/py_fixture.h"
#include "clock.h"
#include "dialogs.h"
#include "loop.h"
#include "proc.h"
#include "text.h"
#include "uPollex3_Intf.h"

using plat::FromUtf8;
using plat::ToAnsi;
using plat::ToUtf8;

TEST(SFunc, Md5MatchesTheReferenceVectorsAndPython) {
  const std::pair<const char*, const char*> rfc[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [in, out] : rfc) EXPECT_EQ(sFunc.Md5(in), out) << in;
  const char* pws[] = {"密码abc", "€uro", "中文密码1234567890"};
  std::string expect;
  // The password is hashed as ANSI bytes, not as UTF-8, which gives another digest for the Chinese
  // characters and the euro sign. The script's output has one digest per line, hence the line
  // feed.
  for (const char* pw : pws) expect += sFunc.Md5(ToAnsi(FromUtf8(pw))) + "\n";
  EXPECT_EQ(fixture::RunPy({"md5", pws[0], pws[1], pws[2]}), expect);
}

TEST(SFunc, TextHelpers) {
  EXPECT_EQ(sFunc.FormatHHMMSS(3725), u"01:02:05");
  EXPECT_EQ(sFunc.FormatHHMMSS(0), u"00:00:00");
  // Hours are not folded into days: 360000 / 3600 = 100, so the field grows to three digits.
  EXPECT_EQ(sFunc.FormatHHMMSS(360000), u"100:00:00");
  // The text starts at the largest unit that is not zero and then shows each smaller one down to
  // minutes, zeros included. Seconds are dropped, so 59 gives 0 minutes. A year is 365 days: 365 *
  // 86400 = 31536000.
  const std::pair<Integer, const char*> durations[] = {
      {90, "1分"},          {59, "0分"},          {86400, "1天0小时0分"},
      {3600, "1小时0分"},   {31536000, "1年0天0小时0分"}, {31536000 + 86400 * 2 + 3600 * 3 + 60 * 4 + 5, "1年2天3小时4分"},
  };
  for (const auto& [s, text] : durations) EXPECT_EQ(ToUtf8(sFunc.FormatDuration(s)), text) << s;

  EXPECT_EQ(sFunc.Path2Html(u"C:\\My Files\\a.htm"), u"file:///C:/My%20Files/a.htm");
  EXPECT_EQ(sFunc.Path2Html(u"/opt/my app/"), u"file:///opt/my%20app/");
  EXPECT_EQ(sFunc.Color2Str(255), u"#ff0000");
  // Red is the low byte of the colour: 0x123456 is written as 56, 34, 12.
  EXPECT_EQ(sFunc.Color2Str(0x123456), u"#563412");

  EXPECT_EQ(sFunc.ReplaceAllNoCase(u"{NickName} and {nickname}!", u"{NICKNAME}", u"Bob"), u"Bob and Bob!");
  EXPECT_EQ(sFunc.ReplaceAllNoCase(u"aaa", u"a", u"aa"), u"aaaaaa");  // no rescanning
  EXPECT_EQ(sFunc.ReplaceAllNoCase(u"abc", u"", u"x"), u"abc");
  EXPECT_EQ(sFunc.AnsiStringReplace("12px 12PX 12px", "12px", "20px", rfReplaceAll), "20px 12PX 20px");
  EXPECT_EQ(sFunc.AnsiStringReplace("12px 12PX", "12PX", "20px", 0), "12px 20px");
  EXPECT_EQ(sFunc.AnsiStringReplace("12px 12PX", "12PX", "20px", rfReplaceAll | rfIgnoreCase), "20px 20px");
  EXPECT_EQ(sFunc.CopyStrLeft(u"a|b|c", u"|"), u"a");
  // With no separator in the text CopyStrLeft returns nothing, while DelStrLeft returns the whole
  // text.
  EXPECT_EQ(sFunc.CopyStrLeft(u"abc", u"|"), u"");
  EXPECT_EQ(sFunc.DelStrLeft(u"a|b|c", u"|"), u"b|c");
  EXPECT_EQ(sFunc.DelStrLeft(u"abc", u"|"), u"abc");
  EXPECT_EQ(ToUtf8(sFunc.Utf8ToWide("中文")), "中文");
  EXPECT_TRUE(sFunc.Utf8ToWide("").empty());
  EXPECT_EQ(sFunc.WideToUtf8(u"\u4E2D"), "中");

  EXPECT_EQ(sFunc.Base64Decode("5Lit5paH"), "中文");
  EXPECT_EQ(sFunc.Base64Decode("not base64!"), "");
  std::string py = fixture::RunPy({"b64", "密码"});
  // Drops the last character of the script's output, the line end, which is not part of the Base64
  // text.
  py.pop_back();
  EXPECT_EQ(sFunc.Base64Decode(py), ToAnsi(FromUtf8("密码")));
}

TEST(SFunc, Crc32TableAndPaths) {
  EXPECT_EQ(sFunc.Crc32.Table[0], 0u);
  EXPECT_EQ(sFunc.Crc32.Table[1], 0x77073096u);
  EXPECT_EQ(sFunc.Crc32.Table[255], 0x2D02EF8Du);
  ASSERT_FALSE(sFunc.AppPath.empty());
  EXPECT_EQ(sFunc.AppPath.back(), '/');
  EXPECT_EQ(sFunc.AppName, "test_core_sfunc");
  EXPECT_EQ(sFunc.IniFileName, sFunc.AppPath + "test_core_sfunc.ini");
}

TEST(SFunc, MessageBoxesCarryTheApplicationTitle) {
  plat::HeadlessDialogs& d = plat::HeadlessDialogBackend();
  // The headless backend is shared, so messages recorded earlier would upset the count below.
  d.Reset();
  plat::SetApplicationTitle(u"Title");
  sFunc.ShowInfoBox(u"info");
  sFunc.ShowErrorBox(u"error");
  ASSERT_EQ(d.Messages().size(), 2u);
  EXPECT_EQ(d.Messages()[0].Caption, u"Title");
  EXPECT_EQ(d.Messages()[0].Icon, plat::MessageIcon::Information);
  EXPECT_EQ(d.Messages()[1].Text, u"error");
  EXPECT_EQ(d.Messages()[1].Icon, plat::MessageIcon::Error);
}

TEST(SFunc, KillTaskEndsOnlyMatchingProcesses) {
  EXPECT_EQ(sFunc.KillTask(u"no_such_program_dunso.exe"), 0);
  EXPECT_EQ(sFunc.KillTask(u""), 0);
  // A copy of sleep under a name nothing else on this machine uses.
  fixture::TempDir dir;
  const std::string name = "dunso_kill_" + std::to_string(::getpid());
  const auto exe = dir.path() / name;
  std::filesystem::copy_file("/bin/sleep", exe);
  const plat::SpawnResult child = plat::Spawn(exe.string(), {"30"});
  ASSERT_TRUE(child);
  // The child shows its own executable once it has started it.
  Integer killed = 0;
  // At most 100 tries with 50 ms between them, about 5 s. The first try that ends a process stops
  // the loop, so killed holds that try's count.
  for (int i = 0; i < 100 && killed == 0; ++i) {
    killed = sFunc.KillTask(FromUtf8(plat::AsciiUpper(name)));  // case does not matter
    if (killed == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(killed, 1);
  // Ended and collected: no zombie is left behind.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(child.pid)));
  EXPECT_FALSE(plat::WaitProcess(child.pid, 0).has_value());
}

TEST(SFunc, SecondTimerReportsRefusedTimersInItsOwnWords) {
  plat::UseVirtualClock(1000);
  plat::SelectLoop(plat::LoopBackend::Manual, 0);  // no timer is granted
  uPollex3_Intf::TsTimer t;
  t.SetInterval(10);
  try {
    // Setting the handler is what asks the loop for a timer; SetInterval above, outside the try
    // block, does not throw.
    t.SetOnTimer([](::TsTimer*) {});
    ADD_FAILURE() << "no error";
  } catch (const plat::OutOfResourcesError& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
  plat::SelectLoop(plat::LoopBackend::Manual);
  uPollex3_Intf::TsTimer ok;
  int ticks = 0;
  ok.SetInterval(10);
  ok.SetOnTimer([&](::TsTimer*) { ++ticks; });
  // With an interval of 10 the timer fires at 10, 20 and 30 within the 35.
  plat::GuiManualLoop().RunFor(35);
  EXPECT_EQ(ticks, 3);
  plat::SelectLoop(plat::LoopBackend::GLib);
  plat::UseSystemClock();
}
