// The registry of the classes a layout may name: its order, the classes
// it leaves out, and layouts that set properties from text.
#include <gtest/gtest.h>

#include <algorithm>

#include "lsan_fonts.h"
#include "uv2Button.h"
#include "v2_ctl_fixture.h"

namespace {

class V2RegisterTest : public v2ctl::Fixture {};

// The registration order of every class; the ones built here must appear
// in it in this order.
const char* const kOrder[] = {
    "Tv2Button", "Tv2sButton", "Tv2PngButton", "Tv2Tab", "Tv2CheckBox", "Tv2RadioBox", "Tv2TrackBar", "Tv2Image",
    "Tv2ScreenImage", "Tv2GifImage", "Tv2StrechImage", "Tv2ImageList", "Tv2ImageListV", "Tv2ImageListVH",
    "Tv2PngPanel", "Tv2Poker", "Tv2Sprite", "Tv2SpriteV", "Tv2ProgressV", "Tv2ProgressH", "Tv2Num", "Tv2NumClock",
    "Tv2AniNum", "Tv2FixedNum", "Tv2AniFixedNum", "Tv2Edit", "Tv2Memo", "Tv2List", "Tv2VirtualTreeView",
    "Tv2Combobox", "Tv2ListBox", "Tv2ListView", "Tv2Image32", "Tv2VTListView", "Tv2VTIconView", "Tv2HtmlEdit",
    "Tv2HtmlView", "Tv2EmbeddedWB", "Tv2Rectangle", "Tv2RoundRectangle", "Tv2Ellipse", "Tv2PipeCorner",
    "Tv2BalloonedEllipse", "Tv2Arc", "Tv2Line", "Tv2Lable", "Tv2LableV", "Tv2HotLable", "Tv2Text",
    "Tv2RichTextPanel", "Tv2Vcl", "Tv2vol", "Tv2Video"};

TEST_F(V2RegisterTest, NamesFollowTheRegistrationOrder) {
  v2RegisterControls();  // again: nothing more
  const auto& names = v2ClassNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Tv2Button");
  std::size_t at = 0;
  for (const std::string& n : names) {
    const auto* it = std::find(std::begin(kOrder) + at, std::end(kOrder), n);
    ASSERT_NE(it, std::end(kOrder)) << n << " out of order or unknown";
    at = std::size_t(it - std::begin(kOrder)) + 1;
    EXPECT_NE(v2FindClass(n), nullptr) << n;
  }
  EXPECT_EQ(std::count(names.begin(), names.end(), "Tv2Button"), 1);
}

TEST_F(V2RegisterTest, BasesCannotBeNamed) {
  for (const char* cls : {"Tv2CustButton", "Tv2Shape", "Tv2Base"}) {
    plat::HeadlessDialogBackend().Reset();
    Load(std::string(R"(<ui Mode="2" SkinPath="skin\"><o Class=")") + cls + R"(" Name="x"/></ui>)");
    EXPECT_EQ(mng->FindObjByName("x"), nullptr) << cls;
    const auto msgs = Messages();
    ASSERT_EQ(msgs.size(), 1u) << cls;
    EXPECT_EQ(msgs[0].rfind(u"Create obj Error:Name:x E:", 0), 0u) << cls;
  }
}

TEST_F(V2RegisterTest, AttributeNamesMatchInTheirOwnCase) {
  v2ctl::WriteStrip("lc.png", 5, 1, 30, 10);
  v2ctl::WriteStrip("uc.png", 5, 1, 20, 10);
  Load(R"(<ui Mode="2" SkinPath="skin\"><o Class="Tv2Button" Name="b" skinfilename="lc.png"/>
          <o Class="Tv2Button" Name="c" SKinFileName="uc.png" SkinFileName="lc.png"/></ui>)");
  EXPECT_EQ(Obj<Tv2Button>("b")->SKinFileName(), u"button.png");
  EXPECT_EQ(Obj<Tv2Button>("c")->SKinFileName(), u"uc.png");
  EXPECT_EQ(Obj<Tv2Button>("c")->FrameWidth(), 20);
}

}  // namespace
