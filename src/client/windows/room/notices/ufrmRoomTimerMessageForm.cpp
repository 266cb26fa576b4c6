#include "ufrmRoomTimerMessageForm.h"

#include <algorithm>

TfrmRoomTimerMessageForm::TfrmRoomTimerMessageForm(plat::Form* Owner)
    : TRoomPartForm("TfrmRoomTimerMessageForm", Owner, u"房间定时广播", 480, 360) {}

void TfrmRoomTimerMessageForm::SetMessages(std::span<const Byte, kBlockSize> Block) {
  std::copy(Block.begin(), Block.end(), FBlock.begin());
  Note("SetMessages");
}
