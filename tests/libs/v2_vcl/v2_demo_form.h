// The demo form of the skinned controls, shown on both window backends: a
// borderless form with a nine-sliced skin, shaped by the region of a
// nine-sliced rounded mask, holding the owner-drawn button and check box.
// The skin pictures come from tests/fixtures/v2skins.py; v4Func.AppPath must
// name their folder before the form is made.
#pragma once

#include <vector>

#include "forms.h"
#include "uQuillet_Intf.h"
#include "uv2BitmapFunc.h"
#include "uv2VclButton.h"

struct V2DemoForm {
  static constexpr int kW = 240, kH = 160, kMargin = 10;
  static constexpr plat::Rect kButton{30, 60, 80, 85};  // one 50 x 25 frame
  static constexpr plat::Rect kCheck{150, 64, 170, 80};  // one 20 x 16 frame

  plat::Form form;
  plat::ImageControl skin;
  TV2VclButton button;
  TV2VclCheckBox check;
  plat::TBitmap32 mask;  // the mask over the whole form
  std::vector<plat::Rect> region;
  int clicks = 0;

  V2DemoForm(int left, int top) {
    form.SetBounds(left, top, kW, kH);
    skin.SetAlign(plat::Control::Align::Client);
    skin.SetParent(&form);
    plat::TBitmap32 picture;
    ok = LoadBitmap32FromFile(picture, v4Func.AppPath + u"skin9.png") && skin.Bitmap().SetSize(kW, kH);
    DrawNineSlice(picture, skin.Bitmap(), kMargin, kMargin, kMargin, kMargin);
    ok = ok && LoadBitmap32FromFile(picture, v4Func.AppPath + u"mask9.png") && mask.SetSize(kW, kH);
    DrawNineSlice(picture, mask, kMargin, kMargin, kMargin, kMargin);
    region = BitmapToRegion(mask);
    form.GetWindow().SetShape(region);

    button.SetBounds(kButton.Left, kButton.Top, 1, 1);
    button.SetParent(&form);
    button.SetSkinFileName(u"button4.png");
    button.OnClick = [this](TV2VclPushButton*) { ++clicks; };
    check.SetBounds(kCheck.Left, kCheck.Top, 1, 1);
    check.SetParent(&form);
    check.SetSkinFileName(u"check8.png");
    check.OnClick = [this](TV2VclPushButton*) { check.SetChecked(!check.Checked()); };
    ok = ok && button.BoundsRect() == kButton && check.BoundsRect() == kCheck;
  }

  // The form's point (x, y) is inside its shape.
  bool InShape(int x, int y) const { return mask.Row(y)[x] != 0xffffffffu; }

  bool ok = false;  // every picture loaded and placed
};
