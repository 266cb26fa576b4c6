// The zoom window on headless windows, the manual loop and the built skin:
// its three sizes, its place beside the slot, the title with the holder's
// name (red for a manager), the picture taken from the slot's latest frame
// top row first (nothing while the video switch is down), dragging, and
// closing by message to the slot.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "clock.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uDataMng.h"
#include "uQuillet_Intf.h"
#include "uUserMng.h"
#include "vg_resmanager.h"
#include "uVideoZoomForm.h"
#include "uVideoZoomFormSkinMng.h"
#include "uv2Button.h"
#include "uv2Lable.h"
#include "window.h"
#include "../../../support/lsan_fonts.h"  // the windows lay out text with pango

namespace {

class ZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::UseVirtualClock(5000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    ::setenv("DUNSO_APPDIR", (std::string(DUNSO_BINARY_DIR) + "/app/").c_str(), 1);
    plat::ClearPathCache();
    v4Func.AppPath = plat::FromUtf8(plat::AppPath());
    // The layouts come from the skin archive, as the program opens it.
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
  }
  void TearDown() override {
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
    ::unsetenv("DUNSO_APPDIR");
    plat::ClearPathCache();
  }
  static TRoomUserInfo User(Cardinal ID, const char* Nick, Byte MngType) {
    TRoomUserInfo r;
    r.UserID = ID;
    r.NickName.Set(Nick);
    r.MngType = MngType;
    r.RoomRole = MngType ? 4 : 0;
    return r;
  }
  TUserGroupMng groups;
  TGiftInfoMng gifts;
};

TEST_F(ZoomTest, StepsGiveTheThreeSizes) {
  TVideoZoomForm zoom(nullptr);
  EXPECT_EQ(zoom.Step(), 1);
  struct Case {
    Integer step;
    int w, h;
  };
  for (const Case c : {Case{0, 320, 284}, Case{1, 530, 442}, Case{2, 640, 524}}) {
    EXPECT_EQ(TVideoZoomForm::WidthOf(c.step), c.w);
    EXPECT_EQ(TVideoZoomForm::HeightOf(c.step), c.h);
  }
  ASSERT_NE(zoom.Skin().B_ZoomOut, nullptr);
  ASSERT_NE(zoom.Skin().B_ZoomIn, nullptr);
  // B_ZoomOut makes it bigger up to step 2, B_ZoomIn smaller down to 0;
  // the picture fills the window but for the title and the frame, 4:3.
  const std::pair<Tv2Button*, Integer> clicks[] = {
      {zoom.Skin().B_ZoomOut, 2}, {zoom.Skin().B_ZoomOut, 2}, {zoom.Skin().B_ZoomIn, 1},
      {zoom.Skin().B_ZoomIn, 0},  {zoom.Skin().B_ZoomIn, 0},  {zoom.Skin().B_ZoomOut, 1},
  };
  for (const auto& [button, step] : clicks) {
    button->OnClick(button);
    EXPECT_EQ(zoom.Step(), step);
    EXPECT_EQ(zoom.Width(), TVideoZoomForm::WidthOf(step));
    EXPECT_EQ(zoom.Height(), TVideoZoomForm::HeightOf(step));
    EXPECT_EQ(zoom.Video().Width(), zoom.Width());
    EXPECT_EQ(zoom.Video().Height(), zoom.Height() - TVideoZoomForm::kTitleAndButtons);
    EXPECT_EQ(zoom.Video().Bitmap().Width, zoom.Video().Width());
  }
  zoom.PlaceBeside(700, 150);
  EXPECT_EQ(zoom.Left(), 380);
  EXPECT_EQ(zoom.Top(), 150);
}

TEST_F(ZoomTest, TitleNamesTheHolderAndAManagerInRed) {
  TUserMng users(groups, gifts);
  users.Add(User(20001, "小明", 0));
  users.Add(User(20002, "管理员", 1));
  TVideoZoomForm zoom(nullptr);
  zoom.SetUsers(&users);
  auto* l = zoom.Skin().L_NickName;
  ASSERT_NE(l, nullptr);
  const auto plain = l->FontColor();
  zoom.SetUserID(20001);
  EXPECT_EQ(l->Caption(), u"小明(20001)");
  EXPECT_EQ(l->FontColor(), plain);
  zoom.SetUserID(20002);
  EXPECT_EQ(l->Caption(), u"管理员(20002)");
  EXPECT_EQ(l->FontColor(), "#FF0000FF");
  EXPECT_EQ(zoom.UserID(), 20002u);
}

TEST_F(ZoomTest, PictureComesFromTheSlotsLatestFrameTopRowFirst) {
  // The slot's frame: top-first rows, a red band in the top 24 rows, the
  // rest blue (BGR bytes).
  constexpr int kW = 320, kH = 240, kPitch = kW * 3;
  std::vector<Byte> frame(kPitch * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Byte* p = frame.data() + y * kPitch + x * 3;
      p[0] = y < 24 ? 0 : 255;
      p[1] = 0;
      p[2] = y < 24 ? 255 : 0;
    }
  std::atomic<bool> off{false};
  int asked = 0;
  TVideoZoomForm zoom(nullptr);
  zoom.SetFrameSource(
      [&](std::vector<Byte>& out) {
        ++asked;
        out = frame;
        return true;
      },
      [&] { return off.load(); });
  // Hidden: nothing is asked.
  plat::GuiManualLoop().RunFor(200);
  EXPECT_EQ(asked, 0);
  zoom.Show();
  plat::GuiManualLoop().RunFor(TVideoZoomForm::kFrameMs);
  ASSERT_GE(zoom.FramesDrawn(), 1);
  const auto& bmp = zoom.Video().Bitmap();
  EXPECT_EQ(bmp.Row(2)[bmp.Width / 2], 0xFFFF0000u);
  EXPECT_EQ(bmp.Row(bmp.Height - 3)[bmp.Width / 2], 0xFF0000FFu);
  // The switch down: no frame is drawn.
  off = true;
  const Integer drawn = zoom.FramesDrawn();
  const int before = asked;
  plat::GuiManualLoop().RunFor(400);
  EXPECT_EQ(zoom.FramesDrawn(), drawn);
  EXPECT_EQ(asked, before);
}

TEST_F(ZoomTest, PressesDragOnThePictureAndTheTitleBandOnly) {
  TVideoZoomForm zoom(nullptr);
  zoom.SetBounds(100, 100, zoom.Width(), zoom.Height());
  zoom.Show();
  auto& w = zoom.GetWindow();
  // Each press, then a pointer move by (10, 10): did the window follow?
  struct Case {
    int x, y;
    bool drags;
  };
  const Case cases[] = {
      {265, 200, true},   // on the picture
      {30, 300, true},    // on the picture near the edge
      {200, 10, true},    // title band, away from both sides
      {50, 10, false},    // title band, within 100 of the left
      {zoom.Width() - 60, 10, false},  // within 100 of the right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const int left = zoom.Left(), top = zoom.Top();
    plat::headless::MouseDown(w, plat::MouseButton::Left, c.x, c.y);
    plat::headless::MouseMove(w, c.x + 10, c.y + 10);
    plat::headless::MouseUp(w, plat::MouseButton::Left, c.x + 10, c.y + 10);
    EXPECT_EQ(zoom.Left() != left || zoom.Top() != top, c.drags);
  }
}

TEST_F(ZoomTest, CloseTellsTheSlotOnce) {
  TVideoZoomForm zoom(nullptr);
  int posted = 0;
  zoom.SetOnClosed([&] { ++posted; });
  zoom.Show();
  ASSERT_NE(zoom.Skin().B_Close, nullptr);
  zoom.Skin().B_Close->OnClick(zoom.Skin().B_Close);
  EXPECT_FALSE(zoom.Visible());
  zoom.Close();
  EXPECT_EQ(posted, 1);
}

}  // namespace
