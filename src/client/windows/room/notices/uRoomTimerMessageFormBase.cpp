#include "uRoomTimerMessageFormBase.h"

#include "uQuillet_Intf.h"
#include "text.h"
#include "uRoomTimerMessageFormSkinIntf.h"
#include "uv2Button.h"
#include "uv2Register.h"
#include "window.h"

TRoomTimerMessageFormBase::TRoomTimerMessageFormBase(plat::Form* Owner) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  GetWindow().SetTitle(u"房间定时广播");
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetTopMost(true);
}

TRoomTimerMessageFormBase::~TRoomTimerMessageFormBase() = default;

void TRoomTimerMessageFormBase::FormCreate() {
  v2RegisterControls();
  FSkin = std::make_unique<v2layout::TRoomTimerMessageFormSkinMng>();
  v2layout::TRoomTimerMessageFormSkinMng& s = *FSkin;
  s.SetMode(v2mControl);
  s.SetParent(this);
  s.SetAlign(plat::Control::Align::Client);
  UnicodeString path = v2layout::TRoomTimerMessageFormSkinMng::kSkinFile;
  AdjustSkinPath(path);
  s.LoadFromXmlFile(v4Func.AppPath + path);
  s.Bind();
  // Behind the controls the window may add.
  s.SendToBack();
  SetBounds(Left(), Top(), s.Width() > 0 ? s.Width() : 420, s.Height() > 0 ? s.Height() : 300);
  s.OnSkinMouseDown = [this](plat::MouseButton b, int X, int Y) { SkinMouseDown(b, X, Y); };
  if (s.B_Cancel) s.B_Cancel->OnClick = [this](TPersistent*) { CancelClick(); };
  if (s.B_close) s.B_close->OnClick = [this](TPersistent*) { CloseClick(); };
  if (s.B_Add) s.B_Add->OnClick = [this](TPersistent*) { AddClick(); };
  if (s.B_Edit) s.B_Edit->OnClick = [this](TPersistent*) { EditClick(); };
  if (s.B_Del) s.B_Del->OnClick = [this](TPersistent*) { DelClick(); };
  if (s.B_Ok) s.B_Ok->OnClick = [this](TPersistent*) { OkClick(); };
}

void TRoomTimerMessageFormBase::SkinMouseDown(plat::MouseButton b, int X, int Y) { DragFrom(b, X, Y, kDragRightSpare); }

void TRoomTimerMessageFormBase::DragFrom(plat::MouseButton b, int X, int Y, int RightSpare) {
  if (b != plat::MouseButton::Left || Y >= kDragRows || X >= FSkin->Width() - RightSpare) return;
  int sx = X, sy = Y;
  FSkin->ClientToScreen(sx, sy);
  FSkin->ReleaseCapture();
  GetWindow().BeginSystemMove(sx, sy);
}
