// The timed broadcasts list of the layout generation, opened from the
// advanced room settings. It starts empty and asks the room server for the
// stored list (35006); OK stays disabled until the answer (35007) fills
// it, so the stored broadcasts are never replaced by an empty list by
// mistake. Add, Edit and Delete work through the layout editor; OK sends
// the whole list (35008) and closes, Cancel and Close close. GUI thread
// only.
#pragma once

#include <span>

#include "uRoomTimerMessageFormBase.h"
#include "uTimerMessageList.h"

class TCommon;
class TRoom3NetMng;
class TUserMng;

class TRoomTimerMessageForm : public TRoomTimerMessageFormBase {
 public:
  static constexpr int kDragRightSpare = 120;
  // The list's column widths.
  static constexpr int kTitleWidth = 50, kIntervalWidth = 50, kTextWidth = 150;

  // Net asks and sends (null: nothing is asked, OK sends nothing); Users
  // and Session serve the editor's picker.
  TRoomTimerMessageForm(plat::Form* Owner, TRoom3NetMng* Net, const TUserMng* Users, const TCommon* Session);
  ~TRoomTimerMessageForm() override;

  // Asks the server for the stored list; OK waits for it.
  void RequestMessages();
  bool Waiting() const { return FWaiting; }
  // The server's list: the rows, and OK works again.
  void SetMessages(std::span<const Byte, TTimerMessages::kBlockSize> Block);

  void CancelClick() override { Close(); }
  void CloseClick() override { Close(); }
  void AddClick() override { FList.Add(); }
  void EditClick() override { FList.Edit(); }
  void DelClick() override { FList.Delete(); }
  void OkClick() override;

  TTimerMessageList& List() { return FList; }
  // The editor Add or Edit opened, while it is shown (tests answer it).
  static plat::Form* OpenEditor();

 protected:
  void SkinMouseDown(plat::MouseButton b, int X, int Y) override { DragFrom(b, X, Y, kDragRightSpare); }

 private:
  void DoCreate();
  bool EditItem(TTimerMessageItem& Item);
  void SetOkEnabled(bool On);

  TRoom3NetMng* FNet;
  const TUserMng* FUsers;
  const TCommon* FSession;
  TTimerMessageList FList;
  bool FWaiting = false;
};
