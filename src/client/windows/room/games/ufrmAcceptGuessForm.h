// The challenge's accept window: shows the stake of the challenge the user
// answers and sends the chosen fist (52003). Made once, hidden when closed;
// it closes when it loses the focus, except in the first 200 ms after it
// was opened (the click that opened it must not close it). GUI thread only.
#pragma once

#include <memory>

#include "uGuessSkinMng.h"
#include "uRoomPart.h"

struct TRoomTables;

class TfrmAcceptGuessForm : public TRoomPartForm {
 public:
  static constexpr Cardinal kFocusGuardMs = 200;

  TfrmAcceptGuessForm(plat::Form* Owner, const TRoomTables& Tables);
  ~TfrmAcceptGuessForm() override;

  // Prepares the window for a challenge of this stake.
  void ShowGuess(double Stake);
  // Shows it centred on the screen point (X, Y) with its bottom 5 pixels
  // above it.
  void ShowAt(int X, int Y);
  void Accept(Cardinal Fist);

  double Stake() const { return FStake; }
  bool ClosesOnDeactivation() const { return FCloseOnDeactivate; }
  TAcceptGuessSkinMng& Skin() { return *FSkin; }
  void ActivationChanged(bool active, plat::Form* other) override;

 private:
  std::unique_ptr<TAcceptGuessSkinMng> FSkin;
  const TRoomTables& FTables;
  double FStake = 0;
  bool FCloseOnDeactivate = true;
};
