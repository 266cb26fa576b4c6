// The slots' recording windows on headless windows, the virtual clock and
// the codec library's real recorders: a ten-second recording of coded
// pictures and sound joined by the muxer into an MP4 (read back by
// ffprobe), the parts' names and folders, the stop without pictures, a
// failing muxer keeping the parts, and the audio window's file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "../windows_fixture.h"
#include "proc.h"
#include "uAudioRecFormSkinMng.h"
#include "uVideoRecFormSkinMng.h"
#include "ufrmAudioRecForm.h"
#include "ufrmVideoRecForm.h"
#include "umedlCodec.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "../../../support/lsan_fonts.h"  // the windows lay out text with pango
#include "../../../support/shell_out.h"

namespace fs = std::filesystem;

namespace {

using shellout::Shell;

using shellout::Have;

// Coded units as the codec sends them: 25 pictures a second of 320x240 and
// AAC frames of a tone.
struct Units {
  std::vector<medl::Bytes> video;
  std::vector<medl::Bytes> audio;
  static Units Make(int seconds) {
    Units u;
    medl::VideoEncoder ve;
    medl::VideoEncoder::Settings s;
    s.Fps = 25;
    EXPECT_TRUE(ve.Open(s));
    std::vector<std::uint8_t> bgr(320 * 240 * 3);
    for (int f = 0; f < seconds * 25; ++f) {
      for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<std::uint8_t>(i / 960 + f * 3);
      medl::Bytes unit;
      bool key = false;
      if (ve.EncodeBgr(bgr.data(), f == 0, unit, key) && !unit.empty()) u.video.push_back(unit);
    }
    medl::AudioEncoder ae;
    EXPECT_TRUE(ae.Open(48000));
    std::vector<std::int16_t> pcm(44100 * seconds);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.0627));
    ae.Encode(pcm.data(), static_cast<int>(pcm.size()), u.audio);
    return u;
  }
};

class RecWindowsTest : public winfix::WindowsFixture {
 protected:
  void SetUp() override {
    winfix::WindowsFixture::SetUp();
    vgRegisterV4Classes();  // the windows' backgrounds and pictures
    Start({{"line", "127.0.0.1"}});
    Common->UserPath = dir.app() + "UserInfo/123/";
    plat::UseVirtualClock(5000, plat::EncodeOleDate({2026, 12, 12, 9, 5, 7, 0}));
  }
  static void Close(void* Owner) { ++*static_cast<int*>(Owner); }

  // Pumps the loop (and lets real time pass for the muxer) until Done.
  void PumpUntil(const std::function<bool()>& Done) {
    for (int i = 0; i < 6000 && !Done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      plat::GuiManualLoop().RunFor(100);
    }
  }
};

TEST_F(RecWindowsTest, TenSecondsOfPicturesAndSoundBecomeOneMp4) {
  if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  ASSERT_TRUE(plat::IsExecutableFile(plat::AppPath() + "mp4/mp4box.exe"));
  const Units u = Units::Make(10);
  ASSERT_GE(u.video.size(), 240u);
  TfrmVideoRecForm rec(nullptr);
  int closed = 0;
  rec.SetOnClose(&Close, &closed);
  std::vector<std::pair<Utf8String, TMp4Join::TResult>> joined;
  rec.OnJoined = [&](const Utf8String& base, TMp4Join::TResult r) { joined.emplace_back(base, r); };
  rec.StartRecord(123);
  rec.Show();
  const Utf8String base = dir.app() + "UserInfo/123/VideoRec/26-12-12 090507(123)";
  EXPECT_EQ(rec.BaseName(), base);
  EXPECT_TRUE(fs::exists(base + ".264"));
  EXPECT_TRUE(fs::exists(base + ".aac"));
  // The sound runs on the codec's thread; the pictures come every 40 ms.
  // Sound before the first picture is dropped, so the thread starts once
  // that picture is in (started earlier, a busy machine could let it write
  // seconds of sound first).
  ASSERT_FALSE(u.video.empty());
  std::thread sound;
  for (const auto& v : u.video) {
    rec.WriteVideo(v.data(), static_cast<Integer>(v.size()));
    if (!sound.joinable())
      sound = std::thread([&] {
        for (const auto& a : u.audio) rec.WriteAudio(a.data(), static_cast<Integer>(a.size()));
      });
    plat::GuiManualLoop().RunFor(40);
  }
  sound.join();
  EXPECT_EQ(rec.Seconds(), static_cast<Integer>(u.video.size() * 40 / 1000));
  EXPECT_EQ(rec.TimeText(), u"00:00:" + plat::FromUtf8(std::to_string(rec.Seconds())));
  ASSERT_NE(rec.Skin().L_Time, nullptr);
  EXPECT_EQ(rec.Skin().L_Time->Text(), rec.TimeText());

  rec.B_StopClick();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(rec.Visible());
  EXPECT_FALSE(rec.Recording());
  PumpUntil([&] { return !joined.empty(); });
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].first, base);
  EXPECT_EQ(joined[0].second, TMp4Join::TResult::Joined);
  const std::string mp4 = base + ".mp4";
  EXPECT_EQ(Shell("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                  mp4 + "'"),
            "h264,320,240\n");
  EXPECT_EQ(Shell("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 '" + mp4 + "'"),
            "aac\n");
  const double vd = std::stod(
      Shell("ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" + mp4 + "'"));
  const double ad = std::stod(
      Shell("ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 '" + mp4 + "'"));
  EXPECT_NEAR(vd, u.video.size() / 25.0, 0.1);
  EXPECT_NEAR(ad, vd, 0.5);
  EXPECT_FALSE(fs::exists(base + ".264"));
  EXPECT_FALSE(fs::exists(base + ".aac"));

  // A second recording in the same second does not touch the first file.
  plat::UseVirtualClock(5000, plat::EncodeOleDate({2026, 12, 12, 9, 5, 7, 0}));
  rec.StartRecord(123);
  EXPECT_EQ(rec.BaseName(), base + "_2");
  rec.StopRecord();
}

// Stopping without pictures still closes the sound part (nothing to join;
// the empty picture part goes), and nothing written afterwards reaches it.
TEST_F(RecWindowsTest, StopWithoutPicturesStopsTheSoundToo) {
  const Units u = Units::Make(1);
  TfrmVideoRecForm rec(nullptr);
  rec.StartRecord(77);
  for (const auto& a : u.audio) rec.WriteAudio(a.data(), static_cast<Integer>(a.size()));
  const Utf8String base = rec.BaseName();
  rec.StopRecord();
  EXPECT_FALSE(rec.Recording());
  EXPECT_EQ(rec.JoinsRunning(), 0u);
  const auto size = fs::file_size(base + ".aac");
  EXPECT_GT(size, 0u);
  for (const auto& a : u.audio) rec.WriteAudio(a.data(), static_cast<Integer>(a.size()));
  EXPECT_EQ(fs::file_size(base + ".aac"), size);
  EXPECT_FALSE(fs::exists(base + ".264"));
  EXPECT_FALSE(fs::exists(base + ".mp4"));
}

// The pictures begin at a key frame, possibly seconds after the start: the
// sound part begins again with the first picture, so the two line up.
TEST_F(RecWindowsTest, SoundBeforeTheFirstPictureIsDropped) {
  const Units u = Units::Make(1);
  ASSERT_GE(u.audio.size(), 10u);
  TfrmVideoRecForm rec(nullptr);
  rec.StartRecord(9);
  const std::size_t half = u.audio.size() / 2;
  for (std::size_t i = 0; i < half; ++i) rec.WriteAudio(u.audio[i].data(), static_cast<Integer>(u.audio[i].size()));
  rec.WriteVideo(u.video[0].data(), static_cast<Integer>(u.video[0].size()));
  std::uintmax_t after = 0;
  for (std::size_t i = half; i < u.audio.size(); ++i) {
    rec.WriteAudio(u.audio[i].data(), static_cast<Integer>(u.audio[i].size()));
    after += u.audio[i].size();
  }
  // Later pictures do not start it again.
  rec.WriteVideo(u.video[1].data(), static_cast<Integer>(u.video[1].size()));
  const Utf8String base = rec.BaseName();
  rec.StopRecord();
  EXPECT_EQ(fs::file_size(base + ".aac"), after);
}

// A muxer that fails leaves the parts where they were.
TEST_F(RecWindowsTest, FailingMuxerKeepsTheParts) {
  const std::string muxer = plat::AppPath() + "mp4/mp4box.exe";
  fs::remove(muxer);
  std::ofstream(muxer) << "#!/bin/sh\nprintf half > \"$7\"\nexit 1\n";
  ::chmod(muxer.c_str(), 0755);
  const Units u = Units::Make(1);
  TfrmVideoRecForm rec(nullptr);
  std::vector<TMp4Join::TResult> joined;
  rec.OnJoined = [&](const Utf8String&, TMp4Join::TResult r) { joined.push_back(r); };
  rec.StartRecord(5);
  for (const auto& v : u.video) {
    rec.WriteVideo(v.data(), static_cast<Integer>(v.size()));
    plat::GuiManualLoop().RunFor(40);
  }
  for (const auto& a : u.audio) rec.WriteAudio(a.data(), static_cast<Integer>(a.size()));
  const Utf8String base = rec.BaseName();
  rec.B_StopClick();
  // The parts as the recorders closed them.
  const auto vsize = fs::file_size(base + ".264");
  const auto asize = fs::file_size(base + ".aac");
  EXPECT_GT(vsize, 0u);
  EXPECT_GT(asize, 0u);
  PumpUntil([&] { return !joined.empty(); });
  ASSERT_EQ(joined, std::vector<TMp4Join::TResult>{TMp4Join::TResult::Failed});
  EXPECT_EQ(fs::file_size(base + ".264"), vsize);
  EXPECT_EQ(fs::file_size(base + ".aac"), asize);
  EXPECT_GE(log.Count("parts kept"), 1);
}

TEST_F(RecWindowsTest, AudioWindowRecordsIntoTheAudioFolder) {
  if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  const Units u = Units::Make(2);
  TfrmAudioRecForm rec(nullptr);
  int closed = 0;
  rec.SetOnClose(&Close, &closed);
  rec.StartRecord(123);
  rec.Show();
  const Utf8String file = dir.app() + "UserInfo/123/AudioRec/26-12-12 090507(123).aac";
  EXPECT_EQ(rec.FileName(), file);
  for (const auto& a : u.audio) rec.WriteAudio(a.data(), static_cast<Integer>(a.size()));
  plat::GuiManualLoop().RunFor(3000);
  EXPECT_EQ(rec.Seconds(), 3);
  rec.B_StopClick();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(rec.Visible());
  EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file + "'"), "aac\n");
  const auto size = fs::file_size(file);
  for (const auto& a : u.audio) rec.WriteAudio(a.data(), static_cast<Integer>(a.size()));
  EXPECT_EQ(fs::file_size(file), size);
  // The clock stops with the recording.
  plat::GuiManualLoop().RunFor(3000);
  EXPECT_EQ(rec.Seconds(), 3);
  plat::UseVirtualClock(5000, plat::EncodeOleDate({2026, 12, 12, 9, 5, 7, 0}));
  rec.StartRecord(123);
  EXPECT_EQ(rec.FileName(), dir.app() + "UserInfo/123/AudioRec/26-12-12 090507(123)_2.aac");
}

// Units keep coming on the codec's thread while recordings start and stop:
// every file holds whole units only (each reads back without an error).
TEST_F(RecWindowsTest, UnitsWrittenWhileRecordingsStartAndStopStayWhole) {
  if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  const Units u = Units::Make(1);
  TfrmAudioRecForm rec(nullptr);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop.load())
      for (const auto& a : u.audio) rec.WriteAudio(a.data(), static_cast<Integer>(a.size()));
  });
  std::vector<Utf8String> files;
  for (int i = 0; i < 12; ++i) {
    rec.StartRecord(123);
    files.push_back(rec.FileName());
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    rec.StopRecord();
  }
  stop = true;
  writer.join();
  int withData = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    if (fs::file_size(f) == 0) continue;
    ++withData;
    EXPECT_EQ(Shell("ffprobe -v error -show_entries packet=size -of csv=p=0 '" + f + "' 2>&1 >/dev/null"), "");
  }
  EXPECT_GT(withData, 0);
}

// The recording windows name every object they use; one without a required
// object is refused with its name.
TEST_F(RecWindowsTest, LayoutsHoldTheirObjects) {
  TfrmVideoRecForm v(nullptr);
  for (auto* o : {v.Skin().PngPanel0, v.Skin().Rectangle0, v.Skin().Rectangle1, v.Skin().Text1,
                  v.Skin().GifImage1, v.Skin().Text0, v.Skin().Image40})
    EXPECT_NE(o, nullptr);
  EXPECT_NE(v.Skin().L_Time, nullptr);
  TfrmAudioRecForm a(nullptr);
  for (auto* o : {a.Skin().PngPanel0, a.Skin().Text2, a.Skin().Rectangle0, a.Skin().GifImage1,
                  a.Skin().Rectangle1, a.Skin().Text0})
    EXPECT_NE(o, nullptr);
  EXPECT_NE(a.Skin().L_Time, nullptr);

  const std::string ui = plat::AppPath() + "skin/ui/VideoRecForm.UI";
  std::string text;
  {
    std::ifstream in(ui);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  const auto at = text.find("object B_Stop:");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::strlen("object B_Stop:"), "object B_Halt:");
  std::ofstream(ui) << text;
  plat::ClearPathCache();
  try {
    TfrmVideoRecForm broken(nullptr);
    ADD_FAILURE() << "a layout without B_Stop was taken";
  } catch (const ESkinError& e) {
    EXPECT_STREQ(e.what(), "B_Stop 未找到");
  }
}

}  // namespace
