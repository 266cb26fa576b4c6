// The standard room settings window: the announcement, welcome text and
// room message, the room password, the lock, guests and a three-way
// choice. B_OK puts its fields into the current room record and sends it
// (35003) while the own user holds room right 4.
//
// The password box hides its text and holds at most 32 code-page bytes;
// the record keeps 16 of them.
//
// A new window is made for every use. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uRoomSetFormSkinMng.h"
#include "uRoomSetRecord.h"

class TCommon;
class TRoom3NetMng;
class TRoomCmdMng;
class TvgRadioButton;

class TfrmRoomSetStdForm : public plat::Form {
 public:
  static constexpr Cardinal kRight = 4;

  // Loads the skin (throws ESkinError) and the fields from the session's
  // current room.
  TfrmRoomSetStdForm(plat::Form* Owner, TCommon& Session, TRoom3NetMng& Net, const TRoomCmdMng& Rights);
  ~TfrmRoomSetStdForm() override;

  void B_OKClick();
  void B_CancelClick() { Close(); }
  // Checks one of R_0..R_2 and unchecks the other two.
  void ChoiceClick(TvgRadioButton* Choice);

  TRoomSetStdFormSkinMng& Skin() { return *FSkin; }

 private:
  void LoadRoom();
  UnicodeString EditText(TvgVisualObject* Obj, const char* Name);
  void SetEditText(TvgVisualObject* Obj, const char* Name, const UnicodeString& Text);

  TCommon& FSession;
  TRoom3NetMng& FNet;
  const TRoomCmdMng& FRights;
  std::unique_ptr<TRoomSetStdFormSkinMng> FSkin;
};
