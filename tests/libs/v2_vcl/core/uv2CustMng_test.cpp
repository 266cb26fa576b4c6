// The skin manager of the XML layouts, headless: layouts from disk and from
// the skin archive (tests/fixtures/v2/layouts.py), the order properties are
// applied in, relayout, painting, the tick, mouse and key routing, form
// dragging and resizing, the mask, design mode and handlers that free what
// the walks hold. The virtual clock drives the tick; message boxes are
// recorded; log lines are read from the local monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "clock.h"
#include "dialogs.h"
#include "gfx.h"
#include "lsan_fonts.h"  // the hint window draws text
#include "loop.h"
#include "py_fixture.h"
#include "text.h"
#include "uv2CustMng.h"
#include "uv2HintWindow.h"
#include "v2_layout_objects.h"
#include "v2_skins.h"
#include "v2_log_monitor.h"
#include "vg_resmanager.h"
#include "window.h"

using plat::MouseButton;

namespace {

// The skin folder, made once for the program.
const std::string& SkinDir() {
  // Both statics are built on the first call, dir before made, because the script writes into dir.
  // If the script fails, made is empty, and SetUp reports that instead of letting each test fail
  // on missing files.
  static fixture::TempDir dir;
  static const std::string made = [] {
    const std::string cmd = fixture::Python() + " " +
                            fixture::Quote(std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/v2/layouts.py") + " " +
                            fixture::Quote(dir.path().string());
    return std::system(cmd.c_str()) == 0 ? dir.path().string() : std::string();
  }();
  return made;
}

std::vector<Byte> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A manager that tells the order of its tick's last steps.
class TOrderMng : public Tv2CustMng {
 public:
  // Null until a test sets it; the override then does nothing, so the manager can be used before
  // the test has a list.
  std::vector<std::string>* Events = nullptr;

 protected:
  void DoAniPainted() override {
    if (Events) Events->push_back("painted");
  }
};

// The form stands at 100,80 on a virtual screen with a virtual clock, and the manager fills its
// client area. Window coordinates and manager coordinates are therefore the same in the mouse
// helpers, and time passes only when a test moves it.
class V2MngTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plat::UseUiBackend(plat::UiBackend::Headless);
    // Layouts name their classes as text, so the test classes have to be registered before the
    // first load can create them.
    RegisterLayoutObjects();
  }

  void SetUp() override {
    ASSERT_FALSE(SkinDir().empty()) << "tests/fixtures/v2/layouts.py failed";
    plat::UseVirtualClock(100000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetDialogBackend(nullptr);
    plat::HeadlessDialogBackend().Reset();
    plat::headless::SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 984});
    plat::headless::SetPointerPos(0, 0);
    // The trailing slash is needed, as relative paths are appended to AppPath directly.
    v4Func.AppPath = plat::FromUtf8(SkinDir() + "/");
    v4Func.IsReleaseMode = true;
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
    form = std::make_unique<plat::Form>();
    // The small starting size shows in later numbers: a formula H-10 first gives 0, and a layout
    // that must not size the form leaves its width at 10.
    form->SetBounds(100, 80, 10, 10);
    mng = MakeMng();
    mng->SetAlign(plat::Control::Align::Client);
    mng->SetParent(form.get());
    // The weak pointer expires when the manager is freed. A test that replaces mng has to take a
    // new one, or TearDown will take the manager for gone and not free it.
    life = mng->Watch();
  }

  void TearDown() override {
    // Several tests free the manager in a handler, so it is deleted only while the watch is alive.
    // The form does not own it, hence the explicit delete.
    if (!life.expired()) delete mng;
    form.reset();
    v2FreeHintWindow();
  }

  virtual Tv2CustMng* MakeMng() { return new Tv2CustMng; }

  // Loads the archive's copy by its path below the program folder. A failed ASSERT here leaves
  // only this helper, not the calling test, which then goes on with whatever is loaded.
  void LoadSample() {
    mng->LoadFromXmlFile(v4Func.AppPath + u"skin\\ui\\sample\\sample.xml");
    ASSERT_EQ(mng->ObjList().size(), 5u);
  }
  void Load(std::string_view xml) { mng->LoadFromStream(Bytes(xml)); }
  // Gives null both for a missing name and for an object of another class, so a caller that
  // expects a panel has to name TFixPanel.
  template <class T = TFixFill>
  T* Obj(std::string_view name) {
    return dynamic_cast<T*>(mng->FindObjByName(name));
  }
  std::vector<UnicodeString> Messages() const {
    std::vector<UnicodeString> out;
    for (const auto& m : plat::HeadlessDialogBackend().Messages()) out.push_back(m.Text);
    return out;
  }
  // Reads the manager's own bitmap as 0xAARRGGBB, without a range check; the point has to lie
  // inside the current size.
  std::uint32_t Pixel(int x, int y) { return mng->Bitmap().Row(y)[x]; }
  plat::Window& Win() { return form->GetWindow(); }
  void Move(int x, int y) { plat::headless::MouseMove(Win(), x, y); }
  void Down(int x, int y, MouseButton b = MouseButton::Left) { plat::headless::MouseDown(Win(), b, x, y); }
  void Up(int x, int y, MouseButton b = MouseButton::Left) { plat::headless::MouseUp(Win(), b, x, y); }
  void Run(std::uint32_t ms) { plat::GuiManualLoop().RunFor(ms); }

  std::unique_ptr<plat::Form> form;
  Tv2CustMng* mng = nullptr;
  std::weak_ptr<const void> life;
};

// Pixels hold the alpha in the top byte, while the colour text in the layouts puts it in the last
// two digits.
constexpr std::uint32_t kBack = 0xFF203040u, kRed = 0xFFC00000u, kGreen = 0xFF00C000u;

// ---- loading ------------------------------------------------------------------------------

TEST_F(V2MngTest, SampleFromTheArchiveFillsTheFormAndPaintsAtTheFormulaPlaces) {
  LoadSample();
  EXPECT_EQ(mng->Mode(), v2mSizeForm);
  EXPECT_EQ(mng->Name(), "SampleMng");
  EXPECT_EQ(mng->SkinPath(), u"skin\\ui\\sample\\");
  // Only the size comes from the layout: the corner stays at 100,80, and 400 x 300 is added to it.
  EXPECT_EQ(form->BoundsRect(), (plat::Rect{100, 80, 500, 380})) << "the layout sizes its form";
  EXPECT_EQ(mng->BoundsRect(), (plat::Rect{0, 0, 400, 300}));
  EXPECT_EQ(Obj("right_box")->DispRect(), (plat::Rect{300, 80, 360, 140})) << "W-100 of 400";
  EXPECT_EQ(Obj<TFixPanel>("panel")->DispRect(), (plat::Rect{20, 60, 380, 260}));
  EXPECT_EQ(Pixel(5, 40), kBack);
  EXPECT_EQ(Pixel(50, 90), kRed);
  EXPECT_EQ(Pixel(300, 80), kGreen);
  // The box starts at x 300, so its neighbour at 299 has to show the panel; a layout that is one
  // pixel off would fail here or in the line before.
  EXPECT_EQ(Pixel(299, 80), v2test::kNine[4]) << "the panel's stretched centre beside the box";
  EXPECT_EQ(Pixel(20, 60), v2test::kNine[0]) << "the panel's top-left corner";
  EXPECT_EQ(Pixel(379, 259), v2test::kNine[8]) << "its bottom-right corner";
  EXPECT_TRUE(Messages().empty());
}

TEST_F(V2MngTest, RootSettingsAndSizesTable) {
  // Width and height are judged separately, and each falls back to its own default, 800 or 600,
  // when the text is not a plain number or lies outside 0 to 16384. Blanks around the digits spoil
  // a size.
  struct Case {
    const char* root;
    Integer w, h;
  } cases[] = {
      {R"(<L Mode="2"/>)", 800, 600},
      {R"(<L Mode="2" Width="abc" Height="20"/>)", 800, 20},
      {R"(<L Mode="2" Width="16385" Height="-1"/>)", 800, 600},
      {R"(<L Mode="2" Width="16384" Height="2"/>)", 16384, 2},
      {R"(<L Mode="2" Width="0" Height="0"/>)", 0, 0},
      {R"(<L Mode="2" Width=" 12" Height="12 "/>)", 800, 600},
      {R"(<L Mode="+1" Width="30" Height="40"/>)", 30, 40},
  };
  // The rows share one manager, so the row after the 0 x 0 one also shows that a bad size takes
  // the default and does not keep the last size.
  for (const auto& c : cases) {
    Load(c.root);
    EXPECT_EQ(mng->Width(), c.w) << c.root;
    EXPECT_EQ(mng->Height(), c.h) << c.root;
    EXPECT_EQ(mng->Bitmap().Width, c.w) << c.root;
  }
  Load(R"(<L Mode="2" Color="#10203040" SkinPath="x\" Width="5" Height="5"/>)");
  // The text reads red 10, green 20, blue 30, alpha 40; the value has the alpha in front, which
  // gives 0x40102030.
  EXPECT_EQ(mng->ColorValue(), 0x40102030u);
  EXPECT_EQ(Pixel(0, 0), 0x40102030u);
  EXPECT_EQ(mng->SkinPath(), u"x\\");
  Load(R"(<L Mode="2" Width="5" Height="5"/>)");
  EXPECT_EQ(mng->SkinPath(), u"") << "a missing SkinPath empties it";
  EXPECT_EQ(mng->Color(), "#10203040") << "a missing Color keeps it";
}

TEST_F(V2MngTest, ABadDocumentOrModeIsLoggedAndLeavesTheManagerCleared) {
  // The monitor has to be open before the first load, as it can only hear lines that are written
  // while it listens.
  TLogMonitor log;
  ASSERT_TRUE(log.Opened());
  const char* bad[] = {
      R"(<L Mode="2"><o Class="TFixFill" Name="a"/></L)",           // cut short
      R"(<L Width="10"><o Class="TFixFill" Name="a"/></L>)",        // no Mode
      R"(<L Mode="3"><o Class="TFixFill" Name="a"/></L>)",          // out of range
      R"(<L Mode="-1"><o Class="TFixFill" Name="a"/></L>)",
      R"(<L Mode="x"><o Class="TFixFill" Name="a"/></L>)",
      R"(<L Mode="2" Color="#GG000000"><o Class="TFixFill" Name="a"/></L>)",
      "",
  };
  for (const char* xml : bad) {
    // The sample goes in first each time, so that the empty list afterwards proves the clearing
    // and not merely that nothing was loaded.
    LoadSample();
    Load(xml);
    EXPECT_TRUE(mng->ObjList().empty()) << xml;
  }
  // The root tag takes 12 characters and the element 30, so the cut closing tag starts at offset
  // 42 and the document breaks off at its L, offset 44. Offset 0 belongs to the empty document.
  EXPECT_TRUE(log.WaitFor("layout error at offset 44: ")) << ::testing::PrintToString(log.Lines());
  EXPECT_TRUE(log.WaitFor("layout error at offset 0: "));
  EXPECT_TRUE(log.WaitFor("Mode \"3\" is not 0, 1 or 2"));
  EXPECT_TRUE(log.WaitFor("LoadFromStream Error:"));
  EXPECT_TRUE(Messages().empty()) << "loads never ask the user about a broken document";
}

TEST_F(V2MngTest, PropertiesAreAppliedInDeclarationOrderAncestorsFirst) {
  // The attributes are deliberately out of order, and the names differ from the defaults, so that
  // the recorded writes can only follow the declaration of the properties.
  Load(R"(<L Mode="2">
    <o Class="TFixFill" FillColor="#112233FF" Bottom="50" sBottom="H-10" FontSize="12" Visible="True" Caption="c"
       Name="rec" Left="5" sLeft="7" Top="6" Right="60" FontColor="#FF0000FF" FontName="黑体" FontIsBold="True"
       fillcolor="#000000FF" OnClick="x" IsHitTest="True" Hint="" Tag="7"/></L>)");
  TFixFill* rec = Obj("rec");
  ASSERT_NE(rec, nullptr);
  // Left and Top each move the whole default rectangle of 100 x 100, then Right and Bottom set
  // their edges. sLeft leaves no entry of its own because it goes straight into the rectangle; its
  // 7 first appears in the entry that sBottom causes. The manager takes its new size after the
  // properties, so H-10 gives 0 first and 590 in the relayout.
  const std::vector<std::string> expected = {
      "Caption", "Visible",
      "Rect 5,0,105,100", "Rect 5,6,105,106", "Rect 5,6,60,106", "Rect 5,6,60,50",  // Left, Top, Right, Bottom
      "Rect 7,6,60,0",  // sLeft written in, sBottom against the manager's old height of 10
      "FontSize", "FontName", "FontColor", "FontIsBold",
      "FillColor",  // the class's own property after every inherited one
      "Rect 7,6,60,590",  // the relayout at 800 x 600
  };
  EXPECT_EQ(rec->Writes, expected) << "Name comes first: no write heard the object unnamed";
  // Layout attributes are matched by exact letter case, although SetObjProp itself accepts a
  // property name in any case. The duplicate in small letters is therefore passed over.
  EXPECT_EQ(rec->FillColor(), "#112233FF") << "an attribute in other letter case is not the property";
  EXPECT_EQ(rec->FontName(), u"黑体");
  EXPECT_TRUE(rec->FontIsBold());
  EXPECT_EQ(rec->Tag(), 7);
  EXPECT_TRUE(Messages().empty()) << "the event attribute was never applied";
}

TEST_F(V2MngTest, ElementsTable) {
  struct Case {
    const char* element;
    std::size_t objects;
    // Only the beginning of the box text is given, since the rest comes from the exception; null
    // means that no box may appear.
    const char16_t* message;  // the one message box, or none
  } cases[] = {
      {R"(<o Class="TFixFill" Name="a" Visible="tRuE"/>)", 1, nullptr},
      {R"(<o Class="TFixFill" Name="a" Visible="1"/>)", 1, u"set att error att:Visible Value:1 Message:"},
      {R"(<o Class="TFixFill" Name="a" Left="x9"/>)", 1, nullptr},  // integers: 0 for other text
      {R"(<o Class="Tv2Nothing" Name="n"/>)", 0, u"Create obj Error:Name:n E:Class Tv2Nothing not found"},
      {R"(<o Class="TvgResManager" Name="r"/>)", 0,
       u"Create obj Error:Name:r E:Class TvgResManager is not a skinned object class"},
      {R"(<o Name="n"/>)", 0, u"Create obj Error:Name:n E:Class  not found"},
      {R"(<o Class="tfixfill" Name="a"/>)", 1, nullptr},  // class names in any letter case
  };
  // The class is registered so that its row is refused for not being a skinned object class;
  // unregistered, it would only repeat the row for a class that is not found.
  vgRegisterClass(TvgResManager::StaticClass());
  for (const auto& c : cases) {
    plat::HeadlessDialogBackend().Reset();
    // A good element follows the one under test, so the expected count is one more than the row
    // says. A refused property costs a message box but not the object, while a refused class costs
    // the object.
    Load(std::string(R"(<L Mode="2">)") + c.element + R"(<o Class="TFixFill" Name="after"/></L>)");
    EXPECT_EQ(mng->ObjList().size(), c.objects + 1) << c.element << ": the load goes on after the element";
    const auto msgs = Messages();
    if (!c.message) {
      EXPECT_TRUE(msgs.empty()) << c.element;
    } else {
      ASSERT_EQ(msgs.size(), 1u) << c.element;
      EXPECT_EQ(msgs[0].substr(0, std::u16string_view(c.message).size()), c.message) << c.element;
    }
  }
  Load(R"(<L Mode="2"><o Class="TFixFill" Name="A" Left="x9"/></L>)");
  EXPECT_EQ(Obj("A")->Left(), 0);
}

TEST_F(V2MngTest, TwoElementsOfOneNameMakeOneObjectSetTwice) {
  // The comment and the loose text are skipped, and the tag name x does as well as o. The second
  // element finds the first object by name, whatever the letter case, and sets its properties
  // again instead of creating a new one.
  Load(R"(<L Mode="2"><!-- comment -->text<o Class="TFixFill" Name="twin" FillColor="#010101FF"/>
          <x Class="TFixFill" Name="TWIN" FillColor="#020202FF" Caption="second"/></L>)");
  ASSERT_EQ(mng->ObjList().size(), 1u);
  TFixFill* twin = Obj("twin");
  EXPECT_EQ(twin->FillColor(), "#020202FF");
  EXPECT_EQ(twin->Caption(), u"second");
  EXPECT_EQ(std::count(twin->Writes.begin(), twin->Writes.end(), "FillColor"), 2);
}

TEST_F(V2MngTest, FindByNameFollowsRenamesAndFrees) {
  Load(R"(<L Mode="2"><o Class="TFixFill" Name="one"/><o Class="TFixFill" Name="two"/></L>)");
  TFixFill* one = Obj("one");
  EXPECT_EQ(mng->FindObjByName("ONE"), one);
  EXPECT_EQ(mng->FindObjByName(""), nullptr);
  // The lookup has to follow a rename at once: the old name finds nothing any more and the new one
  // finds the object in any letter case.
  one->SetName("uno");
  EXPECT_EQ(mng->FindObjByName("one"), nullptr);
  EXPECT_EQ(mng->FindObjByName("Uno"), one);
  one->SetName("one");
  one->SetName("two");  // two objects of one name: the first in list order
  EXPECT_EQ(mng->FindObjByName("two"), one);
  // With two objects called two, freeing the first must uncover the second. A lookup that kept one
  // pointer per name would return the freed object or nothing.
  delete one;
  EXPECT_EQ(mng->FindObjByName("two"), mng->ObjList().front());
  EXPECT_EQ(mng->FindObjByName("one"), nullptr);
}

TEST_F(V2MngTest, AFormModeWithoutAFormOnlySizesTheManager) {
  // This manager has no parent, so there is no form to size in mode 1; the load still has to set
  // the manager's own bounds and create the objects.
  auto lone = std::make_unique<Tv2CustMng>();
  lone->LoadFromStream(Bytes(R"(<L Mode="1" Width="120" Height="90"><o Class="TFixFill" Name="a"/></L>)"));
  EXPECT_EQ(lone->BoundsRect(), (plat::Rect{0, 0, 120, 90}));
  EXPECT_EQ(lone->ObjList().size(), 1u);
  // a control layout leaves its form alone
  Load(R"(<L Mode="2" Width="120" Height="90"/>)");
  EXPECT_EQ(form->Width(), 10);
}

TEST_F(V2MngTest, MissingLayoutsAreReportedAndChangeNothing) {
  TLogMonitor log;
  ASSERT_TRUE(log.Opened());
  LoadSample();
  mng->LoadFromXmlFile(v4Func.AppPath + u"skin\\ui\\nothing.xml");
  mng->LoadFromXmlFile(u"big_614401.xml");  // one byte over what the archive hands out
  v4Func.IsReleaseMode = false;
  mng->LoadFromZipFile(u"skin\\ui\\missing.xml");
  v4Func.IsReleaseMode = true;
  // In release mode a missing archive entry is only logged, which is why the four failing loads in
  // this test make three message boxes.
  mng->LoadFromZipFile(u"skin\\ui\\missing.xml");
  EXPECT_EQ(mng->ObjList().size(), 5u) << "the scene stays";
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0], u"xml不存在 skin\\ui\\nothing.xml");
  EXPECT_EQ(msgs[1], u"xml不存在 big_614401.xml");
  // Outside release mode the path is built from the program folder, the SkinPath of the loaded
  // sample and the given name, so the folder part appears twice.
  EXPECT_EQ(msgs[2], u"xml不存在 " + v4Func.AppPath + u"skin\\ui\\sample\\skin\\ui\\missing.xml");
  EXPECT_TRUE(log.WaitFor("SampleMng> v2Mng:xml不存在 skin\\ui\\nothing.xml"));
  EXPECT_TRUE(log.WaitFor("LoadFromZipFile: missing.xml is not in the skin archive"));
}

TEST_F(V2MngTest, TheThreeWaysToALayout) {
  // the archive by the path below the program folder, any letter case
  mng->LoadFromXmlFile(plat::FromUtf8(plat::ToUtf8(v4Func.AppPath)) + u"SKIN\\UI\\Sample\\Sample.XML");
  EXPECT_EQ(mng->ObjList().size(), 5u);
  // With the 614,401 byte entry of the test before, this pins the limit from both sides: 614,400
  // bytes are still handed out, one more is not.
  mng->LoadFromXmlFile(u"big_614400.xml");
  EXPECT_EQ(mng->Width(), 64) << "an entry of 614,400 bytes is handed out";
  // release mode: the bare name in the archive
  mng->LoadFromZipFile(u"some\\other\\folder\\sample.xml");
  // The archive was asked for the bare file name, so the folders in front of it did not matter;
  // none of them exists.
  EXPECT_EQ(mng->ObjList().size(), 5u);
  // otherwise the disk, below the program folder + SkinPath
  Load(R"(<L Mode="2" SkinPath="skin\ui\sample\" Width="5" Height="5"/>)");
  // This way needs the SkinPath that the load just above has set, since only the file name is
  // passed in.
  v4Func.IsReleaseMode = false;
  mng->LoadFromZipFile(u"sample.xml");
  EXPECT_EQ(mng->ObjList().size(), 5u);
  // An empty layout comes first, so that the five objects counted below have to come from the load
  // by full path.
  Load(R"(<L Mode="2" Width="5" Height="5"/>)");
  mng->LoadFromUiFile(plat::FromUtf8(SkinDir()) + u"/skin/ui/sample/sample.xml");
  EXPECT_EQ(mng->ObjList().size(), 5u) << "a name that exists as given";
  EXPECT_TRUE(Messages().empty());
}

// ---- relayout and painting ------------------------------------------------------------------

TEST_F(V2MngTest, ResizingLaysOutAgainAndAFormulaFaultKeepsItsEdge) {
  TLogMonitor log;
  ASSERT_TRUE(log.Opened());
  // The raw string needs its x delimiter because the formula W/(H-100) ends in a bracket and a
  // quote, which would close a plain one.
  Load(R"x(<L Mode="2" Name="M" Width="200" Height="100">
    <o Class="TFixFill" Name="bad" sLeft="10" sTop="W/(H-100)" sRight="W-10" sBottom="40"/>
    <o Class="TFixFill" Name="good" sLeft="W-50" sTop="5" sRight="W" sBottom="H"/></L>)x");
  // At a height of 100 the top formula divides by zero. The fault is logged for that edge alone,
  // so the top stays 0 and right and bottom are still evaluated.
  EXPECT_TRUE(log.WaitFor("M> v2Mng:obj:bad Message:"));
  EXPECT_EQ(Obj("bad")->DispRect(), (plat::Rect{10, 0, 190, 40})) << "top kept, the rest laid out";
  EXPECT_EQ(Obj("good")->DispRect(), (plat::Rect{150, 5, 200, 100}));
  const int resizes = Obj("good")->Resizes;
  mng->SetBounds(0, 0, 300, 120);
  // At 300 x 120 the same formula works: 300/(120-100) is 15. The earlier fault has not switched
  // it off.
  EXPECT_EQ(Obj("bad")->DispRect(), (plat::Rect{10, 15, 290, 40}));
  EXPECT_EQ(Obj("good")->DispRect(), (plat::Rect{250, 5, 300, 120}));
  // One change of size has to bring one resize for each object, not one for each edge.
  EXPECT_EQ(Obj("good")->Resizes, resizes + 1);
  EXPECT_EQ(mng->Bitmap().Width, 300);
}

TEST_F(V2MngTest, AThrowingPaintIsLoggedTwiceAndTheOthersStillPaint) {
  TLogMonitor log;
  ASSERT_TRUE(log.Opened());
  // The object that throws stands between two good ones, so painting has to survive it to reach
  // the last. The first and last overlap at 6,6, which shows that later objects cover earlier
  // ones.
  Load(R"(<L Mode="2" Name="M" Width="40" Height="20" Color="#000000FF">
    <o Class="TFixFill" Name="first" sLeft="0" sTop="0" sRight="10" sBottom="10" FillColor="#FF0000FF"/>
    <o Class="TFixFill" Name="bad" sLeft="10" sTop="0" sRight="20" sBottom="10" PaintFails="True"/>
    <o Class="TFixFill" Name="last" sLeft="5" sTop="5" sRight="30" sBottom="20" FillColor="#0000FFFF"/></L>)");
  EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u);
  EXPECT_EQ(Pixel(6, 6), 0xFF0000FFu) << "the last object ends on top";
  EXPECT_EQ(Pixel(35, 2), 0xFF000000u);
  EXPECT_EQ(Obj("last")->Paints, 1);
  ASSERT_TRUE(log.WaitFor("DoPaintObj bad Error M>:paint refused"));
  // The result is ignored on purpose: the wait only gives the second line time to arrive before
  // After reads what followed the first.
  log.WaitFor("Rect:Left:10 Top:0 Right:20 Bottom:10");
  const auto after = log.After("DoPaintObj bad Error M>:paint refused");
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], "Rect:Left:10 Top:0 Right:20 Bottom:10 Width:10 Height:10");
}

TEST_F(V2MngTest, ParentManagerShowsThrough) {
  Load(R"(<L Mode="2" Width="100" Height="60" Color="#000000FF">
    <o Class="TFixFill" Name="a" sLeft="50" sTop="40" sRight="60" sBottom="50" FillColor="#FF0000FF"/></L>)");
  Tv2CustMng child;
  child.SetParent(form.get());
  // The child's pixel x,y lies over the parent's x+45,y+35. The parent's object starts at 50,40,
  // so it begins at 5,5 in the child.
  child.SetBounds(45, 35, 20, 20);
  child.SetParentMng(mng);
  child.LoadFromStream(Bytes(R"(<L Mode="2" Width="20" Height="20" Color="#00FF00FF">
    <o Class="TFixFill" Name="dot" sLeft="0" sTop="0" sRight="2" sBottom="2" FillColor="#0000FFFF"/></L>)"));
  // Reads the child's bitmap on each call, so it shows the state after the latest repaint.
  const auto at = [&](int x, int y) { return child.Bitmap().Row(y)[x]; };
  EXPECT_EQ(at(0, 0), 0xFF0000FFu) << "own objects on top";
  EXPECT_EQ(at(4, 4), 0xFF000000u) << "the parent's background at (49, 39)";
  EXPECT_EQ(at(5, 5), 0xFFFF0000u) << "the parent's object at (50, 40)";
  EXPECT_EQ(at(19, 19), 0xFF000000u);
  // The child still has this manager as its parent, so the repaint below would reach freed memory
  // if the link were not cleared. The child then falls back to its own green background.
  delete mng;
  child.InvalidateWithObj();
  EXPECT_EQ(at(5, 5), 0xFF00FF00u) << "a freed parent is forgotten";
}

TEST_F(V2MngTest, RepaintCountersGatherChanges) {
  LoadSample();
  TFixFill* box = Obj("left_box");
  // The load has already painted, so the counts are compared with this starting value and not with
  // 0.
  const int paints = box->Paints;
  box->Changed();
  box->Changed();
  EXPECT_EQ(box->Paints, paints) << "a change alone paints nothing";
  mng->Invalidate2();
  EXPECT_EQ(box->Paints, paints + 1);
  EXPECT_EQ(mng->ChangedCount(), 0);
  mng->Invalidate2();
  EXPECT_EQ(box->Paints, paints + 1) << "nothing changed since";
  mng->SetVisible(false);
  mng->InvalidateWithObj();
  EXPECT_EQ(box->Paints, paints + 1) << "a hidden manager does not paint";
}

// ---- the tick ---------------------------------------------------------------------------------

TEST_F(V2MngTest, TickStepsAnimationsThenTimersLastFirstThenRepaintsOnce) {
  delete mng;
  auto* order = new TOrderMng;
  mng = order;
  // The manager from SetUp was just replaced, so the watch has to move to the new one for TearDown
  // to free it.
  life = mng->Watch();
  std::vector<std::string> events;
  order->Events = &events;
  Load(R"(<L Mode="2" Width="50" Height="50"><o Class="TFixFill" Name="a"/></L>)");
  TFixFill* a = Obj("a");
  for (const char* n : {"ani1", "ani2"}) {
    auto* ani = new Tv2AniBase(mng, a, 50, false, true, true);
    // The name is captured by value because n belongs to the loop. AniChanged only raises the
    // count that asks for a repaint, so two animations in one tick can share a single paint.
    ani->SetOnLoop([&events, n, a](TPersistent*) {
      events.push_back(n);
      a->AniChanged();
    });
  }
  for (const char* n : {"t1", "t2"}) {
    auto* t = new Tv2SkinTimer(mng);
    // With an interval of -1 the timer fires on each DoTimer call, even when the clock has not
    // moved, as the second call below shows.
    t->SetInterval(-1);
    t->SetOnTimer([&events, n](TPersistent*) { events.push_back(n); });
  }
  const int paints = a->Paints;
  // The clock is moved by 50 ms and DoTimer is called by hand, so the events below belong to
  // exactly one tick.
  plat::AdvanceVirtualClock(50);
  mng->DoTimer();
  EXPECT_EQ(events, (std::vector<std::string>{"ani2", "ani1", "t2", "t1", "painted"}));
  EXPECT_EQ(a->Paints, paints + 1) << "one repaint for both steps";
  events.clear();
  for (Tv2AniBase* ani : mng->AniList()) ani->SetActive(false);
  mng->DoTimer();
  EXPECT_EQ(events, (std::vector<std::string>{"t2", "t1"})) << "no change, no repaint";
  mng->SetIsDesignMode(true);
  events.clear();
  mng->DoTimer();
  EXPECT_TRUE(events.empty()) << "design mode: no tick";
}

TEST_F(V2MngTest, TheTimerTicksEvery50msAndAWorkerThreadsCountPaintsWithinOneTick) {
  Load(R"(<L Mode="2" Width="50" Height="50"><o Class="TFixFill" Name="a"/></L>)");
  TFixFill* a = Obj("a");
  auto* ani = new Tv2FloatAni(mng);
  ani->SetParent(a);
  ani->SetPropertyName("Left");
  ani->SetStartValue(0);
  ani->SetEndValue(100);
  // The interval equals the tick's 50 ms, so each Run(50) brings one step and Left goes up by one
  // from 0 towards 100.
  ani->SetInterver(50);
  ani->SetActive(true);
  std::vector<Integer> lefts;
  for (int i = 0; i < 4; ++i) {
    Run(50);
    lefts.push_back(a->Left());
  }
  EXPECT_EQ(lefts, (std::vector<Integer>{1, 2, 3, 4})) << "one step a tick";
  ani->SetActive(false);
  // The stopped animation may have left a repaint due; it is used up here, so that the next paint
  // can only come from the worker's count.
  Run(100);
  const int paints = a->Paints;
  // The worker only raises the counter; the painting is left to the next tick on the loop's
  // thread. The join comes before Run, so the order is certain.
  std::thread worker([this] { mng->SetAniChangedCount(1); });
  worker.join();
  Run(50);
  EXPECT_EQ(a->Paints, paints + 1);
  EXPECT_EQ(mng->AniChangedCount(), 0);
}

TEST_F(V2MngTest, ATickFailureIsLoggedAndAHandlerMayFreeTheManager) {
  TLogMonitor log;
  ASSERT_TRUE(log.Opened());
  Load(R"(<L Mode="2" Width="50" Height="50"/>)");
  auto* failing = new Tv2SkinTimer(mng);
  failing->SetInterval(-1);
  failing->SetOnTimer([](TPersistent*) { throw std::runtime_error("timer broke"); });
  mng->DoTimer();
  EXPECT_TRUE(log.WaitFor("Tv2CustMng.DoTimer Error:timer broke"));
  delete failing;
  int later = 0;
  auto* counting = new Tv2SkinTimer(mng);
  counting->SetInterval(-1);
  // Made before the closing timer and therefore stepped after it, since timers run last first. Its
  // count must stay 0, which shows that the walk stops once the manager is gone.
  counting->SetOnTimer([&later](TPersistent*) { ++later; });
  auto* closing = new Tv2SkinTimer(mng);  // listed last: steps first
  closing->SetInterval(-1);
  closing->SetOnTimer([this](TPersistent*) { delete mng; });
  Run(50);
  EXPECT_TRUE(life.expired());
  EXPECT_EQ(later, 0) << "nothing runs after the manager is gone";
  // Time for four more ticks: the freed manager's timer has to be gone from the loop, or it would
  // call into freed memory here.
  Run(200);
}

TEST_F(V2MngTest, InvalidateThreadPaintsOnTheGuiLoopAndAFreedManagerIgnoresIt) {
  Load(R"(<L Mode="2" Width="50" Height="50"><o Class="TFixFill" Name="a"/></L>)");
  const int paints = Obj("a")->Paints;
  std::thread([this] { mng->InvalidateThread(); }).join();
  EXPECT_EQ(Obj("a")->Paints, paints) << "not on the worker";
  plat::GuiLoop().ProcessPending();
  EXPECT_EQ(Obj("a")->Paints, paints + 1);
  // This time the request is still waiting when the manager is deleted, and running the loop must
  // drop it without touching the freed object.
  std::thread([this] { mng->InvalidateThread(); }).join();
  delete mng;
  plat::GuiLoop().ProcessPending();
}

TEST(V2MngCreate, NoTimerLeftStopsTheConstructor) {
  // The second argument leaves the loop without a timer to give. The constructor has to throw, as
  // a manager without its tick would never step animations or repaint for them.
  plat::SelectLoop(plat::LoopBackend::Manual, 0);
  try {
    Tv2CustMng refused;
    FAIL() << "made without its tick";
  } catch (const plat::OutOfResourcesError& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
  // The loop is chosen for the whole process and this test has no fixture, so it puts back one
  // with timers itself.
  plat::SelectLoop(plat::LoopBackend::Manual);
}

// ---- input --------------------------------------------------------------------------------------

TEST_F(V2MngTest, EnterLeaveAndHintSequence) {
  LoadSample();
  form->Show();
  std::vector<std::string> seen;
  for (const char* n : {"left_box", "right_box", "close"}) {
    Obj(n)->OnMouseEnter = [&seen, n](TPersistent*) { seen.push_back(std::string("enter ") + n); };
    Obj(n)->OnMouseLeave = [&seen, n](TPersistent*) { seen.push_back(std::string("leave ") + n); };
  }
  // Each step starts where the one before ended, so the expected events are those of the crossing,
  // with the leave before the enter. In the last step the pointer reaches the form's sizing edge
  // at W-4, which takes it away from the close box although it lies over it.
  struct Step {
    int x, y;
    std::vector<std::string> events;
    plat::Cursor cursor;
  } steps[] = {
      {60, 100, {"enter left_box"}, plat::Cursor::Hand},
      {70, 110, {}, plat::Cursor::Hand},
      {320, 100, {"leave left_box", "enter right_box"}, plat::Cursor::Arrow},
      {200, 45, {"leave right_box"}, plat::Cursor::Arrow},
      {380, 15, {"enter close"}, plat::Cursor::Arrow},
      {396, 15, {"leave close"}, plat::Cursor::SizeWE},
  };
  for (const auto& s : steps) {
    seen.clear();
    Move(s.x, s.y);
    EXPECT_EQ(seen, s.events) << s.x << "," << s.y;
    EXPECT_EQ(mng->CursorShape(), s.cursor) << s.x << "," << s.y;
  }
  Move(60, 100);
  EXPECT_EQ(v2HintWindow().d2Hint(), u"The left box");
  Run(400);
  EXPECT_TRUE(v2HintWindow().Visible()) << "resting on a hinted object brings the hint";
  // The hint is placed in screen coordinates: the form's top of 80, the pointer's 100 inside it,
  // and the fixed distance below.
  EXPECT_EQ(v2HintWindow().Window().Bounds().Top, 80 + 100 + Tv2HintWindow::kBelow);
  Move(200, 45);
  EXPECT_FALSE(v2HintWindow().Visible()) << "leaving it hides the hint";
}

TEST_F(V2MngTest, ClicksNeedTheLeftButtonDownAndUpOnOneObject) {
  LoadSample();
  form->Show();
  int left = 0, right = 0;
  Obj("left_box")->OnClick = [&left](TPersistent*) { ++left; };
  Obj("right_box")->OnClick = [&right](TPersistent*) { ++right; };
  Down(60, 100);
  Up(60, 100);
  EXPECT_EQ(left, 1);
  Down(60, 100, MouseButton::Right);
  Up(60, 100, MouseButton::Right);
  EXPECT_EQ(left, 1) << "the right button clicks nothing";
  Down(60, 100);
  Up(320, 100);
  EXPECT_EQ(left + right, 1) << "down on one, up on another";
  // The release went to another object, but the pressed state of the first has to end all the
  // same, or it would go on looking pressed.
  EXPECT_FALSE(Obj("left_box")->IsMouseDown());
  Down(60, 140);  // the bottom row counts as inside
  Up(60, 140);
  EXPECT_EQ(left, 2);
}

TEST_F(V2MngTest, HitTest2ObjectsHearEveryMoveAndUp) {
  Load(R"(<L Mode="2" Width="100" Height="100">
    <o Class="TFixFill" Name="watcher" sLeft="0" sTop="0" sRight="10" sBottom="10" IsHitTest="True" IsHitTest2="True"/>
    </L>)");
  // A mode 2 layout does not size its form, which is still 10 x 10. It has to grow to 100 x 100
  // for the mouse positions below to lie inside the window.
  form->SetBounds(0, 0, 100, 100);
  struct TWatch : TFixFill {
    using TFixFill::TFixFill;
  };
  int moves = 0, ups = 0;
  class TCounter : public TFixFill {
   public:
    TCounter(Tv2CustMng* m, int& mv, int& up) : TFixFill(m), mv_(mv), up_(up) {}
    void DoMouseMove(unsigned, Integer, Integer) override { ++mv_; }
    void DoMouseUp(MouseButton, unsigned, Integer, Integer) override { ++up_; }

   private:
    int& mv_;
    int& up_;
  };
  auto* c = new TCounter(mng, moves, ups);
  // This flag makes the object hear moves and releases wherever they happen; the ordinary hit test
  // flag makes it the target as well when the pointer is over it.
  c->SetIsHitTest2(true);
  c->SetIsHitTest(true);
  c->SetDispRect({50, 50, 60, 60});
  Move(5, 5);
  EXPECT_EQ(moves, 1) << "away from it";
  Move(55, 55);
  // The first move added one and this one adds two, so handlers of such objects must bear being
  // called twice for one move.
  EXPECT_EQ(moves, 3) << "over it: once as a watcher, once as the hit object";
  Down(90, 90);
  Up(90, 90);
  EXPECT_EQ(ups, 1);
}

TEST_F(V2MngTest, TheTopRowsDragADialogForm) {
  // Dragging starts in rows 0 to 29, unless an object with hit testing lies under the pointer. The
  // box without hit testing lets the press through to the form.
  struct Case {
    int x, y;
    bool drags;
  } cases[] = {{150, 29, true}, {150, 30, false}, {15, 10, true} /* object without hit testing */,
               {395, 12, false} /* the close box */};
  for (const auto& c : cases) {
    // Loaded and placed again for each case, because a successful drag leaves the form at another
    // position.
    Load(R"(<L Mode="1" Width="400" Height="300">
      <o Class="TFixFill" Name="deaf" sLeft="10" sTop="5" sRight="30" sBottom="25"/>
      <o Class="TFixFill" Name="close" sLeft="W-10" sTop="8" sRight="W" sBottom="24" IsHitTest="True"/></L>)");
    form->SetBounds(100, 80, 400, 300);
    Move(c.x, c.y);
    Down(c.x, c.y);
    Move(c.x + 20, c.y + 10);
    Up(c.x + 20, c.y + 10);
    const plat::Rect b = form->BoundsRect();
    // The pointer moves by 20,10, so a dragged form goes from 100,80 to 120,90. The comparison
    // itself is compared with the expectation, so the cases that must not drag are checked by the
    // same line.
    EXPECT_EQ(b == (plat::Rect{120, 90, 520, 390}), c.drags) << c.x << "," << c.y;
    EXPECT_EQ(b.Width(), 400);
  }
}

TEST_F(V2MngTest, SizeFormCursorZonesAndEdgeResize) {
  LoadSample();
  form->Show();
  const int W = 400, H = 300;
  // The zones are not alike: the right and bottom edges begin 4 pixels before the end, the left
  // edge covers x up to 2, and the top has none, since 200,2 keeps the arrow.
  struct Zone {
    int x, y;
    plat::Cursor cursor;
  } zones[] = {
      {W - 4, 150, plat::Cursor::SizeWE}, {W - 5, 150, plat::Cursor::Arrow}, {-4, 150, plat::Cursor::SizeWE},
      {3, 150, plat::Cursor::Arrow},      {2, 150, plat::Cursor::SizeWE},    {200, H - 4, plat::Cursor::SizeNS},
      {200, 2, plat::Cursor::Arrow},      {W - 1, H - 1, plat::Cursor::SizeNWSE}, {0, H - 1, plat::Cursor::SizeNESW},
      {60, 100, plat::Cursor::Hand},
  };
  for (const auto& z : zones) {
    // Called on the manager directly, because one of the points lies left of the form.
    mng->MouseMove(z.x, z.y, 0);
    EXPECT_EQ(mng->CursorShape(), z.cursor) << z.x << "," << z.y;
  }
  // the right edge: the form widens and the anchored box follows
  Move(W - 2, 150);
  Down(W - 2, 150);
  // The pointer goes 50 to the right, so the form's width becomes 450 and W-100 puts the box at
  // 350. The 10 pixels downwards do not count when a side edge is dragged.
  Move(W + 48, 160);
  Up(W + 48, 160);
  EXPECT_EQ(form->BoundsRect(), (plat::Rect{100, 80, 550, 380}));
  EXPECT_EQ(Obj("right_box")->DispRect(), (plat::Rect{350, 80, 410, 140}));
  EXPECT_EQ(Pixel(350, 80), kGreen);
  // the bottom-left corner
  Move(1, H - 1);
  Down(1, H - 1);
  // The corner moves both its edges: the left goes from 100 to 90 and the bottom from 380 to 400,
  // while the top and the widened right edge stay.
  Move(-9, H + 19);
  Up(-9, H + 19);
  EXPECT_EQ(form->BoundsRect(), (plat::Rect{90, 80, 550, 400}));
}

TEST_F(V2MngTest, TheMaskCutsTheFormsCorners) {
  LoadSample();
  form->Show();
  // Lets the loop take up the pending work of the window before its picture is written out.
  Run(1);
  const std::string png = SkinDir() + "/headless_sample.png";
  ASSERT_TRUE(plat::headless::DumpPng(Win(), png));
  const std::string artifacts = std::string(DUNSO_BINARY_DIR) + "/v2_artifacts";
  std::filesystem::create_directories(artifacts);
  // A copy goes to the build folder, where the picture can be looked at after the run.
  std::filesystem::copy_file(png, artifacts + "/headless_sample.png",
                             std::filesystem::copy_options::overwrite_existing);
  std::vector<Byte> bytes;
  plat::Bitmap32 pic;
  ASSERT_TRUE(plat::ReadFileBytes(png, bytes) && plat::DecodePng(bytes, pic));
  // The mask shows as the top byte of the pixel: 0 where the form is cut away, 255 inside.
  const auto alpha = [&](int x, int y) { return pic.Row(y)[x] >> 24; };
  for (const auto& [x, y] : {std::pair{0, 0}, {399, 0}, {0, 299}, {399, 299}, {1, 2}})
    EXPECT_EQ(alpha(x, y), 0u) << x << "," << y << ": cut off";
  for (const auto& [x, y] : {std::pair{10, 0}, {0, 10}, {200, 150}, {389, 299}, {5, 5}})
    EXPECT_EQ(alpha(x, y), 255u) << x << "," << y << ": inside the shape";
  EXPECT_EQ(pic.Row(40)[5], kBack);
  EXPECT_EQ(pic.Row(100)[320], kGreen);
  // the shape follows the form's size, the margins kept
  form->SetBounds(100, 80, 600, 200);
  Run(1);
  ASSERT_TRUE(plat::headless::DumpPng(Win(), png));
  ASSERT_TRUE(plat::ReadFileBytes(png, bytes) && plat::DecodePng(bytes, pic));
  // Both points keep the distance to the corner that they had at 400 x 300: the corner itself is
  // cut off, while the point ten pixels to its left lies inside.
  EXPECT_EQ(alpha(599, 199), 0u);
  EXPECT_EQ(alpha(589, 199), 255u);
}

TEST_F(V2MngTest, SpecialKeysReachEveryObjectLastFirst) {
  LoadSample();
  form->Show();
  mng->SetFocus();
  // A and the space bar are sent too, but are missing from the expected list: only the special
  // keys go to the objects this way.
  for (int vk : {int(plat::kVkTab), int(plat::kVkLeft), int(plat::kVkReturn), int(plat::kVkEscape), int(plat::kVkDown), int('A'), int(plat::kVkSpace)})
    plat::headless::Key(Win(), vk);
  const std::vector<Word> keys = {Word(plat::kVkTab), Word(plat::kVkLeft), Word(plat::kVkReturn), Word(plat::kVkEscape), Word(plat::kVkDown)};
  EXPECT_EQ(Obj("left_box")->Keys, keys);
  EXPECT_EQ(Obj<TFixPanel>("panel")->Keys, keys);
  std::vector<std::string> order;
  for (const char* n : {"left_box", "mover"})
    Obj(n)->OnMouseEnter = nullptr;
  class TKeyOrder : public TFixFill {
   public:
    TKeyOrder(Tv2CustMng* m, std::vector<std::string>& o, const char* n) : TFixFill(m), o_(o), n_(n) {}
    void DoKeyPress(unsigned, Word) override { o_.push_back(n_); }

   private:
    std::vector<std::string>& o_;
    const char* n_;
  };
  new TKeyOrder(mng, order, "first");
  new TKeyOrder(mng, order, "second");
  // The walk is called directly here, and the object created last has to hear the key first.
  mng->DoKeyPressObj(plat::kVkUp, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

// ---- handlers that free what the walks hold ---------------------------------------------------

TEST_F(V2MngTest, AClickMayReloadTheLayoutOrCloseTheForm) {
  LoadSample();
  form->Show();
  // The reload frees the object whose click is still running, so neither the object nor the
  // manager may use the old pointer after the handler.
  Obj("close")->OnClick = [this](TPersistent*) {
    mng->LoadFromStream(Bytes(R"(<L Mode="0" Width="400" Height="300">
      <o Class="TFixFill" Name="fresh" sLeft="0" sTop="0" sRight="400" sBottom="300" IsHitTest="True"/></L>)"));
  };
  Down(380, 15);
  Up(380, 15);
  ASSERT_NE(Obj("fresh"), nullptr);
  // The new object did not exist when the button went down, so the rest of that click must not
  // mark it as pressed.
  EXPECT_FALSE(Obj("fresh")->IsMouseDown());
  Obj("fresh")->OnClick = [this](TPersistent*) { form.reset(); };
  Down(200, 150);
  Up(200, 150);
  EXPECT_FALSE(form);
  EXPECT_FALSE(life.expired()) << "the manager is the test's: the form only held it";
}

TEST_F(V2MngTest, HandlersMayFreeTheManagerInEveryWalk) {
  using Hook = std::function<void(TFixFill*)>;
  // Each hook frees the manager at another point of the mouse handling, so each runs in a round of
  // its own with a new manager on the same form.
  const std::vector<std::pair<const char*, Hook>> hooks = {
      {"enter", [this](TFixFill* o) { o->OnMouseEnter = [this](TPersistent*) { delete mng; }; }},
      {"leave", [this](TFixFill* o) { o->OnMouseLeave = [this](TPersistent*) { delete mng; }; }},
      {"click", [this](TFixFill* o) { o->OnClick = [this](TPersistent*) { delete mng; }; }},
  };
  for (const auto& [what, hook] : hooks) {
    // The round before has freed the manager; the new one is set up as in SetUp, with its own
    // watch.
    if (life.expired()) {
      mng = new Tv2CustMng;
      mng->SetAlign(plat::Control::Align::Client);
      mng->SetParent(form.get());
      life = mng->Watch();
    }
    LoadSample();
    form->Show();
    hook(Obj("left_box"));
    // The same moves serve all hooks: this one enters, the press and release click, and the last
    // move leaves. Once the manager is freed, the remaining events still go to the form's window
    // and must not reach the old pointer.
    Move(60, 100);
    Down(60, 100);
    Up(60, 100);
    Move(200, 45);
    EXPECT_TRUE(life.expired()) << what;
  }
}

// ---- design mode ---------------------------------------------------------------------------------

TEST_F(V2MngTest, DesignModeWritesFormulasPaintsEverythingAndSelects) {
  mng->SetIsDesignMode(true);
  // Without this the manager would be 10 x 10 while the positions are read, and the formulas would
  // be wrong. At 400 wide the left of 300 becomes W-100.
  mng->SetBounds(0, 0, 400, 300);  // the size the designer wrote the rectangles for
  Load(R"(<L Mode="0" Width="400" Height="300">
    <o Class="TFixFill" Name="box" Left="300" Top="20" Right="360" Bottom="40" Align="cpRT"/>
    <o Class="TFixFill" Name="hidden" Visible="False" Left="0" Top="0" Right="10" Bottom="10"/>
    <o Class="TFixFill" Name="obj_desn" Left="0" Top="0" Right="400" Bottom="300"/>
    <o Class="TFixFill" Name="top" Left="0" Top="0" Right="5" Bottom="5"/></L>)");
  TFixFill* box = Obj("box");
  EXPECT_EQ(box->sLeft(), "W-100");
  EXPECT_EQ(box->sRight(), "W-100+60");
  // Counts the design painting without drawing, so that a hidden object can show that it was
  // visited.
  class TDesignCount : public TFixFill {
   public:
    using TFixFill::TFixFill;
    void DoDesignPaint(plat::TBitmap32&) override { ++DesignPaints; }
    int DesignPaints = 0;
  };
  auto* counted = new TDesignCount(mng);
  counted->SetVisible(false);
  mng->InvalidateWithObj();
  EXPECT_EQ(counted->DesignPaints, 1) << "invisible objects paint their design frame too";
  TPersistent* selected = nullptr;
  mng->OnSelChanged = [&selected](TPersistent* s) { selected = s; };
  mng->SetBounds(0, 0, 400, 300);
  // The point 310,30 lies in the box and also under obj_desn, which covers the whole manager and
  // is listed above it. The selection therefore has to pass over that object by name.
  mng->MouseDown(MouseButton::Left, 310, 30, 0, plat::ClickKind::Single);
  EXPECT_EQ(selected, box) << "the designer's frame is never hit";
  // Two objects were added after obj_desn, one by the layout and one by the test, so it only stays
  // last if the manager moves it back.
  EXPECT_EQ(mng->ObjList().back()->Name(), "obj_desn") << "and kept on top";
  mng->MouseUp(MouseButton::Left, 310, 30, 0);
  EXPECT_EQ(form->Left(), 100) << "no dragging";
}

}  // namespace
