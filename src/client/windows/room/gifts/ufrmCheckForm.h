// The cheque's confirm dialog: names the receiver ("nickname(id)") and asks
// for the amount. B_OK ends it with OK, B_Cancel and B_Close with Cancel.
// The caller shows it modally, reads Amount after OK and frees it; shown
// modeless it only hides when closed. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"
#include "uCheckFormSkinMng.h"

class TfrmCheckForm : public plat::Form {
 public:
  // Throws ESkinError when the skin cannot be used.
  explicit TfrmCheckForm(plat::Form* Owner);
  ~TfrmCheckForm() override;

  void SetReceiver(const UnicodeString& NickName, Cardinal UserID);
  // What the amount box holds.
  UnicodeString Amount() const;
  void SetAmount(const UnicodeString& Text);
  int ShowModal();

  TCheckFormSkinMng& Skin() { return *FSkin; }

 private:
  std::unique_ptr<TCheckFormSkinMng> FSkin;
  TSkinEdit* FMoney = nullptr;
};
