// The bull-game client's scene files in the built application folder, read
// by the real skin loader: every object the table and its side windows
// look for is there once, of the class the code drives it as, with the
// pictures it names; the hands lie on the table's card points; every frame
// of a picture strip or grid differs from the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../support/built_skins.h"
#include "../../support/lsan_fonts.h"  // the scenes lay out text with pango
#include "clock.h"
#include "dialogs.h"
#include "forms.h"
#include "gfx.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uSkinMng.h"
#include "vg_sceneclasses.h"
#include "vg_textbox.h"
#include "vg_v4.h"
#include "vg_v4button.h"
#include "vg_visual.h"
#include "wavefile.h"
#include "window.h"

namespace fs = std::filesystem;

namespace {

const std::string kApp = std::string(DUNSO_BINARY_DIR) + "/app/";

struct Want {
  std::string Name;
  std::string Class;
};

void Add(std::vector<Want>& out, const std::string& cls, std::initializer_list<const char*> names) {
  for (const char* n : names) out.push_back({n, cls});
}
// name0..name(n-1), or with two digit ranges name<i><j>.
void AddRange(std::vector<Want>& out, const std::string& cls, const std::string& prefix, int n, int m = 0,
              const std::string& mid = "") {
  for (int i = 0; i < n; ++i) {
    if (m == 0) {
      out.push_back({prefix + std::to_string(i), cls});
      continue;
    }
    for (int j = 0; j < m; ++j) out.push_back({prefix + std::to_string(i) + mid + std::to_string(j), cls});
  }
}

std::vector<Want> GameObjects() {
  std::vector<Want> w;
  Add(w, "TvgImage4", {"bg", "Img_Logo", "Img_Desk", "Img_OverShow", "Img_Dice0", "Img_Dice1", "Img_Card",
                       "Img_UserInfoBg", "Img_Head", "Img_Caipiaobg", "Img_Font", "Img_CardChange"});
  Add(w, "TvgButton", {"B_Close", "B_Min", "B_Max", "B_Sound", "B_Up", "B_Down", "B_Automat", "B_Hand", "B_Right",
                       "B_Left", "B_Save", "B_GetOut", "B_UserInfo", "B_Recharge", "B_Bet", "B_MyBet", "B_CHis",
                       "B_Send", "B_Emotion", "B_Color", "B_Laba"});
  // The banker button and the chat filter change their picture strip.
  Add(w, "TvgPngButton", {"B_UpDown", "B_Screen"});
  AddRange(w, "TvgPngButton", "B_Gold", 7);
  Add(w, "TvgRectangle", {"R_Deskbg"});
  AddRange(w, "TvgRectangle", "r", 4);
  Add(w, "TvgNumClock", {"Num_Clock"});
  Add(w, "TvgNum", {"Num0", "Num1", "Num2", "N_TotalMoney", "N_Time"});
  AddRange(w, "TvgNum", "Num0", 4);
  AddRange(w, "TvgNum", "Num1", 4);
  Add(w, "TvgText",
      {"L_BankerName", "L_BankerMoney", "L_BankerScore", "L_Index", "L_Name", "L_Money", "L_Score", "L_Bet",
       "L_OverUScore", "L_OverUMoney", "L_OverBScore", "L_OverBMoney", "L_List", "Text0", "L_UserName", "Lab",
       "Lab2", "L_Sex", "L_UserMoney", "Text1", "L_Time", "L_CTime", "L_Logo"});
  AddRange(w, "TvgText", "L_BankerName", 4);
  AddRange(w, "TvgText", "L_BankerMoney", 4);
  AddRange(w, "TvgImage4", "Img_bg", 4);
  // Pictures whose frame the table picks.
  Add(w, "TvgMultipleImage4", {"Img_Time", "Img_BankerChange"});
  AddRange(w, "TvgMultipleImage4", "c", 4, 10);
  AddRange(w, "TvgMultipleImage4", "n", 5);
  Add(w, "TvgMultipleImageVH4", {"Img_People"});
  AddRange(w, "TvgMultipleImageVH4", "p", 5, 5);
  AddRange(w, "TvgLayout", "ly_p", 5);
  AddRange(w, "TvgImage4", "Img_h", 5);
  Add(w, "TvgVirtualListbox", {"L_UserList"});
  Add(w, "TvgWeb", {"W_Chat"});
  Add(w, "TvgRichEdit", {"L_Chat"});
  return w;
}

std::vector<Want> BettingObjects() {
  std::vector<Want> w;
  Add(w, "TvgImage4", {"bg"});
  Add(w, "TvgButton", {"B_Choose", "B_Betting", "B_Down", "B_Up", "B_Close", "B_Clear", "B_Del"});
  Add(w, "TvgText", {"T_0", "T_Num", "T_1", "T_3", "T_4", "T_TotalCost", "T_2", "T_6", "T_7", "T_8", "T_Cost",
                     "T_5"});
  Add(w, "TvgTextBox", {"TB_MP"});
  Add(w, "TvgListBox", {"LB_Choose"});
  AddRange(w, "TvgPngRadioBox", "C", 3, 10, "_");
  return w;
}

std::vector<Want> BettingHisObjects() {
  std::vector<Want> w;
  Add(w, "TvgImage4", {"bg"});
  Add(w, "TvgButton", {"B_Close"});
  Add(w, "TvgListBox", {"L_HisList"});
  Add(w, "TvgText", {"Text0"});
  return w;
}

std::vector<Want> BankObjects(bool out) {
  std::vector<Want> w;
  Add(w, "TvgImage4", {"bg", "Img_Logo", "Img_bg"});
  Add(w, "TvgRectangle", {"Image40"});
  Add(w, "TvgButton", {"B_Refresh", "B_ShutDown", "B_Close", "B_All", out ? "B_Out" : "B_Save"});
  Add(w, "TvgText", {"L_Bank", "Text1", "Text2", "Num_NowMoney", "Num_BankMoney", "Text3", "Text4", "L_Option"});
  Add(w, "TvgTextBox", {"Num_Money"});
  if (out) {
    Add(w, "TvgText", {"Text0", "Text5"});
    Add(w, "TvgTextBox", {"L_PassWord"});
  }
  return w;
}

struct Scene {
  const char* File;
  int Width, Height;  // the size of "bg"
  std::vector<Want> (*Objects)();
};

const Scene kScenes[] = {
    {"Game.UI", 960, 600, GameObjects},
    {"Betting.UI", 488, 281, BettingObjects},
    {"BettingHis.UI", 651, 338, BettingHisObjects},
    {"BankSave.UI", 488, 281, [] { return BankObjects(false); }},
    {"BankOut.UI", 488, 281, [] { return BankObjects(true); }},
};

void Walk(TvgObject* o, const std::function<void(TvgObject*)>& f) {
  f(o);
  for (int i = 0; i < o->ChildrenCount(); ++i) Walk(o->Children(i), f);
}

class HornAssetsTest : public ::testing::TestWithParam<Scene> {
 protected:
  static void SetUpTestSuite() {
    builtskins::UseBuiltAppFolder();
    builtskins::SetUpHeadlessScenes();
  }
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(kApp)) << "the application folder is built by dunso_assets";
    builtskins::StartSceneLoop();
    ASSERT_NO_THROW(skin.LoadSkin(form, std::string("rilex\\skin\\ui\\") + GetParam().File));
    plat::GuiManualLoop().RunFor(1);
  }
  void TearDown() override { builtskins::EndSceneLoop(); }
  TvgVisualObject* Obj(const std::string& name) {
    TvgObject* o = skin.Root()->FindChildObj(plat::Utf8ToAnsi(name));
    return o && o->IsVisual() ? o->Visual() : nullptr;
  }

  plat::Form form;
  TSkinMng skin;
};

TEST_P(HornAssetsTest, EveryObjectOnceOfItsClassWithItsPictures) {
  EXPECT_TRUE(plat::HeadlessDialogBackend().Messages().empty()) << "a picture the file names is missing";
  std::map<AnsiString, int> count;
  Walk(skin.Root(), [&](TvgObject* o) {
    if (o == skin.Root() || o->Name().empty()) return;
    if (o->IsVisual() && o->Visual()->Locked()) return;  // parts of a style
    ++count[plat::AsciiLower(o->Name())];
  });
  for (const auto& [name, n] : count) EXPECT_EQ(n, 1) << name << " is named more than once";
  for (const Want& w : GetParam().Objects()) {
    SCOPED_TRACE(w.Name);
    TvgObject* o = skin.Root()->FindChildObj(plat::Utf8ToAnsi(w.Name));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::string(o->ClassName()), w.Class);
  }
  EXPECT_EQ(form.Width(), GetParam().Width);
  EXPECT_EQ(form.Height(), GetParam().Height);
}

// Every frame of each strip and grid the file names is a picture of its own.
TEST_P(HornAssetsTest, FramesDiffer) {
  std::vector<TvgObject*> framed;
  Walk(skin.Root(), [&](TvgObject* o) {
    if (dynamic_cast<TvgMultipleImage4*>(o) || dynamic_cast<TvgMultipleImageVH4*>(o)) framed.push_back(o);
  });
  std::map<std::string, bool> seen;  // one check per picture
  for (TvgObject* o : framed) {
    auto* strip = dynamic_cast<TvgMultipleImage4*>(o);
    auto* grid = dynamic_cast<TvgMultipleImageVH4*>(o);
    const std::string res = plat::ToUtf8(strip ? strip->v4ResName() : grid->v4ResName());
    if (seen[res]) continue;
    seen[res] = true;
    SCOPED_TRACE(res);
    const int frames = strip ? strip->v4PicCount() : std::min(grid->v4xCount() * grid->v4yCount(), 55);
    std::vector<std::vector<std::uint32_t>> pics;
    for (int i = 0; i < frames; ++i) {
      if (strip) strip->Setv4Index(i);
      if (grid) grid->Setv4Index(i);
      const TvgBitmap* b = static_cast<TvgImage4Base*>(o)->Bitmap();
      ASSERT_TRUE(b && b->Width() > 0 && b->Height() > 0) << "frame " << i;
      pics.emplace_back(b->StartLine(), b->StartLine() + std::size_t(b->Width()) * std::size_t(b->Height()));
      for (int j = 0; j < i; ++j) EXPECT_NE(pics[j], pics[i]) << "frames " << j << " and " << i << " alike";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, HornAssetsTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& i) {
                           std::string n = i.param.File;
                           return n.substr(0, n.find('.'));
                         });

// The chip cursors load as the screen cursors the table uses; every sound
// the table plays reads as a wave, and no two sound alike (the niu calls
// of one voice differ by value, the two voices by the same value).
TEST(HornAssetFiles, CursorsLoadAndSoundsDiffer) {
  for (int i = 0; i < 7; ++i) {
    std::string error;
    EXPECT_TRUE(plat::LoadCursorFile(10 + i, kApp + "rilex/skin/cur/Cursor" + std::to_string(i) + ".cur", &error))
        << i << ": " << error;
  }
  std::vector<std::string> sounds = {"startbetting", "betbg1", "betbg2", "bg", "betoption", "Betting", "fapai",
                                     "openshow"};
  for (const char* voice : {"bnn", "gnn"})
    for (int v = 0; v <= 12; ++v) sounds.push_back(std::string("music/") + voice + std::to_string(v));
  std::vector<plat::WaveData> waves(sounds.size());
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(sounds[i]);
    ASSERT_TRUE(plat::LoadWaveFile(kApp + "rilex/Sound/" + sounds[i] + ".wav", waves[i]).ok());
    EXPECT_GT(waves[i].Frames(), 0u);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(waves[j].samples, waves[i].samples) << "like " << sounds[j];
  }
}

// The table: each hand's first card lies on its card point, the flying
// card starts on the deck point, and the betting areas hold their hands.
class HornTableTest : public HornAssetsTest {};

TEST_P(HornTableTest, HandsOnTheirCardPoints) {
  const std::pair<int, int> points[] = {{161, 341}, {310, 341}, {462, 341}, {610, 341}, {347, 159}};
  for (int h = 0; h < 5; ++h) {
    SCOPED_TRACE("hand " + std::to_string(h));
    TvgVisualObject* layout = Obj("ly_p" + std::to_string(h));
    ASSERT_NE(layout, nullptr);
    layout->SetVisible(true);
    for (int c = 0; c < 5; ++c) {
      TvgVisualObject* card = Obj("p" + std::to_string(h) + std::to_string(c));
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(card->Parent(), layout);
      const TRect r = card->AbsDispRect();
      EXPECT_EQ(r.Left, points[h].first + 15 * c);
      EXPECT_EQ(r.Top, points[h].second);
    }
    for (const std::string n : {"Img_h", "n"}) EXPECT_EQ(Obj(n + std::to_string(h))->Parent(), layout) << n;
    if (h == 4) continue;
    // The position's click area holds its hand: every picture of the hand,
    // and the fifth card at the far end of its slide (15 px right).
    const TRect area = Obj("r" + std::to_string(h))->AbsDispRect();
    for (int i = 0; i < layout->ChildrenCount(); ++i) {
      TvgObject* o = layout->Children(i);
      if (!o->IsVisual()) continue;
      TRect r = o->Visual()->AbsDispRect();
      if (o->Name() == "p" + std::to_string(h) + "4") r.Right += 15;
      EXPECT_TRUE(area.Left <= r.Left && area.Right >= r.Right && area.Top <= r.Top && area.Bottom >= r.Bottom)
          << o->Name();
    }
  }
  const TRect flying = Obj("Img_Card")->AbsDispRect();
  EXPECT_EQ(flying.Left, 457);
  EXPECT_EQ(flying.Top, 153);
}

INSTANTIATE_TEST_SUITE_P(Table, HornTableTest, ::testing::Values(kScenes[0]),
                         [](const ::testing::TestParamInfo<Scene>&) { return std::string("Game"); });

}  // namespace
