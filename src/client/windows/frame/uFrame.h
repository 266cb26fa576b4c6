// The client's hidden main frame: never shown and never on the task bar.
// It makes the process-wide objects in a fixed order, runs the modal login
// window, and only after a login installs the tray icon and goes on to the
// hall; at the end it frees those objects in a fixed order and clears the
// temporary pictures and archives.
//
// The frame owns the session object, the data module, the edition object,
// the picture cache and the tray icon, and publishes them through their
// global references while it lives. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs.h"
#include "forms.h"
#include "menus.h"
#include "trayicon.h"
#include "types.h"

class TCommon;
class Tdm;
class TPicMng;
class TSkinDialogs;
class TVerRimsol;

// The tray icon of the client: the platform's icon plus the settings the
// frame gives it.
class TfrmQuitForm;
class TfrmSkinForm;
class TfrmUserSetForm;

class TTrayIcon : public plat::TrayIcon {
 public:
  std::uint32_t CycleInterval = 0;  // ms between cycled icons
  bool CycleIcons = false;
  int IconIndex = 0;
  bool Enabled = false;
};

// The box's text when no program opened a page or file (shown: the address
// without its query, or the file's path).
UnicodeString OpenFailedText(const Utf8String& Shown);

class TfrmFrame : public plat::Form {
 public:
  // The hall step after a login (the hall window's creation, its pages and
  // after-login work). Without one the frame makes the hall itself.
  using THallStep = std::function<void(TfrmFrame&)>;

  explicit TfrmFrame(THallStep HallStep = {});
  // The clean-up sequence (FormDestroy); also after a failed start-up.
  ~TfrmFrame() override;

  // The start-up sequence. Throws EConfigError or ESkinError when a file the
  // client cannot run without is unusable.
  void FormCreate();

  void InitTrayIcon();
  void TrayIconClick();
  void N_HallClick();
  void N_CloseClick();

  // The hall window the tray brings back (not owned; null: none yet).
  void SetHallForm(plat::Form* Hall);
  plat::Form* HallForm() const { return FHallAlive.expired() ? nullptr : FHall; }

  // Whether the login window ended with a login (false: the program quits).
  bool LoggedIn() const { return FLoggedIn; }
  TTrayIcon* TrayIcon() const { return FTray.get(); }
  // The tray icon's menu: "显示聊天大厅" (N_Hall) and "退出" (N_Close),
  // owner-drawn in the scene framework's menu style.
  plat::PopupMenu pop_tray;

  // Deletes the plain files ending ".jpg" or ".zip" (any letter case) of
  // the folder; links are removed, never followed; sub-folders and other
  // files stay. Returns the number deleted.
  static int CleanTempFolder(const std::string& Folder);
  // The tray hint "<nickname>(<id>)" from the own user record.
  static UnicodeString TrayHint(const TCommon& Session);

 private:
  void ShowHall();

  THallStep FHallStep;
  std::unique_ptr<plat::Form> FOwnHall;  // the hall window, once logged in
  // The hall's quit dialog and theme chooser, each made on first use.
  std::unique_ptr<TfrmQuitForm> FQuit;
  std::unique_ptr<TfrmSkinForm> FSkinForm;
  // Own profile windows: one per profile answer; a hidden one is freed
  // when the next opens, the rest before the hall goes.
  std::vector<std::unique_ptr<TfrmUserSetForm>> FProfileForms;
  std::unique_ptr<TCommon> FCommon;
  std::unique_ptr<Tdm> FDm;
  std::unique_ptr<TVerRimsol> FVer;
  std::unique_ptr<TPicMng> FPicMng;
  std::unique_ptr<TTrayIcon> FTray;
  // The input questions of the session go to the skinned dialogs.
  std::unique_ptr<TSkinDialogs> FDialogs;
  plat::DialogBackend* FPrevDialogs = nullptr;
  plat::Form* FHall = nullptr;
  std::weak_ptr<const void> FHallAlive;
  bool FLoggedIn = false;
};

// The running frame (null outside its life).
extern TfrmFrame* frmFrame;
