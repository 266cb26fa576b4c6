/*
 * Opens the session's account page in a web control laid over the skin. The constructor places the
 * control and sets the navigation filter before it loads the address, so the first page passes the
 * filter too. Close() hides the window and posts its deletion to the GUI loop.
 */
#include "uUserAccountForm.h"

#include <cmath>

#include "loop.h"
#include "text.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uQuillet_Intf.h"
#include "vg_visual.h"
#include "webview.h"
#include "window.h"

TfrmUserAccountForm::TfrmUserAccountForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  FSkin = std::make_unique<TUserAccountFormSkinMng>(nullptr);
  FSkin->LoadAccountSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  FSkin->B_Close->OnClick = [this](TvgObject*) { Close(); };
  // The page lies over the skin's "web" object.
  FWeb = std::make_unique<plat::WebControl>(plat::WebProfile::Page);
  const TvgRect r = FSkin->web->AbsoluteRect();
  FWeb->SetParent(this);
  // Position and size are rounded separately: edges 10.4 and 110.6 give left 10 and width 100.
  FWeb->SetBounds(static_cast<int>(std::lround(r.Left)), static_cast<int>(std::lround(r.Top)),
                  static_cast<int>(std::lround(r.Right - r.Left)), static_cast<int>(std::lround(r.Bottom - r.Top)));
  // The handler's true means refuse, hence the negation.
  FWeb->View().OnBeforeNavigate = [](const Utf8String& uri) { return !AllowedUri(uri); };
  GetWindow().SetTopMost(true);
  CentreOnScreen(*this);
  if (Common) FWeb->View().LoadUri(AccountUrl(*Common));
}

TfrmUserAccountForm::~TfrmUserAccountForm() {
  FWeb.reset();
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

TfrmUserAccountForm* TfrmUserAccountForm::ShowAccountPage(plat::Form* Owner) {
  auto* form = new TfrmUserAccountForm(Owner);
  form->Show();
  return form;
}

Utf8String TfrmUserAccountForm::AccountUrl(const TCommon& Session) {
  return plat::ToUtf8(Session.CurLine.UserAccountUrl) + "?UserID=" + std::to_string(Session.UserID) +
         "&UserPass=" + plat::ToUtf8(v4Func.Md5(Session.UserPass));
}

bool TfrmUserAccountForm::AllowedUri(const Utf8String& Uri) {
  // A search limited to position 0 can match only at the start, which makes it a prefix test.
  return Uri.rfind("http://", 0) == 0 || Uri.rfind("https://", 0) == 0 || Uri == "about:blank";
}

void TfrmUserAccountForm::Close() {
  Hide();
  // A second Close() must not post a second delete.
  if (FClosing) return;
  FClosing = true;
  // B_Close's handler belongs to the skin and is still running here, so deleting at once would
  // destroy it under its own feet. The watch skips the delete if the form was freed some other way
  // first.
  plat::GuiLoop().Post([alive = Watch(), this] {
    if (!alive.expired()) delete this;
  });
}
