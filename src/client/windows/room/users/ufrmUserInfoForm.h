// Another user's profile, read only: the room window opens a new one for
// every user record the room server sends.
// Until the window is built it keeps the record it was given and, in
// order, what the room window asks of it (see uRoomPart.h). GUI thread only.
#pragma once
#include <array>
#include <span>

#include "types.h"
#include "uRoomPart.h"

class TfrmUserInfoForm : public TRoomPartForm {
 public:
  static constexpr std::size_t kRecordSize = 536;
  explicit TfrmUserInfoForm(plat::Form* Owner);
  void SetUserInfo(std::span<const Byte, kRecordSize> Record);
  const std::array<Byte, kRecordSize>& Record() const { return FRecord; }

 private:
  std::array<Byte, kRecordSize> FRecord{};
};
