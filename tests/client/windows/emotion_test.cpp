// The emoticon picker on headless windows and the virtual clock, over an
// Emotion folder of the test's own (solid-colour pictures, so that every
// cell can be probed): which numbers each group offers, loading once, who
// may pick a noble emoticon, what the selection handler gets, hiding on
// deactivation, and the cells as drawn (white ground, frames, the small
// picture first, transparency, centring and the stretch inset, the hovered
// animation by its frame delays); and the emoticons of the built folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../support/lsan_fonts.h"  // the skin lays out text with pango
#include "uEmotionForm2.h"
#include "uEmotionForm2SkinMng.h"
#include "uDataMng.h"
#include "uUserMng.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "vg_buttons.h"
#include "vg_vclhosts.h"
#include "vg_vcltree.h"
#include "windows_fixture.h"

using winfix::WindowsFixture;

namespace {

constexpr Cardinal kOwnID = 10001;
constexpr std::uint32_t kRed = 0xFFE02020u, kBlue = 0xFF2040E0u, kGreen = 0xFF20B040u, kMagenta = 0xFFD020D0u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kCell = 30;       // cells of groups 0-5 in the test's description
constexpr int kNobleCell = 40;  // cells of the noble group

// A GIF of solid frames (colour, delay in hundredths of a second), each a
// whole w x h picture. Every pixel is a code of its own, with a clear code
// after each two, so the code width never grows: any decoder reads it.
std::vector<Byte> SolidGif(int w, int h, const std::vector<std::pair<std::uint32_t, int>>& frames) {
  std::vector<Byte> g = {'G', 'I', 'F', '8', '9', 'a'};
  auto u16 = [&g](int v) {
    g.push_back(Byte(v & 0xFF));
    g.push_back(Byte((v >> 8) & 0xFF));
  };
  u16(w);
  u16(h);
  g.push_back(0x80 | 0x70 | 1);  // a global table of 4 colours
  g.push_back(0);
  g.push_back(0);
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t c = i < int(frames.size()) ? frames[std::size_t(i)].first : 0;
    g.push_back(Byte(c >> 16));
    g.push_back(Byte(c >> 8));
    g.push_back(Byte(c));
  }
  for (std::size_t f = 0; f < frames.size(); ++f) {
    g.insert(g.end(), {0x21, 0xF9, 4, 0x00});
    u16(frames[f].second);
    g.insert(g.end(), {0, 0});
    g.push_back(0x2C);
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    g.push_back(0);
    g.push_back(2);  // minimum code size
    std::vector<Byte> data;
    unsigned acc = 0, bits = 0;
    auto put = [&](unsigned code) {
      acc |= code << bits;
      bits += 3;
      while (bits >= 8) {
        data.push_back(Byte(acc & 0xFF));
        acc >>= 8;
        bits -= 8;
      }
    };
    for (int i = 0; i < w * h; ++i) {
      if (i % 2 == 0) put(4);
      put(unsigned(f));
    }
    put(5);
    if (bits) data.push_back(Byte(acc & 0xFF));
    for (std::size_t i = 0; i < data.size(); i += 255) {
      const std::size_t n = std::min<std::size_t>(255, data.size() - i);
      g.push_back(Byte(n));
      g.insert(g.end(), data.begin() + std::ptrdiff_t(i), data.begin() + std::ptrdiff_t(i + n));
    }
    g.push_back(0);
  }
  g.push_back(0x3B);
  return g;
}

// A w x h PNG: the left half in colour, the right half fully transparent.
std::vector<Byte> HalfPng(int w, int h, std::uint32_t colour) {
  plat::Bitmap32 b;
  EXPECT_TRUE(b.Resize(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Row(y)[x] = x < w / 2 ? colour : 0x00000000u;
  return plat::EncodePng(b);
}

class EmotionTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    vgRegisterV4Classes();  // the skin's icon grids
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 740});
    // The built Emotion folder gives way to the test's own.
    emotion = dir.path() / "Emotion";
    std::filesystem::remove_all(emotion);
    std::filesystem::create_directories(emotion / "small");
    WriteDescription();
    Gif(1000, SolidGif(20, 20, {{kRed, 10}, {kBlue, 30}}));
    Gif(1001, SolidGif(20, 20, {{kGreen, 10}}));
    Write(emotion / "small" / "1001.png", HalfPng(20, 20, kMagenta));
    Gif(1002, SolidGif(60, 60, {{kGreen, 10}, {kBlue, 10}}));
    for (Integer n : {1200, 1201, 2000, 6200, 6201, 7000, 7300, 7301, 8000}) Gif(n, SolidGif(20, 20, {{kRed, 10}}));
    // A folder of a picture's name is no picture.
    std::filesystem::create_directories(emotion / "3000.gif");
    Start({{"一线", "127.0.0.1"}});
    session->UserID = kOwnID;
    users = std::make_unique<TUserMng>(groups, gifts);
    owner = std::make_unique<plat::Form>();
    owner->SetBounds(300, 300, 400, 300);
    owner->Show(plat::Activation::Activate);
  }
  void TearDown() override {
    picker.reset();
    owner.reset();
    users.reset();
    plat::GuiLoop().ProcessPending();
    WindowsFixture::TearDown();
  }
  void WriteDescription() {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><Group>\n";
    for (int g = 0; g < 7; ++g) {
      const int side = g == 6 ? kNobleCell : kCell;
      x += "<Item_" + std::to_string(g) + " Caption=\"组" + std::to_string(g) + "\" ItemWidth=\"" +
           std::to_string(side) + "\" ItemHeight=\"" + std::to_string(side) + "\" ColumnCount=\"4\"/>\n";
    }
    x += "</Group><Hint><ID_1000 Hint=\"红\"/><ID_2000 Hint=\"二\"/><ID_7000 Hint=\"贵\"/></Hint></root>\n";
    fixture::WriteFile(emotion / "Emotion.xml", x);
  }
  void Write(const std::filesystem::path& p, const std::vector<Byte>& bytes) {
    ASSERT_TRUE(plat::WriteFileBytes(p.string(), bytes));
  }
  void Gif(Integer n, const std::vector<Byte>& bytes) { Write(emotion / (std::to_string(n) + ".gif"), bytes); }
  void SetOwnUser(Byte type, Byte vip) {
    TRoomUserInfo r;
    r.UserID = kOwnID;
    r.UserType = type;
    r.VipType = vip;
    users->Del(kOwnID);
    users->Add(r);
  }
  TEmotionForm2& Picker() {
    if (!picker) {
      picker = std::make_unique<TEmotionForm2>(owner.get(), *users, *session);
      picker->LoadEmotions();
    }
    return *picker;
  }
  // Shows the picker as a caller does: placed, a handler that records,
  // then shown with the activation.
  void ShowPicker() {
    TEmotionForm2& p = Picker();
    p.SetBounds(320, 100, p.Width(), p.Height());
    p.SetOnSelEmotion([this](TEmotionForm2* Sender, Integer Number, const UnicodeString& File) {
      EXPECT_EQ(Sender, picker.get());
      picks.emplace_back(Number, File);
    });
    p.Show(plat::Activation::Activate);
    Draw();
  }
  void Draw() {
    plat::GuiLoop().ProcessPending();
    Picker().GetWindow().Update();
  }
  std::vector<Integer> Items(int group) {
    std::vector<Integer> ids;
    TvgVclIconView& g = Picker().Grid(group);
    for (int r = 0; r < g.Tree().RowCount(); ++r)
      for (int c = 0; c < std::max(g.GetColumnCount(), 1); ++c)
        if (const TItemData d = g.SlotItem(r, c); d.ID) ids.push_back(d.ID);
    return ids;
  }
  // Where a cell's (x, y) lies in the picker's window.
  void CellPoint(int group, int index, int x, int y, int& wx, int& wy) {
    TvgVclIconView& g = Picker().Grid(group);
    int ox = 0, oy = 0;
    g.Tree().OriginInForm(ox, oy);
    const int cols = g.GetColumnCount();
    wx = ox + (index % cols) * g.GetItemWidth() + x;
    wy = oy + (index / cols) * g.GetItemHeight() + y;
  }
  std::uint32_t CellPixel(int group, int index, int x, int y) {
    int wx = 0, wy = 0;
    CellPoint(group, index, x, y, wx, wy);
    return Picker().GetWindow().Surface().Row(wy)[wx];
  }
  void ClickCell(int group, int index) {
    int wx = 0, wy = 0;
    CellPoint(group, index, kCell / 2, kCell / 2, wx, wy);
    plat::headless::Click(Picker().GetWindow(), wx, wy);
    plat::GuiLoop().ProcessPending();
  }
  void HoverCell(int group, int index) {
    int wx = 0, wy = 0;
    CellPoint(group, index, 3, 3, wx, wy);
    plat::headless::MouseMove(Picker().GetWindow(), wx, wy);
    Draw();
  }
  UnicodeString PictureFile(Integer n) {
    return plat::FromUtf8(dir.app()) + u"Emotion\\" + plat::FromUtf8(std::to_string(n)) + u".gif";
  }

  std::filesystem::path emotion;
  TUserGroupMng groups;
  TGiftInfoMng gifts;
  std::unique_ptr<TUserMng> users;
  std::unique_ptr<plat::Form> owner;
  std::unique_ptr<TEmotionForm2> picker;
  std::vector<std::pair<Integer, UnicodeString>> picks;
};

// ---- Loading ---------------------------------------------------------------------------------

TEST_F(EmotionTest, EachGroupOffersItsRangeOnceWhateverTheLoads) {
  TEmotionForm2& p = Picker();
  EXPECT_TRUE(p.Loaded());
  p.LoadEmotions();
  p.LoadEmotions();
  const std::map<int, std::vector<Integer>> expected = {
      {0, {1000, 1001, 1002, 1200}}, {1, {2000}}, {2, {}}, {3, {}}, {4, {}}, {5, {6200}}, {6, {7000, 7300}}};
  for (const auto& [group, ids] : expected) EXPECT_EQ(Items(group), ids) << "group " << group;
  // Hints for groups 0-5 only.
  EXPECT_EQ(p.Grid(0).SlotItem(0, 0).Hint, u"红");
  EXPECT_EQ(p.Grid(1).SlotItem(0, 0).Hint, u"二");
  EXPECT_EQ(p.Grid(6).SlotItem(0, 0).Hint, u"");
  // The description's captions, cells and columns; the first tab shows.
  auto* tab = dynamic_cast<TvgCustomButton*>(p.Skin().Tab[3]);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->Text(), u"组3");
  EXPECT_EQ(p.Grid(6).GetItemWidth(), kNobleCell);
  EXPECT_EQ(p.Grid(0).GetItemHeight(), kCell);
  EXPECT_EQ(p.Grid(0).GetColumnCount(), 4);
  EXPECT_EQ(p.ShownGroup(), 0);
  EXPECT_TRUE(p.Skin().VT[0]->Visible());
  EXPECT_FALSE(p.Skin().VT[6]->Visible());
  // A tab's click shows its grid alone and presses it alone.
  p.Skin().Tab[6]->Click();
  EXPECT_EQ(p.ShownGroup(), 6);
  for (int g = 0; g < TEmotionForm2::kGroupCount; ++g) {
    EXPECT_EQ(p.Skin().VT[std::size_t(g)]->Visible(), g == 6) << g;
    EXPECT_EQ(dynamic_cast<TvgCustomButton*>(p.Skin().Tab[std::size_t(g)])->IsPressed(), g == 6) << g;
  }
  // The size comes from the skin's background; borderless above the rest.
  EXPECT_EQ(p.Width(), int(p.Skin().bg->Width()));
  EXPECT_EQ(p.Height(), int(p.Skin().bg->Height()));
}

TEST_F(EmotionTest, WithoutTheDescriptionThePicturesStillLoad) {
  std::filesystem::remove(emotion / "Emotion.xml");
  TEmotionForm2& p = Picker();
  EXPECT_EQ(Items(0), (std::vector<Integer>{1000, 1001, 1002, 1200}));
  EXPECT_EQ(p.Grid(0).SlotItem(0, 0).Hint, u"");
  EXPECT_EQ(dynamic_cast<TvgCustomButton*>(p.Skin().Tab[0])->Text(), u"");
}

TEST_F(EmotionTest, ASkinWithoutARequiredObjectNamesIt) {
  const auto file = dir.path() / "skin" / "ui" / "EmotionForm2.UI";
  std::string original;
  {
    std::ifstream in(file, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The object's block taken out, or its class changed.
  auto without = [&original](const std::string& name) {
    const std::size_t at = original.find("  object " + name + ":");
    const std::size_t end = original.find("\n  end\n", at);
    return original.substr(0, at) + original.substr(end + 7);
  };
  auto retyped = [&original](const std::string& name) {
    std::string t = original;
    const std::string head = "object " + name + ": TvgIconView";
    return t.replace(t.find(head), head.size(), "object " + name + ": TvgRectangle");
  };
  const std::pair<std::string, std::string> cases[] = {
      {without("Tab4"), "Tab4 未找到"}, {without("VT3"), "VT3 未找到"}, {retyped("VT5"), "VT5 未找到"},
      {without("bg"), "bg 未找到"},     {without("tab_bg"), ""},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(error);
    fixture::WriteFile(file, text);
    std::string thrown;
    try {
      TEmotionForm2 p(owner.get(), *users, *session);
    } catch (const ESkinError& e) {
      thrown = e.what();
    }
    EXPECT_EQ(thrown, error);
  }
}

// ---- Picking ---------------------------------------------------------------------------------

TEST_F(EmotionTest, NobleEmoticonsOnlyForNobleTypesOthersForAll) {
  struct Case {
    Byte Type, Vip;
    int Group, Index;  // the cell clicked
    Integer Number;
    bool Picked;
  };
  const Case cases[] = {
      {52, 0, 6, 0, 7000, false}, {53, 0, 6, 0, 7000, true},  {58, 0, 6, 1, 7300, true},
      {59, 62, 6, 0, 7000, false}, {0, 63, 6, 1, 7300, true}, {0, 68, 6, 0, 7000, true},
      {0, 69, 6, 0, 7000, false}, {52, 0, 0, 0, 1000, true},  {0, 0, 1, 0, 2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.Type) << ", vip " << int(c.Vip) << ", " << c.Number);
    SetOwnUser(c.Type, c.Vip);
    picks.clear();
    plat::HeadlessDialogBackend().Reset();
    ShowPicker();
    Picker().ShowGroup(c.Group);
    Draw();
    ClickCell(c.Group, c.Index);
    if (c.Picked) {
      ASSERT_EQ(picks.size(), 1u);
      EXPECT_EQ(picks[0].first, c.Number);
      EXPECT_EQ(picks[0].second, PictureFile(c.Number));
      EXPECT_FALSE(Picker().Visible()) << "a pick hides the picker";
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_TRUE(picks.empty());
      EXPECT_EQ(Boxes(), std::vector<UnicodeString>{u"您的等级不够，不能使用该表情"});
      EXPECT_TRUE(Picker().Visible()) << "the refusal leaves the picker open";
      EXPECT_EQ(plat::ActiveWindow(), &Picker().GetWindow());
    }
    Picker().Hide();
  }
}

TEST_F(EmotionTest, NothingForAnEmptyCellOrAUserNotInTheRoom) {
  // Not in the user table: no pick, no box, the picker stays.
  ShowPicker();
  ClickCell(0, 0);
  EXPECT_TRUE(picks.empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Picker().Visible());
  // An empty cell.
  SetOwnUser(60, 60);
  Picker().ShowGroup(1);
  Draw();
  ClickCell(1, 2);
  EXPECT_TRUE(picks.empty());
  EXPECT_TRUE(Picker().Visible());
  Picker().ShowGroup(0);
  Draw();
  // The last handler set gets the choice.
  std::vector<Integer> other;
  Picker().SetOnSelEmotion([&other](TEmotionForm2*, Integer n, const UnicodeString&) { other.push_back(n); });
  ClickCell(0, 1);
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(other, std::vector<Integer>{1001});
}

TEST_F(EmotionTest, AnotherWindowsActivationHidesItWithoutACall) {
  SetOwnUser(60, 0);
  ShowPicker();
  HoverCell(0, 0);
  ASSERT_TRUE(Picker().Gif().Animating());
  ASSERT_EQ(plat::ActiveWindow(), &Picker().GetWindow());
  plat::headless::Activate(owner->GetWindow());
  plat::GuiLoop().ProcessPending();
  EXPECT_FALSE(Picker().Visible());
  EXPECT_TRUE(picks.empty());
  EXPECT_FALSE(Picker().Gif().Animating()) << "a hidden picker plays nothing";
  EXPECT_EQ(Picker().HotNumber(), 0);
  // Shown again, it works as before.
  ShowPicker();
  ClickCell(0, 0);
  EXPECT_EQ(picks.size(), 1u);
}

// ---- Drawing ---------------------------------------------------------------------------------

TEST_F(EmotionTest, CellsAreWhiteFramedAndShowTheSmallPictureFirst) {
  ShowPicker();
  const std::uint32_t frame = TEmotionForm2::kFrameColor;
  EXPECT_EQ(frame, 0xFFD3E4F0u);
  // 1000: the GIF's first frame (20 x 20, red), centred in the 30-pixel cell.
  EXPECT_EQ(CellPixel(0, 0, 0, 0), frame);
  EXPECT_EQ(CellPixel(0, 0, kCell - 1, kCell - 1), frame);
  EXPECT_EQ(CellPixel(0, 0, 4, 4), kWhite);
  EXPECT_EQ(CellPixel(0, 0, 5, 5), kRed);
  EXPECT_EQ(CellPixel(0, 0, 24, 24), kRed);
  EXPECT_EQ(CellPixel(0, 0, 25, 25), kWhite);
  // 1001: the small picture, not the GIF; its transparent half shows white.
  EXPECT_EQ(CellPixel(0, 1, 6, 15), kMagenta);
  EXPECT_EQ(CellPixel(0, 1, 20, 15), kWhite);
  // 1002: 60 x 60 does not fit: stretched into the cell less 2 pixels a side.
  EXPECT_EQ(CellPixel(0, 2, 1, 1), kWhite);
  EXPECT_EQ(CellPixel(0, 2, 2, 2), kGreen);
  EXPECT_EQ(CellPixel(0, 2, kCell - 3, kCell - 3), kGreen);
  EXPECT_EQ(CellPixel(0, 2, kCell - 2, kCell - 2), kWhite);
  EXPECT_EQ(CellPixel(0, 2, kCell - 1, kCell - 1), frame);
  // An empty cell (group 1 holds one emoticon in a row of four): white in
  // its frame.
  Picker().ShowGroup(1);
  Draw();
  EXPECT_EQ(CellPixel(1, 0, 15, 15), kRed);
  EXPECT_EQ(CellPixel(1, 2, kCell / 2, kCell / 2), kWhite);
  EXPECT_EQ(CellPixel(1, 2, 0, kCell / 2), frame);
}

TEST_F(EmotionTest, TheHoveredCellPlaysItsAnimationByItsFrameDelays) {
  ShowPicker();
  const std::uint32_t hot = TEmotionForm2::kHotFrameColor;
  EXPECT_EQ(hot, 0xFF4CA0D9u);
  HoverCell(0, 0);
  EXPECT_EQ(Picker().HotNumber(), 1000);
  EXPECT_EQ(plat::headless::HintText(Picker().GetWindow()), u"红") << "the hovered emoticon's hint";
  EXPECT_EQ(CellPixel(0, 0, 0, 0), hot);
  EXPECT_EQ(CellPixel(0, 1, 0, 0), TEmotionForm2::kFrameColor) << "the other cells are not hot";
  EXPECT_EQ(CellPixel(0, 0, 15, 15), kRed);
  // Frame 0 shows 100 ms, frame 1 300 ms, then again from the start.
  const std::pair<std::uint32_t, std::uint32_t> steps[] = {{99, kRed}, {1, kBlue}, {299, kBlue}, {1, kRed}};
  for (const auto& [ms, colour] : steps) {
    plat::GuiManualLoop().RunFor(ms);
    Draw();
    EXPECT_EQ(CellPixel(0, 0, 15, 15), colour) << "after " << ms << " ms more";
  }
  // The hot GIF larger than its cell is stretched like its picture.
  HoverCell(0, 2);
  EXPECT_EQ(plat::headless::HintText(Picker().GetWindow()), u"") << "1002 has no hint";
  EXPECT_EQ(CellPixel(0, 2, 2, 2), kGreen);
  plat::GuiManualLoop().RunFor(100);
  Draw();
  EXPECT_EQ(CellPixel(0, 2, 2, 2), kBlue);
  EXPECT_EQ(CellPixel(0, 2, 1, 1), kWhite);
  EXPECT_EQ(CellPixel(0, 2, 0, 0), hot);
  EXPECT_EQ(CellPixel(0, 0, 0, 0), TEmotionForm2::kFrameColor) << "the old hot cell is plain again";
  EXPECT_EQ(CellPixel(0, 0, 15, 15), kRed);
  // Off the grid: nothing plays and no cell is hot.
  plat::headless::Leave(Picker().GetWindow());
  Draw();
  EXPECT_FALSE(Picker().Gif().Animating());
  EXPECT_EQ(CellPixel(0, 2, 0, 0), TEmotionForm2::kFrameColor);
}

// ---- The built Emotion folder ------------------------------------------------------------------

// The emoticons the asset build draws, read by the picker and its player:
// eight in each of the first six groups, four noble ones, every animation
// of four frames with their delays, the captions and hints.
class EmotionAssetsTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    vgRegisterV4Classes();
    Start({{"一线", "127.0.0.1"}});
  }
};

TEST_F(EmotionAssetsTest, TheBuiltEmoticonsLoadAndPlay) {
  TUserGroupMng groups;
  TGiftInfoMng gifts;
  TUserMng users(groups, gifts);
  plat::Form owner;
  TEmotionForm2 picker(&owner, users, *session);
  picker.LoadEmotions();
  for (int g = 0; g < TEmotionForm2::kGroupCount; ++g) {
    SCOPED_TRACE(testing::Message() << "group " << g);
    TvgVclIconView& grid = picker.Grid(g);
    const bool noble = g == TEmotionForm2::kGroupCount - 1;
    // The first group also holds the bull game's emoticons (1008 to 1108),
    // which share the program folder's Emotion folder.
    ASSERT_EQ(grid.ItemCount(), noble ? 4 : g == 0 ? 109 : 8);
    EXPECT_FALSE(dynamic_cast<TvgCustomButton*>(picker.Skin().Tab[std::size_t(g)])->Text().empty());
    EXPECT_GT(grid.GetItemWidth(), 0);
    EXPECT_GT(grid.GetColumnCount(), 0);
    // The room's own drawings (the bull game's are checked with its assets).
    for (int i = 0; i < (noble ? 4 : 8); ++i) {
      const TItemData item = grid.SlotItem(i / grid.GetColumnCount(), i % grid.GetColumnCount());
      EXPECT_EQ(item.ID, (g + 1) * 1000 + i);
      EXPECT_EQ(item.Hint.empty(), noble) << item.ID;
      TEmotionGif gif;
      ASSERT_TRUE(gif.LoadFromFile(plat::ResolvePath(TEmotionForm2::GifName(item.ID)))) << item.ID;
      EXPECT_EQ(gif.FrameCount(), 4) << item.ID;
      EXPECT_LE(gif.Width(), grid.GetItemWidth()) << item.ID;
      for (int f = 0; f < gif.FrameCount(); ++f) EXPECT_GE(gif.FrameDelay(f), 100u) << item.ID;
      EXPECT_EQ(gif.Frame().Row(0)[0] >> 24, 0u) << item.ID << ": clear around the drawing";
    }
  }
  // Still pictures for the first group and the noble one.
  for (Integer n : {1000, 1007, 7000, 7003})
    EXPECT_TRUE(std::filesystem::is_regular_file(plat::ResolvePath(TEmotionForm2::SmallName(n)))) << n;
}

}  // namespace
