// The styled control: every step of the style lookup against a fixture
// default style and a scene style, applying and re-applying a style, the
// background's fill and hidden style, focus, data bindings, action links
// and help fields.
#include "vg_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "log.h"
#include "loop.h"
#include "lsan_fonts.h"
#include "text.h"
#include "vg_objects.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_sceneclasses.h"

namespace {

// A control whose class gives the style name "TestCtlstyle"; records the
// style it loses.
class TvgTestCtl : public TvgControl {
  VG_CLASS(TvgTestCtl)
 public:
  using TvgControl::TvgControl;
  void StyleReleased() override { released.push_back(ResourceLink()); }
  std::vector<TvgObject*> released;
};

// Its descendant, for which no style carries a name of its own.
class TvgTestCtlSub : public TvgTestCtl {
  VG_CLASS(TvgTestCtlSub)
 public:
  using TvgTestCtl::TvgTestCtl;
};

// A control with an integer value that pushes each new value on to the
// controls bound to it, as the standard value controls do.
class TvgValueCtl : public TvgControl, public IvgTextControl {
  VG_CLASS(TvgValueCtl)
 public:
  using TvgControl::TvgControl;
  TvgVariant GetData() const override { return Int64(value); }
  void SetData(const TvgVariant& v) override {
    ++writes;
    if (auto* i = std::get_if<Int64>(&v)) value = static_cast<int>(*i) + step;
    PushDataToBound();
  }
  UnicodeString GetText() const override { return text; }
  void SetText(const UnicodeString& v) override { text = v; }
  int value = 0, step = 0, writes = 0;
  UnicodeString text;

 protected:
  IvgTextControl* TextControl() override { return this; }
};

VG_CLASS_BEGIN(TvgTestCtl, TvgControl)
VG_CLASS_END
VG_CLASS_BEGIN(TvgTestCtlSub, TvgTestCtl)
VG_CLASS_END
VG_CLASS_BEGIN(TvgValueCtl, TvgControl)
VG_CLASS_END

// Each style is a rectangle whose fill colour tells where it came from.
constexpr const char* kDefaultStyle = R"(object d: TvgBackground
  object a: TvgRectangle
    ResourceName = 'TestCtlstyle'
    Fill.Color = '#FF000011'
  end
  object b: TvgRectangle
    ResourceName = 'shared'
    Fill.Color = '#FF000012'
  end
  object c: TvgRectangle
    ResourceName = 'onlydefault'
    Fill.Color = '#FF000013'
    object part: TvgText
      ResourceName = 'text'
    end
  end
  object e: TvgRectangle
    ResourceName = 'backgroundstyle'
    Fill.Color = '#FFFF0000'
    Stroke.Style = vgBrushNone
  end
end
)";

constexpr const char* kSceneStyle = R"(object s: TvgBackground
  object a: TvgRectangle
    ResourceName = 'TestCtlstyle'
    Fill.Color = '#FF000002'
  end
  object b: TvgRectangle
    ResourceName = 'shared'
    Fill.Color = '#FF000003'
  end
  object brush: TvgBrushObject
    ResourceName = 'brushres'
  end
end
)";

TvgColor FillOf(TvgObject* o) {
  auto* r = dynamic_cast<TvgRectangle*>(o);
  return r ? r->Fill()->SolidColor() : 0;
}

class VgControl : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    vgRegisterSceneClasses();
    vgRegisterClass(TvgTestCtl::StaticClass());
    vgRegisterClass(TvgTestCtlSub::StaticClass());
    vgSetDefaultStyleSource(kDefaultStyle);
    scene = std::make_unique<TvgScene>(nullptr);
    scene->SetBounds(0, 0, 100, 80);
    root = new TvgBackground(nullptr);
    scene->AddObject(root);
    style = std::make_unique<TvgResources>(nullptr);
    style->Resource()->SetText(plat::U(kSceneStyle));
  }
  void TearDown() override {
    scene.reset();
    style.reset();
    vgUseBuiltInDefaultStyle();
    plat::GuiLoop().ProcessPending();
  }
  template <class C = TvgTestCtl>
  C* Ctl(const char* resource = "") {
    auto* c = new C(nullptr);
    c->SetBounds(0, 0, 40, 20);
    root->AddObject(c);
    c->SetResource(resource);
    return c;
  }

  std::unique_ptr<TvgScene> scene;
  std::unique_ptr<TvgResources> style;
  TvgBackground* root = nullptr;
};

TEST_F(VgControl, StyleLookupFollowsItsStepsInOrder) {
  auto* loose = new TvgRectangle(nullptr);  // a registered style resource object
  loose->SetResourceName("loose");
  loose->Fill()->SetSolidColor(0xFF000020u);
  root->AddObject(loose);

  struct Case {
    const char* what;
    bool sub;
    const char* resource;
    bool sceneStyle;
    TvgColor expected;  // 0: no style
  };
  const Case cases[] = {
      {"class name, scene style first", false, "", true, 0xFF000002u},
      {"class name, default without a scene style", false, "", false, 0xFF000011u},
      {"named, scene style first", false, "shared", true, 0xFF000003u},
      {"named, only in the default style", false, "onlydefault", true, 0xFF000013u},
      {"named, the registered objects last", false, "loose", true, 0xFF000020u},
      {"named, missing: the class name in the scene style", false, "missing", true, 0xFF000002u},
      {"parent class: default style only", true, "", true, 0xFF000011u},
      {"parent class without a scene style", true, "", false, 0xFF000011u},
      {"nothing anywhere", true, "missing", false, 0xFF000011u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene->SetStyle(c.sceneStyle ? style.get() : nullptr);
    TvgTestCtl* ctl = c.sub ? Ctl<TvgTestCtlSub>(c.resource) : Ctl(c.resource);
    ASSERT_NE(ctl->ResourceLink(), nullptr);
    EXPECT_EQ(FillOf(ctl->ResourceLink()), c.expected);
    delete ctl;
  }
}

TEST_F(VgControl, StyleFoundByNameLosesItsNameButClassStylesKeepIt) {
  scene->SetStyle(style.get());
  TvgTestCtl* named = Ctl("shared");
  EXPECT_EQ(named->ResourceLink()->ResourceName(), "");
  TvgTestCtl* byClass = Ctl();
  EXPECT_EQ(byClass->ResourceLink()->ResourceName(), "TestCtlstyle");
  // Step 2 takes only visual objects; the scene style's own search then
  // clones whatever it finds.
  TvgTestCtl* brush = Ctl("brushres");
  ASSERT_NE(brush->ResourceLink(), nullptr);
  EXPECT_STREQ(std::string(brush->ResourceLink()->ClassName()).c_str(), "TvgBrushObject");
}

TEST_F(VgControl, AStyleNeverStylesItselfOrItsOwnTree) {
  scene->SetStyle(style.get());
  TvgTestCtl* self = Ctl();
  self->SetResourceName("selfstyle");
  self->SetResource("selfstyle");
  EXPECT_EQ(self->ResourceLink()->ResourceName(), "TestCtlstyle") << "the earlier style stays";
  self->UpdateResource();
  EXPECT_EQ(self->LookUpStyle(), nullptr);
  // A container that carries the control's name cannot be its style either.
  auto* holder = new TvgRectangle(nullptr);
  holder->SetResourceName("holder");
  root->AddObject(holder);
  auto* inner = new TvgTestCtl(nullptr);
  holder->AddObject(inner);
  inner->SetResource("holder");
  EXPECT_NE(inner->ResourceLink(), nullptr);
  EXPECT_NE(FillOf(inner->ResourceLink()), holder->Fill()->SolidColor() + 1);
  EXPECT_EQ(inner->ResourceLink()->ChildrenCount(), 0) << "not a copy of its own holder";
}

TEST_F(VgControl, ApplyingPlacesTheInstanceAndReplacesTheOldOne) {
  scene->SetStyle(style.get());
  auto* c = new TvgTestCtl(nullptr);
  auto* own = new TvgRectangle(nullptr);
  c->AddObject(own);
  int applied = 0;
  c->OnApplyResource = [&](TvgObject* s) {
    EXPECT_EQ(s, c);
    ++applied;
  };
  root->AddObject(c);
  EXPECT_TRUE(c->NeedResource()) << "pending until applied";
  c->ApplyResource();
  TvgObject* first = c->ResourceLink();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(c->Children(0), first);
  EXPECT_EQ(first->Visual()->Align(), vaContents);
  EXPECT_FALSE(first->Stored());
  EXPECT_TRUE(first->Visual()->Locked());
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(first->Owner(), c);
  EXPECT_TRUE(c->SaveToText().find("TestCtlstyle") == std::string::npos) << "never written with the control";

  // Applying again: the old instance is released, freed, and the new one is
  // child 0 again.
  const TvgLiveCheck firstAlive(first);
  c->UpdateResource();
  ASSERT_EQ(c->released.size(), 1u);
  EXPECT_EQ(c->released[0], first);
  EXPECT_FALSE(firstAlive.Alive());
  EXPECT_NE(c->ResourceLink(), nullptr);
  EXPECT_EQ(c->Children(0), c->ResourceLink());
  EXPECT_EQ(c->ChildrenCount(), 2);
  EXPECT_EQ(applied, 2);
  // Found parts: the instance first.
  TvgTestCtl* withParts = Ctl("onlydefault");
  ASSERT_NE(withParts->FindResource("text"), nullptr);
  EXPECT_EQ(withParts->FindResource("text")->Parent(), withParts->ResourceLink());
}

TEST_F(VgControl, APendingStyleIsAppliedOnFirstPaintAndOnFocus) {
  scene->SetStyle(style.get());
  auto* c = new TvgTestCtl(nullptr);
  c->BeginUpdate();
  root->AddObject(c);
  c->SetResource("shared");  // inside an update bracket: stays pending
  EXPECT_EQ(c->ResourceLink(), nullptr);
  c->EndUpdate();
  c->BeforePaint();
  EXPECT_EQ(FillOf(c->ResourceLink()), 0xFF000003u);

  auto* f = new TvgTestCtl(nullptr);
  f->SetCanFocused(true);
  root->AddObject(f);
  EXPECT_EQ(f->ResourceLink(), nullptr);
  f->SetFocus();
  EXPECT_NE(f->ResourceLink(), nullptr);
  EXPECT_TRUE(f->IsFocused());
}

// A style put on as its control is first painted is painted in that same
// drawing: no second drawing follows for it, unless the drawing held only
// part of the control or the style's handler changed something else.
TEST_F(VgControl, AStyleAppliedAsItsControlIsPaintedNeedsNoSecondDrawing) {
  scene->SetStyle(style.get());
  int flushes = 0;
  scene->SetOnFlush([&](TvgCustomScene*) { ++flushes; });
  const auto pump = [] {
    for (int i = 0; i < 5; ++i) plat::GuiLoop().ProcessPending();
  };
  struct Case {
    const char* what;
    TvgRect drawn;
    bool handlerChangesOther;
    int drawings;
  } cases[] = {
      {"the whole scene drawn", {0, 0, 100, 80}, false, 1},
      {"part of the control drawn", {0, 0, 20, 10}, false, 2},
      {"the handler changes another object", {0, 0, 100, 80}, true, 2},
  };
  for (const Case& k : cases) {
    auto* other = new TvgRectangle(nullptr);  // painted before the control
    other->SetBounds(50, 50, 20, 20);
    root->AddObject(other);
    auto* c = new TvgTestCtl(nullptr);
    c->SetBounds(0, 0, 40, 20);
    c->BeginUpdate();
    root->AddObject(c);
    c->SetResource("shared");  // pending until painted
    c->EndUpdate();
    if (k.handlerChangesOther) c->OnApplyResource = [other](TvgObject*) { other->SetOpacity(0.5f); };
    pump();
    ASSERT_EQ(c->ResourceLink(), nullptr) << k.what;
    flushes = 0;
    scene->AddUpdateRect(k.drawn);
    pump();
    EXPECT_NE(c->ResourceLink(), nullptr) << k.what;
    EXPECT_EQ(flushes, k.drawings) << k.what;
    EXPECT_EQ(scene->GetUpdateRectsCount(), 0) << k.what;
    delete c;
    delete other;
    pump();
  }
}

TEST_F(VgControl, ChangingTheSceneStyleRestylesTheTree) {
  TvgTestCtl* c = Ctl();
  EXPECT_EQ(FillOf(c->ResourceLink()), 0xFF000011u);
  scene->SetStyle(style.get());
  EXPECT_EQ(FillOf(c->ResourceLink()), 0xFF000002u);
  EXPECT_EQ(style->Scenes().size(), 1u);
  scene->SetStyle(nullptr);
  EXPECT_EQ(FillOf(c->ResourceLink()), 0xFF000011u);
  EXPECT_TRUE(style->Scenes().empty());
  // A container freed while in use leaves the scene without a style.
  scene->SetStyle(style.get());
  style.reset();
  EXPECT_EQ(scene->GetStyle(), nullptr);
}

std::vector<std::string>* gLog = nullptr;
void CaptureLog(void*, std::string_view t) {
  if (gLog) gLog->emplace_back(t);
}

// Styles whose layouts hold styled controls: "cyc" holds a control styled
// by itself, "ping" and "pong" hold each other, "outer" holds a control
// styled "inner", which holds no control.
constexpr const char* kNestedStyles = R"(object s: TvgBackground
  object a: TvgRectangle
    ResourceName = 'TestCtlstyle'
    Fill.Color = '#FF000002'
  end
  object cyc: TvgRectangle
    ResourceName = 'cyc'
    Fill.Color = '#FF000021'
    object inCyc: TvgTestCtl
      Resource = 'cyc'
    end
  end
  object ping: TvgRectangle
    ResourceName = 'ping'
    Fill.Color = '#FF000022'
    object inPing: TvgTestCtl
      Resource = 'pong'
    end
  end
  object pong: TvgRectangle
    ResourceName = 'pong'
    Fill.Color = '#FF000023'
    object inPong: TvgTestCtl
      Resource = 'ping'
    end
  end
  object outer: TvgRectangle
    ResourceName = 'outer'
    Fill.Color = '#FF000024'
    object inOuter: TvgTestCtl
      Resource = 'inner'
    end
  end
  object inner: TvgRectangle
    ResourceName = 'inner'
    Fill.Color = '#FF000025'
  end
end
)";

// The styled control inside a control's applied style, or nullptr.
TvgTestCtl* StyledInside(TvgControl* c) {
  TvgObject* link = c ? c->ResourceLink() : nullptr;
  for (int i = 0; link && i < link->ChildrenCount(); ++i)
    if (auto* t = dynamic_cast<TvgTestCtl*>(link->Children(i))) return t;
  return nullptr;
}

// A style is not applied inside a copy of itself: the scene paints, the
// control where the cycle closes keeps the default look of its class, and
// one log line names the style. A style holding a control of another style
// is applied as before.
TEST_F(VgControl, StyleCyclesStopWhereTheyCloseAndNestedStylesStillApply) {
  TvgResources nested(nullptr);
  nested.Resource()->SetText(plat::U(kNestedStyles));
  scene->SetStyle(&nested);
  scene->SetOnFlush([](TvgCustomScene*) {});
  std::vector<std::string> log;
  gLog = &log;
  plat::SetLogSink(&CaptureLog, nullptr);
  struct Case {
    const char* resource;
    std::vector<TvgColor> chain;  // the fills from the control inwards
    const char* refused;          // the style named in the log, if any
  };
  const Case cases[] = {
      {"cyc", {0xFF000021u, 0xFF000002u}, "cyc"},
      {"ping", {0xFF000022u, 0xFF000023u, 0xFF000002u}, "ping"},
      {"outer", {0xFF000024u, 0xFF000025u}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource);
    log.clear();
    TvgTestCtl* ctl = Ctl(c.resource);
    scene->AddUpdateRect({0, 0, 100, 80});
    plat::GuiLoop().ProcessPending();
    std::vector<TvgColor> chain;
    for (TvgControl* at = ctl; at; at = StyledInside(at)) {
      ASSERT_NE(at->ResourceLink(), nullptr);
      chain.push_back(FillOf(at->ResourceLink()));
    }
    EXPECT_EQ(chain, c.chain);
    std::vector<std::string> named;
    for (const std::string& l : log)
      if (l.find("style '") != std::string::npos) named.push_back(l);
    if (c.refused) {
      ASSERT_EQ(named.size(), 1u);
      EXPECT_NE(named[0].find(std::string("'") + c.refused + "'"), std::string::npos) << named[0];
    } else {
      EXPECT_TRUE(named.empty());
    }
    delete ctl;
  }
  plat::SetLogSink(nullptr, nullptr);
  gLog = nullptr;
  scene->SetStyle(nullptr);
}

TEST_F(VgControl, HelpFieldsSetTheirTypeExceptWhileLoading) {
  TvgTestCtl* c = Ctl();
  EXPECT_EQ(c->HelpType(), htContext);
  c->SetHelpKeyword("topic");
  EXPECT_EQ(c->HelpType(), htKeyword);
  c->SetHelpContext(12);
  EXPECT_EQ(c->HelpType(), htContext);
  // Read from object text, the streamed type stands.
  auto* r = new TvgTestCtl(nullptr);
  root->AddObject(r);
  ASSERT_TRUE(r->LoadFromText("object x: TvgTestCtl\n  HelpKeyword = 'k'\n  HelpContext = 7\n"
                              "  HelpType = htKeyword\nend\n")
                  .Ok());
  EXPECT_EQ(r->HelpType(), htKeyword);
  EXPECT_EQ(r->HelpContext(), 7);
  EXPECT_EQ(r->HelpKeyword(), "k");
  r->SetLoading(true);
  r->SetHelpContext(9);
  EXPECT_EQ(r->HelpType(), htKeyword);
}

TEST_F(VgControl, TransparentSceneRootDoesNotDrawItsStyle) {
  // The root background takes "backgroundstyle" (red) from the default style.
  root->SetResource("backgroundstyle");
  root->SetBounds(0, 0, 100, 80);
  scene->SetOnFlush([](TvgCustomScene*) {});
  auto probe = [&](bool transparent) {
    scene->SetTransparency(transparent);
    scene->AddUpdateRect({0, 0, 100, 80});
    plat::GuiLoop().ProcessPending();
    return scene->Canvas()->BufferBits()[40 * 100 + 50];
  };
  EXPECT_EQ(probe(true) >> 24, 0u) << "left out of the transparent root's paint";
  EXPECT_EQ(probe(false), 0xFFFF0000u);
  // A filled background draws its fill and leaves its style out too.
  TvgBrush blue(vgBrushSolid, 0xFF0000FFu);
  root->SetFill(&blue);
  EXPECT_EQ(probe(false), 0xFF0000FFu);
  EXPECT_TRUE(root->ResourceLink()->Visual()->Visible()) << "hidden only for the paint";
}

TEST_F(VgControl, BindingPushesAtOnceAndCirclesStopAfterOneRound) {
  auto* a = Ctl<TvgValueCtl>();
  auto* b = Ctl<TvgValueCtl>();
  auto* c = Ctl<TvgValueCtl>();
  a->value = 5;
  b->SetBindingSource(a);
  EXPECT_EQ(b->value, 5) << "the source's data at once";
  c->SetBindingSource(a);
  EXPECT_EQ(c->value, 5);
  EXPECT_EQ(b->writes, 2) << "every bound control gets the push";

  // A <-> B: each write pushes on; the round ends where it began.
  auto* x = Ctl<TvgValueCtl>();
  auto* y = Ctl<TvgValueCtl>();
  x->step = 1;
  y->step = 1;
  y->SetBindingSource(x);
  x->SetBindingSource(y);
  EXPECT_LE(x->writes + y->writes, 4);
  // Bound to itself.
  auto* s = Ctl<TvgValueCtl>();
  s->step = 1;
  s->BindTarget(s);
  EXPECT_EQ(s->writes, 1);

  // Freeing a bound control takes it off its source's list; freeing the
  // source clears the bound control's reference.
  delete b;
  ASSERT_EQ(a->BindingObjects().size(), 1u);
  EXPECT_EQ(a->BindingObjects()[0], c);
  delete a;
  EXPECT_EQ(c->BindingSource(), nullptr);
  delete x;
  EXPECT_EQ(y->BindingSource(), nullptr);
  EXPECT_TRUE(y->BindingObjects().empty());
}

TEST_F(VgControl, ActionLinkCarriesOnlyLinkedProperties) {
  auto* c = Ctl<TvgValueCtl>();
  c->SetName("btn");
  c->text = plat::U("btn");
  TCustomAction action(nullptr);
  action.SetCaption(plat::U("Go"));
  action.SetHint(plat::U("go now"));
  int runs = 0;
  action.SetOnExecute([&](TvgObject*) { ++runs; });
  c->SetAction(&action);
  EXPECT_EQ(c->Action(), &action);
  EXPECT_EQ(c->text, plat::U("Go"));
  EXPECT_EQ(c->Hint(), plat::U("go now"));
  ASSERT_TRUE(c->OnClick);
  c->OnClick(c);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(c->ActionLink()->IsOnExecuteLinked());
  EXPECT_TRUE(c->ActionLink()->IsHelpLinked());

  // A changed action reaches the client.
  action.SetEnabled(false);
  EXPECT_FALSE(c->Enabled());
  // A client property changed by hand is no longer linked: the link's
  // setter leaves it.
  c->SetHint(plat::U("mine"));
  EXPECT_FALSE(c->ActionLink()->IsHintLinked());
  c->ActionLink()->SetHint(plat::U("other"));
  EXPECT_EQ(c->Hint(), plat::U("mine"));
  c->OnClick = [](TvgObject*) {};
  EXPECT_FALSE(c->ActionLink()->IsOnExecuteLinked());

  // The help fields are written only when no action supplies them.
  action.SetHelpContext(5);
  EXPECT_EQ(c->HelpContext(), 5);
  EXPECT_EQ(c->SaveToText().find("HelpContext"), std::string::npos);
  c->SetHelpContext(6);
  EXPECT_NE(c->SaveToText().find("HelpContext = 6"), std::string::npos);
  c->SetAction(nullptr);
  EXPECT_EQ(c->Action(), nullptr);
  // A link serves controls only.
  TvgControlActionLink link(c);
  EXPECT_THROW(link.AssignClient(&action), std::bad_cast);
}

TEST_F(VgControl, AnActionGoingAwayLeavesTheControlWithout) {
  auto* c = Ctl();
  {
    TCustomAction action(nullptr);
    c->SetAction(&action);
    EXPECT_EQ(c->Action(), &action);
  }
  EXPECT_EQ(c->Action(), nullptr);
}

TEST_F(VgControl, LoadedActiveControlTakesTheFocus) {
  auto* c = new TvgTestCtl(nullptr);
  c->SetCanFocused(true);
  root->AddObject(c);
  c->SetLoading(true);
  scene->SetActiveControl(c);
  EXPECT_NE(scene->GetFocused(), c);
  c->Loaded();
  EXPECT_EQ(scene->GetFocused(), c);
  delete c;
  EXPECT_EQ(scene->GetActiveControl(), nullptr);
}

TEST(VgContent, RealignsItsParentOnceWithoutRecursion) {
  class TCountingParent : public TvgVisualObject {
   public:
    using TvgVisualObject::TvgVisualObject;
    void Realign() override {
      ++realigns;
      TvgVisualObject::Realign();
    }
    int realigns = 0;
  };
  TCountingParent parent(nullptr);
  parent.SetBounds(0, 0, 100, 100);
  auto* content = new TvgContent(nullptr);
  content->SetAlign(vaClient);
  parent.AddObject(content);
  parent.realigns = 0;
  content->Realign();
  EXPECT_EQ(parent.realigns, 1);
  EXPECT_FLOAT_EQ(content->Width(), 100);
}

}  // namespace
