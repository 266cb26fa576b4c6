/*
 * Sets up a hidden, topmost window without a taskbar entry, filled by one skin control that is
 * loaded from an archive. Presses on the skin and its buttons end in virtual methods, so a derived
 * window changes the behaviour by overriding them.
 */
#include "uVideoZoomFormBase.h"

#include "uQuillet_Intf.h"
#include "uVideoZoomFormSkinMng.h"
#include "uv2Button.h"
#include "uv2Register.h"
#include "window.h"

TVideoZoomFormBase::TVideoZoomFormBase(plat::Form* Owner) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  GetWindow().SetTitle(u"VideoZoom");
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetTopMost(true);
  v2RegisterControls();
  FSkin = std::make_unique<TVideoZoomFormSkinMng>();
  FSkin->SetMode(v2mControl);
  FSkin->SetParent(this);
  FSkin->SetAlign(plat::Control::Align::Client);
  FSkin->LoadFromZipFile(v4Func.AppPath + TVideoZoomFormSkinMng::kSkinFile);
  // Comes after the load and before the handlers, which are attached only to buttons that are not
  // null.
  FSkin->Bind();
  FSkin->OnSkinMouseDown = [this](plat::MouseButton b, int X, int Y) { SkinMouseDown(b, X, Y); };
  TVideoZoomFormSkinMng& s = *FSkin;
  if (s.B_ZoomOut) s.B_ZoomOut->OnClick = [this](TPersistent*) { B_ZoomOutClick(); };
  if (s.B_ZoomIn) s.B_ZoomIn->OnClick = [this](TPersistent*) { B_ZoomInClick(); };
  if (s.B_Close) s.B_Close->OnClick = [this](TPersistent*) { B_CloseClick(); };
}

TVideoZoomFormBase::~TVideoZoomFormBase() = default;

void TVideoZoomFormBase::SkinMouseDown(plat::MouseButton b, int X, int Y) {
  if (b != plat::MouseButton::Left || Y >= kDragRows || X >= FSkin->Width() - kDragRightSpare) return;
  DragFrom(*FSkin, X, Y);
}

void TVideoZoomFormBase::DragFrom(plat::Control& Where, int X, int Y) {
  int sx = X, sy = Y;
  Where.ClientToScreen(sx, sy);
  // The capture is given up first, because the system's move loop needs the mouse for itself.
  Where.ReleaseCapture();
  GetWindow().BeginSystemMove(sx, sy);
}
