// The room's timed broadcasts, listed for editing: the room window opens a
// new one for every list the room server sends.
// Until the window is built it keeps the block it was given and, in
// order, what the room window asks of it (see uRoomPart.h). GUI thread only.
#pragma once
#include <array>
#include <span>

#include "types.h"
#include "uRoomPart.h"

class TfrmRoomTimerMessageForm : public TRoomPartForm {
 public:
  static constexpr std::size_t kBlockSize = 1464;
  explicit TfrmRoomTimerMessageForm(plat::Form* Owner);
  void SetMessages(std::span<const Byte, kBlockSize> Block);
  const std::array<Byte, kBlockSize>& Block() const { return FBlock; }

 private:
  std::array<Byte, kBlockSize> FBlock{};
};
