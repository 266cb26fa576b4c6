/*
 * Builds the own-camera window from its skin and passes the clicks of the bound controls to
 * virtual handlers. The skin is loaded and bound before the window takes its size from it. A left
 * press in the drag strip is handed to the window system as a move.
 */
#include "uLocalVideoFormBase.h"

#include "uLocalVideoFormSkinMng.h"
#include "path.h"
#include "text.h"

#include "uv2Button.h"
#include "uv2Lable.h"
#include "uv2Register.h"

TLocalVideoFormBase::TLocalVideoFormBase(plat::Form* Owner) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  GetWindow().SetTitle(u"LocalVideo");
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetTopMost(true);
  v2RegisterControls();
  FSkin = std::make_unique<TLocalVideoFormSkinMng>();
  FSkin->SetMode(v2mControl);
  FSkin->SetParent(this);
  FSkin->SetAlign(plat::Control::Align::Client);
  FSkin->LoadFromZipFile(plat::FromUtf8(plat::AppPath()) + TLocalVideoFormSkinMng::kSkinFile);
  FSkin->Bind();
  // Width and height fall back separately, to 180 and 165, when the skin reports 0.
  SetBounds(Left(), Top(), FSkin->Width() > 0 ? FSkin->Width() : 180, FSkin->Height() > 0 ? FSkin->Height() : 165);
  FSkin->OnSkinMouseDown = [this](plat::MouseButton b, int X, int Y) { SkinMouseDown(b, X, Y); };
  TLocalVideoFormSkinMng& s = *FSkin;
  if (s.L_NickName) s.L_NickName->OnClick = [this](TPersistent*) { L_NickNameClick(); };
  if (s.B_Audio) s.B_Audio->OnClick = [this](TPersistent*) { B_AudioClick(); };
  if (s.B_Video) s.B_Video->OnClick = [this](TPersistent*) { B_VideoClick(); };
  if (s.B_Close) s.B_Close->OnClick = [this](TPersistent*) { B_CloseClick(); };
}

TLocalVideoFormBase::~TLocalVideoFormBase() = default;

void TLocalVideoFormBase::SkinMouseDown(plat::MouseButton b, int X, int Y) {
  // With a skin 180 wide, the strip is X below 130 and Y below 30.
  if (b != plat::MouseButton::Left || Y >= kDragRows || X >= FSkin->Width() - kDragRightSpare) return;
  int sx = X, sy = Y;
  FSkin->ClientToScreen(sx, sy);
  FSkin->ReleaseCapture();
  GetWindow().BeginSystemMove(sx, sy);
}
