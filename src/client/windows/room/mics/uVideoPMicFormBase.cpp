/*
 * Builds a hidden, topmost window without a taskbar entry and turns the events of its skin into
 * virtual calls. The constructor loads and binds the skin first, because the click handlers are
 * attached to the objects that binding provides. A left press on the skin goes through
 * SkinMouseDown to DragFrom, which leaves the move to the system.
 */
#include "uVideoPMicFormBase.h"

#include "uQuillet_Intf.h"
#include "uVideoPMicFormSkinMng.h"
#include "uv2Button.h"
#include "uv2Lable.h"
#include "uv2Register.h"
#include "window.h"

TVideoPMicFormBase::TVideoPMicFormBase(plat::Form* Owner) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  GetWindow().SetTitle(u"VideoPMic");
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetTopMost(true);
  v2RegisterControls();
  FSkin = std::make_unique<TVideoPMicFormSkinMng>();
  FSkin->SetMode(v2mControl);
  FSkin->SetParent(this);
  FSkin->SetAlign(plat::Control::Align::Client);
  FSkin->LoadFromZipFile(v4Func.AppPath + TVideoPMicFormSkinMng::kSkinFile);
  FSkin->Bind();
  FSkin->SendToBack();
  FSkin->OnSkinMouseDown = [this](plat::MouseButton b, int X, int Y) { SkinMouseDown(b, X, Y); };
  TVideoPMicFormSkinMng& s = *FSkin;
  // Each object may be absent from the skin; its click is then simply not wired.
  if (s.B_ZoomOut) s.B_ZoomOut->OnClick = [this](TPersistent*) { B_ZoomOutClick(); };
  if (s.B_ZoomIn) s.B_ZoomIn->OnClick = [this](TPersistent*) { B_ZoomInClick(); };
  if (s.L_NickName) s.L_NickName->OnClick = [this](TPersistent*) { L_NickNameClick(); };
  if (s.B_Close) s.B_Close->OnClick = [this](TPersistent*) { B_CloseClick(); };
  if (s.B_Audio) s.B_Audio->OnClick = [this](TPersistent*) { B_AudioClick(); };
  if (s.B_Video) s.B_Video->OnClick = [this](TPersistent*) { B_VideoClick(); };
}

// Defaulted here because the header only forward-declares the skin class, and deleting it needs
// the complete type.
TVideoPMicFormBase::~TVideoPMicFormBase() = default;

void TVideoPMicFormBase::SkinMouseDown(plat::MouseButton b, int X, int Y) {
  // With a skin 293 wide, a drag starts only for Y below 30 and X below 243.
  if (b != plat::MouseButton::Left || Y >= kDragRows || X >= FSkin->Width() - kDragRightSpare) return;
  DragFrom(*FSkin, X, Y);
}

void TVideoPMicFormBase::DragFrom(plat::Control& Where, int X, int Y) {
  int sx = X, sy = Y;
  Where.ClientToScreen(sx, sy);
  // The capture taken by the press is given up first, as the system's move loop needs the mouse
  // for itself.
  Where.ReleaseCapture();
  GetWindow().BeginSystemMove(sx, sy);
}
