/*
 * Lays out the login dialog in code and lets OK through only with a usable user id. The
 * constructor places every control and gives both buttons a modal result. A click on OK then runs
 * B_OkClick, which asks ParseUserId and either confirms that result or withdraws it. The parsed
 * number is not kept, so whoever opened the dialog reads the boxes afterwards.
 */
#include "uFrmLoginForm.h"

#include <charconv>
#include <cstdint>

#include "dialogs.h"
#include "text.h"
#include "window.h"

TFrmLoginForm::TFrmLoginForm(const Utf8String& ServerHost) {
  GetWindow().SetDialogFrame(true);
  GetWindow().SetTitle(u" 登录");
  const plat::Rect work = plat::WorkArea();
  // Centres the form in the work area: a width of 1920 gives a left edge of (1920 - 398) / 2 =
  // 761.
  SetBounds(work.Left + (work.Width() - kClientWidth) / 2, work.Top + (work.Height() - kClientHeight) / 2,
            kClientWidth, kClientHeight);
  SetColor(0xFFF0F0F0u);

  L_state.SetParent(this);
  L_state.SetBounds(110, 24, 220, 20);
  L_state.SetCaption(u"请输入帐号及密码");
  L_User.SetParent(this);
  L_User.SetBounds(60, 64, 60, 20);
  L_User.SetCaption(u"用户名：");
  E_UserId.SetParent(this);
  E_UserId.SetBounds(130, 62, 200, 22);
  L_Password.SetParent(this);
  L_Password.SetBounds(60, 100, 60, 20);
  L_Password.SetCaption(u"密码：");
  E_Password.SetParent(this);
  E_Password.SetBounds(130, 98, 200, 22);
  E_Password.SetPasswordMode(true);
  // The address and port are kept for the operator's eye; the port of the
  // game server is fixed.
  E_IP.SetParent(this);
  E_IP.SetBounds(130, 134, 130, 22);
  E_IP.SetText(plat::FromUtf8(ServerHost));
  E_Port.SetParent(this);
  E_Port.SetBounds(270, 134, 60, 22);
  E_Port.SetText(u"44008");

  B_Ok.SetParent(this);
  B_Ok.SetBounds(110, 180, 80, 26);
  B_Ok.SetCaption(u"登录");
  B_Ok.SetModalResult(plat::mrOk);
  B_Ok.OnClick = [this](plat::NativeControl*) { B_OkClick(); };
  B_Cancel.SetParent(this);
  B_Cancel.SetBounds(210, 180, 80, 26);
  B_Cancel.SetCaption(u"退出");
  B_Cancel.SetModalResult(plat::mrCancel);
  FormCreate();
}

TFrmLoginForm::~TFrmLoginForm() = default;

// The whole text must be digits: "12a" stops before the end, "-1" and " 12" do not start with a
// digit, and 4294967296 overflows 32 bits. Out is written only on success.
bool TFrmLoginForm::ParseUserId(const UnicodeString& Text, Cardinal& Out) {
  const std::string s = plat::ToUtf8(Text);
  std::uint32_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  Out = v;
  return true;
}

void TFrmLoginForm::B_OkClick() {
  Cardinal id = 0;
  if (!ParseUserId(E_UserId.Text(), id)) {
    // The button carries mrOk, so the result has to be reset here or the dialog would end despite
    // the bad id.
    SetModalResult(plat::mrNone);
    plat::Dialogs().ShowMessage({plat::ApplicationTitle(), u"请输入正确的用户名！", plat::MessageIcon::Warning});
    E_UserId.SetFocus();
    return;
  }
  SetModalResult(plat::mrOk);
}
