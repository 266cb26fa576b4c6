// The room window's handlers of balance, goods and gift answers (exchanges,
// gifts and their effects, fireworks, seals, dice, cars, VIP identities,
// wages). The window's command switch offers every packet here; DoPack says
// whether the command is one of these, whatever its length (a wrong length
// is dropped silently). GUI thread only.
#pragma once

#include <span>

#include "types.h"

class TfrmRoomForm;
struct TRoomUserInfo;
class TUserMng;

class TRoomMoneyPacks {
 public:
  // The counts of a gift that play its large effect instead of the flash
  // picture.
  static constexpr Cardinal kEffectCounts[] = {520, 666, 888, 920, 999, 1314, 3344};
  // A gift of this currency kind is paid in gold coins.
  static constexpr Byte kGoldMoneyType = 1;
  // VIP identities bought by index: the stored VIP type is the index + 62.
  static constexpr Byte kVipTypeBase = 62;
  // The dice picture's size in the public view.
  static constexpr int kDiceWidth = 240, kDiceHeight = 120;

  explicit TRoomMoneyPacks(TfrmRoomForm& Room) : FRoom(Room) {}
  bool DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

  // The line of a dice throw for the user: the "dice" template, then the
  // dice picture's element with the two values.
  UnicodeString DiceHtml(const TRoomUserInfo& User, Cardinal Value1, Cardinal Value2);

 private:
  using Bytes = std::span<const Byte>;
  void DoExchange(Bytes p, void (TUserMng::*SetOther)(Cardinal, double));
  void DoExchangeScore(Bytes p);
  void DoExchangeGold(Bytes p);
  void DoUserMoney(Bytes p);
  void DoDice(Bytes p);
  void DoOwnDice(Bytes p);
  void DoOwnBoxCount(Bytes p);
  void DoGift(Bytes p);
  void DoGroupGift(Bytes p);
  void DoGiftScore(Bytes p);
  void DoFireworkSent(Bytes p);
  void DoFireworkReceived(Bytes p);
  void DoLuckyPrize(Bytes p);
  void DoSeal(Bytes p);
  void DoGiftMoney(Bytes p);
  void DoOwnMoneyAndBoxes(Bytes p);
  void DoSearchGift(Bytes p);
  void DoWageApplied(Bytes p);
  void DoUserMoney32(Bytes p);
  void DoColorBar(Bytes p);
  void DoCarBought(Bytes p);
  void DoCarSold(Bytes p);
  void DoVipBought(Bytes p);
  void DoWageCollected(Bytes p);

  // The balance of a gift's currency: Gold for gifts paid in gold, else
  // Money.
  void SetBalance(Cardinal UserID, bool Gold, double Value);
  bool IsOwn(Cardinal UserID) const;
  bool Known(Cardinal UserID) const;

  TfrmRoomForm& FRoom;
};
