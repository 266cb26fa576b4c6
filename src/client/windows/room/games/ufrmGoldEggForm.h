// The golden egg game: the user smashes one of three eggs (51001), the
// server answers whether gold lay inside and charges the second currency
// (51002), and the window plays the smash, then the win or the lose steps
// from a queue of timed steps. Made once per room window by its
// application page, hidden when closed. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "uNewEggSkinMng.h"
#include "uQuillet_Intf.h"
#include "uRoomPart.h"

class IRoomInterface;
struct TRoomTables;

class TfrmGoldEggForm : public TRoomPartForm {
 public:
  static constexpr int kWidth = 963, kHeight = 600;
  static constexpr Cardinal kCmdSmashResult = 51002;
  static constexpr Integer kSmashResultSize = 33;
  static constexpr Cardinal kCmdSmashNotice = 51003;
  static constexpr Integer kSmashNoticeSize = 32;
  // The steps after a result, each after the one before it.
  static constexpr Cardinal kPrizeMs = 500, kGoldMs = 1150, kTryMs = 800;
  // The application cursors of the hammer: raised and ready.
  static constexpr int kCursorRaised = 1, kCursorReady = 2;

  // Throws ESkinError when the skin cannot be used.
  TfrmGoldEggForm(plat::Form* Owner, IRoomInterface* Room, const TRoomTables& Tables);
  ~TfrmGoldEggForm() override;

  // Shows the balance and lets the eggs be smashed.
  void Init(double Balance);
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  // Every egg whole and clickable again, the plates and buttons of the
  // last game hidden, its pending steps dropped.
  void ResetEggs();
  // A click on egg Index (0 to 2): the smash request.
  void SmashEgg(int Index);

  void B_CloseClick();
  void B_MinClick();
  void B_TryClick();
  void B_StartClick();

  TNewEggSkinMng& Skin() { return *FSkin; }
  TsTimerEvent& Steps() { return FSteps; }
  int CurrentEgg() const { return FCurrentEgg; }
  // The last 51003 for the own user (empty before one came).
  const std::vector<Byte>& LastNotice() const { return FNotice; }
  // The sound hook (tests record it); the scene plays them otherwise.
  std::function<void(const Utf8String& File)> OnPlay;

 private:
  void PlaySound(const char16_t* Name);
  void EnableEggs(bool HitTest);
  void ShowSmashed(int Egg);
  void ShowPrize(int Egg);
  void ShowGold(int Egg);
  void ShowTry();
  void EndGame();

  IRoomInterface* FRoom;
  const TRoomTables& FTables;
  std::unique_ptr<TNewEggSkinMng> FSkin;
  TsTimerEvent FSteps;
  int FCurrentEgg = 0;
  std::vector<Byte> FNotice;
};
