// The audio and video settings window on headless windows and the built
// skin, with the class library's test-pattern camera and the disk sound
// driver: the lists and the configured choices, a volume of 0 shown
// as 50, OK keeping the choices in cfg.xml and moving the room's sliders,
// the preview on the video page only (showing the pattern's bars), and the
// sound page, Cancel and closing stopping the camera.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "../windows_fixture.h"
#include "../../../support/alsa_fake.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uavSetFormSkinMng.h"
#include "ufrmavSetForm.h"
#include "vg_bitmap.h"
#include "vg_track.h"
#include "vg_v4.h"
#include "videocapture.h"
#include "../../../support/lsan_fonts.h"  // the windows lay out text with pango

namespace {

// The room window as the settings window reaches it: only the volumes.
class VolumeRoom final : public IRoomInterface {
 public:
  std::vector<std::pair<char, Integer>> calls;
  void SetSelUser(Cardinal) override {}
  void AddPubHtml(const UnicodeString&) override {}
  void AddPrivateHtml(const UnicodeString&) override {}
  void AddHint(const UnicodeString&) override {}
  void NoOp1(Integer, Integer) override {}
  void OnLocalVideoFrame(void*, Integer) override {}
  void OnLocalVideoData(const void*, Integer) override {}
  void OnLocalAudioData(const void*, Integer) override {}
  void NoOp2(Integer, Integer) override {}
  void NoOp3() override {}
  void RefreshMoney() override {}
  void ClearPubView() override {}
  void ClearPrivateView() override {}
  void ClearAllView() override {}
  void SetAutoScroll(bool) override {}
  void InsertChatText(const UnicodeString&) override {}
  void FlashForm() override {}
  void SetRoomBackImage(bool) override {}
  void SetPlayVolume(Integer v) override { calls.emplace_back('P', v); }
  void SetRecVolume(Integer v) override { calls.emplace_back('R', v); }
  void SetPlayAudio(bool) override {}
  void SetSendAudio(bool) override {}
  void SetSendVideo(bool) override {}
  void PasteChatText() override {}
  std::int32_t QueryInterface(const TGUID&, void**) override { return -1; }
  std::int32_t AddRef() override { return 1; }
  std::int32_t Release() override { return 1; }
};

class AvSetTest : public winfix::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    vgRegisterV4Classes();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    // Two sound cards whose recording lines fill both lists.
    testalsa::UseFakeCards(dir.path().string(), {{"cardA", "Card A", {"Mic", "Line"}, {"Mic", "Line"}},
                                                 {"cardB", "Card B", {"Mic"}, {"Mic"}}});
    // The class library reads the setting itself.
    ::setenv("DUNSO_TEST_CAMERA", "1", 1);
    Start({{"line", "127.0.0.1"}});
  }
  void TearDown() override {
    ::unsetenv("DUNSO_TEST_CAMERA");
    WindowsFixture::TearDown();
  }
  std::string Slurp(const std::string& file) {
    std::ifstream in(dir.app() + file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The pattern camera comes last, after any real one.
  static int PatternIndex(TSkinCombo& list) {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i) == plat::FromUtf8(plat::kPatternCameraName)) return i;
    return -1;
  }
};

TEST_F(AvSetTest, ListsShowTheDevicesAndTheConfiguredChoices) {
  Tv3ConfigMng& c = *Common->ConfigMng;
  c.VideoDrvIndex = 0;
  c.RecVol = 0;
  c.PlayVol = 30;
  c.AudioOutDrvIndex = 1;
  {
    // A configured camera that is not there leaves the first chosen.
    c.VideoDrvIndex = 40;
    TfrmavSetForm form(nullptr);
    EXPECT_EQ(form.VideoList().ItemIndex(), 0);
  }
  TfrmavSetForm probe(nullptr);
  const int pattern = PatternIndex(probe.VideoList());
  ASSERT_GE(pattern, 0);
  c.VideoDrvIndex = pattern;
  TfrmavSetForm form(nullptr);
  TSkinCombo& video = form.VideoList();
  for (int i = 0; i < video.Count(); ++i) EXPECT_EQ(video.Object(i), i);
  EXPECT_EQ(video.ItemIndex(), pattern);
  ASSERT_EQ(form.AudioInList().Count(), 2);
  ASSERT_EQ(form.AudioOutList().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(form.AudioInList().Item(i), form.AudioOutList().Item(i));
    EXPECT_EQ(form.AudioInList().Object(i), i);
  }
  EXPECT_EQ(form.AudioInList().ItemIndex(), 0);
  EXPECT_EQ(form.AudioOutList().ItemIndex(), 1);
  // A volume never set shows as 50.
  EXPECT_EQ(form.Skin().tb_Rec->Value(), 50);
  EXPECT_EQ(form.Skin().tb_Play->Value(), 30);
  // The sound page first, without the camera.
  VolumeRoom room;
  form.ShowFor(&room, nullptr);
  EXPECT_FALSE(form.VideoPage());
  EXPECT_TRUE(form.Skin().avSetForm_Bg->Visible());
  EXPECT_FALSE(form.Skin().avSetForm_Video->Visible());
  EXPECT_FALSE(form.PreviewOpen());
}

TEST_F(AvSetTest, VolumesPassOnDoubledAndOkKeepsTheChoices) {
  TfrmavSetForm form(nullptr);
  VolumeRoom room;
  std::vector<std::pair<Integer, Integer>> sliders;
  form.ShowFor(&room, [&](Integer rec, Integer play) { sliders.emplace_back(rec, play); });
  form.Skin().tb_Rec->SetValue(30.4f);
  form.Skin().tb_Play->SetValue(71.6f);
  EXPECT_EQ(room.calls, (std::vector<std::pair<char, Integer>>{{'R', 61}, {'P', 143}}));
  const int pattern = PatternIndex(form.VideoList());
  ASSERT_GE(pattern, 0);
  form.VideoList().SetItemIndex(pattern);
  form.AudioInList().SetItemIndex(1);
  form.B_OKClick();
  EXPECT_FALSE(form.Visible());
  Tv3ConfigMng& c = *Common->ConfigMng;
  EXPECT_TRUE(c.VideoDrvIndexHasSet);
  EXPECT_EQ(c.VideoDrvIndex, pattern);
  EXPECT_EQ(c.AudioInDrvIndex, 1);
  EXPECT_EQ(c.AudioOutDrvIndex, 0);
  EXPECT_EQ(c.RecVol, 30);
  EXPECT_EQ(c.PlayVol, 72);
  ASSERT_EQ(sliders, (std::vector<std::pair<Integer, Integer>>{{30, 72}}));
  // Written at once: a new configuration reads the choices back.
  Tv3ConfigMng again(dir.app());
  EXPECT_TRUE(again.VideoDrvIndexHasSet);
  EXPECT_EQ(again.VideoDrvIndex, pattern);
  EXPECT_EQ(again.AudioInDrvIndex, 1);
  EXPECT_EQ(again.RecVol, 30);
  EXPECT_EQ(again.PlayVol, 72);
}

TEST_F(AvSetTest, PreviewShowsThePatternOnTheVideoPageOnly) {
  TfrmavSetForm form(nullptr);
  const int pattern = PatternIndex(form.VideoList());
  ASSERT_GE(pattern, 0);
  form.VideoList().SetItemIndex(pattern);
  VolumeRoom room;
  form.ShowFor(&room, nullptr);
  form.B_VideoClick();
  EXPECT_TRUE(form.VideoPage());
  EXPECT_FALSE(form.Skin().avSetForm_Bg->Visible());
  EXPECT_TRUE(form.Skin().avSetForm_Video->Visible());
  ASSERT_TRUE(form.PreviewOpen());
  for (int i = 0; i < 200 && form.PreviewsShown() < 2; ++i) {
    plat::GuiManualLoop().RunFor(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(form.PreviewsShown(), 2);
  const TvgBitmap* bmp = form.Skin().Img_Video->Bitmap();
  ASSERT_EQ(bmp->Width(), 320);
  ASSERT_EQ(bmp->Height(), 240);
  // Eight bars of 40 columns: white, yellow, cyan, green, magenta, red,
  // blue, black (the middle row, away from the moving square's rows).
  struct Bar {
    int x;
    bool r, g, b;
  };
  const Bar bars[] = {{20, 1, 1, 1},  {60, 1, 1, 0},  {100, 0, 1, 1}, {140, 0, 1, 0},
                      {180, 1, 0, 1}, {220, 1, 0, 0}, {260, 0, 0, 1}, {300, 0, 0, 0}};
  const int y = 200;
  for (const Bar& b : bars) {
    SCOPED_TRACE(b.x);
    const std::uint32_t p = const_cast<TvgBitmap*>(bmp)->ScanLine(y)[b.x];
    EXPECT_EQ(((p >> 16) & 0xFF) > 128, b.r);
    EXPECT_EQ(((p >> 8) & 0xFF) > 128, b.g);
    EXPECT_EQ((p & 0xFF) > 128, b.b);
  }
  // The sound page stops the camera; no frame is shown after.
  form.B_AudioClick();
  EXPECT_FALSE(form.PreviewOpen());
  const Integer shown = form.PreviewsShown();
  plat::GuiManualLoop().RunFor(500);
  EXPECT_EQ(form.PreviewsShown(), shown);
  // Back to the video page, then Cancel: closed again.
  form.B_VideoClick();
  EXPECT_TRUE(form.PreviewOpen());
  form.Skin().B_Cancel->OnClick(form.Skin().B_Cancel);
  EXPECT_FALSE(form.PreviewOpen());
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(Common->ConfigMng->VideoDrvIndexHasSet) << "Cancel keeps nothing";
}

TEST_F(AvSetTest, RequiredObjectsAreNamedWhenMissing) {
  const std::string ui = dir.app() + "skin/ui/avSetForm.UI";
  std::string text = Slurp("skin/ui/avSetForm.UI");
  const auto at = text.find("object B_Min:");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::strlen("object B_Min:"), "object B_Mini:");
  std::ofstream(ui) << text;
  plat::ClearPathCache();
  try {
    TfrmavSetForm broken(nullptr);
    ADD_FAILURE() << "a layout without B_Min was taken";
  } catch (const ESkinError& e) {
    EXPECT_STREQ(e.what(), "B_Min 未找到");
  }
}

}  // namespace
