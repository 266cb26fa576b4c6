/*
 * Fills the controls from the session's current room record while the window is built, and on OK
 * writes them over a fresh copy of that record, sends it and closes. Fields without a control here
 * therefore go out as the session holds them at the click. EditText and SetEditText stand between
 * the record and the skin's edit boxes and put up with a skin that lacks a box. The three choice
 * buttons are kept exclusive by ChoiceClick.
 */
#include "ufrmRoomSetStdForm.h"

#include <algorithm>

#include "dialogs.h"
#include "log.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDialogPlace.h"
#include "uRoom3NetMng.h"
#include "vg_buttons.h"

using namespace roomset;

TfrmRoomSetStdForm::TfrmRoomSetStdForm(plat::Form* Owner, TCommon& Session, TRoom3NetMng& Net,
                                       const TRoomCmdMng& Rights)
    : FSession(Session), FNet(Net), FRights(Rights), FSkin(std::make_unique<TRoomSetStdFormSkinMng>(nullptr)) {
  SetOwnerForm(Owner);
  FSkin->LoadStdSkin(*this);
  TRoomSetStdFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"房间设置");
  s.B_OK->OnClick = [this](TvgObject*) { B_OKClick(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { B_CancelClick(); };
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  for (TvgRadioButton* r : {s.R_0, s.R_1, s.R_2})
    if (r) r->OnClick = [this, r](TvgObject*) { ChoiceClick(r); };
  if (s.E_RoomPass) {
    TSkinEdit& pass = s.Edit("E_RoomPass");
    pass.SetPasswordMode(true);
    // Text is set back only when the cut changed it, so a change event raised by SetText itself
    // finds nothing more to cut.
    pass.OnChange = [this] {
      TSkinEdit& e = FSkin->Edit("E_RoomPass");
      const UnicodeString t = e.Text();
      const UnicodeString cut = CutToAnsiBytes(t, kPassBoxBytes);
      if (cut != t) e.SetText(cut);
    };
  }
  LoadRoom();
  CentreOnScreen(*this);
}

TfrmRoomSetStdForm::~TfrmRoomSetStdForm() {
  // The skin's bg is still needed here, so this comes before the reset.
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

UnicodeString TfrmRoomSetStdForm::EditText(TvgVisualObject* Obj, const char* Name) {
  return Obj ? FSkin->Edit(Name).Text() : UnicodeString();
}

void TfrmRoomSetStdForm::SetEditText(TvgVisualObject* Obj, const char* Name, const UnicodeString& Text) {
  if (Obj) FSkin->Edit(Name).SetText(Text);
}

void TfrmRoomSetStdForm::LoadRoom() {
  TRecord r{};
  std::copy_n(FSession.CurRoom.begin(), r.size(), r.begin());
  TRoomSetStdFormSkinMng& s = *FSkin;
  SetEditText(s.E_Content, "E_Content", GetUtf8(r, kContent));
  SetEditText(s.E_WelCome, "E_WelCome", GetUtf8(r, kWelcome));
  SetEditText(s.E_RoomMessage, "E_RoomMessage", GetUtf8(r, kRoomMessage));
  SetEditText(s.E_RoomPass, "E_RoomPass", GetAnsi(r, kRoomPass));
  const bool locked = r[kLockAt] != 0;
  if (s.R_Lock) s.R_Lock->SetIsChecked(locked);
  // Only shows the opposite state; B_OKClick reads the lock from R_Lock alone.
  if (s.R_unLock) s.R_unLock->SetIsChecked(!locked);
  s.C_DisableGuest->SetIsChecked(r[kDisableGuestAt] != 0);
  const Byte choice = r[kChoiceAt];
  TvgRadioButton* choices[] = {s.R_0, s.R_1, s.R_2};
  // A stored choice above 2 checks none of the buttons, and B_OKClick then sends that byte
  // unchanged unless the user picks one.
  for (int i = 0; i < 3; ++i)
    if (choices[i]) choices[i]->SetIsChecked(choice == i);
}

void TfrmRoomSetStdForm::ChoiceClick(TvgRadioButton* Choice) {
  TRoomSetStdFormSkinMng& s = *FSkin;
  for (TvgRadioButton* r : {s.R_0, s.R_1, s.R_2})
    if (r) r->SetIsChecked(r == Choice);
}

void TfrmRoomSetStdForm::B_OKClick() {
  // The window is not modal: the right may have been taken meanwhile.
  if (!FRights.CanDo(kRight)) {
    plat::LogLine("room settings: right 4 no longer held, nothing sent");
    plat::Dialogs().ShowMessage({u"提示", u"您没有管理房间的权限", plat::MessageIcon::Warning});
    Close();
    return;
  }
  TRoomSetStdFormSkinMng& s = *FSkin;
  TRecord r{};
  std::copy_n(FSession.CurRoom.begin(), r.size(), r.begin());
  // A box missing from the skin must leave its field alone: EditText returns an empty string for
  // it, which would wipe the stored text.
  if (s.E_Content) PutUtf8(r, kContent, EditText(s.E_Content, "E_Content"));
  if (s.E_WelCome) PutUtf8(r, kWelcome, EditText(s.E_WelCome, "E_WelCome"));
  if (s.E_RoomMessage) PutUtf8(r, kRoomMessage, EditText(s.E_RoomMessage, "E_RoomMessage"));
  if (s.R_Lock) r[kLockAt] = s.R_Lock->IsChecked();
  r[kDisableGuestAt] = s.C_DisableGuest->IsChecked();
  if (s.E_RoomPass) PutAnsi(r, kRoomPass, EditText(s.E_RoomPass, "E_RoomPass"));
  TvgRadioButton* choices[] = {s.R_0, s.R_1, s.R_2};
  for (int i = 0; i < 3; ++i)
    if (choices[i] && choices[i]->IsChecked()) r[kChoiceAt] = static_cast<Byte>(i);
  FNet.SendRoomSet(r);
  Close();
}
