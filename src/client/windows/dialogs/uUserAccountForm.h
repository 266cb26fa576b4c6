// The account web page: the line's account page for the own user, in a
// skinned window with a web view (page scripts run; only http and https
// pages, and about:blank, are opened).
//
// Entry point: TfrmUserAccountForm::ShowAccountPage(Owner) makes a new
// window each time and shows it (not modal); the window frees itself when
// it is closed. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"
#include "uDialogSkinMng.h"

namespace plat {
class WebControl;
}
class TCommon;

class TfrmUserAccountForm : public plat::Form {
 public:
  // Loads the skin and opens the page (FormCreate); throws ESkinError when
  // the skin cannot be used.
  explicit TfrmUserAccountForm(plat::Form* Owner = nullptr);
  ~TfrmUserAccountForm() override;

  static TfrmUserAccountForm* ShowAccountPage(plat::Form* Owner = nullptr);
  // The page for the session: the line's account URL with the own id and
  // the MD5 digest of the session password.
  static Utf8String AccountUrl(const TCommon& Session);
  // Only these are opened in the window: http, https and about:blank.
  static bool AllowedUri(const Utf8String& Uri);

  // Hides the window and frees it once the current event is over.
  void Close() override;

  TUserAccountFormSkinMng& Skin() { return *FSkin; }
  plat::WebControl& Web() { return *FWeb; }

 private:
  std::unique_ptr<TUserAccountFormSkinMng> FSkin;
  std::unique_ptr<plat::WebControl> FWeb;
  bool FClosing = false;
};
