// Window controls hosted by scene objects, on a headless form: creation on
// the first resize (never in design mode), the control's form and place
// through a scene that does not start at the form's corner, showing with
// the object and its ancestors, following moves, the web page's
// before-navigate with its cancel flag, the chat panel's link event, the
// combo box's ids and style, the edit's read-only state, registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chatpanel_probe.h"
#include "lsan_fonts.h"
#include "stdctl_fixture.h"
#include "vg_canvas.h"
#include "vg_fake_scene.h"
#include "vg_listbox.h"
#include "vg_v4.h"
#include "vg_chatpanel.h"
#include "vg_vclhosts.h"
#include "webview_headless.h"

namespace {

// Puts scene objects on a headless form and compares each with the window control it hosts. Host
// adds an object, names it and calls Resize, the step that makes the control; tests about the
// state before that use Add and call Resize themselves. Expected positions add up the scene's
// offset on the form, the object's place within its ancestors and the padding of 2. Pixel reads
// the painted window, so tests call Settle before it. The design-mode checks build a recording
// scene and a canvas of their own and paint by hand.
class VclHostTest : public StdCtlTest {
 protected:
  void SetUp() override {
    vgRegisterV4Classes();
    StdCtlTest::SetUp();
    // The scene stands 30, 20 into the form, below a strip of its own.
    scene->SetBounds(30, 20, 260, 200);
    // The root starts at the scene's corner, so scene and form coordinates differ by exactly 30
    // and 20.
    root->SetBounds(0, 0, 260, 200);
    Pump();
  }
  template <class T>
  T* Host(Single x, Single y, Single w, Single h, TvgObject* parent = nullptr) {
    T* o = Add<T>(x, y, w, h, parent);
    // The counter gives each object of a test its own name: host1, host2 and so on.
    o->SetName("host" + std::to_string(++named_));
    o->Resize();
    return o;
  }
  // Searches the form's list by address, so it tells whether this very control is there, not one
  // like it.
  bool OnForm(const plat::Control* c) const {
    const auto& kids = form->Controls();
    return std::find(kids.begin(), kids.end(), c) != kids.end();
  }
  int named_ = 0;
};

// Keeps the registry's order, which the registration test compares. An unknown category gives an
// empty list.
std::vector<std::string> Category(const char* name) {
  std::vector<std::string> out;
  for (const auto& [cat, cls] : vgSceneClassList())
    if (cat == name) out.emplace_back(cls->Name());
  return out;
}

TEST_F(VclHostTest, ANewHostHasTheSetLookAndNoControlUntilItsFirstResize) {
  // Add and SetBounds give the object its place but do not make the control: Obj is still null
  // further down, until Resize.
  auto* b = Add<TvgEdit4>(0, 0, 10, 10);
  b->SetBounds(0, 0, 100, 25);
  EXPECT_EQ(b->Fill()->SolidColor(), 0xFFFFFFFFu);
  EXPECT_EQ(b->Stroke()->SolidColor(), 0xFF62ACEBu);
  EXPECT_EQ(b->Padding()->Rect().Left, 2);
  EXPECT_EQ(b->Padding()->Rect().Bottom, 2);
  EXPECT_TRUE(b->IsAssert());
  TvgVclBase fresh(nullptr);
  EXPECT_EQ(fresh.Width(), 100);
  EXPECT_EQ(fresh.Height(), 25);
  EXPECT_EQ(fresh.BaseObj(), nullptr) << "the base makes no control";
  EXPECT_EQ(b->Obj(), nullptr);
  b->Resize();
  ASSERT_NE(b->Obj(), nullptr);
  // The base class and the typed accessor must lead to the same control.
  EXPECT_EQ(b->BaseObj(), b->Obj());
}

TEST_F(VclHostTest, TheControlSitsOnTheFormOverTheObjectLessThePadding) {
  auto* panel = Add<TvgVisualObject>(40, 30, 200, 150);
  // The padding is taken off both sides: the control is 120 - 2 * 2 = 116 wide and 40 - 2 * 2 = 36
  // high.
  auto* e = Host<TvgEdit4>(10, 5, 120, 40, panel);
  ASSERT_NE(e->Obj(), nullptr);
  EXPECT_TRUE(OnForm(e->Obj()));
  // scene origin (30, 20) + panel (40, 30) + object (10, 5) + padding 2
  EXPECT_EQ(e->Obj()->BoundsRect(), (plat::Rect{82, 57, 82 + 116, 57 + 36}));
  EXPECT_TRUE(e->Obj()->Showing());
  EXPECT_EQ(e->Obj()->NativePlacement(), (plat::Rect{82, 57, 82 + 116, 57 + 36}));
  // Halves round to even, as the scene rounds its display rectangles.
  e->SetBounds(10.5f, 5.5f, 120, 40);
  // 10.5 becomes 10 and 5.5 becomes 6, so the control lands at 82, 58. Rounding halves up would
  // put its left edge at 83.
  e->Resize();
  EXPECT_EQ(e->Obj()->Left(), 30 + 40 + 10 + 2);
  EXPECT_EQ(e->Obj()->Top(), 20 + 30 + 6 + 2);
}

TEST_F(VclHostTest, HiddenWithTheObjectOrAnyAncestorAndShownAgain) {
  auto* outer = Add<TvgVisualObject>(0, 0, 250, 190);
  auto* inner = Add<TvgVisualObject>(10, 10, 200, 150, outer);
  auto* c = Host<TvgCombobox4>(5, 5, 100, 25, inner);
  ASSERT_NE(c->Obj(), nullptr);
  EXPECT_TRUE(c->Obj()->Visible());
  // There is no pumping between a change and its check in this test, so visibility has to reach
  // the control within the call.
  c->SetVisible(false);
  EXPECT_FALSE(c->Obj()->Visible());
  c->SetVisible(true);
  EXPECT_TRUE(c->Obj()->Visible());
  // An ancestor two levels up hides and shows it at once.
  outer->SetVisible(false);
  EXPECT_FALSE(c->Obj()->Visible());
  EXPECT_FALSE(c->Obj()->NativeShown());
  // Hidden while the outer object is hidden too, so showing the outer one alone must not bring the
  // control back.
  inner->SetVisible(false);
  outer->SetVisible(true);
  EXPECT_FALSE(c->Obj()->Visible()) << "the nearer ancestor is still hidden";
  inner->SetVisible(true);
  EXPECT_TRUE(c->Obj()->Visible());
  EXPECT_TRUE(c->Obj()->NativeShown());
  // Taken out of the scene: hidden and off the form; back in: shown again.
  inner->SetParent(nullptr);
  // The control still exists while its object is out of the scene; it is only hidden and detached.
  // AddObject below returns the subtree to the outer object, and the Resize after it comes before
  // the control is expected on the form.
  EXPECT_FALSE(c->Obj()->Visible());
  EXPECT_FALSE(OnForm(c->Obj()));
  outer->AddObject(inner);
  c->Resize();
  EXPECT_TRUE(OnForm(c->Obj()));
  EXPECT_TRUE(c->Obj()->Visible());
}

TEST_F(VclHostTest, FollowsMovesOfItsAncestorsAtTheNextPaint) {
  auto* panel = Add<TvgVisualObject>(0, 0, 200, 150);
  auto* l = Host<TvgListView4>(10, 10, 100, 60, panel);
  Settle();
  ASSERT_NE(l->Obj(), nullptr);
  EXPECT_EQ(l->Obj()->Left(), 30 + 10 + 2);
  // Only the panel moves. The list keeps its own bounds and gets no Resize from the test, so its
  // control can follow only through the paint that Settle lets happen.
  panel->SetBounds(50, 40, 200, 150);
  Settle();
  // The new corner is 30 + 50 + 10 + 2 = 92 across and 20 + 40 + 10 + 2 = 72 down. The pixels
  // below step outwards from it: 92, 72 is the control, 91, 71 the padding around it, and column
  // 90 the object's own outline.
  EXPECT_EQ(l->Obj()->Left(), 30 + 50 + 10 + 2);
  EXPECT_EQ(l->Obj()->Top(), 20 + 40 + 10 + 2);
  // The face of the control (headless) lies over the object on the window.
  EXPECT_EQ(Pixel(30 + 50 + 10 + 2, 20 + 40 + 10 + 2), 0xFF7A7A7Au) << "the control's frame";
  EXPECT_EQ(Pixel(30 + 50 + 10 + 1, 20 + 40 + 10 + 1), 0xFFFFFFFFu) << "the host's padding";
  EXPECT_EQ(Pixel(30 + 50 + 10, 20 + 40 + 10 + 20), 0xFF62ACEBu) << "the host's frame";
}

TEST_F(VclHostTest, DestroyingTheObjectFreesItsControl) {
  auto* w = Host<TvgEWeb4>(0, 0, 200, 100);
  ASSERT_NE(w->Obj(), nullptr);
  // A weak pointer that expires with the control, so its end can be checked without touching freed
  // memory.
  const std::weak_ptr<const void> life = w->Obj()->Watch();
  delete w;
  EXPECT_TRUE(life.expired());
  EXPECT_TRUE(form->Controls().size() == 1u) << "only the scene is left";
}

TEST_F(VclHostTest, DesignModeMakesNoControlAndDrawsTheFrame) {
  TRecordingScene design;
  design.design = true;
  auto canvas = vgCreateBufferedCanvas(120, 40);
  design.canvas = canvas.get();
  TvgVisualObject top(nullptr);
  top.SetBounds(0, 0, 120, 40);
  top.BindScene(&design);
  design.root = &top;
  auto* e = new TvgEWeb4(nullptr);
  top.AddObject(e);
  e->SetBounds(0, 0, 120, 40);
  e->SetName("page");
  e->Resize();
  // Null even after Resize, which makes the control at run time.
  EXPECT_EQ(e->Obj(), nullptr);
  ASSERT_TRUE(canvas->BeginScene());
  canvas->Clear(0);
  // The update area covers the whole canvas, so the paint is not limited to a part of it.
  design.updates = {{0, 0, 120, 40}};
  top.PaintChildren();
  canvas->EndScene();
  // The buffer is stored row by row, 120 pixels to a row.
  const auto px = [&](int x, int y) { return canvas->BufferBits()[y * 120 + x]; };
  EXPECT_EQ(px(60, 20), 0xFFFFFFFFu) << "the rectangle's fill";
  // The dashed design frame of the drawing helpers over the outline: some of
  // the top row takes its colour.
  int frame = 0;
  for (int x = 0; x < 120; ++x) frame += px(x, 0) == 0xFFABC3DCu;
  // A threshold rather than an exact count, because the line is dashed and only part of the 120
  // pixels carry its colour.
  EXPECT_GT(frame, 10);
  // Locals are destroyed in reverse order, so the canvas goes before the scene, which must not
  // keep a pointer to it.
  design.canvas = nullptr;
}

TEST_F(VclHostTest, CheckListDrawsTheDesignFrameOnlyInDesignMode) {
  // Takes the row as a function, so the same count works on the canvas buffer and on the window's
  // pixels.
  const auto frameRun = [](const std::function<TvgColor(int)>& topRow, int w) {
    int n = 0;
    for (int x = 0; x < w; ++x) n += topRow(x) == vgDesignFrameColor;
    return n;
  };
  TRecordingScene design;
  design.design = true;
  auto canvas = vgCreateBufferedCanvas(200, 150);
  design.canvas = canvas.get();
  TvgVisualObject top(nullptr);
  top.SetBounds(0, 0, 200, 150);
  top.BindScene(&design);
  design.root = &top;
  auto* cl = new TvgCheckListBox4(nullptr);
  top.AddObject(cl);
  cl->SetBounds(0, 0, 200, 150);
  cl->ItemStrings()->Add(u"管理员");
  ASSERT_TRUE(canvas->BeginScene());
  canvas->Clear(0);
  design.updates = {{0, 0, 200, 150}};
  top.PaintChildren();
  canvas->EndScene();
  // An index of x alone is the first row of the buffer.
  EXPECT_GT(frameRun([&](int x) { return canvas->BufferBits()[x]; }, 200), 20);
  design.canvas = nullptr;
  // At run time the list shows no such frame.
  auto* run = Add<TvgCheckListBox4>(0, 0, 200, 150);
  run->ItemStrings()->Add(u"会员");
  Settle();
  EXPECT_EQ(frameRun([&](int x) { return Pixel(30 + x, 20); }, 200), 0);
}

TEST_F(VclHostTest, WebPageNavigationsReachTheEventWhichMayCancelThem) {
  auto* w = Host<TvgEWeb4>(0, 0, 200, 100);
  ASSERT_NE(w->Obj(), nullptr);
  EXPECT_EQ(w->Obj()->View().Profile(), plat::WebProfile::Page);
  std::vector<std::pair<TvgEWeb4*, UnicodeString>> seen;
  w->OnEWeb4BeforeNavigate2 = [&](TvgEWeb4* s, const UnicodeString& url, bool& cancel) {
    seen.emplace_back(s, url);
    // Set on each call, so only addresses containing "blocked" are refused.
    cancel = url.find(u"blocked") != UnicodeString::npos;
  };
  auto& view = static_cast<plat::HeadlessWebView&>(w->Obj()->View());
  // A load started by the program passes through the event just as a clicked link does.
  view.LoadUri("http://127.0.0.1/hall/%E5%A4%A7%E5%8E%85.html");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, w);
  EXPECT_EQ(seen[0].second, u"http://127.0.0.1/hall/大厅.html") << "escapes decoded";
  // The view keeps the escaped address; only the text given to the handler is decoded.
  EXPECT_EQ(view.PageUri(), "http://127.0.0.1/hall/%E5%A4%A7%E5%8E%85.html");
  view.InjectLinkClick("http://127.0.0.1/blocked");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(view.PageUri(), "http://127.0.0.1/hall/%E5%A4%A7%E5%8E%85.html") << "cancelled";
  // Without a handler nothing is cancelled.
  w->OnEWeb4BeforeNavigate2 = nullptr;
  // The same link that was refused before now goes through, so the refusal came from the handler
  // alone.
  view.InjectLinkClick("http://127.0.0.1/blocked");
  EXPECT_EQ(view.PageUri(), "http://127.0.0.1/blocked");
  // Context menus reach nobody.
  view.InjectContextMenu(plat::WebMenuKind::Link, {5, 5}, "http://127.0.0.1/");
}

TEST_F(VclHostTest, ChatPanelLinksReachTheObjectAndItsOperationsForward) {
  auto* w = Host<TvgWeb>(0, 0, 200, 120);
  TvgVclWeb* panel = w->Obj();
  ASSERT_NE(panel, nullptr);
  std::vector<std::pair<TvgWeb*, UnicodeString>> seen;
  w->OnBeforeNavigate3 = [&](TvgWeb* s, const UnicodeString& url) { seen.emplace_back(s, url); };
  // The click goes into the panel's inner view, so the event has to travel through the panel and
  // the host before the handler sees it.
  ChatPanelView(*panel).InjectLinkClick("http://example.test/user?id=7");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, w);
  EXPECT_EQ(seen[0].second, u"http://example.test/user?id=7");
  w->SetAutoScroll(false);
  // Asks the panel itself, which shows that the host passed the setting on and did not just store
  // it.
  EXPECT_FALSE(vgChatPanelAutoScroll(*panel));
  w->SetAutoScroll(true);
  EXPECT_TRUE(w->AutoScroll());
  // The stored menu event is not the panel's.
  w->OnShowContextMenu = [](TvgWeb*, std::int32_t, plat::WebPoint, const UnicodeString&) { FAIL(); };
  ChatPanelView(*panel).InjectContextMenu(plat::WebMenuKind::Link, {1, 1}, "http://example.test/");
  // Before the panel exists the operations do nothing.
  TvgWeb bare(nullptr);
  bare.AddContent(u"<b>x</b>");
  bare.Clear();
  bare.SetCssFileName(u"skin\\chat.css");
  bare.SetBackImage(u"skin\\back.png");
  bare.SetAutoScroll(true);
  // The value set above is not kept for later, unlike the combo box's EditEnable, which is applied
  // once its control is made.
  EXPECT_FALSE(bare.AutoScroll());
}

TEST_F(VclHostTest, ComboBoxFindsItemsByIdAndSwitchesItsStyle) {
  auto* c = Host<TvgCombobox4>(0, 0, 120, 25);
  plat::NativeComboBox* cb = c->Obj();
  ASSERT_NE(cb, nullptr);
  EXPECT_FALSE(c->EditEnable());
  EXPECT_EQ(cb->GetStyle(), plat::NativeComboBox::Style::DropDownList);
  // The ids differ from the positions 0, 1 and 2, so a mix-up of id and index would show.
  cb->Add(u"一", 3);
  cb->Add(u"二", 9);
  cb->Add(u"三", -4);
  EXPECT_EQ(c->SelObjID(), 0) << "nothing selected";
  // The id to look for, the index expected for it (-1 when no item has it) and the id read back
  // after selecting it.
  struct Case {
    int id, index, read;
  };
  // The order matters: 7 follows a valid selection, so it must clear that selection and read back
  // as 0. 3 then selects the first item again, so the last case shows that 0 is looked up as an
  // id, not used as an index.
  for (const Case k : {Case{9, 1, 9}, Case{-4, 2, -4}, Case{7, -1, 0}, Case{3, 0, 3}, Case{0, -1, 0}}) {
    EXPECT_EQ(c->FindByObjID(k.id), k.index) << k.id;
    c->SetSelObjID(k.id);
    EXPECT_EQ(cb->ItemIndex(), k.index) << k.id;
    EXPECT_EQ(c->SelObjID(), k.read) << k.id;
  }
  c->SetEditEnable(true);
  EXPECT_EQ(cb->GetStyle(), plat::NativeComboBox::Style::DropDown);
  c->SetEditEnable(false);
  EXPECT_EQ(cb->GetStyle(), plat::NativeComboBox::Style::DropDownList);
  // Set before the control exists, the style is applied when it is made.
  auto* e = Add<TvgCombobox4>(0, 30, 120, 25);
  e->SetEditEnable(true);
  e->SetName("editable");
  e->Resize();
  ASSERT_NE(e->Obj(), nullptr);
  EXPECT_EQ(e->Obj()->GetStyle(), plat::NativeComboBox::Style::DropDown);
}

TEST_F(VclHostTest, EditIsReadOnlyUnlessEditEnable) {
  auto* e = Host<TvgEdit4>(0, 0, 120, 25);
  ASSERT_NE(e->Obj(), nullptr);
  EXPECT_TRUE(e->EditEnable());
  EXPECT_FALSE(e->Obj()->ReadOnly());
  e->SetEditEnable(false);
  EXPECT_TRUE(e->Obj()->ReadOnly());
  // Every paint applies it again.
  e->Obj()->SetReadOnly(false);
  e->Repaint();
  Settle();
  EXPECT_TRUE(e->Obj()->ReadOnly());
  auto* r = Add<TvgEdit4>(0, 30, 120, 25);
  // The object keeps the flag while there is no control and applies it when Resize makes one.
  r->SetEditEnable(false);
  r->SetName("ro");
  r->Resize();
  ASSERT_NE(r->Obj(), nullptr);
  EXPECT_TRUE(r->Obj()->ReadOnly());
}

TEST_F(VclHostTest, EveryHostMakesItsControl) {
  auto* vl = Host<TvgVirtualListbox>(0, 0, 100, 50);
  auto* iv = Host<TvgIconView>(0, 50, 100, 50);
  auto* re = Host<TvgRichEdit>(100, 0, 100, 50);
  auto* im = Host<TvgImage32>(100, 50, 100, 50);
  EXPECT_NE(vl->Obj(), nullptr);
  EXPECT_NE(iv->Obj(), nullptr);
  ASSERT_NE(re->Obj(), nullptr);
  // Here Obj is the editor, while the window control standing on the form is Control, so the base
  // has to report the latter.
  EXPECT_EQ(re->BaseObj(), re->Control());
  EXPECT_NE(im->Obj(), nullptr);
  // Held as base pointers, so each check goes through the common interface and not the typed
  // accessor.
  for (TvgVclBase* b : std::initializer_list<TvgVclBase*>{vl, iv, re, im}) {
    ASSERT_NE(b->BaseObj(), nullptr) << b->ClassName();
    EXPECT_TRUE(OnForm(b->BaseObj())) << b->ClassName();
    EXPECT_TRUE(b->BaseObj()->Visible()) << b->ClassName();
  }
  // The editor takes text; its face shows its colour.
  re->Obj()->Edit().InsertText(u"你好");
  EXPECT_EQ(re->Obj()->Text2(), u"你好");
  re->Obj()->SetBackColor(0x00FF00);
  // The colour was set on the editor, so the control is told to repaint before the window is read.
  re->Control()->InvalidateAll();
  Settle();
  // The point is 20 pixels into the object both ways, clear of the outline and the padding. Pure
  // green reads the same in RGB and BGR order, so the check does not depend on how the colour
  // value is packed.
  EXPECT_EQ(Pixel(30 + 100 + 20, 20 + 20), 0xFF00FF00u);
}

TEST_F(VclHostTest, RegisteredInTheirCategoriesInOrder) {
  // The registry lists a category's classes newest first.
  const std::vector<std::string> vcl{"TvgEWeb4",     "TvgListView4", "TvgEdit4",    "TvgCombobox4",
                                     "TvgWeb",       "TvgRichEdit",  "TvgIconView", "TvgVirtualListbox"};
  // Compares the whole list, so adding, removing or reordering a class in this category means
  // updating the names above.
  EXPECT_EQ(Category("v4Vcl"), vcl);
  const std::vector<std::string> image = Category("v4Image");
  ASSERT_FALSE(image.empty());
  // Only the newest entry is compared, so the classes registered before it in this category do not
  // matter.
  EXPECT_EQ(image.front(), "TvgImage32") << "registered last of its category";
  // Object text makes them by name and sets their published properties.
  auto* holder = Add<TvgVisualObject>(0, 0, 200, 100);
  holder->SetName("holder");
  // Both values are the opposite of the defaults, false for the combo box and true for the edit,
  // so a property that was skipped on reading would be noticed.
  ASSERT_TRUE(holder->LoadFromText("object holder: TvgVisualObject\n"
                                   "  object combo: TvgCombobox4\n    EditEnable = True\n  end\n"
                                   "  object edit: TvgEdit4\n    EditEnable = False\n  end\n"
                                   "  object page: TvgEWeb4\n  end\nend\n")
                  .Ok());
  // The lookup goes by name; the cast gives null if the text had made an object of another class.
  auto* combo = dynamic_cast<TvgCombobox4*>(holder->FindChildObj("combo"));
  auto* edit = dynamic_cast<TvgEdit4*>(holder->FindChildObj("edit"));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(dynamic_cast<TvgEWeb4*>(holder->FindChildObj("page")), nullptr);
  EXPECT_TRUE(combo->EditEnable());
  EXPECT_FALSE(edit->EditEnable());
  // Resizing the holder is enough: it reaches the children, and the edit makes its control with
  // the value read from the text.
  holder->Resize();
  ASSERT_NE(edit->Obj(), nullptr);
  EXPECT_TRUE(edit->Obj()->ReadOnly());
}

}  // namespace
