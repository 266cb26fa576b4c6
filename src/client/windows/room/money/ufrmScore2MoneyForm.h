// Points into the second currency: B_Ok asks the room server (20103) for a
// plain finite number above 0.
//
// Made on first use (the room window, the games launcher) and refreshed
// before each showing; closing only hides it. GUI thread only.
#pragma once

#include <memory>

#include "types.h"
#include "uRoomPart.h"
#include "uScore2MoneyFormSkinMng.h"

class TSkinEdit;

class TfrmScore2MoneyForm : public TRoomPartForm {
 public:
  static constexpr const char16_t* kNotAbove0 = u"所填值必须大于0";

  // Throws ESkinError when the skin cannot be used.
  explicit TfrmScore2MoneyForm(plat::Form* Owner);
  ~TfrmScore2MoneyForm() override;

  void Refresh();
  void B_AllClick();
  void B_OkClick();

  TScore2MoneyFormSkinMng& Skin() { return *FSkin; }
  TSkinEdit& Amount() { return *FAmount; }

 private:
  void ShowScore();

  std::unique_ptr<TScore2MoneyFormSkinMng> FSkin;
  TSkinEdit* FAmount = nullptr;
};
