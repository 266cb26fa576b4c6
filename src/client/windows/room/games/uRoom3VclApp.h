// The room's application buttons: the five game buttons (the game starts
// from the program folder, or the hall's launcher downloads it), the score
// exchange, the user centre page, the dice, the challenge, treasure dig and
// golden egg windows and the seal eraser with its gift hint. GUI thread
// only.
#pragma once

#include <functional>
#include <memory>
#include <random>

#include "types.h"
#include "uRoomPart.h"

class TvgVisualObject;
class TfrmStartGuessForm;
class TfrmAcceptGuessForm;
class TfrmGuessWinForm;
class TfrmWbForm;
class TfrmGoldEggForm;

class TRoom3VclApp : public TRoomSkinPart {
 public:
  // The dice: the own balance must be above this; the stake it sends.
  static constexpr double kDiceMinMoney = 1000;
  static constexpr Cardinal kDiceStake = 10;
  static constexpr double kDigMinMoney = 100000;

  // Binds the buttons of the skin.
  // Registers the challenge windows' openers (ShowGuess, ShowResult) for
  // its life.
  TRoom3VclApp(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  ~TRoom3VclApp() override;
  void Init();
  // Every room packet; the game windows this part owns take theirs.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

  // The dice's value for a uniform r in [0, 1): Round(r × 216) + 1, halves
  // to even.
  static Cardinal DiceValue(double R);
  // The uniform numbers the dice draws (tests give their own).
  std::function<double()> Random;

  // The buttons' actions.
  void GameClick(const char16_t* Exe, Integer ID, Integer Type, const char* Params, Integer Port, Integer LinkPort);
  void B_App_DiceClick();
  void B_App_GuessClick();
  void B_App_WBClick();
  void B_App_EggClick();
  void B_App_EraserClick();
  void B_App_UserCenterClick();
  void B_App_Score2MoneyClick();
  void B_App_EraserEnter();
  void B_App_EraserLeave();

  // The challenge windows, each made on first use (null before).
  TfrmStartGuessForm* StartGuessForm() const { return FStartGuess.get(); }
  TfrmAcceptGuessForm* AcceptGuessForm() const { return FAcceptGuess.get(); }
  TfrmGuessWinForm* GuessWinForm() const { return FGuessWin.get(); }
  TfrmWbForm* WbForm() const { return FWb.get(); }
  TfrmGoldEggForm* GoldEggForm() const { return FEgg.get(); }
  // The result popup, made now when it was not.
  TfrmGuessWinForm& GuessWin();
  // The last erase request: own id, target id.
  Cardinal EraseFrom() const { return FEraseFrom; }
  Cardinal EraseTarget() const { return FEraseTarget; }

 private:
  TvgVisualObject* Button(const char* Name);
  double OwnMoney() const;

  std::unique_ptr<TfrmStartGuessForm> FStartGuess;
  std::unique_ptr<TfrmAcceptGuessForm> FAcceptGuess;
  std::unique_ptr<TfrmGuessWinForm> FGuessWin;
  std::unique_ptr<TfrmWbForm> FWb;
  std::unique_ptr<TfrmGoldEggForm> FEgg;
  std::mt19937_64 FRandom{std::random_device{}()};
  Cardinal FEraseFrom = 0, FEraseTarget = 0;
};
