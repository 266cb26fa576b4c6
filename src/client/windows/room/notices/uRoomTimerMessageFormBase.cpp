/*
 * Instantiates the layout frame for this skin and ties its buttons to virtual handlers, so a
 * derived window reacts by overriding them. FormCreate must load the layout before it binds
 * anything; a button the layout lacks is skipped.
 */
#include "uRoomTimerMessageFormBase.h"

#include "text.h"
#include "uRoomTimerMessageFormSkinIntf.h"
#include "uv2Button.h"
#include "uLayoutFormBaseImpl.h"

// Matches the extern declaration in the header: units that include it link against this
// instantiation.
template class TLayoutFormBase<v2layout::TRoomTimerMessageFormSkinMng>;

TRoomTimerMessageFormBase::TRoomTimerMessageFormBase(plat::Form* Owner) : TLayoutFormBase(Owner, u"房间定时广播") {}

TRoomTimerMessageFormBase::~TRoomTimerMessageFormBase() = default;

void TRoomTimerMessageFormBase::FormCreate() {
  v2layout::TRoomTimerMessageFormSkinMng& s = LoadLayout(420, 300);
  if (s.B_Cancel) s.B_Cancel->OnClick = [this](TPersistent*) { CancelClick(); };
  if (s.B_close) s.B_close->OnClick = [this](TPersistent*) { CloseClick(); };
  if (s.B_Add) s.B_Add->OnClick = [this](TPersistent*) { AddClick(); };
  if (s.B_Edit) s.B_Edit->OnClick = [this](TPersistent*) { EditClick(); };
  if (s.B_Del) s.B_Del->OnClick = [this](TPersistent*) { DelClick(); };
  if (s.B_Ok) s.B_Ok->OnClick = [this](TPersistent*) { OkClick(); };
}
