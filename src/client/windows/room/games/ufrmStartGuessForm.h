// The challenge's start window: the user picks a fist and a stake and
// starts a rock-paper-scissors challenge (52001). Made once by the room's
// application page, hidden when closed; it closes when it loses the focus.
// GUI thread only.
#pragma once

#include <memory>

#include "uGuessSkinMng.h"
#include "uRoomPart.h"

class IRoomInterface;
struct TRoomTables;

class TfrmStartGuessForm : public TRoomPartForm {
 public:
  // No fist chosen yet.
  static constexpr Cardinal kNoFist = 3;

  // Owner is the room window. Throws ESkinError when the skin cannot be used.
  TfrmStartGuessForm(plat::Form* Owner, IRoomInterface* Room, const TRoomTables& Tables);
  ~TfrmStartGuessForm() override;

  void SetFist(Cardinal Fist);
  void SetStake(double Stake);
  void B_StartGuessClick();

  Cardinal Fist() const { return FFist; }
  double Stake() const { return FStake; }
  TStartGuessSkinMng& Skin() { return *FSkin; }
  void ActivationChanged(bool active, plat::Form* other) override;

 private:
  std::unique_ptr<TStartGuessSkinMng> FSkin;
  IRoomInterface* FRoom;
  const TRoomTables& FTables;
  Cardinal FFist = kNoFist;
  double FStake = 100000;
};
