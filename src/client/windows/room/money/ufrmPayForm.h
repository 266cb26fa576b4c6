// A fixed manager's wage sheet: the room window opens a new one for every
// wage offer the room server sends.
// Until the window is built it keeps the offer it was given and, in
// order, what the room window asks of it (see uRoomPart.h). GUI thread only.
#pragma once
#include <array>
#include <span>

#include "types.h"
#include "uRoomPart.h"

class TfrmPayForm : public TRoomPartForm {
 public:
  static constexpr std::size_t kOfferSize = 45;
  explicit TfrmPayForm(plat::Form* Owner);
  // The whole offer packet.
  void Fill(std::span<const Byte, kOfferSize> Data);
  const std::array<Byte, kOfferSize>& Offer() const { return FOffer; }

 private:
  std::array<Byte, kOfferSize> FOffer{};
};
