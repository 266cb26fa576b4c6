// The room's timed broadcasts, listed for editing (scene skin): the room
// window opens a new one for every list the room server sends (35007) and
// fills it with the received block. Add, Edit and Delete change the rows
// (at most four) through the modal item editor; OK sends the whole list
// back (35008) and closes, Cancel and Close close without sending.
//
// The window keeps what the room window asked of it as a part does (see
// uRoomPart.h). Owned by the room window's session handlers; GUI thread
// only.
#pragma once

#include <array>
#include <memory>
#include <span>

#include "forms.h"
#include "types.h"
#include "uRoomPart.h"
#include "uRoomTimerMessageFormSkinMng.h"
#include "uTimerMessageList.h"

class TEmotionForm2;
class TRoom3NetMng;

class TfrmRoomTimerMessageForm : public plat::Form, public TRoomPartLog {
 public:
  static constexpr std::size_t kBlockSize = TTimerMessages::kBlockSize;
  // The list's column widths.
  static constexpr int kTitleWidth = 100, kIntervalWidth = 50, kTextWidth = 260;

  // Owner is the room window: its room client sends, its picker serves the
  // item editor. Loads the skin (throws ESkinError when it cannot be used).
  explicit TfrmRoomTimerMessageForm(plat::Form* Owner);
  ~TfrmRoomTimerMessageForm() override;

  // The rows of a received block (the block is kept as it came).
  void SetMessages(std::span<const Byte, kBlockSize> Block);
  const std::array<Byte, kBlockSize>& Block() const { return FBlock; }
  // Shows and activates the window.
  void ShowPart();

  void B_AddClick() { FList.Add(); }
  void B_EditClick() { FList.Edit(); }
  void B_DelClick() { FList.Delete(); }
  void B_OKClick();

  TTimerMessageList& List() { return FList; }
  TRoomTimerMessageFormSkinMng& Skin() { return *FSkin; }
  // The item editor the last Add or Edit opened, while it is shown (tests
  // answer it).
  static plat::Form* OpenEditor();

 private:
  bool EditItem(TTimerMessageItem& Item);

  std::unique_ptr<TRoomTimerMessageFormSkinMng> FSkin;
  TTimerMessageList FList;
  TRoom3NetMng* FNet = nullptr;
  TEmotionForm2* FPicker = nullptr;
  std::array<Byte, kBlockSize> FBlock{};
};
