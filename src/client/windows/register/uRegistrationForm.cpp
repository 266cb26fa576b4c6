/*
 * Validates in two stages. While the user types, the change handlers set a valid or invalid mark
 * beside each field, and Submit later reads the nickname and password marks as its verdict instead
 * of measuring those texts again. The marks are therefore working state, not just decoration.
 * Submit checks the rest itself, and only when everything passes does it send the request and end
 * the modal window.
 */
#include "uRegistrationForm.h"

#include "text.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uHallNetMng.h"
#include "uPollex3_Intf.h"
#include "vg_buttons.h"
#include "vg_textbox.h"
#include "vg_v4.h"
#include "window.h"

namespace {

void Mark(TvgMultipleImage4* Mark, bool Valid) {
  if (Mark) Mark->Setv4Index(Valid ? TfrmRegistrationForm::kMarkValid : TfrmRegistrationForm::kMarkInvalid);
}

// A picture missing from the skin counts as not valid, so Submit cannot succeed without the
// nickname and password marks.
bool MarkedValid(const TvgMultipleImage4* Mark) {
  return Mark && Mark->v4Index() == TfrmRegistrationForm::kMarkValid;
}

UnicodeString TextOf(const TvgTextBox* Box) { return Box ? Box->Text() : UnicodeString(); }

}  // namespace

TfrmRegistrationForm::TfrmRegistrationForm(plat::Form* Owner, THallNetMng& HallNet) : FHallNet(HallNet) {
  SetOwnerForm(Owner);
  // 1. The skin.
  FSkin = std::make_unique<TRegistrationFormSkinMng>(nullptr);
  FSkin->LoadRegistrationSkin(*this);
  TRegistrationFormSkinMng& s = *FSkin;
  // 2. The fields.
  if (s.E_NickName) {
    s.E_NickName->SetMaxLength(kNickNameMax);
    s.E_NickName->OnChange = [this](TvgObject*) { NickNameChange(); };
  }
  // The passwords are masked with the login window's ●.
  if (s.E_UserPass) {
    s.E_UserPass->SetPassword(true);
    s.E_UserPass->SetPasswordChar(kPasswordMask);
    s.E_UserPass->OnChange = [this](TvgObject*) { UserPassChange(); };
  }
  if (s.E_UserPass2) {
    s.E_UserPass2->SetPassword(true);
    s.E_UserPass2->SetPasswordChar(kPasswordMask);
    s.E_UserPass2->OnChange = [this](TvgObject*) { UserPass2Change(); };
  }
  s.C_Sex->Clear();
  // The numbers given here, not the list positions, are what Submit sends as the sex. Starting at
  // -1 forces a deliberate choice.
  s.C_Sex->Add(u"女", 0);
  s.C_Sex->Add(u"男", 1);
  s.C_Sex->SetItemIndex(-1);
  // 3. Style and background.
  DialogSkinCreated(this, s, s.bg);
  // 4. Buttons.
  s.B_Close->OnClick = [this](TvgObject*) { SetModalResult(plat::mrCancel); };
  s.B_Cancel->OnClick = [this](TvgObject*) { SetModalResult(plat::mrCancel); };
  s.B_Ok->OnClick = [this](TvgObject*) { Submit(); };

  GetWindow().SetTitle(u"注册帐号");
  CentreOnScreen(*this);
  if (s.E_NickName) {
    FSkin->SetFocus();
    s.E_NickName->SetFocus();
  }
}

TfrmRegistrationForm::~TfrmRegistrationForm() {
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmRegistrationForm::NickNameChange() {
  // At least four characters are needed; the box itself stops at kNickNameMax.
  Mark(FSkin->il_NickName, TextOf(FSkin->E_NickName).size() > 3);
}

// Six characters make a password valid. The strength picture is separate: 0 below ten characters,
// 1 from ten to fourteen, 2 from fifteen, so a password of 12 shows level 1.
void TfrmRegistrationForm::UserPassChange() {
  const std::size_t n = TextOf(FSkin->E_UserPass).size();
  Mark(FSkin->il_UserPass, n > 5);
  if (TvgMultipleImage4* strength = FSkin->img_UserPass) {
    strength->Setv4Index(n >= 15 ? 2 : n >= 10 ? 1 : 0);
    strength->SetVisible(true);
  }
}

void TfrmRegistrationForm::UserPass2Change() {
  Mark(FSkin->il_UserPass2, TextOf(FSkin->E_UserPass2) == TextOf(FSkin->E_UserPass));
}

void TfrmRegistrationForm::Submit() {
  TRegistrationFormSkinMng& s = *FSkin;
  const UnicodeString pass = TextOf(s.E_UserPass);
  const UnicodeString email = TextOf(s.E_Email);
  if (!MarkedValid(s.il_NickName)) return sFunc.ShowInfoBox(u"昵称格式不正确");
  if (!MarkedValid(s.il_UserPass)) return sFunc.ShowInfoBox(u"密码格式不正确");
  // The texts are compared afresh because the second box's mark is updated only when that box
  // changes, and a later edit of the first would leave it stale.
  if (TextOf(s.E_UserPass2) != pass) return sFunc.ShowInfoBox(u"密码不一致");
  if (s.C_Sex->ItemIndex() < 0) return sFunc.ShowInfoBox(u"请选择性别");
  // The request holds the password and the address as code-page text in
  // fields of fixed size: what would not fit is refused, never cut.
  if (plat::ToAnsi(pass).size() > kPasswordBytes) return sFunc.ShowInfoBox(u"密码太长，最多32个字节");
  // The limit counts bytes after conversion, not characters: 26 characters of two bytes each make
  // 52 and are refused. An empty address passes.
  if (plat::ToAnsi(email).size() > kEmailBytes) return sFunc.ShowInfoBox(u"邮箱地址太长，最多50个字节");
  // Set before sending, so the new password is already in place when the answer arrives.
  if (Common) Common->UserPass = pass;
  FHallNet.SendRegister(static_cast<Cardinal>(s.C_Sex->Object(s.C_Sex->ItemIndex())), TextOf(s.E_NickName), pass,
                        email);
  SetModalResult(plat::mrOk);
}
