// The money transfer: sends the typed amount of the second currency to the
// user the room menu acted on (20114). The receiver is the one the window
// showed when it was refreshed, never a selection made since; an amount
// that is not a plain finite number above 0 is refused.
//
// The data module's user menu opens it: InstallTransMoneyWindow (the room
// window, at its creation) gives the menu an opener that makes the window on
// first use, refreshes it and shows it; the window lives until
// RemoveTransMoneyWindow. Closing only hides it. GUI thread only.
#pragma once

#include <memory>

#include "types.h"
#include "uRoomPart.h"
#include "uTransMoneySkinMng.h"

class TSkinEdit;

class TfrmTransMoneyForm : public TRoomPartForm {
 public:
  static constexpr const char16_t* kNotAbove0 = u"所填值必须大于0";

  // Throws ESkinError when the skin cannot be used.
  explicit TfrmTransMoneyForm(plat::Form* Owner);
  ~TfrmTransMoneyForm() override;

  // The receiver (the session's selected user) and the own money.
  void Refresh();
  void B_AllClick();
  void B_OkClick();
  Cardinal Target() const { return FTarget; }

  TTransMoneySkinMng& Skin() { return *FSkin; }
  TSkinEdit& Amount() { return *FAmount; }

 private:
  std::unique_ptr<TTransMoneySkinMng> FSkin;
  TSkinEdit* FAmount = nullptr;
  Cardinal FTarget = 0;
};

// The user menu's opener of the transfer window, and its end.
void InstallTransMoneyWindow();
void RemoveTransMoneyWindow();
// The window, once made (null before).
TfrmTransMoneyForm* TransMoneyWindow();
