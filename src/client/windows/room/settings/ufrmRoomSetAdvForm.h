// The advanced room settings window: the room's name, user limit, page and
// logo addresses, switches and (for the one administrator named in
// Config\set.xml) the robot user counts. B_OK puts its fields into the
// current room record and sends it (35003) while the own user holds room
// right 5; L_Mng opens the room management page, L_RoomMessage the timed
// broadcasts window (through OnOpenTimerMessages).
//
// A new window is made for every use. GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "forms.h"
#include "uRoomSetFormSkinMng.h"
#include "uRoomSetRecord.h"

class TCommon;
class TRoom3NetMng;
class TRoomCmdMng;

class TfrmRoomSetAdvForm : public plat::Form {
 public:
  static constexpr Cardinal kRight = 5;
  static constexpr std::int32_t kDefaultMaxUserCount = 100;
  // The key of Config\set.xml naming the user who sets the robot counts.
  static constexpr const char16_t* kRobotAdminKey = u"\\RobotAdminID";

  // Loads the skin (throws ESkinError when it cannot be used).
  TfrmRoomSetAdvForm(plat::Form* Owner, TCommon& Session, TRoom3NetMng& Net, const TRoomCmdMng& Rights);
  ~TfrmRoomSetAdvForm() override;

  // Fills the controls from a room record and the two values behind it
  // (kRecordSize bytes).
  void LoadRoom(const Byte* Room);

  void B_OKClick();
  void B_CancelClick() { Close(); }
  void L_MngClick();
  void L_RoomMessageClick();

  // Opens the timed broadcasts window; unset, the click is only logged.
  std::function<void()> OnOpenTimerMessages;

  TRoomSetAdvFormSkinMng& Skin() { return *FSkin; }
  // The administrator whose window shows the robot counts (0: nobody).
  Cardinal RobotAdminID() const { return FRobotAdminID; }

 private:
  UnicodeString EditText(TvgVisualObject* Obj, const char* Name);
  void SetEditText(TvgVisualObject* Obj, const char* Name, const UnicodeString& Text);

  TCommon& FSession;
  TRoom3NetMng& FNet;
  const TRoomCmdMng& FRights;
  std::unique_ptr<TRoomSetAdvFormSkinMng> FSkin;
  Cardinal FRobotAdminID = 0;
};
