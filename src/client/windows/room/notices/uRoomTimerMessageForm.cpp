/*
 * Runs the timed broadcasts window: RequestMessages sends the query and blocks OK, SetMessages
 * puts the answer's rows in the list and frees OK again, and OkClick sends the rows back as one
 * block. FWaiting and the OK button change together in both steps. Add and Edit come back from
 * FList through EditItem, which runs the modal item editor.
 */
#include "uRoomTimerMessageForm.h"

#include "log.h"
#include "window.h"
#include "uRoom3NetMng.h"
#include "uRoomMessageForm2.h"
#include "uRoomTimerMessageFormSkinIntf.h"
#include "uv2Button.h"
#include "uv2StdCtl.h"

namespace {
plat::Form* GOpenEditor = nullptr;
}  // namespace

plat::Form* TRoomTimerMessageForm::OpenEditor() { return GOpenEditor; }

TRoomTimerMessageForm::TRoomTimerMessageForm(plat::Form* Owner, TRoom3NetMng* Net, const TUserMng* Users,
                                             const TCommon* Session)
    : TRoomTimerMessageFormBase(Owner),
      FNet(Net),
      FUsers(Users),
      FSession(Session),
      FList(nullptr, [this](TTimerMessageItem& It) { return EditItem(It); }) {
  FormCreate();
  DoCreate();
}

TRoomTimerMessageForm::~TRoomTimerMessageForm() = default;

void TRoomTimerMessageForm::DoCreate() {
  v2layout::TRoomTimerMessageFormSkinMng& s = Skin();
  // The list made in the constructor's initializers has no view, as the skin is loaded later, by
  // FormCreate. This one gets the view, so DoCreate must come after FormCreate.
  FList = TTimerMessageList(s.LV ? &s.LV->Obj() : nullptr, [this](TTimerMessageItem& It) { return EditItem(It); });
  FList.SetColumns(kTitleWidth, kIntervalWidth, kTextWidth);
  const plat::Rect scr = plat::ScreenRect();
  SetBounds(scr.Left + (scr.Width() - Width()) / 2, scr.Top + (scr.Height() - Height()) / 2, Width(), Height());
}

void TRoomTimerMessageForm::SetOkEnabled(bool On) {
  if (Skin().B_Ok) Skin().B_Ok->SetEnable(On);
}

void TRoomTimerMessageForm::RequestMessages() {
  if (!FNet) return;
  FWaiting = true;
  SetOkEnabled(false);
  FNet->SendGetTimerMessages();
}

void TRoomTimerMessageForm::SetMessages(std::span<const Byte, TTimerMessages::kBlockSize> Block) {
  FList.SetMessages(Block);
  FWaiting = false;
  SetOkEnabled(true);
}

bool TRoomTimerMessageForm::EditItem(TTimerMessageItem& Item) {
  TRoomMessageForm2 editor(this, FUsers, FSession);
  // The earlier pointer is put back, not null, so that an editor opened while another is shown
  // leaves OpenEditor on the outer one.
  plat::Form* const before = GOpenEditor;
  GOpenEditor = &editor;
  const bool ok = editor.Execute(Item);
  GOpenEditor = before;
  return ok;
}

void TRoomTimerMessageForm::OkClick() {
  // Until the server's list came, sending would replace it.
  if (FWaiting) return;
  if (FNet)
    FNet->SendTimerMessages(FList.BuildBlock());
  else
    plat::LogLine("timed broadcasts: no room client, nothing sent");
  Close();
}
