/*
 * Gives the side windows their common frame: the constructor ties a hidden window to its owner,
 * ShowCentred places and shows it, and DragBy turns presses near the skin's top into system moves.
 */
#include "uSideForm.h"

#include <cmath>

#include "uSkinMng.h"
#include "window.h"

THornSideForm::THornSideForm(plat::Form& Owner, const UnicodeString& Caption, int Width, int Height) {
  SetOwnerForm(&Owner);
  plat::Control::SetVisible(false);
  GetWindow().SetTitle(Caption);
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetTransientFor(&Owner.GetWindow());
  plat::Form::SetBounds(Owner.Left(), Owner.Top(), Width, Height);
}

void THornSideForm::CentreInOwner() {
  const plat::Form* o = OwnerForm();
  if (!o) return;
  // For an owner at 100 and 1001 wide, a 488 wide window is offset by 256.5, rounded to 256, so
  // its left is 356.
  const int l = o->Left() + static_cast<int>(std::nearbyint((o->Width() - Width()) / 2.0));
  const int t = o->Top() + static_cast<int>(std::nearbyint((o->Height() - Height()) / 2.0));
  SetBounds(l, t, Width(), Height());
}

void THornSideForm::ShowCentred() {
  CentreInOwner();
  Show(plat::Activation::Activate);
}

void THornSideForm::DragBy(TSkinMng& Skin) {
  Skin.OnMouseDown = [this, &Skin](TvgCustomScene*, TMouseButton b, TShiftState, int X, int Y) {
    if (b != mbLeft || Y >= kDragRows || X >= Skin.Width() - kDragRightSpare) return;
    int sx = X, sy = Y;
    Skin.ClientToScreen(sx, sy);
    // The skin gives up the mouse first, so that the system move can follow it.
    Skin.ReleaseCapture();
    GetWindow().BeginSystemMove(sx, sy);
  };
}
