// The chat-room client's session object: configuration, paths, the ids and
// credentials of the logged-in user, the selected server line, the own user
// and current room records, the room configuration image and the per-user
// settings. Also the interfaces by which windows reach the room and hall
// windows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "intf.h"
#include "path.h"
#include "types.h"
#include "uConfig.h"
#include "uv4XmlFunc.h"
#include "xml.h"

class TsTimerEvent;
class TTrayIcon;  // the tray icon of the client windows

// The room window, as other windows reach it. Slot 3 is SetSelUser.
class IRoomInterface : public IInterface {
 public:
  virtual void SetSelUser(Cardinal UserID) = 0;
  virtual void AddPubHtml(const UnicodeString& Html) = 0;
  virtual void AddPrivateHtml(const UnicodeString& Html) = 0;
  virtual void AddHint(const UnicodeString& Text) = 0;
  virtual void NoOp1(Integer A, Integer B) = 0;
  virtual void OnLocalVideoFrame(void* Frame, Integer X) = 0;
  virtual void OnLocalVideoData(const void* Buf, Integer Len) = 0;
  virtual void OnLocalAudioData(const void* Buf, Integer Len) = 0;
  virtual void NoOp2(Integer A, Integer B) = 0;
  virtual void NoOp3() = 0;
  virtual void RefreshMoney() = 0;
  virtual void ClearPubView() = 0;
  virtual void ClearPrivateView() = 0;
  virtual void ClearAllView() = 0;
  virtual void SetAutoScroll(bool Value) = 0;
  virtual void InsertChatText(const UnicodeString& Text) = 0;
  virtual void FlashForm() = 0;
  virtual void SetRoomBackImage(bool Show) = 0;
  virtual void SetPlayVolume(Integer Value) = 0;
  virtual void SetRecVolume(Integer Value) = 0;
  virtual void SetPlayAudio(bool On) = 0;
  virtual void SetSendAudio(bool Enabled) = 0;
  virtual void SetSendVideo(bool Enabled) = 0;
  virtual void PasteChatText() = 0;

 protected:
  ~IRoomInterface() = default;
};

// The hall window, as other windows reach it. Slot 3 is ShowRoom.
class IHallInterface : public IInterface {
 public:
  virtual void ShowRoom(Integer AKind) = 0;
  virtual void GetMyUserInfo() = 0;

 protected:
  ~IHallInterface() = default;
};

// What the combo helpers need of a combo box: the object value (a user id)
// of each item and the selection.
class TComboObjects {
 public:
  virtual ~TComboObjects() = default;
  virtual int Count() const = 0;
  virtual std::intptr_t Object(int Index) const = 0;
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int Index) = 0;
  virtual void Delete(int Index) = 0;
};

class TCommon {
 public:
  static constexpr std::size_t kDbConfigSize = 65856;
  static constexpr std::size_t kMyUserSize = 129;
  static constexpr std::size_t kCurRoomSize = 1095;
  static constexpr std::size_t kSelMicSize = 14;
  static constexpr int kFastReplyCount = 20;  // in memory; 19 are kept in UserSet.xml
  static constexpr int kFastReplySaved = 19;

  // app_path: the program folder with a trailing separator. Throws
  // EConfigError when the server list cannot be read.
  explicit TCommon(const std::string& app_path = plat::AppPath());
  // Saves the configuration and, after a login, the per-user settings;
  // failures are logged.
  ~TCommon();
  TCommon(const TCommon&) = delete;
  TCommon& operator=(const TCommon&) = delete;

  bool LoadDbConfig();
  double GetConfigValue(Integer Id) const;
  void LoadUserSet();
  void LoadFastReply();
  void SaveFastReply();
  // Writes the per-user settings now; false when the file could not be
  // written (nothing is written before a login).
  bool SaveUserSet();
  // A settings file in Folder could not be written: logged each time; the
  // first time in the run the user is told in a box, with the folder.
  void SaveFailed(const std::string& Folder);
  bool SaveFailureShown() const { return FSaveFailureShown; }

  bool InputText(const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text);
  bool InputMemo(const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text);

  static Integer ComboGetObject(const TComboObjects& Combo);
  static void ComboSelectObject(TComboObjects& Combo, Integer Id, Integer Default);
  static void ComboDelObject(TComboObjects& Combo, Integer Id);

  // Owned objects.
  TTrayIcon* TrayIcon = nullptr;  // created and owned by the main frame
  std::unique_ptr<TsTimerEvent> EventMng;
  std::unique_ptr<Tv3ConfigMng> ConfigMng;
  std::unique_ptr<plat::XmlDocument> UserSetXml;
  std::unique_ptr<TXmlFunc2> UserSetXmlFunc;
  std::vector<Cardinal> IgnoreList;

  // Paths, each with a trailing separator.
  std::string AppPath;
  std::string SkinPath;
  std::string TrayIconFile;
  std::string TempPath;
  std::string UserPath;  // UserInfo\<user id>\ once logged in

  // Data.
  std::array<Byte, kDbConfigSize> DbConfig{};
  TLineItem CurLine;
  Byte LineCode = 0;
  Cardinal UserID = 0;
  UnicodeString UserPass;  // never logged
  bool IsGuest = false;
  Cardinal SessionKey = 0;
  std::array<Byte, kMyUserSize> MyUser{};
  std::array<Byte, kCurRoomSize> CurRoom{};
  Cardinal RoomIP = 0;
  Cardinal AvServerIP = 0;
  UnicodeString RoomPass;
  bool EnterHidden = false;
  bool IsInRoom = false;
  Cardinal SelUserID = 0;
  Cardinal FlowerToUserID = 0;
  std::array<Byte, kSelMicSize> SelMic{};
  Integer SelMicOrderIndex = -1;
  Integer MicOrderCount = 0;
  UnicodeString AutoReplyStr;
  bool AutoReplyEnabled = false;
  std::array<UnicodeString, kFastReplyCount> FastReply;
  UnicodeString LoginShowHtml;
  bool IsWideScreen = false;

  // Per-user switches, each named as its key in UserSet.xml.
  bool DisablePrivateChat = false;
  bool DisablePubChat = false;
  bool DisableRoomBroadcast = false;
  bool DisableRoomBackImage = false;
  bool DisableInOutMessage = false;
  bool DisableGive = false;
  bool DisableMicControl = false;
  bool DisableFireWork = false;
  bool DisableAni = false;
  bool ViewPrivateChat = false;
  bool DisableSound = false;
  bool DisableGiveLuck = false;
  bool DisableGuess = false;

 private:
  struct SwitchRef {
    const char16_t* Name;
    bool TCommon::*Field;
  };
  static const SwitchRef kSwitches[13];
  bool InputDialog(bool Memo, const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text);
  bool FSaveFailureShown = false;
  bool FClosing = false;  // the saves of the end only log
};

// The process-wide session object (created by the main frame).
extern TCommon* Common;
