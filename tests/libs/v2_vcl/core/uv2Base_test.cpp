// The skinned object base: defaults, position and formula writers, the
// formulas written for each anchoring, hit testing; and the property
// setting by name with the float text it reads back.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "dialogs.h"
#include "loop.h"
#include "text.h"
#include "uv2CustMng.h"
#include "v2_test_objects.h"
#include "vg_eval.h"

namespace {

// Every test here starts from a manager of 800 x 600, so in the formulas below W is 800 and H is
// 600 until a test calls SetBounds itself. The manual loop means that no real timer interferes.
class V2BaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetDialogBackend(nullptr);
    // The record of message boxes outlives a single test, so it is emptied here; otherwise a box
    // from an earlier test would break the checks that expect none or exactly one.
    plat::HeadlessDialogBackend().Reset();
    mng.SetBounds(0, 0, 800, 600);
  }
  const std::vector<plat::MessageBoxRequest>& Boxes() { return plat::HeadlessDialogBackend().Messages(); }

  Tv2CustMng mng;
};

// Switches the process to a locale that writes "," for the decimal point,
// for as long as the object lives.
class GermanLocale {
 public:
  // Systems install the locale under different names, so the spellings are tried in turn.
  // setlocale returns null for a name it does not know and then changes nothing, so ok_ stays
  // false when none of them is installed.
  GermanLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
      if (std::setlocale(LC_ALL, name)) {
        ok_ = true;
        break;
      }
  }
  // Goes back to "C", the locale a C program starts in, and not to whatever was set before. As a
  // destructor it also runs when the test skips or an assertion returns early.
  ~GermanLocale() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace

TEST_F(V2BaseTest, CreationSetsTheDefaultsAndListsTheObjectOnce) {
  auto* obj = new TRecorded(&mng);
  EXPECT_EQ(obj->FontName(), u"宋体");
  EXPECT_EQ(obj->FontSize(), 10);
  // The text form carries the alpha in its last two digits, while Font().Color holds only the
  // colour, hence 0 for opaque black.
  EXPECT_EQ(obj->FontColor(), "#000000FF");
  EXPECT_EQ(obj->Font().Color, 0u);
  EXPECT_EQ(obj->DispRect(), (plat::Rect{0, 0, 100, 100}));
  EXPECT_TRUE(obj->Visible());
  EXPECT_FALSE(obj->IsHitTest());
  EXPECT_EQ(obj->Cursor(), 0);
  EXPECT_EQ(obj->Align(), cpLT);
  EXPECT_EQ(mng.ObjList(), (std::vector<Tv2Base*>{obj}));
  EXPECT_EQ(mng.ChangedCount(), 1);
  // The constructor has already listed the object, so this call has to change nothing. A second
  // entry could outlive the delete below as a dangling pointer.
  mng.AddObj(obj);
  EXPECT_EQ(mng.ObjList().size(), 1u) << "listed once";
  delete obj;
  EXPECT_TRUE(mng.ObjList().empty()) << "a freed object leaves the list";
}

// Left and Top shift the opposite edge along with them, while Width, Height, Right and Bottom
// change one edge and so resize. The rectangle is carried from step to step, so the order of the
// calls matters to the expected numbers.
TEST_F(V2BaseTest, PositionWritersKeepWhatTheyShould) {
  auto* obj = new TRecorded(&mng);
  obj->SetDispRect({0, 0, 100, 50});
  obj->SetLeft(10);
  EXPECT_EQ(obj->DispRect(), (plat::Rect{10, 0, 110, 50})) << "moves, keeping the width";
  obj->SetWidth(30);
  EXPECT_EQ(obj->DispRect(), (plat::Rect{10, 0, 40, 50}));
  obj->SetTop(5);
  EXPECT_EQ(obj->DispRect(), (plat::Rect{10, 5, 40, 55})) << "moves, keeping the height";
  obj->SetHeight(20);
  EXPECT_EQ(obj->DispRect(), (plat::Rect{10, 5, 40, 25}));
  obj->SetRight(70);
  obj->SetBottom(90);
  EXPECT_EQ(obj->DispRect(), (plat::Rect{10, 5, 70, 90}));
  EXPECT_EQ(obj->sLeft(), "") << "formulas are written only in design mode";
}

TEST_F(V2BaseTest, FormulasEvaluateAtOnceAndTheBottomOneMovesTheRectangle) {
  auto* obj = new TRecorded(&mng);
  obj->SetDispRect({0, 0, 100, 100});
  // The counter is cleared after SetDispRect, so that from here on it shows only the rectangle
  // writes that the formulas cause.
  obj->RectsSet = 0;
  obj->SetsLeft("W-100");
  EXPECT_EQ(obj->Left(), 700);
  obj->SetsTop("H/2");
  obj->SetsRight("W-10");
  // The bottom is still 100, above the top of 300. Each formula touches its own edge, and the
  // rectangle may stand inverted until the bottom one is written.
  EXPECT_EQ(obj->DispRect(), (plat::Rect{700, 300, 790, 100}));
  EXPECT_EQ(obj->RectsSet, 0) << "left, top and right go straight into the rectangle";
  obj->SetsBottom("H-5");
  EXPECT_EQ(obj->DispRect(), (plat::Rect{700, 300, 790, 595}));
  EXPECT_EQ(obj->RectsSet, 1) << "the bottom formula goes through the writer";

  obj->SetsLeft("");
  EXPECT_EQ(obj->Left(), 700) << "an empty formula leaves the edge";
  // Text that cannot be evaluated moves the edge to 0, unlike the empty text above, which means
  // that there is no formula and keeps the edge.
  obj->SetsTop("no formula");
  EXPECT_EQ(obj->Top(), 0) << "a formula that does not evaluate gives 0";
  obj->SetsTop("H/2");
  // A parser that calls itself for each bracket could run out of stack on 100,000 levels, so such
  // depth has to be refused like any other unusable formula.
  obj->SetsTop(AnsiString(100000, '(') + "H" + AnsiString(100000, ')'));
  EXPECT_EQ(obj->Top(), 0) << "nor does one nested too deeply, which raises nothing";
  // Division by zero is not treated like bad syntax: it throws, and code that writes formulas must
  // be ready to catch it. SetObjProp turns it into a message box.
  EXPECT_THROW(obj->SetsRight("W/0"), EvgMathError) << "arithmetic faults reach the caller";

  // the manager grows: the formulas follow
  obj->SetsLeft("W-100");
  obj->SetsTop("H/2");
  obj->SetsRight("W-10");
  mng.SetBounds(0, 0, 1000, 700);
  // The bottom formula H-5 still stands from the first half of the test, so on 1000 x 700 it gives
  // 695, beside 1000-100 = 900, 700/2 = 350 and 1000-10 = 990.
  obj->ReInitPostion();
  EXPECT_EQ(obj->DispRect(), (plat::Rect{900, 350, 990, 695}));

  mng.SetIsDesignMode(true);
  // Evaluated on a width of 1000, this would put the left edge at 999; the 900 below shows that
  // the rectangle was not touched.
  obj->SetsLeft("W-1");
  EXPECT_EQ(obj->Left(), 900) << "design mode does not evaluate";
}

// The object starts 100 from the right and bottom of an 800 x 600 manager and is 60 x 40 in size.
// An edge tied to the right is written as a distance from W: 800-700 gives W-100. If the left is
// not tied, the right edge becomes the left formula plus the width, W-100+60, which keeps the
// size; if both are tied it becomes 800-760, W-40, and the object stretches.
TEST_F(V2BaseTest, FormulasWrittenForEachAnchoring) {
  struct Case {
    Tv2Align align;
    const char* l;
    const char* t;
    const char* r;
    const char* b;
    plat::Rect grown;  // the rectangle on a manager of 1000 x 700
  } cases[] = {
      {cpLT, "700", "500", "760", "540", {700, 500, 760, 540}},
      {cpRT, "W-100", "500", "W-100+60", "540", {900, 500, 960, 540}},
      {cpLB, "700", "H-100", "760", "H-100+40", {700, 600, 760, 640}},
      {cpRB, "W-100", "H-100", "W-100+60", "H-100+40", {900, 600, 960, 640}},
      {cpLTR, "700", "500", "W-40", "540", {700, 500, 960, 540}},
      {cpTLB, "700", "500", "760", "H-100+40", {700, 500, 760, 640}},
      {cpLBR, "700", "H-100", "W-40", "H-100+40", {700, 600, 960, 640}},
      {cpTRB, "W-100", "500", "W-40", "H-100+40", {900, 500, 960, 640}},
      {cpLTRB, "700", "500", "W-40", "H-100+40", {700, 500, 960, 640}},
  };
  for (const Case& c : cases) {
    // The round before left the manager at 1000 x 700. The formulas are derived from the current
    // size, so it has to be 800 x 600 again before the object is placed.
    mng.SetBounds(0, 0, 800, 600);
    mng.SetIsDesignMode(true);
    auto* obj = new TRecorded(&mng);
    obj->SetDispRect({700, 500, 760, 540});
    obj->SetAlign(c.align);
    // The null pointer serves only for its type, which selects the name table of Tv2Align. The
    // names are indexed by the enum value, so a failure names the anchoring instead of giving a
    // number.
    const std::string name = std::string(vgEnumInfoOf(static_cast<Tv2Align*>(nullptr)).Names[c.align]);
    EXPECT_EQ(obj->sLeft(), c.l) << name;
    EXPECT_EQ(obj->sTop(), c.t) << name;
    EXPECT_EQ(obj->sRight(), c.r) << name;
    EXPECT_EQ(obj->sBottom(), c.b) << name;
    // Design mode has to end before the relayout, because formulas are not evaluated while it is
    // on.
    mng.SetIsDesignMode(false);
    mng.SetBounds(0, 0, 1000, 700);
    obj->ReInitPostion();
    EXPECT_EQ(obj->DispRect(), c.grown) << name;
    delete obj;
  }
  // a position writer in design mode rewrites the formulas from Align
  mng.SetBounds(0, 0, 800, 600);
  mng.SetIsDesignMode(true);
  auto* obj = new TRecorded(&mng);
  obj->SetAlign(cpRT);
  obj->SetDispRect({0, 0, 60, 20});
  // The move makes the rectangle 700 to 760 on a width of 800, and cpRT turns that into W-100 and
  // W-100+60.
  obj->SetLeft(700);
  EXPECT_EQ(obj->sLeft(), "W-100");
  EXPECT_EQ(obj->sRight(), "W-100+60");
}

TEST_F(V2BaseTest, HitTestsAtTheEdges) {
  auto* obj = new TRecorded(&mng);
  // In normal mode the object answers for x from 10 to 19 and y from 10 to 20; in design mode y
  // ends at 19.
  obj->SetDispRect({10, 10, 20, 20});
  struct Case {
    int x, y;
    bool normal, design;
  } cases[] = {
      {10, 10, true, true},  {19, 19, true, true},   {15, 20, true, false},  // the bottom row: normal mode only
      {20, 15, false, false}, {20, 20, false, false}, {9, 15, false, false},  // the right column: never
      {15, 9, false, false},  {15, 21, false, false},
  };
  obj->SetIsHitTest(true);
  for (const Case& c : cases) {
    EXPECT_EQ(obj->DoHitTest(c.x, c.y, false), c.normal) << c.x << "," << c.y;
    EXPECT_EQ(obj->DoHitTest(c.x, c.y, true), c.design) << c.x << "," << c.y;
  }
  obj->SetIsHitTest(false);
  EXPECT_FALSE(obj->DoHitTest(15, 15, false));
  EXPECT_TRUE(obj->DoHitTest(15, 15, true)) << "design mode ignores the flags";
  obj->SetIsHitTest(true);
  obj->SetVisible(false);
  EXPECT_FALSE(obj->DoHitTest(15, 15, false));
  EXPECT_TRUE(obj->DoHitTest(15, 15, true));
}

TEST_F(V2BaseTest, EnterLeaveAndClickReachTheHandlers) {
  auto* obj = new TRecorded(&mng);
  std::vector<std::string> log;
  obj->OnMouseEnter = [&](TPersistent* s) { log.push_back(s == obj ? "enter" : "?"); };
  obj->OnMouseLeave = [&](TPersistent*) { log.push_back("leave"); };
  obj->DoMouseEnter();
  EXPECT_TRUE(obj->IsMouseEnter());
  obj->DoMouseLeave();
  EXPECT_FALSE(obj->IsMouseEnter());
  obj->DoClick();  // no handler: nothing
  // a click handler may free its object
  obj->OnClick = [&](TPersistent* s) {
    // The log is written before the delete, since freeing the object also destroys OnClick and may
    // take this lambda with it. For the same reason DoClick must not touch the object once the
    // handler has returned.
    log.push_back("click");
    delete static_cast<TRecorded*>(s);
  };
  obj->DoClick();
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave", "click"}));
  EXPECT_TRUE(mng.ObjList().empty());
}

TEST_F(V2BaseTest, FontColourDropsAlphaAndBadHexIsAnError) {
  auto* obj = new TRecorded(&mng);
  obj->SetFontColor("#FF8000FF");
  EXPECT_EQ(obj->Font().Color, 0xff8000u);
  obj->SetFontColor("#12345600");
  EXPECT_EQ(obj->Font().Color, 0x123456u);
  // Two kinds of bad text part here: one without the shape of a colour gives white quietly, while
  // one with the right shape but bad hex digits throws.
  obj->SetFontColor("red");
  EXPECT_EQ(obj->Font().Color, 0xffffffu) << "not a colour text: white";
  EXPECT_THROW(obj->SetFontColor("#GG0000FF"), EConvertError);
  EXPECT_EQ(obj->FontColor(), "#GG0000FF") << "the text is stored first";
  obj->SetFontIsBold(true);
  EXPECT_TRUE(obj->Font().Bold);
}

TEST_F(V2BaseTest, SkinFilesResolveAsGivenThenBelowTheSkinFolder) {
  auto* obj = new TRecorded(&mng);
  // The file exists nowhere, yet a path below the skin folder comes back, so a returned path does
  // not prove that there is a file.
  const Utf8String below = obj->SkinFilePath(u"no_such_button.png");
  EXPECT_NE(below.find("/skin/no_such_button.png"), std::string::npos) << below;
  const Utf8String given = obj->SkinFilePath(plat::FromUtf8(std::string(DUNSO_SOURCE_DIR) + "/CMakeLists.txt"));
  EXPECT_EQ(given, std::string(DUNSO_SOURCE_DIR) + "/CMakeLists.txt");
}

// ---- SetObjProp ------------------------------------------------------------------------

TEST_F(V2BaseTest, SetObjPropConvertsByKind) {
  auto* obj = new TRecorded(&mng);
  // The rows run in order on one object, and most change the value left by the row before, so that
  // a write that did nothing is noticed. Tag 12, for example, stands between two rows that expect
  // 0. Hex text may fill all 32 bits, so $FFFFFFFF reads as -1, while 4294967296 does not fit and
  // gives 0.
  struct Case {
    const char* prop;
    const char16_t* text;
    bool result;
    std::function<bool()> holds;
  } cases[] = {
      {"Tag", u"$1F", true, [&] { return obj->Tag() == 31; }},
      {"Tag", u"0x10", true, [&] { return obj->Tag() == 16; }},
      {"Tag", u"$FFFFFFFF", true, [&] { return obj->Tag() == -1; }},
      {"Tag", u"-2147483648", true, [&] { return obj->Tag() == INT32_MIN; }},
      {"Tag", u"junk", true, [&] { return obj->Tag() == 0; }},
      {"Tag", u"12", true, [&] { return obj->Tag() == 12; }},
      {"Tag", u"4294967296", true, [&] { return obj->Tag() == 0; }},  // outside 32 bits
      {"Tag", u"7", true, [&] { return obj->Tag() == 7; }},
      {"Tag", u"2.5", true, [&] { return obj->Tag() == 0; }},
      {"tag", u"9", true, [&] { return obj->Tag() == 9; }},  // names in any case
      {"Cursor", u"-21", true, [&] { return obj->Cursor() == -21; }},
      {"Visible", u"fALSE", true, [&] { return !obj->Visible(); }},
      {"Visible", u"tRUE", true, [&] { return obj->Visible(); }},
      {"Align", u"CPRB", true, [&] { return obj->Align() == cpRB; }},
      {"Level", u"2.5", true, [&] { return obj->Level() == 2.5f; }},
      {"Level", u"-1e2", true, [&] { return obj->Level() == -100.0f; }},
      {"Level", u"abc", true, [&] { return obj->Level() == 0.0f; }},
      {"Caption", u"标题 x", true, [&] { return obj->Caption() == u"标题 x"; }},
      {"Name", u"B_Ok", true, [&] { return obj->Name() == "B_Ok"; }},
      {"sLeft", u"W-1", true, [&] { return obj->sLeft() == "W-1" && obj->Left() == 799; }},
      {"NoSuchProp", u"1", false, [] { return true; }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetObjProp(obj, c.prop, c.text), c.result) << c.prop << " " << plat::ToUtf8(c.text);
    EXPECT_TRUE(c.holds()) << c.prop << " " << plat::ToUtf8(c.text);
  }
  // Unusable number text counts as a successful write of 0 or 0.0, without a message; only the
  // kinds in the next test report an error.
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(SetObjProp(nullptr, "Tag", u"1"));
}

TEST_F(V2BaseTest, SetObjPropReportsConversionErrorsAndReturnsFalse) {
  auto* obj = new TRecorded(&mng);
  struct Case {
    const char* prop;
    const char16_t* text;
    const char16_t* box;
  } cases[] = {
      {"Visible", u"1", u"set att error att:Visible Value:1 Message:Invalid property value"},
      {"Align", u"cpMiddle", u"set att error att:Align Value:cpMiddle Message:Invalid property value"},
      {"FontColor", u"#GG0000FF", u"set att error att:FontColor Value:#GG0000FF Message:'$GG' is not a valid "
                                  u"integer value"},
      {"sBottom", u"H/0", nullptr},  // the evaluator's own message
  };
  for (const Case& c : cases) {
    plat::HeadlessDialogBackend().Reset();
    EXPECT_FALSE(SetObjProp(obj, c.prop, c.text)) << c.prop;
    ASSERT_EQ(Boxes().size(), 1u) << c.prop;
    // A null box marks the row whose message ends in the evaluator's own words, so only its
    // beginning is compared: rfind with position 0 matches at the start or not at all.
    if (c.box) EXPECT_EQ(Boxes()[0].Text, c.box);
    else EXPECT_EQ(Boxes()[0].Text.rfind(u"set att error att:sBottom Value:H/0 Message:", 0), 0u);
  }
  EXPECT_TRUE(obj->Visible()) << "a refused value leaves the property";
}

TEST_F(V2BaseTest, SetObjPropLeavesEventsAndReferencesAlone) {
  Tv2FloatAni* ani = new Tv2FloatAni(&mng);
  bool called = false;
  // The handler is set before the attempt to write OnLoop as text, so that DoLoop can show
  // afterwards that it was neither replaced nor cleared.
  ani->SetOnLoop([&](TPersistent*) { called = true; });
  EXPECT_FALSE(SetObjProp(ani, "OnLoop", u"Handler"));
  EXPECT_FALSE(SetObjProp(ani, "Parent", u"obj"));
  EXPECT_TRUE(Boxes().empty()) << "kinds without text are no errors";
  ani->DoLoop();
  EXPECT_TRUE(called) << "the handler is untouched";
  EXPECT_TRUE(SetObjProp(ani, "PropertyName", u"Level"));
  EXPECT_EQ(ani->PropertyName(), "Level");
  EXPECT_TRUE(SetObjProp(ani, "Interver", u"5"));
  EXPECT_EQ(ani->Interver(), 15u) << "through the writer and its floor";
  EXPECT_TRUE(SetObjProp(ani, "Active", u"True"));
  EXPECT_TRUE(ani->Active());
}

TEST_F(V2BaseTest, FloatsReadAndWriteTheSameUnderAGermanLocale) {
  GermanLocale de;
  if (!de.ok()) GTEST_SKIP() << "no German locale on this machine";
  char probe[16];
  // setlocale may succeed without the decimal comma being in effect, and the checks below would
  // then prove nothing, so printf is asked first.
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  ASSERT_STREQ(probe, "2,5") << "the locale is in effect";
  auto* obj = new TRecorded(&mng);
  EXPECT_TRUE(SetObjProp(obj, "Level", u"2.5"));
  EXPECT_EQ(obj->Level(), 2.5f);
  EXPECT_TRUE(SetObjProp(obj, "Level", u"2,5"));
  EXPECT_EQ(obj->Level(), 0.0f) << "only the point is a decimal point";
  EXPECT_EQ(v2FloatToStr(2.5), "2.5");
}

// Numbers are written with 15 significant digits. 123456789012345 just fits, 1e15 would need a
// sixteenth digit and goes to exponent form, and 0.1f widened to double shows its rounding error
// from the ninth decimal on. Negative zero loses its sign.
TEST(V2FloatText, AsTheClassLibraryWritesIt) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {14.0, "14"},       {0.0, "0"},       {-0.0, "0"},        {-1.0, "-1"},
      {2.5, "2.5"},       {1.0 / 3, "0.333333333333333"},       {1e15, "1e+15"},
      {123456789012345.0, "123456789012345"}, {double(0.1f), "0.100000001490116"},
  };
  for (const Case& c : cases) EXPECT_EQ(v2FloatToStr(c.v), c.text) << c.v;
}
