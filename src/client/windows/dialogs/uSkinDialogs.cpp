/*
 * Chooses the memo or one-line dialog by the request's kind and turns its answer into a result, or
 * hands the request to FNext on ESkinError.
 */
#include "uSkinDialogs.h"

#include "log.h"
#include "uInputTextForm.h"

plat::InputDialogResult TSkinDialogs::ShowInput(const plat::InputDialogRequest& Request) {
  plat::InputDialogResult r;
  r.Text = Request.Text;
  bool ok = false;
  try {
    ok = Request.Kind == plat::InputDialogKind::Memo ? TfrmInputMemoForm::Execute(Request.Caption, Request.Prompt, r.Text)
                                                     : TfrmInputTextForm::Execute(Request.Caption, Request.Prompt, r.Text);
  } catch (const ESkinError& e) {
    plat::LogLine(std::string("input dialog: ") + e.what() + "; the plain dialog asks instead");
    return FNext.ShowInput(Request);
  }
  r.ModalResult = ok ? plat::kModalOk : plat::kModalCancel;
  // After a cancel r.Text still holds the request's starting text, so it is emptied.
  if (!ok) r.Text.clear();
  return r;
}
