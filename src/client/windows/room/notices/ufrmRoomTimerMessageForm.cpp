/*
 * Lists the room's timed broadcasts and sends them back as one block on OK. SetMessages keeps a
 * copy of the received block and fills the rows; editing a row goes through EditItem, which runs
 * the modal editor. B_OKClick builds a new block from the rows, not from the kept copy.
 */
#include "ufrmRoomTimerMessageForm.h"

#include <algorithm>

#include "log.h"
#include "stdctls.h"
#include "uDialogPlace.h"
#include "uRoom3NetMng.h"
#include "ufrmRoomForm.h"
#include "ufrmRoomMessageForm2.h"
#include "vg_vclhosts.h"
#include "window.h"

namespace {
plat::Form* GOpenEditor = nullptr;
}  // namespace

plat::Form* TfrmRoomTimerMessageForm::OpenEditor() { return GOpenEditor; }

TfrmRoomTimerMessageForm::TfrmRoomTimerMessageForm(plat::Form* Owner)
    : TRoomPartLog("TfrmRoomTimerMessageForm"),
      FSkin(std::make_unique<TRoomTimerMessageFormSkinMng>(nullptr)),
      FList(nullptr, [this](TTimerMessageItem& It) { return EditItem(It); }) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  // With any other owner the client and the picker stay null: OK then only logs and closes, and
  // the item editor gets no picker.
  if (auto* room = dynamic_cast<TfrmRoomForm*>(Owner)) {
    FNet = &room->RoomNet();
    FPicker = room->EmotionForm();
  }
  FSkin->LoadTimerListSkin(*this);
  TRoomTimerMessageFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"房间定时广播");
  // The initialiser list could only give the list a null view, as the skin was not loaded yet. Now
  // the view exists, so the list is made again around it.
  FList = TTimerMessageList(s.LV->Obj(), [this](TTimerMessageItem& It) { return EditItem(It); });
  FList.SetColumns(kTitleWidth, kIntervalWidth, kTextWidth);
  s.B_Add->OnClick = [this](TvgObject*) { B_AddClick(); };
  s.B_Edit->OnClick = [this](TvgObject*) { B_EditClick(); };
  s.B_Del->OnClick = [this](TvgObject*) { B_DelClick(); };
  s.B_OK->OnClick = [this](TvgObject*) { B_OKClick(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Close(); };
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  CentreOnScreen(*this);
}

TfrmRoomTimerMessageForm::~TfrmRoomTimerMessageForm() {
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmRoomTimerMessageForm::SetMessages(std::span<const Byte, kBlockSize> Block) {
  std::copy(Block.begin(), Block.end(), FBlock.begin());
  Note("SetMessages");
  FList.SetMessages(Block);
}

void TfrmRoomTimerMessageForm::ShowPart() {
  Note("ShowPart");
  Show();
}

bool TfrmRoomTimerMessageForm::EditItem(TTimerMessageItem& Item) {
  TfrmRoomMessageForm2 editor(this, FPicker);
  // The editor lives on this stack frame, so the shared pointer must be put back before returning.
  // Restoring the former value instead of null keeps an outer editor known when calls nest.
  plat::Form* const before = GOpenEditor;
  GOpenEditor = &editor;
  const bool ok = editor.Execute(Item);
  GOpenEditor = before;
  return ok;
}

void TfrmRoomTimerMessageForm::B_OKClick() {
  if (FNet)
    FNet->SendTimerMessages(FList.BuildBlock());
  else
    plat::LogLine("timed broadcasts: no room client, nothing sent");
  Close();
}
