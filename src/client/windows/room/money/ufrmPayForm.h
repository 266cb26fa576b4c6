// A fixed manager's wage sheet: the sums, the online hours and the button
// that collects the wage (46005). The room window opens a new one for every
// wage offer the room server sends (46004), borderless and above other
// windows in the middle of the screen; closing hides it and the room window
// lets it go. GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <span>

#include "types.h"
#include "uPayFormSkinMng.h"
#include "uRoomPart.h"

class TfrmPayForm : public TRoomPartForm {
 public:
  static constexpr std::size_t kOfferSize = 45;
  static constexpr int kWidth = 488;
  static constexpr int kHeight = 281;
  static constexpr const char16_t* kCollected = u"工资已领取";
  static constexpr const char16_t* kCollect = u"领取工资";

  // Throws ESkinError when the skin cannot be used.
  explicit TfrmPayForm(plat::Form* Owner);
  ~TfrmPayForm() override;

  // False when a sum of the offer is not a number (each such field logged
  // once); such an offer opens no window.
  static bool OfferIsValid(std::span<const Byte, kOfferSize> Data);
  // The whole offer packet.
  void Fill(std::span<const Byte, kOfferSize> Data);
  const std::array<Byte, kOfferSize>& Offer() const { return FOffer; }
  void B_PayClick();

  TPayFormSkinMng& Skin() { return *FSkin; }

 private:
  std::unique_ptr<TPayFormSkinMng> FSkin;
  std::array<Byte, kOfferSize> FOffer{};
};
