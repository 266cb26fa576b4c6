// The currency exchange: the second currency (澜石币) into gold coins (mode
// 0) or gold into the second currency (mode 1), at the room configuration's
// rate. B_Ok checks the amount (a plain finite number above 0, at least 100
// in mode 0 and 3 × 10^8 in mode 1) and asks the room server (20116).
//
// The room window makes it on first use and refreshes it before each
// showing; closing only hides it. GUI thread only.
#pragma once

#include <memory>

#include "types.h"
#include "uMoney2MoneyFormSkinMng.h"
#include "uRoomPart.h"

class TSkinEdit;

class TfrmMoney2MoneyForm : public TRoomPartForm {
 public:
  static constexpr const char16_t* kNotAbove0 = u"所填值必须大于0";
  static constexpr const char16_t* kGoldMinimum = u"3亿金币起兑";
  static constexpr const char16_t* kMoneyMinimum = u"100澜石币起兑";
  static constexpr double kGoldFloor = 3e8;
  static constexpr double kMoneyFloor = 100;
  // The room configuration's setting of the exchange rate.
  static constexpr Integer kRateSetting = 130;

  // Throws ESkinError when the skin cannot be used.
  explicit TfrmMoney2MoneyForm(plat::Form* Owner);
  ~TfrmMoney2MoneyForm() override;

  // The view of Mode (the room window asks for mode 0).
  void Refresh(Integer Mode);
  void ShowMode(Integer Mode);
  void B_AllClick();
  void B_OkClick();
  Integer Mode() const { return FMode; }

  TMoney2MoneyFormSkinMng& Skin() { return *FSkin; }
  TSkinEdit& Amount() { return *FAmount; }

 private:
  std::unique_ptr<TMoney2MoneyFormSkinMng> FSkin;
  TSkinEdit* FAmount = nullptr;
  Integer FMode = 0;
};
