#include "uFrame.h"

#include <filesystem>

#include "log.h"
#include "loop.h"
#include "path.h"
#include "shell.h"
#include "text.h"
#include "uCommon.h"
#include "uDm.h"
#include "ufrmHall.h"
#include "uLoginForm.h"
#include "uPicMng.h"
#include "uPollex3_Intf.h"
#include "uQuitForm.h"
#include "uQuillet_Intf.h"
#include "uSkinDialogs.h"
#include "uSkinForm.h"
#include "ufrmUserSetForm.h"
#include "memtrim.h"
#include "uVer.h"
#include "vg_menustyler.h"
#include "vg_resmanager.h"

TfrmFrame* frmFrame = nullptr;

namespace {

constexpr std::uint32_t kTrayCycleMs = 500;
constexpr std::size_t kNickOffset = 4;  // string[30] of the own record
constexpr std::size_t kNickMax = 30;

bool EndsWithNoCase(const std::string& name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = name[name.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

}  // namespace

UnicodeString OpenFailedText(const Utf8String& Shown) {
  const bool web = Shown.find("://") != Utf8String::npos;
  return (web ? u"无法打开网页 " : u"无法打开文件 ") + plat::FromUtf8(Shown) +
         (web ? u"\n没有可以打开它的浏览器，请安装浏览器后再试。" : u"\n没有可以打开它的程序。");
}

TfrmFrame::TfrmFrame(THallStep HallStep) : FHallStep(std::move(HallStep)) {
  frmFrame = this;
  GetWindow().SetTitle(u"frmFrame");
  GetWindow().SetTaskbarEntry(false);
}

void TfrmFrame::FormCreate() {  // 1, 2. Layouts come from the skin archive.
  v4Func.IsReleaseMode = true;
  vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
  // 3. The tray menu, owner-drawn in the framework's style (no flat frame).
  pop_tray.Items().Clear();
  auto item = [this](const char16_t* name, const char16_t* caption, void (TfrmFrame::*click)()) {
    pop_tray.Items().Add(caption, [this, click](plat::MenuItem*) { (this->*click)(); })->Name = name;
  };
  item(u"N_Hall", u"显示聊天大厅", &TfrmFrame::N_HallClick);
  item(u"N_Close", u"退出", &TfrmFrame::N_CloseClick);
  V5Menu().SetPopMenu(pop_tray, false);
  // 4-6. The session (reads the configuration; throws when the server
  // list is unusable), the data module, the edition object.
  FCommon = std::make_unique<TCommon>(plat::AppPath());
  Common = FCommon.get();
  FDm = std::make_unique<Tdm>(*FCommon);
  dm = FDm.get();
  FPrevDialogs = &plat::Dialogs();
  FDialogs = std::make_unique<TSkinDialogs>(*FPrevDialogs);
  plat::SetDialogBackend(FDialogs.get());
  // A page or file that no program could open is told to the user in a box
  // (the opener's own complaint would name the whole address, query and
  // all, on a terminal nobody watches).
  plat::SetOpenFailedHandler([](const Utf8String& shown) {
    plat::GuiLoop().Post([shown] {
      if (frmFrame) v4Func.ShowMessageBox(OpenFailedText(shown));
    });
  });
  FVer = std::make_unique<TVerRimsol>(plat::AppPath());
  // 7. The picture cache of the room's user list, loaded from the program
  // folder now; faces come on their first request.
  FPicMng = std::make_unique<TPicMng>(plat::AppPath());
  PicMng = FPicMng.get();
  // The tray icon component of the session (shown once installed).
  FTray = std::make_unique<TTrayIcon>();
  FCommon->TrayIcon = FTray.get();

  // 8. The login window, modal; anything but a login ends the program.
  int result = plat::mrNone;
  {
    TfrmLoginForm login(this);
    // What the start-up needed only once (skin text, decoded pictures) goes
    // back to the system while the user types.
    plat::GuiLoop().Post([] { plat::TrimMemory(); });
    result = login.ShowModal();
  }
  if (result != plat::mrOk) {
    plat::RequestQuit();
    return;
  }
  FLoggedIn = true;
  // 9-13.
  InitTrayIcon();
  ShowHall();
  FTray->SetHint(TrayHint(*FCommon));
}

TfrmFrame::~TfrmFrame() {
  plat::SetOpenFailedHandler(nullptr);
  // The hall goes first: it sends the logout through the session.
  SetHallForm(nullptr);
  FProfileForms.clear();
  HallWindows().ShowOwnProfile = nullptr;
  FOwnHall.reset();
  FQuit.reset();
  FSkinForm.reset();
  HallWindows().ShowQuit = nullptr;
  HallWindows().ShowSkin = nullptr;
  FTray.reset();
  if (FCommon) FCommon->TrayIcon = nullptr;
  if (FDialogs) {
    plat::SetDialogBackend(FPrevDialogs);
    FDialogs.reset();
  }
  const std::string temp = FCommon ? FCommon->TempPath : std::string();
  PicMng = nullptr;
  FPicMng.reset();
  // The data module hands its display filters back to the session as it
  // goes, so it goes first. The session saves the configuration and
  // per-user settings as it goes.
  dm = nullptr;
  FDm.reset();
  Common = nullptr;
  FCommon.reset();
  FVer.reset();
  if (!temp.empty()) CleanTempFolder(temp);
  frmFrame = nullptr;
}

void TfrmFrame::InitTrayIcon() {
  const std::string& file = FCommon->TrayIconFile;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || !FTray->LoadIconFile(file)) {
    sFunc.ShowInfoBox(u"加载图标文件失败");
    return;
  }
  FTray->CycleInterval = kTrayCycleMs;
  FTray->CycleIcons = false;
  FTray->IconIndex = 0;
  FTray->SetPopupMenu(&pop_tray);
  FTray->OnClick = [this] { TrayIconClick(); };
  FTray->Enabled = true;
  FTray->SetVisible(true);
}

void TfrmFrame::ShowHall() {
  if (FHallStep) {
    FHallStep(*this);
    return;
  }
  plat::LogLine("hall: logged in as " + std::to_string(FCommon->UserID) + " on line " +
                plat::ToUtf8(FCommon->CurLine.Name));
  // The hall's buttons open the quit dialog and the theme chooser.
  HallWindows().ShowQuit = [this](TfrmHall& h, bool) {
    if (!FQuit) FQuit = std::make_unique<TfrmQuitForm>(&h);
    FQuit->ShowDialog();
  };
  HallWindows().ShowSkin = [this](TfrmHall& h) {
    if (!FSkinForm) FSkinForm = std::make_unique<TfrmSkinForm>(&h);
    FSkinForm->ShowDialog();
  };
  HallWindows().ShowOwnProfile = [this](TfrmHall& h, std::span<const Byte> Profile) {
    if (Profile.size() != profile::kRecordSize) return;
    std::erase_if(FProfileForms, [](const std::unique_ptr<TfrmUserSetForm>& f) { return !f->Visible(); });
    auto form = std::make_unique<TfrmUserSetForm>(&h, h.HallNet(), &h.UserGroupMng());
    form->SetUserInfo(Profile.first<profile::kRecordSize>());
    form->Show();
    FProfileForms.push_back(std::move(form));
  };
  auto hall = std::make_unique<TfrmHall>(this);
  TfrmHall& h = *hall;
  FOwnHall = std::move(hall);
  SetHallForm(FOwnHall.get());
  h.LoadWebPages();
  h.AfterLogin();
  h.Show();
}

void TfrmFrame::TrayIconClick() { N_HallClick(); }

void TfrmFrame::SetHallForm(plat::Form* Hall) {
  FHall = Hall;
  FHallAlive = Hall ? Hall->Watch() : std::weak_ptr<const void>();
}

void TfrmFrame::N_HallClick() {
  plat::Form* hall = HallForm();
  if (!hall) {
    plat::LogLine("hall: show requested; the hall window is not available");
    return;
  }
  hall->Show();
}

void TfrmFrame::N_CloseClick() { plat::RequestQuit(); }

UnicodeString TfrmFrame::TrayHint(const TCommon& Session) {
  const Byte* rec = Session.MyUser.data();
  const std::size_t n = std::min<std::size_t>(rec[kNickOffset], kNickMax);
  const UnicodeString nick = plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(rec + kNickOffset + 1), n));
  return nick + u"(" + plat::FromUtf8(std::to_string(Session.UserID)) + u")";
}

int TfrmFrame::CleanTempFolder(const std::string& Folder) {
  int deleted = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::directory_entry& e = *it;
    const std::string name = e.path().filename().string();
    if (!EndsWithNoCase(name, ".jpg") && !EndsWithNoCase(name, ".zip")) continue;
    std::error_code kind;
    // A link goes, whatever it points at; the target is never touched.
    const bool link = e.is_symlink(kind);
    if (!link && !e.is_regular_file(kind)) continue;
    std::error_code rm;
    if (std::filesystem::remove(e.path(), rm)) ++deleted;
    else if (rm) plat::LogLine("frame: cannot delete " + e.path().string() + ": " + rm.message());
  }
  return deleted;
}
