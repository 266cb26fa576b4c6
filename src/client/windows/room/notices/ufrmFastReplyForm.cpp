/*
 * Edits the session's quick replies, with the list box as the working copy. The constructor fills
 * it, Add, Edit and Delete change it alone, and OK writes it over the session's array, so closing
 * without OK leaves the session as it was. An empty entry marks the end of the replies, which is
 * why Ask turns blank texts down before they reach the list.
 */
#include "ufrmFastReplyForm.h"

#include <algorithm>

#include "uCommon.h"
#include "uDialogPlace.h"
#include "vg_listbox.h"
#include "window.h"

namespace {

// True for an empty text as well. U+3000, the full-width space, needs its own test because it lies
// above the plain space.
bool Blank(const UnicodeString& s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= u' ' || c == u'\u3000'; });
}

}  // namespace

TfrmFastReplyForm::TfrmFastReplyForm(plat::Form* Owner, TCommon& Session)
    : FSession(Session), FSkin(std::make_unique<TFastReplyFormSkinMng>(nullptr)) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  FSkin->LoadFastReplySkin(*this);
  TFastReplyFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"快捷回复");
  s.B_Add->OnClick = [this](TvgObject*) { B_AddClick(); };
  s.B_Edit->OnClick = [this](TvgObject*) { B_EditClick(); };
  s.B_Del->OnClick = [this](TvgObject*) { B_DelClick(); };
  s.B_OK->OnClick = [this](TvgObject*) { B_OKClick(); };
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  if (s.List_Message) {
    for (const UnicodeString& r : FSession.FastReply) {
      if (r.empty()) break;
      s.List_Message->Add(r);
    }
  }
  CentreOnScreen(*this);
}

TfrmFastReplyForm::~TfrmFastReplyForm() {
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

bool TfrmFastReplyForm::Execute(plat::Form* Owner, TCommon& Session) {
  TfrmFastReplyForm f(Owner, Session);
  return f.ShowModal() == plat::mrOk;
}

// The dialog works on a copy, so Text keeps its value when the dialog is cancelled or the entry is
// blank.
bool TfrmFastReplyForm::Ask(UnicodeString& Text) {
  UnicodeString t = Text;
  if (!FSession.InputText(u"快捷回复", u"内容：", t) || Blank(t)) return false;
  Text = std::move(t);
  return true;
}

void TfrmFastReplyForm::B_AddClick() {
  TvgListBox* list = FSkin->List_Message;
  UnicodeString text = u"我的快捷回复";
  if (!Ask(text) || !list) return;
  list->Add(text);
}

void TfrmFastReplyForm::B_EditClick() {
  TvgListBox* list = FSkin->List_Message;
  UnicodeString text;
  const int i = list ? list->ItemIndex() : -1;
  // With no row selected, Edit acts as Add.
  if (i < 0 || !list->GetItemText(i, text)) {
    B_AddClick();
    return;
  }
  if (Ask(text)) list->SetItemText(i, text);
}

void TfrmFastReplyForm::B_DelClick() {
  TvgListBox* list = FSkin->List_Message;
  if (list && list->ItemIndex() >= 0) list->Delete(list->ItemIndex());
}

void TfrmFastReplyForm::B_OKClick() {
  auto& replies = FSession.FastReply;
  // Clears every entry first, so a shorter list leaves no old replies behind: going from five to
  // three empties entries 3 and 4, and the next opening stops at entry 3.
  for (UnicodeString& r : replies) r.clear();
  if (TvgListBox* list = FSkin->List_Message) {
    // Add sets no limit on the rows; those past the array's size are dropped here.
    const int n = std::min(list->Count(), static_cast<int>(replies.size()));
    for (int i = 0; i < n; ++i) list->GetItemText(i, replies[static_cast<std::size_t>(i)]);
  }
  SetModalResult(plat::mrOk);
}
