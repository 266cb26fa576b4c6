#include "uRoomMessageForm2Base.h"

#include "uQuillet_Intf.h"
#include "text.h"
#include "uRoomMessageForm2SkinIntf.h"
#include "uv2Button.h"
#include "uv2Register.h"
#include "window.h"

TRoomMessageForm2Base::TRoomMessageForm2Base(plat::Form* Owner) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  GetWindow().SetTitle(u"定时广播");
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetTopMost(true);
}

TRoomMessageForm2Base::~TRoomMessageForm2Base() = default;

void TRoomMessageForm2Base::FormCreate() {
  v2RegisterControls();
  FSkin = std::make_unique<v2layout::TRoomMessageForm2SkinMng>();
  v2layout::TRoomMessageForm2SkinMng& s = *FSkin;
  s.SetMode(v2mControl);
  s.SetParent(this);
  s.SetAlign(plat::Control::Align::Client);
  UnicodeString path = v2layout::TRoomMessageForm2SkinMng::kSkinFile;
  AdjustSkinPath(path);
  s.LoadFromXmlFile(v4Func.AppPath + path);
  s.Bind();
  // Behind the controls the window may add.
  s.SendToBack();
  SetBounds(Left(), Top(), s.Width() > 0 ? s.Width() : 380, s.Height() > 0 ? s.Height() : 280);
  s.OnSkinMouseDown = [this](plat::MouseButton b, int X, int Y) { SkinMouseDown(b, X, Y); };
  if (s.B_Cancel) s.B_Cancel->OnClick = [this](TPersistent*) { CancelClick(); };
  if (s.B_close) s.B_close->OnClick = [this](TPersistent*) { CloseClick(); };
  if (s.B_Emotion) s.B_Emotion->OnClick = [this](TPersistent*) { EmotionClick(); };
  if (s.B_OK) s.B_OK->OnClick = [this](TPersistent*) { OkClick(); };
}

void TRoomMessageForm2Base::SkinMouseDown(plat::MouseButton b, int X, int Y) { DragFrom(b, X, Y, kDragRightSpare); }

void TRoomMessageForm2Base::DragFrom(plat::MouseButton b, int X, int Y, int RightSpare) {
  if (b != plat::MouseButton::Left || Y >= kDragRows || X >= FSkin->Width() - RightSpare) return;
  int sx = X, sy = Y;
  FSkin->ClientToScreen(sx, sy);
  FSkin->ReleaseCapture();
  GetWindow().BeginSystemMove(sx, sy);
}
