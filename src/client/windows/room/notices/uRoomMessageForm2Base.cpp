/*
 * Instantiates the layout frame for this binder and routes the four buttons' clicks to virtual
 * methods, so the window built on it handles them by overriding.
 */
#include "uRoomMessageForm2Base.h"

#include "text.h"
#include "uRoomMessageForm2SkinIntf.h"
#include "uv2Button.h"
#include "uLayoutFormBaseImpl.h"

template class TLayoutFormBase<v2layout::TRoomMessageForm2SkinMng>;

TRoomMessageForm2Base::TRoomMessageForm2Base(plat::Form* Owner) : TLayoutFormBase(Owner, u"定时广播") {}

TRoomMessageForm2Base::~TRoomMessageForm2Base() = default;

void TRoomMessageForm2Base::FormCreate() {
  // 380 x 280 applies where the layout gives no size. Buttons missing from the layout are skipped.
  v2layout::TRoomMessageForm2SkinMng& s = LoadLayout(380, 280);
  if (s.B_Cancel) s.B_Cancel->OnClick = [this](TPersistent*) { CancelClick(); };
  if (s.B_close) s.B_close->OnClick = [this](TPersistent*) { CloseClick(); };
  if (s.B_Emotion) s.B_Emotion->OnClick = [this](TPersistent*) { EmotionClick(); };
  if (s.B_OK) s.B_OK->OnClick = [this](TPersistent*) { OkClick(); };
}
