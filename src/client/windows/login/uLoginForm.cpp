#include "uLoginForm.h"

#include <filesystem>

#include "dialogs.h"
#include "log.h"
#include "loop.h"
#include "net.h"
#include "shell.h"
#include "text.h"
#include "uCommon.h"
#include "uDm.h"
#include "uPollex3_Intf.h"
#include "uPortConst.h"
#include "uRegistrationForm.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "window.h"

namespace {

constexpr Cardinal kCmdLoginAnswer = 10104;
constexpr Cardinal kCmdRegisterAnswer = 20102;
constexpr Cardinal kCmdPingAnswer = 49002;
constexpr std::size_t kOwnRecordOffset = 13;
constexpr std::size_t kOwnRecordBase = 48;  // the base part of the own record
constexpr std::size_t kGuestPassOffset = 137;
constexpr std::size_t kSessionKeyOffset = 172;
constexpr std::size_t kPingCodeOffset = 16;

Cardinal ReadU32(const Byte* p) {
  return static_cast<Cardinal>(p[0]) | static_cast<Cardinal>(p[1]) << 8 | static_cast<Cardinal>(p[2]) << 16 |
         static_cast<Cardinal>(p[3]) << 24;
}

// A typed user id: decimal digits that fit 32 bits; anything else is 0.
Cardinal UserIdOf(const UnicodeString& text) {
  if (text.empty() || text.size() > 10) return 0;
  std::uint64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + static_cast<unsigned>(c - u'0');
  }
  return v <= 0xFFFFFFFFu ? static_cast<Cardinal>(v) : 0;
}

UnicodeString Dec(std::uint64_t v) { return plat::FromUtf8(std::to_string(v)); }

}  // namespace

TfrmLoginForm::TfrmLoginForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  // 1. The skin and the shared style.
  FSkin = std::make_unique<TLoginFormSkinMng>(nullptr);
  FSkin->LoadLoginSkin(*this);
  if (dm) dm->ApplyStyle(this, FSkin.get());
  TLoginFormSkinMng& s = *FSkin;

  // 2. Events.
  if (s.B_Guest) s.B_Guest->OnClick = [this](TvgObject*) { GuestLogin(); };
  if (s.L_Reg) s.L_Reg->OnClick = [this](TvgObject*) { ShowRegistration(); };
  s.B_Login->OnClick = [this](TvgObject*) { DoLogin(); };
  if (s.L_Clear) s.L_Clear->OnClick = [this](TvgObject*) { ClearAccount(); };
  if (s.L_FindPass) s.L_FindPass->OnClick = [this](TvgObject*) { FindPass(); };
  s.B_Close->OnClick = [this](TvgObject*) { SetModalResult(plat::mrCancel); };
  s.C_No->OnChange = [this] { ShowSavedPass(); };
  // The password box shows only mask characters.
  if (s.E_UserPass) s.E_UserPass->SetPasswordMode(true);

  // 3. The window's own hall client.
  FHallNet = std::make_unique<THallNetMng>(Common);
  FHallNet->OnPackData = this;
  FHallNet->OnPack = &TfrmLoginForm::OnHallPack;

  // 4. The server lines, in slot order up to the first without a name.
  const Tv3ConfigMng& cfg = *Common->ConfigMng;
  for (int i = 0; i < Tv3ConfigMng::kMaxLines; ++i) {
    const TLineItem& line = cfg.Lines[static_cast<std::size_t>(i)];
    if (line.Name.empty()) break;
    s.C_Line->Add(line.Name, i);
  }
  // 5, 6. The saved accounts, the last one selected.
  for (Integer i = 0; i < cfg.UserList->GetCount(); ++i) {
    const TSavedUser u = cfg.SavedUser(i);
    s.C_No->Add(Dec(u.UserID), static_cast<std::intptr_t>(u.UserID));
  }
  s.C_No->SetItemIndex(s.C_No->IndexOf(Dec(static_cast<std::uint32_t>(cfg.LastLoginUserID))));
  ShowSavedPass();
  // 7, 8.
  if (s.C_Line->Count() > 0) s.C_Line->SetItemIndex(0);
  SetLoginEnabled(false);
  // 9. Keys.
  s.C_No->OnKeyDown = [this](Word& Key) { OnKey(Key, false); };
  if (s.E_UserPass) s.E_UserPass->OnKeyDown = [this](Word& Key) { OnKey(Key, true); };
  // 10. The line probes, once, after the window has had time to show.
  TsTimerEvent* ev = FSkin->EventMng();
  ev->SetEnabled(false);
  ev->AddEvent(kPingDelayMs, this, [this](void*, Integer) { PingLines(); }, 0);
  ev->SetEnabled(true);
  // 11.
  if (s.L_Caption) s.L_Caption->SetText(cfg.AppName);

  // Centred on the screen, with no entry of its own on the task bar.
  const plat::Rect scr = plat::ScreenRect();
  SetBounds(scr.Left + (scr.Width() - Width()) / 2, scr.Top + (scr.Height() - Height()) / 2, Width(), Height());
  GetWindow().SetTitle(cfg.AppName);
  FormShow();
  // Typing goes to the account box first.
  FSkin->SetFocus();
  s.C_No->SetFocus();
}

TfrmLoginForm::~TfrmLoginForm() {
  FHallNet.reset();
  FSkin.reset();
}

void TfrmLoginForm::FormShow() { GetWindow().SetTaskbarEntry(false); }

void TfrmLoginForm::SetLoginEnabled(bool On) {
  FSkin->B_Login->SetEnabled(On);
  if (FSkin->B_Guest) FSkin->B_Guest->SetEnabled(On);
}

void TfrmLoginForm::OnKey(Word& Key, bool InPassword) {
  if (Key == plat::kVkReturn) {
    Key = 0;
    DoLogin();
  } else if (Key == plat::kVkEscape) {
    // As B_Close: the login is given up, and with it the program.
    Key = 0;
    SetModalResult(plat::mrCancel);
  } else if (!InPassword && Key == plat::kVkDown && FSkin->E_UserPass) {
    Key = 0;
    FSkin->E_UserPass->SetFocus();
  } else if (InPassword && Key == plat::kVkUp) {
    Key = 0;
    FSkin->C_No->SetFocus();
  }
}

void TfrmLoginForm::PingLines() {
  const Tv3ConfigMng& cfg = *Common->ConfigMng;
  std::vector<Cardinal> ips;
  for (int i = 0; i < Tv3ConfigMng::kMaxLines; ++i) {
    const TLineItem& line = cfg.Lines[static_cast<std::size_t>(i)];
    if (line.Name.empty()) break;
    ips.push_back(line.IP);
  }
  FHallNet->SetLines(ips);
  for (Cardinal ip : ips) FHallNet->SendPing(ip);
}

void TfrmLoginForm::SelectLine(int Index) {
  if (Index < 0 || Index >= Tv3ConfigMng::kMaxLines) return;
  const TLineItem& line = Common->ConfigMng->Lines[static_cast<std::size_t>(Index)];
  Common->CurLine = line;
  Common->AvServerIP = line.IP;
  Common->LineCode = static_cast<Byte>(line.PingValue & 0xFF);
  FHallNet->ServerIP = line.IP;
}

void TfrmLoginForm::DoLogin() {
  TLoginFormSkinMng& s = *FSkin;
  if (!HasLine()) return;
  SelectLine(static_cast<int>(s.C_Line->Object(s.C_Line->ItemIndex())));
  Common->UserID = UserIdOf(s.C_No->Text());
  Common->UserPass = s.E_UserPass ? s.E_UserPass->Text() : UnicodeString();
  Common->IsGuest = false;
  FHallNet->SendLogin(Common->UserID, Common->UserPass);
  // Remembered at once, before any answer. Id 0 is no account (a guest or
  // text that is not a number) and the password is kept only when asked.
  if (Common->UserID != 0) {
    const bool keep = s.C_SavePass->IsChecked();
    Common->ConfigMng->SaveUser(Common->UserID, keep ? plat::ToAnsi(Common->UserPass) : AnsiString(), keep);
    Common->ConfigMng->LastLoginUserID = static_cast<Integer>(Common->UserID);
  }
}

void TfrmLoginForm::GuestLogin() {
  if (FSkin->C_Line->ItemIndex() >= 0)
    SelectLine(static_cast<int>(FSkin->C_Line->Object(FSkin->C_Line->ItemIndex())));
  FHallNet->SendLogin(0, UnicodeString());
}

void TfrmLoginForm::ShowSavedPass() {
  TLoginFormSkinMng& s = *FSkin;
  TSavedUser u;
  const Cardinal id = UserIdOf(s.C_No->Text());
  if (id != 0 && Common->ConfigMng->GetUser(id, u)) {
    if (u.IsSavePassWord && s.E_UserPass) s.E_UserPass->SetText(plat::FromAnsi(u.Password()));
    s.C_SavePass->SetIsChecked(u.IsSavePassWord);
  } else {
    if (s.E_UserPass) s.E_UserPass->SetText(UnicodeString());
    s.C_SavePass->SetIsChecked(false);
  }
}

void TfrmLoginForm::ClearAccount() {
  TLoginFormSkinMng& s = *FSkin;
  if (s.C_No->Text().empty()) return;
  Common->ConfigMng->DelUser(UserIdOf(s.C_No->Text()));
  s.C_No->Delete(s.C_No->ItemIndex());
  s.C_No->SetText(UnicodeString());
  if (s.E_UserPass) s.E_UserPass->SetText(UnicodeString());
  s.C_SavePass->SetIsChecked(false);
}

bool TfrmLoginForm::HasLine() {
  // Without a server line there is nowhere to send a request.
  if (FSkin->C_Line->Count() > 0 && FSkin->C_Line->ItemIndex() >= 0) return true;
  sFunc.ShowErrorBox(u"没有可用的服务器线路，请检查配置文件");
  return false;
}

void TfrmLoginForm::ShowRegistration() {
  // The request goes to the line chosen in the list, as a login would.
  if (!HasLine()) return;
  SelectLine(static_cast<int>(FSkin->C_Line->Object(FSkin->C_Line->ItemIndex())));
  TfrmRegistrationForm reg(this, *FHallNet);
  reg.ShowModal();
}

void TfrmLoginForm::FindPass() {
  const UnicodeString& url = Common->CurLine.UserFindPassWord;
  if (!url.empty()) (void)plat::OpenDocument(url);
}

void STDCALL TfrmLoginForm::OnHallPack(void* Owner, Cardinal IP, Word, const void* Data, Integer Size) {
  auto* self = static_cast<TfrmLoginForm*>(Owner);
  if (!self || !Data || Size < 4) return;
  const auto* p = static_cast<const Byte*>(Data);
  switch (ReadU32(p)) {
    case kCmdLoginAnswer: self->DoLoginAnswer(p, Size); break;
    case kCmdRegisterAnswer: self->DoRegisterAnswer(p, Size); break;
    case kCmdPingAnswer: self->DoPingAnswer(IP, p, Size); break;
    default: break;
  }
}

void TfrmLoginForm::DoPingAnswer(Cardinal IP, const Byte* Data, Integer Size) {
  if (Size != kPingAnswerSize) return;
  TLoginFormSkinMng& s = *FSkin;
  const int n = std::min(s.C_Line->Count(), static_cast<int>(Tv3ConfigMng::kMaxLines));
  for (int i = 0; i < n; ++i) {
    TLineItem& line = Common->ConfigMng->Lines[static_cast<std::size_t>(i)];
    if (line.IP != IP) continue;
    line.PingValue = Data[kPingCodeOffset];
    if (!FLineChosen) {
      s.C_Line->SetItemIndex(i);
      SelectLine(i);
      SetLoginEnabled(true);
    }
    FLineChosen = true;
    return;
  }
}

void TfrmLoginForm::DoLoginAnswer(const Byte* Data, Integer Size) {
  if (Size != kLoginAnswerSize) {
    sFunc.ShowErrorBox(u"版本不匹配，请升级您的客户端程序");
    return;
  }
  const Byte result = Data[12];
  if (result != 0) {
    sFunc.ShowErrorBox(LoginErrorText(result));
    // These refusals end the program.
    if (result == 11 || result == 12 || result == 13) plat::RequestQuit();
    return;
  }
  ApplyLoginAnswer(*Common, Data);
  // Animations and sounds stay off for this session whatever was saved.
  Common->DisableAni = true;
  Common->DisableSound = true;
  // The remembered accounts are written now: a folder that cannot take
  // them is told while the user is there, not lost at the end.
  Common->ConfigMng->SaveFiles();
  SetModalResult(plat::mrOk);
}

void TfrmLoginForm::ApplyLoginAnswer(TCommon& c, const Byte* Data) {
  c.UserID = ReadU32(Data + kOwnRecordOffset);
  const std::size_t guestLen = std::min<std::size_t>(Data[kGuestPassOffset], kGuestPassMax);
  if (guestLen > 0) {
    c.UserPass = plat::FromAnsi(std::string_view(reinterpret_cast<const char*>(Data + kGuestPassOffset + 1), guestLen));
    c.IsGuest = true;
  }
  std::copy(Data + kOwnRecordOffset, Data + kOwnRecordOffset + kOwnRecordBase, c.MyUser.begin());
  const std::string folder = "UserInfo\\" + std::to_string(c.UserID) + "\\";
  c.UserPath = AppFile(c.AppPath, folder);
  c.LoadUserSet();
  c.SessionKey = ReadU32(Data + kSessionKeyOffset);
  std::error_code ec;
  std::filesystem::create_directories(AppFile(c.AppPath, folder + "snapshot\\"), ec);
  if (ec) plat::LogLine("login: cannot create the user folder: " + ec.message());
}

void TfrmLoginForm::DoRegisterAnswer(const Byte* Data, Integer Size) {
  if (Size != kRegisterAnswerSize) return;
  if (Data[12] != 0) {
    sFunc.ShowInfoBox(u"注册帐号失败");
    return;
  }
  const Cardinal id = ReadU32(Data + 13);
  sFunc.ShowInfoBox(u"注册帐号成功,您的帐号是" + Dec(id) + u",请牢记您的帐号和密码");
  FSkin->C_No->SetText(Dec(id));
  if (FSkin->E_UserPass) FSkin->E_UserPass->SetText(Common->UserPass);
}
