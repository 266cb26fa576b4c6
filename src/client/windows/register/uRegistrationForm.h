// The registration window: a new user chooses a nickname, a password (typed
// twice), an e-mail address and a sex, and the request goes to the hall
// server through the login window's hall client. The answer comes back to
// the login window, which announces the new id and fills it in.
//
// Entry point: the login window's L_Reg makes a TfrmRegistrationForm with
// its own hall client and shows it modally (ShowModal); the window ends
// with plat::mrOk once a request was sent, else mrCancel.
//
// The window owns its skin binder, not the hall client. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"
#include "uRegistrationFormSkinMng.h"

class THallNetMng;

class TfrmRegistrationForm : public plat::Form {
 public:
  // Marks of the validity pictures and levels of the strength picture.
  static constexpr Integer kMarkValid = 1;
  static constexpr Integer kMarkInvalid = 2;
  static constexpr int kNickNameMax = 10;    // characters the box takes
  // What the password boxes show for each character (as the login window's).
  static constexpr char16_t kPasswordMask = u'\u25CF';
  // The request's fields hold this many code-page bytes; longer text is
  // refused with a message rather than cut.
  static constexpr std::size_t kPasswordBytes = 32;
  static constexpr std::size_t kEmailBytes = 50;

  // Loads the skin and sets up the fields (FormCreate); throws ESkinError
  // when the skin cannot be used.
  TfrmRegistrationForm(plat::Form* Owner, THallNetMng& HallNet);
  ~TfrmRegistrationForm() override;

  // B_Ok: checks the fields in order, telling the user of the first that
  // fails; else sends the request and ends with mrOk.
  void Submit();
  void NickNameChange();
  void UserPassChange();
  void UserPass2Change();

  TRegistrationFormSkinMng& Skin() { return *FSkin; }

 private:
  std::unique_ptr<TRegistrationFormSkinMng> FSkin;
  THallNetMng& FHallNet;
};
