// The named log on the virtual clock: its line at the monitor port, the
// switch file read at most every 20 seconds (across the tick's wrap too),
// Force, and the switch written back when the log goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "clock.h"
#include "monitor_lines.h"
#include "net.h"
#include "pollex_test_util.h"
#include "usLog.h"

namespace fs = std::filesystem;
using pollex_test::LogCapture;

namespace {

// Gives each log test a folder for the switch file and a UDP socket on the loopback monitor port,
// where the logs' lines arrive. A test sets the virtual clock, writes the switch file, logs, and
// reads back what came in through Next or Sends. The log objects live in the tests, often in an
// inner block, because releasing one is what writes its switch to the file. Waiting for a datagram
// uses real time, while the 20-second rule follows the virtual clock.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pollex_log_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left, since a stale switch file
    // would change the results.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(monitor_.Open({.bind_ip = plat::kIpv4Loopback, .port = 18001}), 0)
        << "the monitor port is taken";
  }
  void TearDown() override {
    // The virtual clock is global to the program, so it must be put back or later tests would run
    // on a standing clock.
    plat::UseSystemClock();
    fs::remove_all(dir_);
  }
  std::string Config() const { return (dir_ / "LogConfig.ini").string(); }
  void WriteConfig(const std::string& text) { std::ofstream(Config(), std::ios::binary) << text; }
  std::string ReadConfig() {
    std::ifstream f(Config(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The next line of ours at the monitor, or "" after a short wait.
  std::string Next(int wait_ms = 500) {
    char buf[2048];
    // The steady clock is used because the virtual one moves only when a test advances it, and
    // this loop would then not end.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (std::chrono::steady_clock::now() < end) {
      const auto r = monitor_.Receive(buf, sizeof buf);
      if (r.status == plat::UdpReceive::Status::kData) {
        std::string line(buf, r.size);
        if (!monitortest::OtherProgramsLine(line)) return line;
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "";
  }
  // Whether one line logged now arrives. Other test programs log to the
  // same port; their lines are passed over.
  bool Sends(IsLog2& log, bool force = false) {
    log.Log("x", force);
    for (std::string line = Next(100); !line.empty(); line = Next(100))
      if (line.size() >= 3 && line.compare(line.size() - 3, 3, "]:x") == 0) return true;
    return false;
  }

  fs::path dir_;
  plat::UdpSocket monitor_;
};

// Year and seconds are fixed so that a line's time stamp can be compared as text; the year does
// not appear in it.
double Christmas() {
  plat::DateTimeParts p;
  p.year = 2023;
  p.month = 12;
  p.day = 25;
  p.hour = 14;
  p.minute = 3;
  p.second = 59;
  return plat::EncodeOleDate(p);
}

}  // namespace

TEST_F(LogTest, OneDatagramPerLineWithTimeAndName) {
  plat::UseVirtualClock(100000, Christmas());
  TIntf<IsLog2> log2(new pollex::TsLog2(Config()));
  log2->SetName("Net");
  log2->Log("ok", false);
  EXPECT_EQ(Next(), "[12-25 14:03:59] [Net]:ok");

  TIntf<IsLog> log(new pollex::TsLog(Config()));
  log->Log("no name", 7, false);  // never named: sends
  EXPECT_EQ(Next(), "[12-25 14:03:59] []:no name");
  log->SetName("Bin\0ary", 7);
  log->Log("a\0b", 3, false);  // counted texts keep their zero bytes
  // The explicit length keeps the zero bytes: 16 for the time, 1 space, 9 for the bracketed name,
  // 1 colon and 3 for the text make 30.
  EXPECT_EQ(Next(), std::string("[12-25 14:03:59] [Bin\0ary]:a\0b", 30));
  EXPECT_FALSE(fs::exists(Config())) << "nothing read or written yet";
}

TEST_F(LogTest, TheSwitchIsReadAtMostEveryTwentySecondsAcrossTheTicksWrap) {
  // 5 seconds before the 32-bit tick wraps.
  plat::UseVirtualClock(0xFFFFFFFFull - 5000, Christmas());
  WriteConfig("[config]\nNet=1\n");
  TIntf<IsLog2> log(new pollex::TsLog2(Config()));
  log->SetName("Net");
  EXPECT_TRUE(Sends(*log));  // the first line reads the file
  WriteConfig("[config]\nNet=0\n");
  // The 32-bit tick is now 14998, smaller than at the reading. Only an unsigned 32-bit difference
  // gives the true 19999 ms.
  plat::AdvanceVirtualClock(19999);
  EXPECT_TRUE(Sends(*log)) << "not read again yet (the tick wrapped meanwhile)";
  // 19999 + 2 = 20001 ms since the last reading, the first time here that the limit is exceeded.
  plat::AdvanceVirtualClock(2);
  EXPECT_FALSE(Sends(*log)) << "read again after more than 20,000 ms: off";
  EXPECT_TRUE(Sends(*log, true)) << "Force sends all the same";
  WriteConfig("[config]\nNet=1\n");
  plat::AdvanceVirtualClock(20000);
  EXPECT_FALSE(Sends(*log)) << "exactly 20,000 ms is not more";
  // The refused line at 20000 ms did not restart the interval, so one more millisecond is enough.
  plat::AdvanceVirtualClock(1);
  EXPECT_TRUE(Sends(*log));
  // A renamed log reads its new name at the next reading.
  WriteConfig("[config]\nNet=1\nDb=0\n");
  log->SetName("Db");
  // Renaming does not trigger a reading: the log keeps the switch it read for Net until the
  // interval has passed.
  EXPECT_TRUE(Sends(*log));
  plat::AdvanceVirtualClock(20001);
  EXPECT_FALSE(Sends(*log));
}

TEST_F(LogTest, NoReadingInTheFirstTwentySecondsAfterStart) {
  plat::UseVirtualClock(5000, Christmas());
  WriteConfig("[config]\nNet=0\n");
  TIntf<IsLog2> log(new pollex::TsLog2(Config()));
  log->SetName("Net");
  EXPECT_TRUE(Sends(*log)) << "tick 5000 is not more than 20,000 after 0";
  // 5000 + 15001 = 20001, so the first reading happens now and finds Net=0.
  plat::AdvanceVirtualClock(15001);
  EXPECT_FALSE(Sends(*log));
}

TEST_F(LogTest, MissingOrUnreadableSwitchesCountAsOn) {
  plat::UseVirtualClock(100000, Christmas());
  for (const char* text : {"", "[other]\nNet=0\n", "[config]\n", "[config]\nNet=off\n", "[config]\nNet=2\n"}) {
    WriteConfig(text);
    // A new log per text starts with no earlier reading, and at tick 100000 its first line reads
    // the file. Its release writes the file, which the next WriteConfig replaces.
    TIntf<IsLog2> log(new pollex::TsLog2(Config()));
    log->SetName("Net");
    EXPECT_TRUE(Sends(*log)) << text;
  }
}

TEST_F(LogTest, TheSwitchIsWrittenBackKeepingTheRestOfTheFile) {
  plat::UseVirtualClock(100000, Christmas());
  WriteConfig("; operator's note\n[config]\nNet=0\n[other]\nk=v\n");
  {
    TIntf<IsLog2> x(new pollex::TsLog2(Config()));
    x->SetName("X");
    x->Log("hello", false);
    Next();
  }
  // X=1 goes to the end of its own section, ahead of [other], and the comment line and the other
  // entries stay as they were.
  EXPECT_EQ(ReadConfig(), "; operator's note\n[config]\nNet=0\nX=1\n[other]\nk=v\n");
  {
    TIntf<IsLog> net(new pollex::TsLog(Config()));
    net->SetName("Net", 3);
    // The line is needed to make the log read its switch. Without a reading it would write back
    // the initial 1, as the Fresh log below does.
    net->Log("x", 1, false);  // reads Net=0
  }
  EXPECT_EQ(ReadConfig(), "; operator's note\n[config]\nNet=0\nX=1\n[other]\nk=v\n");
  {
    TIntf<IsLog2> never_logged(new pollex::TsLog2(Config()));
    never_logged->SetName("Fresh");
  }
  EXPECT_NE(ReadConfig().find("\nFresh=1\n"), std::string::npos);

  // Starting without a file shows whether a release creates one: not for a log without a name, but
  // for Y even though it logged nothing.
  fs::remove(Config());
  {
    TIntf<IsLog2> unnamed(new pollex::TsLog2(Config()));
    unnamed->Log("x", false);
  }
  EXPECT_FALSE(fs::exists(Config())) << "a log without a name leaves the file alone";
  {
    TIntf<IsLog2> y(new pollex::TsLog2(Config()));
    y->SetName("Y");
  }
  EXPECT_EQ(ReadConfig(), "[config]\nY=1\n");
}

TEST_F(LogTest, AFailedWriteBackIsLoggedNeverRaised) {
  LogCapture capture;
  const std::string nowhere = (dir_ / "no-such-folder" / "LogConfig.ini").string();
  {
    // The folder is never created, so the write at release must fail. An exception leaving a
    // destructor would normally end the program, hence the failure goes to the log.
    TIntf<IsLog2> log(new pollex::TsLog2(nowhere));
    log->SetName("X");
  }  // the release must not raise
  EXPECT_EQ(capture.Count("TsLog WriteBack Error File:" + nowhere + " Name:X Error:"), 1);
}

TEST_F(LogTest, TheSwitchFileLiesBesideTheFileTheCodeCameFrom) {
  // Linked into this test program: the program's folder.
  EXPECT_EQ(pollex::TsLogCore::DefaultConfigFile(),
            fs::canonical("/proc/self/exe").parent_path().string() + "/LogConfig.ini");
}
