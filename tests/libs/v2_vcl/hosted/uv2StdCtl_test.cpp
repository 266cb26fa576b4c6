// The skinned objects that own a real window control: where the control
// goes, when it shows, the frame around it, what passes through to it, and
// the text inputs' focus and hover steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uv2EditCtl.h"
#include "uv2StdCtl.h"
#include "uv2VTree.h"
#include "v2_ctl_fixture.h"

namespace {

class V2HostedTest : public v2ctl::Fixture {
 protected:
  // Makes an object of a registered class by name; its control is the
  // manager's newest child.
  Tv2Base* Create(const std::string& cls, plat::Control** ctl) {
    const Tv2ClassEntry* e = v2FindClass(cls);
    EXPECT_NE(e, nullptr) << cls;
    if (!e) return nullptr;
    const std::size_t before = mng->Controls().size();
    Tv2Base* o = e->Create(mng.get());
    EXPECT_EQ(mng->Controls().size(), before + 1) << cls;
    *ctl = mng->Controls().back();
    return o;
  }
};

struct HostCase {
  const char* cls;
  plat::Rect initial;      // the object's rectangle when made
  plat::Rect bounds;       // its control's then
  plat::Rect movedBounds;  // the control's after a move to (50, 60, 250, 90)
  bool shownAtOnce;        // shown before the first paint
};

const HostCase kHosts[] = {
    {"Tv2Edit", {10, 10, 140, 30}, {12, 12, 138, 28}, {52, 62, 248, 88}, true},
    {"Tv2Memo", {10, 10, 140, 30}, {12, 12, 138, 28}, {52, 62, 248, 88}, true},
    {"Tv2ListBox", {10, 10, 140, 100}, {12, 12, 138, 98}, {52, 62, 248, 88}, true},
    {"Tv2ListView", {10, 10, 140, 100}, {12, 12, 138, 98}, {52, 62, 248, 88}, true},
    {"Tv2Combobox", {0, 0, 130, 30}, {0, 0, 130, 30}, {50, 60, 250, 90}, false},
    {"Tv2Image32", {10, 10, 140, 30}, {12, 12, 138, 28}, {52, 62, 248, 88}, false},
    {"Tv2List", {10, 10, 200, 200}, {10, 10, 200, 200}, {50, 60, 250, 90}, true},
    {"Tv2VTListView", {10, 10, 200, 200}, {10, 10, 200, 200}, {50, 60, 250, 90}, true},
    {"Tv2VTIconView", {10, 10, 200, 200}, {10, 10, 200, 200}, {50, 60, 250, 90}, true},
    {"Tv2VirtualTreeView", {10, 10, 200, 200}, {10, 10, 200, 200}, {50, 60, 250, 90}, true},
};

TEST_F(V2HostedTest, ControlsSitOverTheirObjects) {
  for (const HostCase& c : kHosts) {
    SCOPED_TRACE(c.cls);
    plat::Control* ctl = nullptr;
    Tv2Base* o = Create(c.cls, &ctl);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->DispRect(), c.initial);
    EXPECT_EQ(ctl->Parent(), mng.get()) << "the scene is the control's parent";
    EXPECT_EQ(ctl->BoundsRect(), c.bounds);
    EXPECT_EQ(ctl->Visible(), c.shownAtOnce);
    o->SetDispRect({50, 60, 250, 90});
    EXPECT_EQ(ctl->BoundsRect(), c.movedBounds);
    // the layout's formulas reach the control as well
    o->SetsLeft("W-100");
    o->SetsTop("10");
    o->SetsRight("W-40");
    o->SetsBottom("30");
    const plat::Rect want = std::string(c.cls) == "Tv2Combobox" || c.bounds == c.initial
                                ? plat::Rect{300, 10, 360, 30}
                                : plat::Rect{302, 12, 358, 28};
    EXPECT_EQ(ctl->BoundsRect(), want);
    Paint();
    EXPECT_TRUE(ctl->Visible()) << "a paint shows every control of a visible object";
    delete o;
    EXPECT_EQ(std::find(mng->Controls().begin(), mng->Controls().end(), ctl), mng->Controls().end())
        << "the control goes with its object";
  }
}

TEST_F(V2HostedTest, AnInsetControlUnderFourPixelsHasNoSize) {
  struct Case {
    plat::Rect r;
    int w, h;
  } cases[] = {{{10, 10, 14, 14}, 0, 0}, {{10, 10, 13, 40}, 0, 26}, {{10, 10, 15, 15}, 1, 1}, {{10, 10, 10, 10}, 0, 0},
               {{10, 10, 40, 11}, 26, 0}};
  auto* e = Make<Tv2Edit>({0, 0, 100, 30});
  for (const Case& c : cases) {
    e->SetDispRect(c.r);
    EXPECT_EQ(e->Obj().Width(), c.w) << c.r.Width();
    EXPECT_EQ(e->Obj().Height(), c.h) << c.r.Height();
    EXPECT_EQ(e->Obj().Left(), c.r.Left + 2);
  }
}

TEST_F(V2HostedTest, DesignModeHidesEveryControlAndShowsTheDesignLook) {
  mng->SetIsDesignMode(true);
  std::vector<std::pair<Tv2Base*, plat::Control*>> made;
  int y = 0;
  for (const HostCase& c : kHosts) {
    plat::Control* ctl = nullptr;
    Tv2Base* o = Create(c.cls, &ctl);
    o->SetDispRect({10, y, 60, y + 25});
    y += 28;
    EXPECT_FALSE(ctl->Visible()) << c.cls << " made in design mode";
    made.emplace_back(o, ctl);
  }
  Paint();
  for (auto [o, ctl] : made) {
    SCOPED_TRACE(std::string(o->ClassName()));
    EXPECT_FALSE(ctl->Visible());
    const plat::Rect r = o->DispRect();
    const bool inset = v2HostBounds(r, Tv2HostFit::Inset) == ctl->BoundsRect();
    if (inset) {
      EXPECT_EQ(Pixel(r.Left, r.Top + 5), kv2HostFrameColor);
      EXPECT_EQ(Pixel(r.Left + 5, r.Top + 5), 0xFFFFFFFFu);
    } else {
      // half-transparent olive over the white manager
      const std::uint32_t p = Pixel(r.Right - 2, r.Bottom - 2);
      EXPECT_NE(p, 0xFFFFFFFFu);
      EXPECT_EQ(p & 0xFFu, 0x7Fu) << std::hex << p;
    }
  }
  // out of design mode again, a paint shows them
  mng->SetIsDesignMode(false);
  Paint();
  for (auto [o, ctl] : made) {
    const std::string cls(o->ClassName());
    // lists and list boxes only hide themselves in design mode; the others
    // follow the object again
    if (cls == "Tv2ListBox" || cls == "Tv2ListView") continue;
    EXPECT_TRUE(ctl->Visible()) << cls;
  }
}

TEST_F(V2HostedTest, HiddenObjectsKeepTheirControlsHidden) {
  for (const HostCase& c : kHosts) {
    plat::Control* ctl = nullptr;
    Tv2Base* o = Create(c.cls, &ctl);
    o->SetVisible(false);
    Paint();
    EXPECT_FALSE(ctl->Visible()) << c.cls;
    o->SetVisible(true);
    Paint();
    EXPECT_TRUE(ctl->Visible()) << c.cls;
  }
}

TEST_F(V2HostedTest, InsetControlsSitInAWhiteBoxWithALightFrame) {
  auto* m = Make<Tv2Memo>({20, 30, 120, 90});
  m->Obj().SetVisible(false);  // the bare manager's picture, without the control's face
  mng->SetColor("#000000FF");
  Paint();
  m->Obj().SetVisible(true);
  struct Probe {
    int x, y;
    std::uint32_t want;
  } probes[] = {{20, 30, kv2HostFrameColor},  {119, 30, kv2HostFrameColor}, {20, 89, kv2HostFrameColor},
                {119, 89, kv2HostFrameColor}, {60, 30, kv2HostFrameColor},  {21, 31, 0xFFFFFFFFu},
                {118, 88, 0xFFFFFFFFu},       {19, 30, 0xFF000000u},        {120, 60, 0xFF000000u}};
  for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.want) << p.x << "," << p.y;
  EXPECT_EQ(kv2HostFrameColor, 0xFFB7CEDCu) << "$DCCEB7 in the VCL's blue-green-red order";
}

TEST_F(V2HostedTest, EditAndMemoPassStateThrough) {
  auto* e = Make<Tv2Edit>({0, 0, 100, 30});
  auto* m = Make<Tv2Memo>({0, 40, 100, 90});
  e->SetCaption(u"你好");
  m->SetCaption(u"one\ntwo");
  EXPECT_EQ(e->Obj().Text(), u"你好");
  ASSERT_EQ(m->Obj().Lines().size(), 2u);
  EXPECT_EQ(m->Obj().Lines()[1], u"two");
  e->SetReadOnly(true);
  EXPECT_TRUE(e->Obj().ReadOnly());
  e->SetEnable(false);
  EXPECT_FALSE(e->Obj().Enabled());
  e->SetEnable(true);
  EXPECT_TRUE(e->Obj().Enabled());
  e->SetVisible(false);
  EXPECT_FALSE(e->Obj().Visible()) << "hiding the object hides the control at once";
  e->SetVisible(true);
  EXPECT_TRUE(e->Obj().Visible());
  mng->SetIsDesignMode(true);
  e->SetVisible(true);
  EXPECT_FALSE(e->Obj().Visible()) << "never shown in design mode";
}

TEST_F(V2HostedTest, FontChangesCopyTheWholeFont) {
  auto* e = Make<Tv2Edit>({0, 0, 100, 30});
  auto* m = Make<Tv2Memo>({0, 40, 100, 90});
  auto* c = Make<Tv2Combobox>({0, 100, 100, 130});
  for (Tv2Base* o : std::vector<Tv2Base*>{e, m, c}) {
    o->SetFontName(u"黑体");
    o->SetFontSize(14);
    o->SetFontIsBold(true);
    o->SetFontColor("#10203040");
  }
  for (const plat::NativeControl* ctl :
       std::vector<const plat::NativeControl*>{&e->Obj(), &m->Obj(), &c->Obj()}) {
    EXPECT_EQ(ctl->Font().Name, u"黑体");
    EXPECT_EQ(ctl->Font().Size, 14);
    EXPECT_TRUE(ctl->Font().Bold);
    EXPECT_EQ(ctl->Font().Color, 0x102030u);
  }
}

TEST_F(V2HostedTest, TextInputsShowTheirHoverLookWhileFocused) {
  for (const char* cls : {"Tv2Edit", "Tv2Memo"}) {
    SCOPED_TRACE(cls);
    plat::Control* ctl = nullptr;
    auto* o = dynamic_cast<Tv2CustButton*>(Create(cls, &ctl));
    ASSERT_NE(o, nullptr);
    o->SetDispRect({100, 100, 200, 130});
    std::vector<std::string> events;
    o->OnMouseEnter = [&](TPersistent*) { events.push_back("enter"); };
    o->OnMouseLeave = [&](TPersistent*) { events.push_back("leave"); };
    auto edited = [o, cls] {
      return std::string(cls) == "Tv2Edit" ? static_cast<Tv2Edit*>(o)->IsEdited()
                                           : static_cast<Tv2Memo*>(o)->IsEdited();
    };

    ctl->SetFocus();
    EXPECT_TRUE(edited());
    EXPECT_TRUE(o->IsMouseEnter());
    EXPECT_EQ(o->ButtonStyle(), v2bsHot);
    Move(150, 115);  // over the control while focused: already entered
    mng->SetFocus();
    EXPECT_FALSE(edited());
    EXPECT_FALSE(o->IsMouseEnter());
    EXPECT_EQ(o->ButtonStyle(), v2bsUp);
    Move(160, 115);  // the first move after losing the focus enters once
    Move(170, 115);
    EXPECT_TRUE(o->IsMouseEnter());
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave", "enter"}));
    delete o;
  }
}

TEST_F(V2HostedTest, ComboBoxStyleAndIds) {
  auto* c = Make<Tv2Combobox>({0, 0, 130, 30});
  EXPECT_TRUE(c->IsFixedStyle());
  EXPECT_EQ(c->Obj().GetStyle(), plat::NativeComboBox::Style::DropDownList);
  EXPECT_EQ(c->SelObjectID(), -1) << "nothing selected";
  c->Obj().Add(u"十", 10);
  c->Obj().Add(u"二十", 20);
  c->Obj().Add(u"又十", 10);
  EXPECT_EQ(c->SelObjectID(), -1);
  c->SetSelObjectID(10);
  EXPECT_EQ(c->Obj().ItemIndex(), 0) << "the first item carrying the id";
  c->SetSelObjectID(20);
  EXPECT_EQ(c->SelObjectID(), 20);
  c->SetIsFixedStyle(false);
  EXPECT_EQ(c->Obj().GetStyle(), plat::NativeComboBox::Style::DropDown);
  EXPECT_EQ(c->Obj().Count(), 3) << "the items stay";
  EXPECT_EQ(c->SelObjectID(), 20) << "and so does the selection";
  c->SetSelObjectID(99);
  EXPECT_EQ(c->Obj().ItemIndex(), -1) << "an id no item carries clears the selection";
  EXPECT_EQ(c->SelObjectID(), -1);
}

TEST_F(V2HostedTest, ListBoxSelStr) {
  auto* l = Make<Tv2ListBox>({0, 0, 130, 100});
  EXPECT_EQ(l->SelStr(), u"");
  l->Obj().SetItems({u"甲", u"乙"});
  EXPECT_EQ(l->SelStr(), u"") << "nothing selected";
  plat::headless::PickRow(l->Obj(), 1);
  EXPECT_EQ(l->SelStr(), u"乙");
  l->Obj().Clear();
  EXPECT_EQ(l->SelStr(), u"");
}

TEST_F(V2HostedTest, LayoutsNameTheHostedClasses) {
  Load(R"(<ui Mode="2" SkinPath="skin\">
    <o Class="Tv2Edit" Name="e" ReadOnly="True" Caption="abc" sLeft="5" sTop="6" sRight="105" sBottom="36"/>
    <o Class="Tv2Combobox" Name="c" IsFixedStyle="False"/>
    <o Class="Tv2VTListView" Name="lv" ColumnCount="40"/>
    <o Class="Tv2VTIconView" Name="iv" ColumnCount="3"/>
  </ui>)");
  EXPECT_TRUE(Messages().empty());
  auto* e = Obj<Tv2Edit>("e");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->Obj().ReadOnly());
  EXPECT_EQ(e->Obj().Text(), u"abc");
  EXPECT_EQ(e->Obj().BoundsRect(), (plat::Rect{7, 8, 103, 34}));
  ASSERT_NE(Obj<Tv2Combobox>("c"), nullptr);
  EXPECT_EQ(Obj<Tv2Combobox>("c")->Obj().GetStyle(), plat::NativeComboBox::Style::DropDown);
  ASSERT_NE(Obj<Tv2VTListView>("lv"), nullptr);
  EXPECT_EQ(Obj<Tv2VTListView>("lv")->ColumnCount(), 21);
  ASSERT_NE(Obj<Tv2VTIconView>("iv"), nullptr);
  EXPECT_EQ(Obj<Tv2VTIconView>("iv")->ColumnCount(), 3);
}

}  // namespace
