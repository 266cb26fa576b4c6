// End to end: a made-up stream of user 20001 (medl-send) through the relay
// of slot 0 (av-relay) into the room window entered at the scripted room
// server (127.0.0.187), received by the codec library itself. Ten seconds
// recorded from the slot become one MP4 that ffprobe reads as H.264
// 320 x 240 and AAC of matching lengths, the parts gone; a snapshot of the
// slot shows the stream's picture (its user number).
#include "../room_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "slot_media_probe.h"
#include "uMedlFactory.h"
#include "uSlotMedia.h"
#include "ufrmVideoRecForm.h"
#include "tool_peer.h"
#include "vg_resmanager.h"
#include "../../../support/shell_out.h"

namespace {

using namespace roomfix;
namespace mp = mediaprobe;

constexpr int kHost = 187;

using shellout::Shell;

class RecordE2eTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    v4Func.AppPath = plat::FromUtf8(plat::AppPath());
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
    vgRegisterV4Classes();
    ResetMedlFactories();
  }
  // Pumps the loop while real time passes.
  static void RealPump(int ms, const std::function<bool()>& done = [] { return false; }) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !done()) {
      manualpump::PumpFor(20);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

TEST_F(RecordE2eTest, TenSecondsOfTheSlotBecomeOneMp4AndASnapshotShowsThePicture) {
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe missing";
  const int base = 30000 + static_cast<int>((::getpid() + 13) % 20000);
  const std::string p0 = std::to_string(base), p1 = std::to_string(base + 1), p2 = std::to_string(base + 2);
  Tool relay("av-relay", {"--port", p0, "--port", p1, "--port", p2, "--sender", "20001"});
  ASSERT_EQ(relay.first, "PORT " + p0);
  Tool camera("medl-send", {"--user", "20001", "--server", "127.0.0.1", "--port", p0, "--fps", "25"});
  ASSERT_EQ(camera.first, "PORT " + p0);
  Open();
  auto peer = RoomServer(kHost, {"--base-port", p0, "--slot-ports", p0 + "," + p1 + "," + p2});
  EnterAndSettle(*peer, kHost);
  Dispatch(UsersPacket(31013, {User(kUser, "小明"), User(20001, "主播")}));
  std::vector<Byte> mic(392);
  PutU32(mic, 0, 31023);
  PutU32(mic, 13, 20001);
  mic[17] = 1;
  Dispatch(mic);
  TRoomVideoSlot& slot = Room().Video(0);
  // The stream is on the slot before the recording starts.
  bool live = false;
  RealPump(30000, [&] {
    mp::Click(slot, "B_Cap");
    const Utf8String f = mp::Media(slot).LastSnapshot();
    if (f.empty()) return false;
    plat::TBitmap32 shot;
    std::vector<Byte> data;
    if (!plat::ReadFileBytes(f, data) || !plat::DecodePicture(data, shot) || shot.Width != 320) return false;
    std::vector<Byte> bgr(230400);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const std::uint32_t c = shot.Row(y)[x];
        Byte* p = bgr.data() + y * 960 + x * 3;
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
      }
    live = Marker(bgr.data(), 960, 16) == 20001;
    return live;
  });
  ASSERT_TRUE(live) << "a snapshot shows the stream of user 20001";

  mp::Click(slot, "B_RecVideo");
  TfrmVideoRecForm* rec = mp::Media(slot).VideoRec();
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(rec->Recording());
  std::vector<TMp4Join::TResult> joined;
  rec->OnJoined = [&](const Utf8String&, TMp4Join::TResult r) { joined.push_back(r); };
  const Utf8String partBase = rec->BaseName();
  RealPump(10000);
  rec->B_StopClick();
  RealPump(60000, [&] { return !joined.empty(); });
  ASSERT_EQ(joined, std::vector<TMp4Join::TResult>{TMp4Join::TResult::Joined});
  const std::string mp4 = partBase + ".mp4";
  EXPECT_EQ(Shell("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                  mp4 + "'"),
            "h264,320,240\n");
  EXPECT_EQ(Shell("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 '" + mp4 + "'"),
            "aac\n");
  const double vd = std::atof(
      Shell("ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" + mp4 + "'").c_str());
  const double ad = std::atof(
      Shell("ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 '" + mp4 + "'").c_str());
  EXPECT_GT(vd, 8.0);
  EXPECT_LT(vd, 12.0);
  EXPECT_NEAR(ad, vd, 0.5);
  EXPECT_FALSE(std::filesystem::exists(partBase + ".264"));
  EXPECT_FALSE(std::filesystem::exists(partBase + ".aac"));
  hall.reset();
}

}  // namespace
