// A public microphone slot's zoom window, recordings and snapshot in a room
// entered at the scripted room server (127.0.0.186), on headless windows
// and the virtual clock, with the test's receivers and the codec library's
// recorders fed units from its encoders: the snapshot's file and line, the
// routing of sound and pictures to the open recordings, the refusals, a
// recording stopped by a new holder or by the holder's refusal, and the
// zoom window taking the picture from the slot; and the room menus' way to
// the audio and video settings window, whose OK moves the room's sliders.
#include "../room_fixture.h"

#include <cmath>
#include <thread>

#include "../fake_medl.h"
#include "slot_media_probe.h"
#include "uMedlFactory.h"
#include "uSlotMedia.h"
#include "uVideoZoomForm.h"
#include "ufrmAudioRecForm.h"
#include "ufrmVideoRecForm.h"
#include "uDm.h"
#include "uavSetFormSkinMng.h"
#include "ufrmavSetForm.h"
#include "umedlCodec.h"
#include "vg_track.h"
#include "vg_resmanager.h"

namespace {

using namespace roomfix;
namespace mp = mediaprobe;

constexpr Cardinal kHolder = 25001, kOther = 25002;
constexpr int kHost = 186;

std::vector<Byte> MicRecord(Cardinal holder) {
  std::vector<Byte> p(392);
  PutU32(p, 0, 31023);
  for (std::size_t i = 0; i < 3; ++i) p[12 + 14 * i] = static_cast<Byte>(i);
  PutU32(p, 13, holder);
  p[17] = 1;  // untimed
  return p;
}

// The holder's user state (31015) with his recording refusals.
std::vector<Byte> UserState(const TRoomUserInfo& u) {
  std::vector<Byte> rec(TRoomUserInfo::Size);
  u.Write(rec);
  std::vector<Byte> p(92);
  PutU32(p, 0, 31015);
  PutU32(p, 12, u.UserID);
  std::copy_n(rec.begin() + TRoomUserInfo::StateOffset, TRoomUserInfo::StateSize, p.begin() + 16);
  return p;
}

// Top 24 rows white, the rest black, bottom row first as the codec gives.
std::vector<Byte> Marked() {
  std::vector<Byte> px(230400, 0);
  for (int row = 240 - 24; row < 240; ++row) std::fill_n(px.begin() + row * 960, 960, Byte(255));
  return px;
}

class SlotMediaTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    v4Func.AppPath = plat::FromUtf8(plat::AppPath());
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
    vgRegisterV4Classes();
    TMedlFactories& f = MedlFactories();
    f.NewRecv = [this] {
      auto r = MakeIntf<fakemedl::Recv>(journal);
      recvs.push_back(r);
      return TIntf<Imedl_Recv>(r);
    };
    f.NewSender = [this] { return TIntf<Imedl_Sender>(MakeIntf<fakemedl::Sender>(journal)); };
    f.VideoDeviceCount = [] { return 1; };
    // Coded units as a holder sends them.
    medl::VideoEncoder ve;
    medl::VideoEncoder::Settings s;
    s.Fps = 25;
    ve.Open(s);
    std::vector<std::uint8_t> bgr(230400);
    for (int k = 0; k < 25; ++k) {
      std::fill(bgr.begin(), bgr.end(), static_cast<std::uint8_t>(k * 9));
      medl::Bytes unit;
      bool key = false;
      if (ve.EncodeBgr(bgr.data(), k == 0, unit, key) && !unit.empty()) video.push_back(unit);
    }
    medl::AudioEncoder ae;
    ae.Open(48000);
    std::vector<std::int16_t> pcm(44100);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>(6000 * std::sin(i * 0.05));
    ae.Encode(pcm.data(), static_cast<int>(pcm.size()), audio);
  }
  void TearDown() override {
    RoomTest::TearDown();
    ResetMedlFactories();
  }
  void EnterWith(std::vector<TRoomUserInfo> more = {}) {
    Open();
    peer = RoomServer(kHost);
    EnterAndSettle(*peer, kHost);
    std::vector<TRoomUserInfo> users = {User(kUser, "小明"), User(kHolder, "主播"), User(kOther, "歌手")};
    users.insert(users.end(), more.begin(), more.end());
    Dispatch(UsersPacket(31013, users));
    ASSERT_EQ(recvs.size(), 3u);
    Dispatch(MicRecord(kHolder));
  }
  TRoomVideoSlot& Slot() { return Room().Video(0); }
  TSlotMedia& Media() { return mp::Media(Slot()); }
  fakemedl::Recv& R() { return *recvs.at(0); }
  // What the holder's receiver delivers, from the codec's thread.
  void Deliver(bool Sound, bool Pictures) {
    std::thread([&] {
      // Pictures first: a video recording's sound starts with its first picture.
      if (Pictures)
        for (const auto& v : video) R().cb.Video(v.data(), static_cast<Integer>(v.size()));
      if (Sound)
        for (const auto& a : audio) R().cb.Audio(a.data(), static_cast<Integer>(a.size()));
    }).join();
  }
  static std::uintmax_t Size(const Utf8String& file) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(file, ec);
    return ec ? 0 : n;
  }

  fakemedl::Journal journal;
  std::vector<TIntf<fakemedl::Recv>> recvs;
  std::unique_ptr<TNetPeer> peer;
  std::vector<medl::Bytes> video, audio;
};

TEST_F(SlotMediaTest, SnapshotSavesTheLatestPictureAndSaysWhere) {
  EnterWith();
  const auto block = fakemedl::Block(230400, Marked());
  std::thread([&] { R().cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  const std::string folder = dir.app() + "UserInfo/10001/snapshot/";
  std::filesystem::remove_all(folder);
  mp::Click(Slot(), "B_Cap");
  const Utf8String first = Media().LastSnapshot();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.rfind(folder, 0), 0u) << first;
  EXPECT_EQ(first.size(), folder.size() + 16) << "yymmddhhmmss.jpg";
  plat::TBitmap32 pic;
  std::vector<Byte> data;
  ASSERT_TRUE(plat::ReadFileBytes(first, data));
  ASSERT_TRUE(plat::DecodePicture(data, pic));
  ASSERT_EQ(pic.Width, 320);
  EXPECT_GT(pic.Row(3)[160] & 0xFF, 200u) << "the top rows are the white ones";
  EXPECT_LT(pic.Row(230)[160] & 0xFF, 50u);
  EXPECT_TRUE(PrivateHas("OpenCapDir:25001"));
  // A second one in the same second keeps the first.
  mp::Click(Slot(), "B_Cap");
  EXPECT_EQ(Media().LastSnapshot(), first.substr(0, first.size() - 4) + "_2.jpg");
  EXPECT_TRUE(std::filesystem::exists(first));
}

TEST_F(SlotMediaTest, SoundGoesToEveryOpenRecordingPicturesToTheVideoOne) {
  EnterWith();
  // Only the audio window: the sound reaches it, nothing else is made.
  mp::Click(Slot(), "B_RecAudio");
  ASSERT_NE(Media().AudioRec(), nullptr);
  EXPECT_EQ(Media().VideoRec(), nullptr);
  EXPECT_FALSE(mp::RecAudioEnabled(Slot()));
  EXPECT_TRUE(PrivateHas("录音进行中..."));
  {
    // In the middle of the screen.
    const plat::Rect screen = plat::ScreenRect();
    TfrmAudioRecForm& w = *Media().AudioRec();
    EXPECT_NEAR(w.Left() + w.Width() / 2, (screen.Left + screen.Right) / 2, 1);
    EXPECT_NEAR(w.Top() + w.Height() / 2, (screen.Top + screen.Bottom) / 2, 1);
  }
  Deliver(true, true);
  const Utf8String aac = Media().AudioRec()->FileName();
  // Both windows: the sound to both, the pictures to the video window.
  mp::Click(Slot(), "B_RecVideo");
  ASSERT_NE(Media().VideoRec(), nullptr);
  ASSERT_TRUE(Media().VideoRec()->Recording());
  EXPECT_FALSE(mp::RecVideoEnabled(Slot()));
  const Utf8String base = Media().VideoRec()->BaseName();
  Deliver(true, true);
  // The audio window's stop: its button back, its line in the chat.
  Media().AudioRec()->B_StopClick();
  EXPECT_TRUE(mp::RecAudioEnabled(Slot()));
  EXPECT_TRUE(PrivateHas("OpenAudioRecDir:25001"));
  EXPECT_GT(Size(aac), 0u);
  Media().VideoRec()->B_StopClick();
  EXPECT_TRUE(mp::RecVideoEnabled(Slot()));
  EXPECT_TRUE(PrivateHas("OpenVideoRecDir:25001"));
  // Both parts had their units (joined or kept, they were written).
  EXPECT_TRUE(Size(base + ".264") > 0 || Size(base + ".mp4") > 0);
  EXPECT_TRUE(Size(base + ".aac") > 0 || Size(base + ".mp4") > 0);
}

TEST_F(SlotMediaTest, RefusedRecordingsGiveTheHintAndNoWindow) {
  TRoomUserInfo holder = User(kHolder, "主播");
  holder.NoVideoRec = 1;
  holder.NoAudioRec = 1;
  Open();
  peer = RoomServer(kHost);
  EnterAndSettle(*peer, kHost);
  Dispatch(UsersPacket(31013, {User(kUser, "小明"), holder}));
  Dispatch(MicRecord(kHolder));
  mp::Click(Slot(), "B_RecVideo");
  mp::Click(Slot(), "B_RecAudio");
  EXPECT_EQ(Media().VideoRec(), nullptr);
  EXPECT_EQ(Media().AudioRec(), nullptr);
  EXPECT_TRUE(PrivateHas("录像失败！对方禁止录像！"));
  EXPECT_TRUE(PrivateHas("录音失败！对方禁止录音！"));
}

TEST_F(SlotMediaTest, ARecordingEndsWithItsHolder) {
  EnterWith();
  // A new holder ends the recording of the old one.
  mp::Click(Slot(), "B_RecVideo");
  mp::Click(Slot(), "B_RecAudio");
  ASSERT_TRUE(Media().VideoRec()->Recording());
  Dispatch(MicRecord(kOther));
  EXPECT_FALSE(Media().VideoRec()->Recording());
  EXPECT_FALSE(Media().AudioRec()->Recording());
  EXPECT_TRUE(mp::RecVideoEnabled(Slot()));
  // The holder switching video recording off ends that one only.
  mp::Click(Slot(), "B_RecVideo");
  mp::Click(Slot(), "B_RecAudio");
  ASSERT_EQ(Media().VideoRec()->RecordUserID(), kOther);
  TRoomUserInfo other = User(kOther, "歌手");
  other.NoVideoRec = 1;
  Dispatch(UserState(other));
  EXPECT_FALSE(Media().VideoRec()->Recording());
  EXPECT_TRUE(Media().AudioRec()->Recording());
  // The room's reset ends the rest.
  Slot().Clear();
  EXPECT_FALSE(Media().AudioRec()->Recording());
}

TEST_F(SlotMediaTest, ZoomTakesThePictureFromTheSlot) {
  EnterWith();
  const auto block = fakemedl::Block(230400, Marked());
  mp::Click(Slot(), "B_Zoom");
  TVideoZoomForm* zoom = Media().Zoom();
  ASSERT_NE(zoom, nullptr);
  EXPECT_TRUE(zoom->Visible());
  int x = 0, y = 0;
  mp::ScreenPos(Slot(), x, y);
  // 320 left of the slot, kept on the screen.
  const plat::Rect screen = plat::ScreenRect();
  EXPECT_EQ(zoom->Left(), std::max(screen.Left, std::min(x - 320, screen.Right - zoom->Width())));
  EXPECT_EQ(zoom->Top(), std::max(screen.Top, std::min(y, screen.Bottom - zoom->Height())));
  EXPECT_EQ(zoom->UserID(), kHolder);
  const int slotFrames = mp::FramesDrawn(Slot());
  std::thread([&] { R().cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  plat::GuiManualLoop().RunFor(TVideoZoomForm::kFrameMs);
  EXPECT_EQ(mp::FramesDrawn(Slot()), slotFrames) << "the slot shows its background meanwhile";
  ASSERT_GE(zoom->FramesDrawn(), 1);
  const auto& bmp = zoom->Video().Bitmap();
  EXPECT_EQ(bmp.Row(2)[bmp.Width / 2] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(bmp.Row(bmp.Height - 3)[bmp.Width / 2] & 0xFFFFFF, 0u);
  // The video switch down: nothing drawn in the zoom window either.
  mp::Click(Slot(), "B_Video");
  const Integer drawn = zoom->FramesDrawn();
  std::thread([&] { R().cb.Frame(block, static_cast<Integer>(block.size())); }).join();
  plat::GuiManualLoop().RunFor(200);
  EXPECT_EQ(zoom->FramesDrawn(), drawn);
  mp::Click(Slot(), "B_Video");
  // A new holder: the window follows; closing frees it from the loop.
  Dispatch(MicRecord(kOther));
  ASSERT_EQ(Media().Zoom(), zoom);
  EXPECT_EQ(zoom->UserID(), kOther);
  zoom->Close();
  EXPECT_EQ(Media().Zoom(), zoom) << "freed from the loop, not inside its own close";
  plat::GuiManualLoop().RunFor(10);
  EXPECT_EQ(Media().Zoom(), nullptr);
  // Opened again, then the microphone becomes free: freed at once.
  mp::Click(Slot(), "B_Zoom");
  ASSERT_NE(Media().Zoom(), nullptr);
  Dispatch(MicRecord(0));
  EXPECT_EQ(Media().Zoom(), nullptr);
}

TEST_F(SlotMediaTest, TheRoomMenuOpensTheSettingsWhoseOkMovesTheRoomSliders) {
  EnterWith();
  ASSERT_TRUE(static_cast<bool>(DmWindows().ShowAvSet));
  DmWindows().ShowAvSet(&Room());
  TfrmavSetForm* form = AvSetWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Visible());
  EXPECT_FALSE(form->VideoPage());
  form->Skin().tb_Rec->SetValue(20);
  form->Skin().tb_Play->SetValue(80);
  form->B_OKClick();
  auto* in = dynamic_cast<TvgTrackBar*>(Skin().FindObj("tb_AudioIn", false));
  auto* out = dynamic_cast<TvgTrackBar*>(Skin().FindObj("tb_AudioOut", false));
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(in->Value(), 20);
  EXPECT_EQ(out->Value(), 80);
  // Shown again: the same window.
  DmWindows().ShowAvSet(&Room());
  EXPECT_EQ(AvSetWindow(), form);
  EXPECT_TRUE(form->Visible());
}

}  // namespace
