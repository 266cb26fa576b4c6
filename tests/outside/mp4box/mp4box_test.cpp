// The muxer as the client runs it (an argument vector, no shell): parts made
// by ffmpeg are joined into an MP4 that ffprobe reads back with both streams
// and their lengths; every failure exits non-zero and leaves no file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "proc.h"
#include "../../support/shell_out.h"

namespace fs = std::filesystem;

namespace {

using shellout::Shell;

using shellout::Have;

// Parts shared by all cases: 10 s of 320x240 pictures at 25 a second and
// 10 s of a tone, under the names the client gives them.
class Mp4BoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Have("ffmpeg") || !Have("ffprobe")) return;
    dir_ = fs::temp_directory_path() / ("mp4box_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    video_ = (dir_ / "26-12-12 090507(123).264").string();
    audio_ = (dir_ / "26-12-12 090507(123).aac").string();
    Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 10 -c:v libx264 -bf 0 "
          "-f h264 '" + video_ + "'");
    Shell("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100 -t 10 -c:a aac "
          "-f adts '" + audio_ + "'");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  void SetUp() override {
    if (!Have("ffmpeg") || !Have("ffprobe")) GTEST_SKIP() << "ffmpeg tools missing";
    ASSERT_GT(fs::file_size(video_), 0u);
    ASSERT_GT(fs::file_size(audio_), 0u);
  }

  static int Run(const std::vector<std::string>& args) {
    auto r = plat::Spawn(DUNSO_MP4BOX, args);
    if (!r) return -1;
    auto st = plat::WaitProcess(r.pid, 60000);
    if (!st || !st->exited) return -1;
    return st->code;
  }
  static std::string Probe(const std::string& file, const char* stream, const char* entries) {
    return Shell("ffprobe -v error -select_streams " + std::string(stream) + " -show_entries stream=" +
                 entries + " -of csv=p=0 '" + file + "'");
  }
  static bool NothingBeside(const std::string& out) {
    return !fs::exists(out) && !fs::exists(out + ".part");
  }

  static inline fs::path dir_;
  static inline std::string video_, audio_;
};

TEST_F(Mp4BoxTest, JoinsBothPartsByStreamCopy) {
  const std::string out = (dir_ / "26-12-12 090507(123).mp4").string();
  ASSERT_EQ(Run({"-fps", "25.00", "-add", video_, "-add", audio_, out}), 0);
  EXPECT_EQ(Probe(out, "v:0", "codec_name,width,height,nb_frames"), "h264,320,240,250\n");
  EXPECT_EQ(Probe(out, "a:0", "codec_name,sample_rate"), "aac,44100\n");
  const double vd = std::stod(Probe(out, "v:0", "duration"));
  const double ad = std::stod(Probe(out, "a:0", "duration"));
  EXPECT_NEAR(vd, 10.0, 0.05);
  EXPECT_NEAR(ad, vd, 0.5);
  // Stream copy: the pictures decode to exactly the part's pictures (coding
  // them again would change them).
  auto hashes = [](const std::string& f) {
    return Shell("ffmpeg -v error -i '" + f + "' -map 0:v -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}' | md5sum");
  };
  EXPECT_EQ(hashes(video_), hashes(out));
  EXPECT_FALSE(fs::exists(out + ".part"));
}

// The rate sets the pictures' times: 250 pictures at 12.50 a second last 20 s.
TEST_F(Mp4BoxTest, RateGivesThePictureTimes) {
  const std::string out = (dir_ / "slow.mp4").string();
  ASSERT_EQ(Run({"-fps", "12.50", "-add", video_, "-add", audio_, out}), 0);
  EXPECT_NEAR(std::stod(Probe(out, "v:0", "duration")), 20.0, 0.1);
  EXPECT_EQ(Probe(out, "v:0", "avg_frame_rate"), "25/2\n");
}

// A recording whose holder sent no sound still gives a file of the pictures.
TEST_F(Mp4BoxTest, EmptySoundPartGivesPicturesAlone) {
  const std::string silent = (dir_ / "silent.aac").string();
  std::ofstream(silent).close();
  const std::string out = (dir_ / "silent.mp4").string();
  ASSERT_EQ(Run({"-fps", "25.00", "-add", video_, "-add", silent, out}), 0);
  EXPECT_EQ(Probe(out, "v:0", "codec_name,nb_frames"), "h264,250\n");
  EXPECT_EQ(Probe(out, "a", "codec_name"), "");
}

TEST_F(Mp4BoxTest, FailuresLeaveNoFile) {
  const std::string garbage = (dir_ / "garbage.264").string();
  std::ofstream(garbage) << std::string(4000, 'x');
  const std::string truncated = (dir_ / "cut.aac").string();
  {
    // A sound part cut inside its first frame header.
    std::ifstream in(audio_, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    std::ofstream(truncated, std::ios::binary) << head;
  }
  const std::string empty = (dir_ / "empty.264").string();
  std::ofstream(empty).close();
  const std::string missing = (dir_ / "missing.264").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const std::string out = (dir_ / "failed.mp4").string();
  const std::vector<Case> cases = {
      {"missing video part", {"-fps", "25.00", "-add", missing, "-add", audio_, out}},
      {"empty video part", {"-fps", "25.00", "-add", empty, "-add", audio_, out}},
      {"video part not H.264", {"-fps", "25.00", "-add", garbage, "-add", audio_, out}},
      {"sound part where the pictures go", {"-fps", "25.00", "-add", audio_, "-add", audio_, out}},
      {"missing sound part", {"-fps", "25.00", "-add", video_, "-add", missing, out}},
      {"broken sound part", {"-fps", "25.00", "-add", video_, "-add", truncated, out}},
      {"decimal comma", {"-fps", "25,00", "-add", video_, "-add", audio_, out}},
      {"rate 0", {"-fps", "0.00", "-add", video_, "-add", audio_, out}},
      {"rate not finite", {"-fps", "inf", "-add", video_, "-add", audio_, out}},
      {"no output", {"-fps", "25.00", "-add", video_, "-add", audio_}},
      {"output not writable", {"-fps", "25.00", "-add", video_, "-add", audio_, (dir_ / "no/such/dir/x.mp4").string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GT(Run(c.args), 0);
    EXPECT_TRUE(NothingBeside(out));
  }
}

}  // namespace
