// The hall: the main window after the login. It owns the session's data
// tables, the hidden own-camera window, its own hall client, the one room
// window of the run and the wait box; shows the group page and the room
// list, whose links start games, open pages or enter rooms; handles the
// hall server's answers; and offers the hall's buttons.
//
// Made by the hidden main frame after a login and freed by it at exit
// (the logout goes out then). Everything runs on the GUI thread: answers
// arrive one per tick through the hall client's packet list.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms.h"
#include "types.h"
#include "uCommon.h"

namespace plat {
class WebView;
}  // namespace plat
class THallFormSkinMng;
class THallNetMng;
class TfrmWaitForm;
class TfrmRoomForm;
class TLocalVideoForm;
class TUserMng;
class TMngCmdMng;
class TRoomCmdMng;
class TGiftInfoMng;
class TSealInfoMng;
class TCarMng;
class TVipMng;
class TConfigMng;
class TColorBarMng;
class TUserGroupMng;
class TMessageMng2;
class TfrmHall;
class TsTimer;
namespace gamelaunch {
struct TGameDownloadState;
}  // namespace gamelaunch

// Windows of other units that the hall opens. Each is filled by the unit
// that builds the window; an empty one falls back as its comment says.
struct THallWindows {
  // The quit dialog, made once on first use and shown again and again.
  // Empty: the quit button ends the program; elsewhere nothing more shows.
  std::function<void(TfrmHall& Hall, bool FromQuitButton)> ShowQuit;
  // The theme chooser, made once on first use. Empty: a log line.
  std::function<void(TfrmHall& Hall)> ShowSkin;
  // The own profile window, filled from the 536-byte profile record.
  // Empty: a log line.
  std::function<void(TfrmHall& Hall, std::span<const Byte> Profile)> ShowOwnProfile;
};
THallWindows& HallWindows();

class TfrmHall : public plat::Form, public IHallInterface {
 public:
  // Answers, each taken at this exact size (32002: 16 + its length field).
  static constexpr Integer kLoginAnswerSize = 176;
  static constexpr Integer kOwnProfileSize = 548;
  static constexpr Integer kProfileSavedSize = 549;
  static constexpr Integer kRoomAnswerSize = 32;
  static constexpr Integer kElsewhereSize = 16;
  static constexpr Integer kRegisterAnswerSize = 17;
  static constexpr Integer kDbConfigHeader = 16;
  // The pages are hooked, and the hall takes input, this long after
  // AfterLogin: the first loads run unhooked.
  static constexpr Cardinal kHookDelayMs = 1000;
  // A room request without an answer gives up after this long.
  static constexpr Cardinal kWaitTimeoutMs = 6000;
  // The room configuration image inflates to exactly TCommon::kDbConfigSize
  // bytes; one byte more is enough to know a payload is too large.
  static constexpr std::size_t kDbConfigInflateMax = TCommon::kDbConfigSize + 1;

  // FormCreate: disabled until the pages are hooked. Throws ESkinError when
  // the hall's or the wait box's skin cannot be used.
  explicit TfrmHall(plat::Form* Owner);
  // FormDestroy: the logout goes out, then everything the hall owns.
  ~TfrmHall() override;

  void LoadWebPages();
  void AfterLogin();
  void HookWebViews();
  void EnterRoom(Integer RoomID, bool Hidden);
  void ShowWait(const UnicodeString& Text);
  void HideWait();
  void OnWaitTimeout();
  // The games launcher: starts the game a link names, or downloads and
  // installs it first (the download panel shows meanwhile and the hall
  // takes no input).
  void RunGame(const UnicodeString& Link);
  // The download watch, once a second while a download runs.
  void timer_Game_DownloadTimer();
  static void STDCALL OnHallPack(void* Owner, Cardinal IP, Word Port, const void* Data, Integer Size);

  // Link handlers of the two pages: true cancels the navigation.
  bool OnGroupBeforeNavigate(const Utf8String& Link);
  bool OnRoomListBeforeNavigate(const Utf8String& Link);

  // Buttons.
  void B_HdClick();
  void B_PayClick();
  void B_UserClick();
  void B_ListClick();
  void B_FindClick();
  void B_BackRoomClick();
  void B_RefreshClick();
  void B_MinClick();
  void B_MaxClick();
  void B_SkinClick();
  void B_CloseClick();

  // IHallInterface.
  void ShowRoom(Integer AKind) override;
  void GetMyUserInfo() override;
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  // The hall lives as long as its owner says, not by references.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  // A FishGame link filled in: the first "%d" becomes the user id and the
  // next "%s" the digest; everything else stays as it is.
  static Utf8String FillFishGameLink(const Utf8String& Link, Cardinal UserID, const Utf8String& Digest);
  // The room id of a room-list link: the second "_" piece of the whole
  // link as a number, -1 when it is not one; false when there is no such
  // piece.
  static bool RoomIdOfLink(const Utf8String& Link, Integer& RoomID);

  // Parts, for the room window, the dialogs and tests.
  THallFormSkinMng& Skin() { return *FSkin; }
  THallNetMng& HallNet() { return *FHallNet; }
  TfrmWaitForm& WaitForm() { return *FWaitForm; }
  TfrmRoomForm& RoomForm() { return *FRoomForm; }
  plat::WebView& WebGroup();
  plat::WebView& WebRoomList();
  TUserMng& UserMng() { return *FUserMng; }
  TRoomCmdMng& RoomCmdMng() { return *FRoomCmdMng; }
  TUserGroupMng& UserGroupMng() { return *FUserGroupMng; }
  TMessageMng2& MessageMng() { return *FMessageMng; }
  // The download watch (its tag counts the ticks) and its panel.
  std::unique_ptr<TsTimer> timer_Game_Download;
  std::unique_ptr<TfrmWaitForm> pnl_GameDownload;
  // Ticks without a new byte after which a started download counts as
  // stalled; a download that never starts ends after kGameSilentTicks.
  static constexpr Integer kGameStallTicks = 30;
  static constexpr Integer kGameSilentTicks = 10;
  // The running game download (null at rest).
  const gamelaunch::TGameDownloadState* GameDownload() const { return FGameDownload.get(); }
  // Links handed to the games launcher, in order.
  const std::vector<UnicodeString>& GameLinks() const { return FGameLinks; }
  bool RoomRequestPending() const { return FRoomPending; }

 private:
  void BindButtons();
  void FormResized();
  void ShowOwnUser();
  void ShowQuitDialog(bool FromQuitButton);
  UnicodeString PasswordDigest() const;
  void CreateGameLauncher();
  void EndGameDownload(bool Failed);
  UnicodeString PageQuery(const char16_t* Format) const;
  void DoLoginAnswer(const Byte* Data, Integer Size);
  void DoOwnProfile(const Byte* Data, Integer Size);
  void DoProfileSaved(const Byte* Data, Integer Size);
  void DoRoomAnswer(const Byte* Data, Integer Size);
  void DoElsewhere(const Byte* Data, Integer Size);
  void DoRegisterAnswer(const Byte* Data, Integer Size);
  void DoDbConfig(const Byte* Data, Integer Size);

  TCommon& FSession;
  // Data tables (freed in the order of the destructor).
  std::unique_ptr<TUserGroupMng> FUserGroupMng;
  std::unique_ptr<TGiftInfoMng> FGiftInfoMng;
  std::unique_ptr<TUserMng> FUserMng;
  std::unique_ptr<TMngCmdMng> FMngCmdMng;
  std::unique_ptr<TRoomCmdMng> FRoomCmdMng;
  std::unique_ptr<TSealInfoMng> FSealInfoMng;
  std::unique_ptr<TCarMng> FCarMng;
  std::unique_ptr<TVipMng> FVipMng;
  std::unique_ptr<TConfigMng> FConfigMng;
  std::unique_ptr<TColorBarMng> FColorBarMng;
  std::unique_ptr<TMessageMng2> FMessageMng;
  // Windows and parts.
  std::unique_ptr<TLocalVideoForm> FLocalVideo;
  std::unique_ptr<THallNetMng> FHallNet;
  std::unique_ptr<THallFormSkinMng> FSkin;
  std::unique_ptr<TfrmRoomForm> FRoomForm;
  std::unique_ptr<TfrmWaitForm> FWaitForm;
  std::vector<UnicodeString> FGameLinks;
  // The running game download and the link it installs.
  std::unique_ptr<gamelaunch::TGameDownloadState> FGameDownload;
  UnicodeString FGameDownloadLink;
  Integer FGameDownloadCode = 0;
  Utf8String FGameDownloadHost, FGameDownloadSha256;
  Integer FGameLastReceived = 0, FGameStallTicks = 0;
  // The link whose installation just ended: its re-run downloads nothing.
  UnicodeString FGameInstalledLink;
  // The group page as the hall loaded it, until its load passed the hook.
  Utf8String FGroupPageUrl;
  int FBaseWidth = 0, FBaseHeight = 0;  // the size the scene is laid out for
  // A room request is out and its answer not yet taken.
  bool FRoomPending = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The hall of the run (null outside its life).
extern TfrmHall* frmHall;
