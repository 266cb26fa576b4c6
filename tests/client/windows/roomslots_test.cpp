// The video slots' layouts as the room's slots load them: from the skin
// archive (release mode) and from the application folder, laid out at the
// size of the slot V0 of the room skin they go with; every object the slot
// binds is there, the video picture is 4:3, the buttons have their
// pictures, keep inside the slot and do not overlap.
//
// A program of its own: the scene framework and the layouts' framework
// both define the enumeration TAlignment's names, so the two cannot be
// linked into one test program; the slot's size is read from the scene
// file's text (roomassets_test.cpp checks the scene with its loader).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "../../support/lsan_fonts.h"  // the layouts lay out text with pango
#include "clock.h"
#include "dialogs.h"
#include "forms.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uv2Base.h"
#include "uv2Button.h"
#include "uv2CustMng.h"
#include "uv2Register.h"
#include "vg_resmanager.h"
#include "window.h"

namespace {

struct Slot {
  const char* Skin;    // the room skin
  const char* Layout;  // the layout of its slots
};
const Slot kSlots[] = {
    {"RoomFormH3_B.ui", "VideoForm2.xml"},
    {"RoomFormH3_M.ui", "VideoForm.xml"},
    {"RoomFormH3_S.ui", "VideoForm.xml"},
};

struct RoomSlot {
  int Width = 0, Height = 0;
};

// The size of the object V0 in the built scene file: the "Width" and
// "Height" lines that follow its heading.
RoomSlot RoomSlotSize(const std::string& file) {
  std::ifstream in(std::string(DUNSO_BINARY_DIR) + "/app/skin/ui/" + file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  RoomSlot s;
  const std::size_t at = text.find("object V0: ");
  if (at == std::string::npos) return s;
  const std::size_t end = text.find("\n      object", at);  // its first child
  const std::string head = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const auto value = [&](const char* key) {
    const std::size_t k = head.find(key);
    return k == std::string::npos ? 0 : std::atoi(head.c_str() + k + std::strlen(key));
  };
  s.Width = value("Width = ");
  s.Height = value("Height = ");
  return s;
}

bool Inside(const plat::Rect& in, const plat::Rect& out) {
  return in.Left >= out.Left && in.Top >= out.Top && in.Right <= out.Right && in.Bottom <= out.Bottom;
}
bool Overlap(const plat::Rect& a, const plat::Rect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
std::string Text(const plat::Rect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom) + ")";
}

class RoomSlotsTest : public ::testing::TestWithParam<Slot> {
 protected:
  static void SetUpTestSuite() {
    // The program folder is the built application folder.
    ::setenv("DUNSO_APPDIR", (std::string(DUNSO_BINARY_DIR) + "/app").c_str(), 1);
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::SetupFonts();
    v2RegisterControls();
  }
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_directory(std::string(DUNSO_BINARY_DIR) + "/app"));
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetDialogBackend(nullptr);
    plat::HeadlessDialogBackend().Reset();
    v4Func.AppPath = plat::FromUtf8(plat::AppPath());
  }
  void TearDown() override {
    v4Func.IsReleaseMode = false;
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
  }
};

TEST_P(RoomSlotsTest, TheLayoutFillsItsSlot) {
  const RoomSlot size = RoomSlotSize(GetParam().Skin);
  const int w = size.Width, h = size.Height;
  ASSERT_GT(w, 150);
  ASSERT_GT(h, 150);
  v4Func.IsReleaseMode = true;
  vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
  for (const std::string& entry : {std::string(GetParam().Layout), "skin/ui/" + std::string(GetParam().Layout)}) {
    std::vector<Byte> data;
    EXPECT_TRUE(vgResManager().GetZipFile(plat::FromUtf8(entry), &data)) << entry << " in the skin archive";
  }
  for (bool release : {true, false}) {
    SCOPED_TRACE(release ? "from the archive" : "from the folder");
    v4Func.IsReleaseMode = release;
    plat::Form host;
    host.SetBounds(0, 0, w, h);
    Tv2CustMng mng;
    mng.SetParent(&host);
    // The name under the application folder, as the room gives it.
    mng.LoadFromZipFile(v4Func.AppPath + u"skin\\ui\\" + plat::FromUtf8(GetParam().Layout));
    mng.SetBounds(0, 0, w, h);
    plat::GuiManualLoop().RunFor(1);
    EXPECT_TRUE(plat::HeadlessDialogBackend().Messages().empty());
    std::map<std::string, Tv2Base*> o;
    for (const char* name : {"Image1", "L_NickName", "L_TimeLeft", "img_Video", "vol", "B_Zoom", "B_Video",
                             "B_Audio", "B_Cap", "Img_HD", "B_Cancel", "B_Get", "B_Mng", "B_RecVideo",
                             "B_RecAudio", "B_Set"}) {
      o[name] = mng.FindObjByName(name);
      ASSERT_NE(o[name], nullptr) << name;
      EXPECT_TRUE(Inside(o[name]->DispRect(), plat::Rect{0, 0, w, h})) << name << Text(o[name]->DispRect());
      if (auto* b = dynamic_cast<Tv2CustButton*>(o[name])) {
        EXPECT_TRUE(b->HasInited()) << name << " has its picture";
      }
    }
    const plat::Rect pic = o["img_Video"]->DispRect();
    EXPECT_LE(std::abs((pic.Bottom - pic.Top) - (pic.Right - pic.Left) * 3 / 4), 1) << "a 4:3 picture";
    // The buttons that show over the picture stay on it and apart; the
    // level meter and the menu button share the bottom row.
    std::vector<std::string> hover = {"B_Zoom", "B_Video", "B_Audio", "B_Cap", "B_RecVideo", "B_RecAudio"};
    for (std::size_t i = 0; i < hover.size(); ++i) {
      EXPECT_TRUE(Inside(o[hover[i]]->DispRect(), pic)) << hover[i];
      for (std::size_t j = i + 1; j < hover.size(); ++j)
        EXPECT_FALSE(Overlap(o[hover[i]]->DispRect(), o[hover[j]]->DispRect())) << hover[i] << " " << hover[j];
    }
    std::vector<std::string> row = {"vol", "B_Set", "B_Cancel", "B_Get", "B_Mng"};
    for (std::size_t i = 0; i < row.size(); ++i) {
      EXPECT_FALSE(Overlap(o[row[i]]->DispRect(), pic)) << row[i];
      for (std::size_t j = i + 1; j < row.size(); ++j)
        EXPECT_FALSE(Overlap(o[row[i]]->DispRect(), o[row[j]]->DispRect())) << row[i] << " " << row[j];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoomSlotsTest, ::testing::ValuesIn(kSlots),
                         [](const ::testing::TestParamInfo<Slot>& i) {
                           return std::string(1, i.param.Skin[11]);  // B, M, S
                         });

}  // namespace

