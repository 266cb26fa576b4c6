// Recording and snapshot names, the muxer's picture rate and arguments, and
// the muxer run: parts deleted only after a whole MP4, kept when the muxer
// fails, leaves nothing, cannot start or hangs past its limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "clock.h"
#include "loop.h"
#include "proc.h"
#include "uRecordFiles.h"
#include "../../../support/shell_out.h"

namespace fs = std::filesystem;

namespace {

using shellout::Shell;

using shellout::Have;

void Touch(const std::string& path, const std::string& data = "x") { std::ofstream(path) << data; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RecFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("rec_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    folder_ = dir_.string() + "/";
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    plat::UseSystemClock();
  }

  // A muxer of our own making: a shell script with the given body.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = folder_ + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Runs one join to its end, letting real time pass for the child while
  // the loop's clock moves in poll steps.
  TMp4Join::TResult Join(const std::string& muxer, const std::string& fps, const std::string& base) {
    TMp4Join job;
    bool done = false;
    TMp4Join::TResult result{};
    job.Start(muxer, fps, base, [&](TMp4Join::TResult r) {
      done = true;
      result = r;
    });
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      plat::GuiManualLoop().RunFor(TMp4Join::kPollMs);
    }
    EXPECT_FALSE(job.Running());
    return result;
  }

  fs::path dir_;
  std::string folder_;
};

TEST_F(RecFilesTest, NamesFollowTheStartTimeAndNeverReuseATakenName) {
  const plat::DateTimeParts t{2026, 12, 12, 9, 5, 7, 0};
  const std::string base = folder_ + "26-12-12 090507(123)";
  EXPECT_EQ(recfiles::RecordBase(folder_, t, 123, {".aac", ".264", ".mp4"}), base);
  // Any part of an earlier recording of the same second takes the name.
  Touch(base + ".mp4");
  EXPECT_EQ(recfiles::RecordBase(folder_, t, 123, {".aac", ".264", ".mp4"}), base + "_2");
  Touch(base + "_2.aac");
  EXPECT_EQ(recfiles::RecordBase(folder_, t, 123, {".aac", ".264", ".mp4"}), base + "_3");
  // The audio window looks at its own extension only.
  EXPECT_EQ(recfiles::RecordBase(folder_, t, 123, {".aac"}), base);

  const plat::DateTimeParts early{2031, 1, 2, 3, 4, 5, 0};
  EXPECT_EQ(recfiles::SnapshotFile(folder_, early), folder_ + "310102030405.jpg");
  Touch(folder_ + "310102030405.jpg");
  EXPECT_EQ(recfiles::SnapshotFile(folder_, early), folder_ + "310102030405_2.jpg");
  Touch(folder_ + "310102030405_2.jpg");
  EXPECT_EQ(recfiles::SnapshotFile(folder_, early), folder_ + "310102030405_3.jpg");
}

TEST_F(RecFilesTest, PictureRateHasTwoDecimalsWhateverTheLocale) {
  struct Case {
    Integer frames, ms;
    const char* text;
  };
  const Case cases[] = {
      {250, 10000, "25.00"}, {250, 0, "25.00"},  {0, 0, "25.00"},    {7, 1000, "7.00"},
      {10, 3000, "3.33"},    {2, 3000, "0.67"},  {1, 3, "333.33"},   {249, 10000, "24.90"},
      {300, 9999, "30.00"},  {1, 1000000, "0.00"}, {2147483647, 1, "2147483647000.00"},
  };
  const char* had = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = had ? had : "C";
  for (const char* loc : {"C", "de_DE.utf8"}) {
    if (!std::setlocale(LC_NUMERIC, loc)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(loc) + " " + std::to_string(c.frames) + "/" + std::to_string(c.ms));
      EXPECT_EQ(recfiles::FpsText(c.frames, c.ms), c.text);
    }
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// The muxer gets the arguments one by one, exactly as they stand, also
// names with blanks and brackets (no shell in between).
TEST_F(RecFilesTest, MuxerGetsExactlyItsArguments) {
  const std::string base = folder_ + "26-12-12 090507(123)";
  Touch(base + ".264");
  Touch(base + ".aac");
  const std::string args = folder_ + "args.txt";
  const std::string muxer =
      Script("mux.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + args + "'; done\n"
                       "printf mp4 > \"$7\"");
  ASSERT_EQ(Join(muxer, "25.00", base), TMp4Join::TResult::Joined);
  EXPECT_EQ(Slurp(args), "-fps\n25.00\n-add\n" + base + ".264\n-add\n" + base + ".aac\n" + base + ".mp4\n");
  EXPECT_FALSE(fs::exists(base + ".264"));
  EXPECT_FALSE(fs::exists(base + ".aac"));
  EXPECT_TRUE(fs::exists(base + ".mp4"));
}

TEST_F(RecFilesTest, PartsStayUnlessTheMuxerLeftAWholeFile) {
  struct Case {
    const char* what;
    const char* body;
    TMp4Join::TResult result;
  };
  const Case cases[] = {
      {"status 1", "printf mp4 > \"$7\"; exit 1", TMp4Join::TResult::Failed},
      {"status 0 without a file", "exit 0", TMp4Join::TResult::Failed},
      {"status 0 with an empty file", ": > \"$7\"", TMp4Join::TResult::Failed},
      {"killed", "kill -9 $$", TMp4Join::TResult::Failed},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = folder_ + "rec" + std::to_string(n);
    Touch(base + ".264", "video");
    Touch(base + ".aac", "audio");
    EXPECT_EQ(Join(Script("mux" + std::to_string(n++) + ".sh", c.body), "25.00", base), c.result);
    EXPECT_EQ(Slurp(base + ".264"), "video");
    EXPECT_EQ(Slurp(base + ".aac"), "audio");
  }
  const std::string base = folder_ + "nomuxer";
  Touch(base + ".264", "video");
  Touch(base + ".aac", "audio");
  EXPECT_EQ(Join(folder_ + "mp4/mp4box.exe", "25.00", base), TMp4Join::TResult::NotStarted);
  EXPECT_EQ(Slurp(base + ".264"), "video");
}

// A muxer that never ends is ended after ten minutes; the loop never waits
// on it in between, and the parts stay.
TEST_F(RecFilesTest, HangingMuxerIsEndedAfterItsLimit) {
  const std::string base = folder_ + "hang";
  Touch(base + ".264", "video");
  Touch(base + ".aac", "audio");
  const std::string pidfile = folder_ + "pid";
  const std::string muxer = Script("hang.sh", "echo $$ > '" + pidfile + "'; exec sleep 100000");
  TMp4Join job;
  int calls = 0;
  TMp4Join::TResult result{};
  job.Start(muxer, "25.00", base, [&](TMp4Join::TResult r) {
    ++calls;
    result = r;
  });
  ASSERT_TRUE(job.Running());
  for (int i = 0; i < 3000 && !fs::exists(pidfile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  plat::GuiManualLoop().RunFor(TMp4Join::kLimitMs - 1000);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(job.Running());
  plat::GuiManualLoop().RunFor(2000);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(result, TMp4Join::TResult::TimedOut);
  EXPECT_FALSE(job.Running());
  const pid_t pid = std::stoi(Slurp(pidfile));
  EXPECT_NE(::kill(pid, 0), 0) << "the muxer still runs";
  EXPECT_EQ(Slurp(base + ".264"), "video");
  EXPECT_EQ(Slurp(base + ".aac"), "audio");
}

// The real muxer on parts made by ffmpeg: one MP4 with both streams, the
// parts gone.
TEST_F(RecFilesTest, RealMuxerJoinsAndThePartsGo) {
  if (!Have("ffmpeg") || !Have("ffprobe")) GTEST_SKIP() << "ffmpeg tools missing";
  const std::string base = folder_ + "26-12-12 090507(123)";
  Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 4 -c:v libx264 -bf 0 -f h264 '" + base +
        ".264'");
  Shell("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100 -t 4 -c:a aac -f adts '" + base +
        ".aac'");
  ASSERT_GT(fs::file_size(base + ".264"), 0u);
  ASSERT_EQ(Join(DUNSO_MP4BOX, recfiles::FpsText(100, 4000), base), TMp4Join::TResult::Joined);
  EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + base + ".mp4'"),
            "h264\naac\n");
  EXPECT_FALSE(fs::exists(base + ".264"));
  EXPECT_FALSE(fs::exists(base + ".aac"));
}

}  // namespace
