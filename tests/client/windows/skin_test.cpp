// The skin binder's text boxes and drop-down lists: scene text boxes used
// as they are, and native boxes laid over the objects that mark their
// place (inside the padding, shown only while every ancestor shows),
// behind one set of calls.
#include "uSkinMng.h"

#include <gtest/gtest.h>

#include "../../fixtures/py_fixture.h"
#include "clock.h"
#include "forms.h"
#include "loop.h"
#include "stdctls.h"
#include "vg_sceneclasses.h"
#include "vg_visual.h"
#include "window.h"
#include "../../support/lsan_fonts.h"  // the scene lays out text with pango

namespace {

constexpr char kSkin[] = R"(object Test: TvgBackground
  Width = 240
  Height = 120
  object bg: TvgRectangle
    Width = 240
    Height = 120
  end
  object Panel: TvgRectangle
    Position.Point = '(20,10)'
    Width = 200
    Height = 100
    object E_Name: TvgRectangle
      Position.Point = '(5,6)'
      Width = 100
      Height = 24
      Padding.Rect = '(2,3,4,5)'
    end
    object C_Pick: TvgRectangle
      Position.Point = '(5,40)'
      Width = 100
      Height = 24
    end
  end
  object E_Scene: TvgTextBox
    Position.Point = '(0,0)'
    Width = 50
    Height = 20
  end
  object B_Go: TvgButton
    Position.Point = '(0,100)'
    Width = 50
    Height = 20
  end
end
)";

class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::UseVirtualClock(1000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    static const bool once = [] {
      plat::SetupFonts();
      vgRegisterSceneClasses();
      return true;
    }();
    (void)once;
    file = (dir.path() / "Test.ui").string();
    fixture::WriteFile(file, kSkin);
    skin.LoadSkin(form, file);
  }
  void TearDown() override {
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
  }
  fixture::TempDir dir;
  std::string file;
  plat::Form form;
  TSkinMng skin;
};

TEST_F(SkinTest, NativeBoxesTakeThePlaceOfTheirObjects) {
  TSkinEdit& name = skin.Edit("E_Name");
  ASSERT_NE(name.Native(), nullptr);
  const plat::Control& n = *name.Native();
  // (20,10) + (5,6), inside the padding (2,3,4,5) of a 100 x 24 object.
  EXPECT_EQ(n.BoundsRect(), (plat::Rect{27, 19, 121, 35}));
  EXPECT_TRUE(n.Showing());
  // Hidden with an ancestor, back when it shows and the boxes are placed.
  TvgVisualObject* panel = skin.FindObj("Panel", true);
  panel->SetVisible(false);
  skin.PlaceNatives();
  EXPECT_FALSE(n.Showing());
  panel->SetVisible(true);
  panel->Position()->SetX(30);
  skin.PlaceNatives();
  EXPECT_TRUE(n.Showing());
  EXPECT_EQ(n.Left(), 37);
  // Asked for again, the same box.
  EXPECT_EQ(&skin.Edit("E_Name"), &name);
}

TEST_F(SkinTest, WhatEachKindOfObjectGives) {
  EXPECT_EQ(skin.Edit("E_Scene").Native(), nullptr) << "a scene text box stays one";
  EXPECT_THROW(skin.Edit("B_Go"), ESkinError) << "a button is no text box";
  EXPECT_THROW(skin.Edit("E_Missing"), ESkinError);
  try {
    skin.Edit("E_Missing");
  } catch (const ESkinError& e) {
    EXPECT_STREQ(e.what(), "E_Missing 未找到");
  }
  auto* pick = dynamic_cast<plat::NativeComboBox*>(skin.Combo("C_Pick", true).Native());
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->GetStyle(), plat::NativeComboBox::Style::DropDown);
  TSkinEdit& scenePass = skin.Edit("E_Scene");
  scenePass.SetPasswordMode(true);
  EXPECT_TRUE(scenePass.PasswordMode());
}

TEST_F(SkinTest, ANativeComboCarriesNumbersAndAnnouncesEveryChange) {
  TSkinCombo& c = skin.Combo("C_Pick", true);
  auto& native = dynamic_cast<plat::NativeComboBox&>(*c.Native());
  int changes = 0;
  c.OnChange = [&] { ++changes; };
  c.Add(u"10001", 4000000001);  // wider than the native box's own numbers
  c.Add(u"10002", 7);
  EXPECT_EQ(c.Object(0), 4000000001);
  EXPECT_EQ(c.Object(5), 0);
  c.SetItemIndex(1);
  EXPECT_EQ(c.Text(), u"10002");
  EXPECT_EQ(changes, 1);
  c.SetItemIndex(1);
  EXPECT_EQ(changes, 1) << "the same text again is no change";
  // Typed text equal to an entry counts as that entry.
  native.SetText(u"");
  plat::headless::TypeText(native, u"10001");
  EXPECT_EQ(c.ItemIndex(), 0);
  EXPECT_EQ(changes, 2);
  plat::headless::TypeText(native, u"10003");
  EXPECT_EQ(c.ItemIndex(), -1);
  c.SetText(u"");
  EXPECT_EQ(changes, 4);
  c.SetItemIndex(0);
  c.Delete(0);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.Object(0), 7);
  EXPECT_EQ(c.Text(), u"");
  (void)skin.Edit("E_Name");
  EXPECT_THROW(skin.Combo("E_Name", false), ESkinError) << "the name was already given to an edit";
}

}  // namespace
