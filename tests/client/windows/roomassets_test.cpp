// The room window's files in the built application folder, read by the
// real loaders: the three scene files (every object the window and its
// parts look for, of the class they use, laid out without overlaps at the
// file's size and again when maximised, the splitter's formulas working)
// and the chat templates with the pictures they name. The video slots'
// layouts are read in roomslots_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../../fixtures/py_fixture.h"
#include "../../support/built_skins.h"
#include "../../support/lsan_fonts.h"  // the scenes lay out text with pango
#include "clock.h"
#include "dialogs.h"
#include "forms.h"
#include "gfx.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uMessageMng2.h"
#include "uQuillet_Intf.h"
#include "uSkinMng.h"
#include "uUserMng.h"
#include "vg_scrollbox.h"
#include "vg_v4panel.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_visual.h"
#include "window.h"

namespace fs = std::filesystem;

namespace {

// Keeps its trailing slash: names are appended directly, and SetUp compares the whole string with
// plat::AppPath(), so dropping the slash would fail every RoomAssetsTest case.
const std::string kApp = std::string(DUNSO_BINARY_DIR) + "/app/";

// Every object the room window and its parts look for, with the class
// the code that drives it expects.
struct Want {
  // UTF-8 here; lookups by the tests pass it through Ansi, which matters for the one name in the
  // table that is not ASCII.
  const char* Name;
  // Compared as text with ClassName(), so an object of a derived class does not satisfy the entry.
  const char* Class;
  // True adds a FindObj call that must not throw. The other checks ignore it: an optional name
  // must also occur exactly once and have the listed class.
  bool Required;
};
// Adding or removing an entry also means changing the counts in the static_assert below the table,
// or the file stops compiling.
const Want kObjects[] = {
    // Required.
    {"bg", "TvgWindowBackground", true}, {"B_Close", "TvgButton", true}, {"B_Min", "TvgButton", true},
    {"B_Skin", "TvgButton", true}, {"B_Signal", "TvgButton", true}, {"B_Fav", "TvgButton", true},
    {"B_Mng", "TvgButton", true}, {"Tab_Gift", "TvgButton", true}, {"Tab_App", "TvgButton", true},
    {"B_BGive", "TvgButton", true}, {"C_dUser", "TvgCombobox4", true}, {"C_Num", "TvgCombobox4", true},
    {"GiftTab0", "TvgButton", true}, {"GiftTab1", "TvgButton", true}, {"GiftTab2", "TvgButton", true},
    {"GiftTab3", "TvgButton", true}, {"GiftTab4", "TvgButton", true}, {"GiftTab5", "TvgButton", true},
    {"B_NumLock", "TvgPngButton", true}, {"web_Horn", "TvgWeb", true}, {"B_Pay", "TvgButton", true},
    {"B_Account", "TvgButton", true}, {"B_Score2Money", "TvgButton", true}, {"B_Money2Money", "TvgButton", true},
    {"B_Mic", "TvgPngButton", true}, {"B_AudioOut", "TvgPngCheckBox", true}, {"B_AudioIn", "TvgPngCheckBox", true},
    {"B_avSet", "TvgButton", true}, {"C_Mixer", "TvgCheckBox", true}, {"B_Find", "TvgButton", true},
    {"B_IconNote", "TvgButton", true}, {"E_Find", "TvgTextBox", true}, {"Tab_User", "TvgButton", true},
    {"Tab_Mng", "TvgButton", true}, {"Tab_Mic", "TvgButton", true}, {"Tab_PMic", "TvgButton", true},
    {"B_PMicMng", "TvgButton", true}, {"List_User", "TvgVirtualListbox", true},
    {"List_Mic", "TvgVirtualListbox", true}, {"Web_Private", "TvgWeb", true}, {"B_Chat_Sends", "TvgButton", true},
    {"B_Chat_Send", "TvgButton", true}, {"E_Chat_Content", "TvgRichEdit", true}, {"Web_Pub", "TvgWeb", true},
    {"C_Chat_dUser2", "TvgCombobox4", true}, {"C_Chat_Silent", "TvgCheckBox", true},
    {"B_Chat_Font", "TvgButton", true}, {"B_Chat_Emotion", "TvgButton", true}, {"B_Chat_Flower", "TvgButton", true},
    {"B_Chat_Horn", "TvgButton", true}, {"B_Chat_RoomMessage", "TvgButton", true},
    {"B_Chat_MyCust", "TvgButton", true}, {"B_Chat_Car", "TvgButton", true}, {"B_Chat_Set", "TvgButton", true},
    {"B_Chat_Seal", "TvgButton", true}, {"C_Chat_AutoRep", "TvgCheckBox", true},
    {"B_Chat_VipRoomMessage", "TvgButton", true}, {"List_Mng", "TvgVirtualListbox", true},
    {"List_PMic", "TvgVirtualListbox", true}, {"B_HD", "TvgButton", true}, {"B_BackHall", "TvgButton", true},
    {"B_Max", "TvgButton", true},
    // Optional.
    {"Rectangle0", "TvgRectangle", false}, {"Rectangle1", "TvgRectangle", false}, {"Image42", "TvgImage4", false},
    {"nv_RoomMessage", "TvgRectangle", false}, {"pg_Gift_App", "TvgRectangle", false},
    {"Image43", "TvgImage4", false}, {"pg_gift", "TvgLayout", false}, {"GiftList_sc", "TvgScrollBox", false},
    {"GiftList_bg", "TvgLayout", false}, {"GiftBg0", "TvgRectangle", false}, {"GiftPic0", "TvgImage4", false},
    {"GiftName0", "TvgText", false}, {"GiftEf0", "TvgImage4", false}, {"Rectangle3", "TvgRectangle", false},
    {"Image40", "TvgImage4", false}, {"Rectangle4", "TvgRectangle", false}, {"L_UserScore", "TvgText", false},
    {"L_UserMoney2", "TvgText", false}, {"L_UserMoney", "TvgText", false}, {"Rectangle7", "TvgRectangle", false},
    {"PngPanelW3", "TvgPngPanelW", false}, {"tb_AudioOut", "TvgTrackBar", false},
    {"tb_AudioIn", "TvgTrackBar", false}, {"Text9", "TvgText", false}, {"Rectangle8", "TvgRectangle", false},
    {"Image44", "TvgImage4", false}, {"Layout0", "TvgLayout", false}, {"Layout1", "TvgLayout", false},
    {"PngPanelW2", "TvgPngPanelW", false}, {"Rectangle5", "TvgRectangle", false},
    {"Rectangle6", "TvgRectangle", false}, {"Text5", "TvgText", false}, {"Text14", "TvgText", false},
    {"R_Video", "TvgRectangle", false}, {"V0", "TvgRectangle", false}, {"V1", "TvgRectangle", false},
    {"V2", "TvgRectangle", false}, {"Rectangle2", "TvgRectangle", false}, {"img_Hd", "TvgImage4", false},
    {"L_NickName", "TvgText", false}, {"L_UserID", "TvgText", false}, {"PngPanelW0", "TvgPngPanelW", false},
    {"L_RoomName", "TvgText", false}, {"nv_Runway", "TvgRectangle", false}, {"pg_App", "TvgLayout", false},
    {"B_App_UserCenter", "TvgPngButton", false}, {"ShadowEffect2", "TvgShadowEffect", false},
    {"B_App_Score2Money", "TvgPngButton", false}, {"ShadowEffect1", "TvgShadowEffect", false},
    {"B_App_Dice", "TvgPngButton", false}, {"ShadowEffect5", "TvgShadowEffect", false},
    {"B_App_Car", "TvgPngButton", false}, {"ShadowEffect6", "TvgShadowEffect", false},
    {"B_App_Sumbo", "TvgPngButton", false}, {"ShadowEffect11", "TvgShadowEffect", false},
    {"Text0", "TvgText", false}, {"Text1", "TvgText", false}, {"Text2", "TvgText", false},
    {"Text3", "TvgText", false}, {"Text4", "TvgText", false}, {"Text6", "TvgText", false},
    {"Text7", "TvgText", false}, {"B_App_Eraser", "TvgPngButton", false},
    {"ShadowEffect7", "TvgShadowEffect", false}, {"Text8", "TvgText", false}, {"B_App_Guess", "TvgPngButton", false},
    {"ShadowEffect8", "TvgShadowEffect", false}, {"B_App_WB", "TvgPngButton", false},
    {"ShadowEffect9", "TvgShadowEffect", false}, {"Text10", "TvgText", false},
    {"B_App_Vokta", "TvgPngButton", false}, {"ShadowEffect0", "TvgShadowEffect", false},
    {"B_App_Tarnel", "TvgPngButton", false}, {"ShadowEffect3", "TvgShadowEffect", false},
    {"斗地主", "TvgText", false}, {"B_App_NN", "TvgPngButton", false}, {"ShadowEffect4", "TvgShadowEffect", false},
    {"Text12", "TvgText", false}, {"B_App_Egg", "TvgPngButton", false}, {"ShadowEffect10", "TvgShadowEffect", false},
    {"Text13", "TvgText", false}, {"Image41", "TvgImage4", false},
};
// 62 required and 82 optional names (the optional ones are 82, not the 83
// their heading counts).
static_assert(std::size(kObjects) == 62 + 82);

// Names are code-page text, as the window passes them.
AnsiString Ansi(const char* utf8) { return plat::Utf8ToAnsi(utf8); }

// One test parameter. The character at index 11 of File becomes the suffix of the test's name, so
// a new file needs a distinct letter or digit there.
struct Skin {
  const char* File;
  int Width, Height;                // the size of "bg"
};
const Skin kSkins[] = {
    {"RoomFormH3_B.ui", 1440, 880},
    {"RoomFormH3_M.ui", 1240, 760},
    {"RoomFormH3_S.ui", 1000, 660},
};

// Visits the object itself first, then its children in order, to any depth.
void Walk(TvgObject* o, const std::function<void(TvgObject*)>& f) {
  f(o);
  for (int i = 0; i < o->ChildrenCount(); ++i) Walk(o->Children(i), f);
}

// The named objects of the file (style parts are locked and unnamed in the
// file's sense).
std::vector<TvgObject*> Named(TvgObject* root) {
  // A locked visual is left out, but the walk still goes on into its children, which are judged by
  // their own name and lock. Objects that are not visual, such as shadows, are kept when they have
  // a name, so callers that need a rectangle must test IsVisual() first.
  std::vector<TvgObject*> out;
  Walk(root, [&](TvgObject* o) {
    if (o == root || o->Name().empty()) return;
    if (o->IsVisual() && o->Visual()->Locked()) return;
    out.push_back(o);
  });
  return out;
}

// Rectangles of the scene (TRect) and of the layouts (plat::Rect).
template <class R>
bool Inside(const R& in, const R& out) {
  // Shared edges count as inside, so a child may fill its parent completely.
  return in.Left >= out.Left && in.Top >= out.Top && in.Right <= out.Right && in.Bottom <= out.Bottom;
}
template <class R>
bool Overlap(const R& a, const R& b) {
  // The comparisons are strict, so neighbours that only touch do not overlap: with (0,0)-(10,10)
  // and (10,0)-(20,10), b.Left < a.Right is 10 < 10, which is false. A rectangle of no size lying
  // strictly within another does count as overlapping.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
template <class R>
std::string Text(const R& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom) + ")";
}

// Each case gets its own form and skin. A test calls Load first, since Obj, Abs and CheckLayout
// search the skin that Load has filled.
class RoomAssetsTest : public ::testing::TestWithParam<Skin> {
 protected:
  // Runs once before the first case; the application folder has to be chosen before SetUp compares
  // it with kApp.
  static void SetUpTestSuite() {
    builtskins::UseBuiltAppFolder();
    builtskins::SetUpHeadlessScenes();
  }
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(kApp)) << "the application folder is built by dunso_assets";
    builtskins::StartSceneLoop();
    // The second rectangle is 40 shorter than the screen, and its 1920 x 1040 is the size the
    // maximised test gives the form.
    plat::headless::SetScreen({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    ASSERT_EQ(plat::AppPath(), kApp) << "DUNSO_APPDIR names the built folder";
  }
  void TearDown() override { builtskins::EndSceneLoop(); }
  // Loads the skin the way the room window does.
  void Load() {
    // The ASSERT macros return without a value, which is why Load has to be a void function. The
    // file is named with backslashes, as a Windows path.
    ASSERT_NO_THROW(skin.LoadSkin(form, "Skin\\ui\\" + std::string(GetParam().File)));
    // Gives the loop a short run before the caller reads any sizes.
    plat::GuiManualLoop().RunFor(1);
  }
  // Reports a missing object under its name and hands the null back, so the test can go on;
  // callers that use the pointer directly have to check it, as the splitter test does.
  TvgVisualObject* Obj(const char* name) {
    TvgVisualObject* o = skin.FindObj(Ansi(name), false);
    EXPECT_NE(o, nullptr) << name;
    return o;
  }
  // A missing object gives an all-zero rectangle. Obj has already recorded the failure by then, so
  // follow-up failures in the layout checks can stem from that one name.
  TRect Abs(const char* name) {
    TvgVisualObject* o = Obj(name);
    return o ? o->AbsDispRect() : TRect{};
  }
  // What the window's layout pass and the parts rely on, at the current
  // size of the form.
  void CheckLayout(int w, int h) {
    SCOPED_TRACE("at " + std::to_string(w) + " x " + std::to_string(h));
    const TRect middle = Abs("Rectangle0"), right = Abs("Rectangle1"), video = Abs("R_Video");
    EXPECT_TRUE(Inside(middle, TRect{0, 34, w, h})) << Text(middle);
    // Exact, not a limit: the right column keeps a margin of 6 at any width, so it ends at 1434 on
    // a form 1440 wide and at 1914 when maximised to 1920.
    EXPECT_EQ(right.Right, w - 6);
    EXPECT_LT(middle.Right, right.Left) << "the city panel ends left of the right column";
    // The chest and city panels fill the strip between the column's top
    // and the video row: room for them, and nothing of the skin there.
    EXPECT_GE(video.Top - middle.Top, 36);
    // Runs from the left edge of the video row to one short of the right column, and from the top
    // of Rectangle0 down to the videos. Named leaves out the object it starts from, so Rectangle0,
    // which surrounds the strip, is not reported as lying in it.
    const TRect strip{video.Left, middle.Top, right.Left - 1, video.Top};
    for (TvgObject* o : Named(Obj("Rectangle0"))) {
      if (!o->IsVisual() || !o->Visual()->Visible() || o->Name() == "R_Video") continue;
      EXPECT_FALSE(Overlap(o->Visual()->AbsDispRect(), strip)) << o->Name() << " lies under the panels";
    }
    // The three slots: side by side in the video row, each its layout's
    // 4:3 picture with a name row and a button row.
    TRect last{};
    // The order of the names matters: each slot must start at or after the right edge of the one
    // before. A zero last.Right means there is no earlier slot, so V0 is not compared.
    for (const char* v : {"V0", "V1", "V2"}) {
      const TRect r = Abs(v);
      EXPECT_TRUE(Inside(r, video)) << v << Text(r);
      // The picture is 8 narrower than the slot, and 22 and 28 are added for the two rows. A slot
      // 328 wide has a picture 320 wide and 320 * 3 / 4 = 240 high, so it must be 22 + 240 + 28 =
      // 290 high. The product is taken before the division, which drops any fraction.
      EXPECT_EQ(r.Bottom - r.Top, 22 + (r.Right - r.Left - 8) * 3 / 4 + 28) << v;
      if (last.Right) {
        EXPECT_GE(r.Left, last.Right) << v;
      }
      last = r;
    }
    // Top to bottom: videos, notice, runway, the chat views, the chat bar.
    const TRect notice = Abs("nv_RoomMessage"), runway = Abs("nv_Runway");
    const TRect priv = Abs("Web_Private"), pub = Abs("Web_Pub"), split = Abs("Rectangle2"), bar = Abs("Rectangle8");
    // From here down the order allows gaps between the rows, while the splitter must meet both
    // chat views exactly, with neither a gap nor an overlap.
    EXPECT_GE(notice.Top, video.Bottom);
    EXPECT_GE(runway.Top, notice.Bottom);
    EXPECT_GE(priv.Top, runway.Bottom);
    EXPECT_GE(bar.Top, priv.Bottom);
    EXPECT_EQ(priv.Right, split.Left);
    EXPECT_EQ(split.Right, pub.Left);
    EXPECT_GT(priv.Right - priv.Left, 100);
    EXPECT_GT(pub.Right - pub.Left, 100);
    // Every named visual object lies inside its parent, and the visible
    // leaves of each parent do not overlap.
    for (TvgObject* o : Named(skin.Root())) {
      // Objects without a rectangle of their own or without a visual parent cannot be compared,
      // and those directly under the root are not tested here.
      if (!o->IsVisual() || !o->Parent() || !o->Parent()->IsVisual() || o->Parent() == skin.Root()) continue;
      TvgVisualObject* p = o->Parent()->Visual();
      if (dynamic_cast<TvgScrollBox*>(p) || o->Parent()->Name().empty()) continue;  // scrolled content
      // Hidden objects are tested here too, unlike in the overlap check below, so a page that
      // starts out invisible must still fit its parent.
      EXPECT_TRUE(Inside(o->Visual()->AbsDispRect(), p->AbsDispRect()))
          << o->Name() << Text(o->Visual()->AbsDispRect()) << " in " << p->Name() << Text(p->AbsDispRect());
    }
    for (TvgObject* parent : Named(skin.Root())) {
      // Collected afresh for each parent: only siblings are compared, so objects under different
      // parents may cover each other. Named leaves out the root, so its direct children are not
      // compared as a group.
      std::vector<TvgVisualObject*> leaves;
      for (int i = 0; i < parent->ChildrenCount(); ++i) {
        TvgObject* c = parent->Children(i);
        if (!c->IsVisual() || c->Name().empty() || !c->Visual()->Visible()) continue;
        // Leaves: no objects of the file inside (a button's look is its own).
        if (c->Visual()->Locked() || !Named(c).empty() || dynamic_cast<TvgPngPanelW*>(c)) continue;
        leaves.push_back(c->Visual());
      }
      // Starting j after i takes each pair once and never compares an object with itself.
      for (std::size_t i = 0; i < leaves.size(); ++i)
        for (std::size_t j = i + 1; j < leaves.size(); ++j)
          EXPECT_FALSE(Overlap(leaves[i]->AbsDispRect(), leaves[j]->AbsDispRect()))
              << leaves[i]->Name() << " and " << leaves[j]->Name() << " overlap";
    }
  }

  // Declared before skin, so it is destroyed after it: the form the skin was loaded into outlives
  // the skin.
  plat::Form form;
  TSkinMng skin;
};

// Counts the names over the whole tree before looking any up, because a lookup by name returns a
// single object and would not show a duplicate.
TEST_P(RoomAssetsTest, EveryObjectOnceAndOfItsClass) {
  Load();
  EXPECT_TRUE(plat::HeadlessDialogBackend().Messages().empty()) << "a picture the file names is missing";
  // Both sides are lowered, so two names that differ only in case count as 2 and fail. Indexing a
  // name that is not in the map yields 0, which fails the comparison with 1.
  std::map<AnsiString, int> count;
  for (TvgObject* o : Named(skin.Root())) ++count[plat::AsciiLower(o->Name())];
  for (const Want& w : kObjects) {
    SCOPED_TRACE(w.Name);
    EXPECT_EQ(count[plat::AsciiLower(Ansi(w.Name))], 1);
    if (w.Required) {
      EXPECT_NO_THROW(skin.FindObj(Ansi(w.Name), true));
    }
    // Looked up again from the root for optional names too; the ASSERT stops the test before
    // ClassName() is called on a null.
    TvgObject* o = skin.Root()->FindChildObj(Ansi(w.Name));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::string(o->ClassName()), w.Class);
  }
  // The gift cell holds its picture, name and marker by tag.
  TvgObject* cell = skin.Root()->FindChildObj("GiftBg0");
  ASSERT_NE(cell, nullptr);
  for (const char* tag : {"GiftPic0", "GiftName0", "GiftEf0"})
    EXPECT_NE(cell->FindChildObj_TagString(tag), nullptr) << tag;
  // Each shadow belongs to an application button.
  for (const Want& w : kObjects) {
    // The table doubles as the list of shadows, so a shadow added there is checked for its parent
    // without further code.
    if (std::string(w.Class) != "TvgShadowEffect") continue;
    TvgObject* s = skin.Root()->FindChildObj(w.Name);
    ASSERT_NE(s, nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "B_App_Dice" gives 0, while "Tab_App" gives npos.
    EXPECT_EQ(s->Parent()->Name().rfind("B_App_", 0), 0u) << w.Name;
  }
  // The gift tabs carry their group in their tag.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(skin.Root()->FindChildObj("GiftTab" + std::to_string(i))->Tag(), i);
}

// Compares the size three ways: the table's figures, the background's own form size and the form
// after loading. A skin whose size changes needs its row in kSkins changed too.
TEST_P(RoomAssetsTest, TheBackgroundSizesTheForm) {
  Load();
  auto* bg = dynamic_cast<TvgWindowBackground*>(skin.FindObj("bg", true));
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->v4FormWidth(), GetParam().Width);
  EXPECT_EQ(bg->v4FormHeight(), GetParam().Height);
  EXPECT_EQ(form.Width(), GetParam().Width);
  EXPECT_EQ(form.Height(), GetParam().Height);
  EXPECT_GT(bg->xRadius(), 0) << "round corners like the other windows";
}

TEST_P(RoomAssetsTest, LaidOutAtItsSizeAndMaximised) {
  Load();
  CheckLayout(GetParam().Width, GetParam().Height);
  // Taken before the form grows, as the reference for the size the slot must keep.
  const TRect slot = Abs("V1");
  // Maximised on a large screen: the columns keep their width, the middle
  // takes the rest, the slots keep their size and stay centred.
  form.SetBounds(0, 0, 1920, 1040);
  plat::GuiManualLoop().RunFor(1);
  // The whole tree is laid out again from the root, so that CheckLayout and the rectangles below
  // see the new size.
  skin.Root()->Resize();
  CheckLayout(1920, 1040);
  const TRect big = Abs("V1"), video = Abs("R_Video");
  EXPECT_EQ(big.Right - big.Left, slot.Right - slot.Left);
  EXPECT_EQ(big.Bottom - big.Top, slot.Bottom - slot.Top);
  // The allowance of 1 is for an odd remainder: a slot 328 wide in a row 1001 wide leaves 673,
  // which can only split into 336 and 337.
  EXPECT_LE(std::abs((big.Left - video.Left) - (video.Right - big.Right)), 1) << "the middle slot is centred";
}

// The splitter: the window adds its offset to the loaded formulas of the
// two views and gives the splitter the views' edges.
TEST_P(RoomAssetsTest, TheSplitterMovesThroughTheFormulas) {
  Load();
  TvgVisualObject* priv = Obj("Web_Private");
  TvgVisualObject* pub = Obj("Web_Pub");
  TvgVisualObject* split = Obj("Rectangle2");
  ASSERT_TRUE(priv && pub && split);
  // Both views must have a formula on the edge facing the splitter, since the offset is added to
  // its text. The splitter's own formulas must equal those two from the start.
  EXPECT_FALSE(priv->sRight().empty());
  EXPECT_FALSE(pub->sLeft().empty());
  EXPECT_EQ(split->sLeft(), priv->sRight());
  EXPECT_EQ(split->sRight(), pub->sLeft());
  EXPECT_TRUE(split->HitTest());
  EXPECT_NE(split->Cursor(), 0) << "a resize pointer";
  EXPECT_GT(priv->TagWidth, 100);
  EXPECT_GT(pub->TagWidth, 100);
  // Widths at offset zero; both passes of the loop are measured against these.
  const int privW = priv->Width2(), pubW = pub->Width2();
  for (int offset : {-60, 45}) {
    // The brackets keep the sign with its number: -60 gives "+(-60)" and 45 gives "+(45)", so one
    // form serves both directions.
    const std::string add = "+(" + std::to_string(offset) + ")";
    // Built from TagsRight, the loaded formula, and not from the current sRight, so offsets do not
    // add up: after -60, the pass with 45 gives privW + 45 and not privW - 15. TagsLeft serves the
    // other view in the same way.
    priv->SetsRight(priv->TagsRight + add);
    pub->SetsLeft(pub->TagsLeft + add);
    // Copied only after both views have their new formulas; taken earlier, the splitter would keep
    // the edges of the previous offset.
    split->SetsLeft(priv->sRight());
    split->SetsRight(pub->sLeft());
    // Resizing the common panel once, after all four formulas are set, lets the widths and edges
    // below be read from one consistent layout.
    Obj("Rectangle0")->Resize();
    // What one view gains the other loses: views 400 and 500 wide become 340 and 560 at -60, and
    // 445 and 455 at 45.
    EXPECT_EQ(priv->Width2(), privW + offset);
    EXPECT_EQ(pub->Width2(), pubW - offset);
    EXPECT_EQ(split->AbsDispRect().Left, priv->AbsDispRect().Right);
    EXPECT_EQ(split->AbsDispRect().Right, pub->AbsDispRect().Left);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoomAssetsTest, ::testing::ValuesIn(kSkins),
                         [](const ::testing::TestParamInfo<Skin>& i) {
                           // Index 11 is the letter after the underscore: "RoomFormH3_B.ui" gives
                           // "B". gtest needs these suffixes to be unique and made of letters,
                           // digits or underscores.
                           return std::string(1, i.param.File[11]);  // B, M, S
                         });

// ---- the chat templates --------------------------------------------------

// Where a placeholder ("{Name}") is left in a filled line (npos: none);
// the folder mark {APPDIR} is the chat view's.
std::size_t Unfilled(const std::string& s) {
  // The name must start with a letter and hold only letters, digits and underscores, so braces
  // around style rules or plain numbers are not taken for placeholders. "{APPDIR}/a{Time}" gives
  // 10: the folder mark is skipped and {Time} starts there. Being static, the pattern is compiled
  // once.
  static const std::regex placeholder(R"(\{[A-Za-z][A-Za-z0-9_]*\})");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder); it != std::sregex_iterator(); ++it)
    if (it->str() != "{APPDIR}") return static_cast<std::size_t>(it->position());
  return std::string::npos;
}

// Every picture a line names ({APPDIR}/...) is a file of the folder that
// decodes.
void CheckPictures(const std::string& html) {
  // Only paths with a forward slash after the mark are followed. The car picture in the last test
  // is written with a backslash, so that test looks for the file itself.
  const std::string tag = "{APPDIR}/";
  for (std::size_t at = html.find(tag); at != std::string::npos; at = html.find(tag, at + 1)) {
    // A path runs up to the next double quote, so the templates must quote their picture paths;
    // without a quote the check fails here.
    const std::size_t end = html.find('"', at);
    ASSERT_NE(end, std::string::npos);
    // Takes what lies between the mark and the quote: for {APPDIR}/icon/Sys2.gif" starting at 10,
    // the mark is 9 long, the quote is at 32, and 32 - 10 - 9 = 13 characters give
    // "icon/Sys2.gif".
    const std::string rel = html.substr(at + tag.size(), end - at - tag.size());
    const std::string path = plat::ResolvePath(kApp + rel);
    ASSERT_TRUE(fs::is_regular_file(path)) << rel;
    const std::string bytes = fixture::ReadFile(path);
    std::vector<plat::GifFrame> frames;
    // Decoding is tested as well as existence, so a picture named this way has to be a GIF
    // whatever its extension says.
    EXPECT_TRUE(plat::DecodeGif({reinterpret_cast<const Byte*>(bytes.data()), bytes.size()}, frames)) << rel;
  }
}

// Works without a window or scene loop: it loads the group and car tables from a generated image
// and the templates from the built folder, and the tests then run the replacements on them
// directly.
class RoomTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user groups of the room data fixtures.
    const std::string image = (dir.path() / "image.dat").string();
    fixture::RunScript("tests/fixtures/roomdata.py", {"image", "65856", image});
    const std::string bytes = fixture::ReadFile(image);
    // Must come before the copy below, which writes as many bytes as the file holds into an image
    // of fixed size.
    ASSERT_EQ(bytes.size(), dbconfig::kImageSize);
    auto img = std::make_unique<dbconfig::Image>();
    std::copy(bytes.begin(), bytes.end(), img->begin());
    // Only groups and cars are filled from the image; gifts and vips stay as constructed.
    groups.LoadFromImage(*img);
    cars.LoadFromImage(*img);
    plat::ClearPathCache();
    ASSERT_TRUE(msgs.LoadFromFile(kApp + "config\\Messages.xml"));
    // The tests search for these values in the finished lines, for instance as "小明(12345)", so
    // changing them means changing the expected texts.
    user.UserID = 12345;
    user.NickName.Set("小明");
    user.HeaderIndex = 1001;
  }
  fixture::TempDir dir;
  TGiftInfoMng gifts;
  TUserGroupMng groups;
  TCarMng cars;
  TVipMng vips;
  // Declared after the tables because members are built in this order and the constructor is given
  // all four; moving it up would pass it objects not yet constructed.
  TMessageMng2 msgs{kApp, groups, gifts, cars, vips};
  TRoomUserInfo user;
};

// Follows one line through the replacements, each of which returns the text for the next; the
// nested calls run from the inside out: the Sys2 picture, the time, then the content.
TEST_F(RoomTemplatesTest, TheWelcomeLine) {
  UnicodeString html = msgs.GetMsg(u"WelCome");
  ASSERT_FALSE(html.empty());
  // In a time kept as a day count the fraction is the time of day, so the .5 in 45000.5 is noon,
  // which the check for 12:00:00 relies on.
  html = msgs.Replace_Content(msgs.Replace_Time(msgs.Replace_Sys2(html), 45000.5), u"欢迎光临");
  const std::string s = plat::ToUtf8(html);
  EXPECT_NE(s.find("欢迎光临"), std::string::npos);
  EXPECT_NE(s.find("12:00:00"), std::string::npos);
  EXPECT_NE(s.find("icon/Sys2.gif"), std::string::npos);
  EXPECT_EQ(Unfilled(s), std::string::npos) << "every placeholder filled: " << s;
  CheckPictures(s);
}

TEST_F(RoomTemplatesTest, AnEntryLineForEveryUserGroup) {
  const auto& slots = groups.Table().Slots();
  // Limited by both the count and the size of the slot array, so the loop cannot read past its
  // end.
  const std::size_t n = std::min<std::size_t>(groups.Table().Count(), slots.size());
  // Without a minimum, an empty table would let the loop pass without testing a single line.
  ASSERT_GT(n, 10u);
  bool car = false, big = false;
  for (std::size_t i = 0; i < n; ++i) {
    // The template's key is formed from the slot's Id, not from its index i.
    const Cardinal g = slots[i].Id;
    SCOPED_TRACE("UserLogin" + std::to_string(g));
    UnicodeString html = msgs.GetMsg(u"UserLogin" + plat::FromUtf8(std::to_string(g)));
    ASSERT_FALSE(html.empty());
    // Kept unfilled, because the replacements below remove the very placeholders that are checked
    // here.
    const std::string raw = plat::ToUtf8(html);
    EXPECT_NE(raw.find("{NickNameIDA}"), std::string::npos);
    EXPECT_NE(raw.find("{Time}"), std::string::npos);
    EXPECT_NE(raw.find("{Sys4}"), std::string::npos);
    // These two gather over all groups and are judged after the loop, since a single group need
    // not use either placeholder.
    car = car || raw.find("{CarPic1}") != std::string::npos;
    big = big || raw.find("{UserTypePicB}") != std::string::npos;
    // Filled as the entry announcement fills it.
    html = msgs.Replace_Sys4(html);
    html = msgs.Replace_UserTypePicById(html, g);
    html = msgs.Replace_UserTypePicB(html, g, groups.GetGroupName(g));
    html = msgs.Replace_UserTypeNameText(html, groups.GetGroupName(g));
    html = msgs.Replace_NickNameIDA(html, user);
    html = msgs.Replace_Welcome(html, user);
    html = msgs.Replace_Time(html, 45000.5);
    // The number is part of the placeholder's name, as in {CarPic1}, so each one from 1 to 30 is
    // tried; a template using a higher number would be caught by Unfilled.
    for (Cardinal c = 1; c <= 30; ++c) html = msgs.Replace_CarPicN(html, c);
    const std::string s = plat::ToUtf8(html);
    EXPECT_NE(s.find("12345"), std::string::npos);
    EXPECT_EQ(Unfilled(s), std::string::npos) << "every placeholder filled: " << s;
    CheckPictures(s);
    // Group 0 is not required to show a sign.
    if (g != 0) {
      // Lowered so that the case of the file name does not matter. For group 60 either
      // "icon/u_60.gif" or "icon/u_60_big.gif" will do; including what follows the number keeps
      // group 6 from matching the sign of group 60.
      const std::string lower = plat::AsciiLower(s), sign = "icon/u_" + std::to_string(g);
      EXPECT_TRUE(lower.find(sign + ".gif") != std::string::npos || lower.find(sign + "_big.gif") != std::string::npos)
          << "the group's sign shows";
    }
  }
  EXPECT_TRUE(car) << "one group arrives in a car";
  EXPECT_TRUE(big) << "some groups show the big sign";
}

// Fills each of the three hints with one user's name, number and video link. The link is looked
// for as "OpenVideo:" followed by the user's number.
TEST_F(RoomTemplatesTest, ThePrivateMicrophoneHints) {
  for (const char16_t* name : {u"pMicHint1", u"pMicHint2", u"pMicHint3"}) {
    UnicodeString html = msgs.GetMsg(name);
    ASSERT_FALSE(html.empty());
    html = msgs.Replace_OpenPVideo(msgs.Replace_UserID(msgs.Replace_NickName(msgs.Replace_Sys4(html), user), 12345),
                                   user);
    const std::string s = plat::ToUtf8(html);
    EXPECT_NE(s.find("小明(12345)"), std::string::npos) << s;
    EXPECT_NE(s.find("OpenVideo:12345"), std::string::npos) << s;
    CheckPictures(s);
  }
  // This template only has to exist; it is not filled here.
  EXPECT_FALSE(msgs.GetMsg(u"message_user_hint").empty());
}

// Unlike the other tests, this one takes its template straight from loginShow.htm instead of
// asking msgs for it by name.
TEST_F(RoomTemplatesTest, TheEntryLineOfAUserWithACar) {
  const std::string path = plat::ResolvePath(kApp + "config/loginShow.htm");
  ASSERT_TRUE(fs::is_regular_file(path));
  UnicodeString html = plat::FromUtf8(fixture::ReadFile(path));
  ASSERT_FALSE(html.empty());
  // The first character must be the tag itself, so a blank or line break ahead of it fails as
  // well.
  EXPECT_EQ(html[0], u'<') << "a line that starts with a control character is not shown";
  // Set before Replace_CarPicPath reads the user: the picture expected below is car1.gif. The
  // car's name does not follow from this field but from the number 3 passed to Replace_CarName.
  user.CarID = 1;
  html = msgs.Replace_UserTypePicById(html, 60);
  html = msgs.Replace_UserTypeNameText(html, groups.GetGroupName(60));
  html = msgs.Replace_NickNameIDA(html, user);
  html = msgs.Replace_CarPicPath(html, user);
  html = msgs.Replace_CarName(html, 3);
  const std::string s = plat::ToUtf8(html);
  EXPECT_NE(s.find("宝马"), std::string::npos) << s;
  EXPECT_NE(s.find("小明(12345)"), std::string::npos) << s;
  // The sign comes from the 60 passed to Replace_UserTypePicById above, not from a group set on
  // the user.
  EXPECT_NE(plat::AsciiLower(s).find("icon/u_60.gif"), std::string::npos) << s;
  const std::string car = "{APPDIR}\\Car\\car1.gif";
  // Checked in the text and then on disk in two steps: the line keeps the mark and backslashes,
  // while the file is found through kApp.
  ASSERT_NE(s.find(car), std::string::npos) << s;
  EXPECT_TRUE(fs::is_regular_file(plat::ResolvePath(kApp + "Car/car1.gif")));
  EXPECT_EQ(Unfilled(s), std::string::npos) << s;
}

}  // namespace
