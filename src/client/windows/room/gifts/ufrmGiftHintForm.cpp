/*
 * Turns an item id into the card's picture, names, price and a line on how many the own balance
 * buys. ShowItem looks the id up in the gift table, then the seal table, then compares it with the
 * eraser's id, and CountHint words the result. ShowBesidePointer only places and shows what
 * ShowItem last wrote, so the card is filled first.
 */
#include "ufrmGiftHintForm.h"

#include <cmath>
#include <string>

#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDialogPlace.h"
#include "uQuillet_Intf.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "window.h"

namespace {

UnicodeString Dec(long long v) { return plat::U(std::to_string(v)); }

// Gold-priced gifts carry this currency byte.
constexpr Byte kGoldMoney = 1;

}  // namespace

TfrmGiftHintForm::TfrmGiftHintForm(plat::Form* Owner) : TRoomPartLog("TfrmGiftHintForm") {
  // With any other owner FTables stays null, and ShowItem then only logs its call.
  if (auto* room = dynamic_cast<TfrmRoomForm*>(Owner)) FTables = &room->Tables();
  SetOwnerForm(Owner);
  Init();
}

TfrmGiftHintForm::TfrmGiftHintForm(plat::Form* Owner, const TRoomTables& Tables)
    : TRoomPartLog("TfrmGiftHintForm"), FTables(&Tables) {
  SetOwnerForm(Owner);
  Init();
}

void TfrmGiftHintForm::Init() {
  FSkin = std::make_unique<TGiftHintFormSkinMng>(nullptr);
  FSkin->LoadGiftHintSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  GetWindow().SetTitle(u"礼物说明");
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetNoActivate(true);
}

TfrmGiftHintForm::~TfrmGiftHintForm() {
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

// Price 300 against a balance of 1000 gives floor(3.33) = 3 in place of "%d"; a balance of 299
// gives the "cannot afford" text. Format must contain "%d".
UnicodeString TfrmGiftHintForm::CountHint(double Balance, double Price, const char16_t* Format) const {
  // A price that is not a positive number buys no count at all.
  if (!(Price > 0) || !std::isfinite(Price) || !std::isfinite(Balance)) return UnicodeString();
  if (!(Balance >= Price)) return u"买不起";
  const double n = std::floor(Balance / Price);
  // Converting a double beyond the range of long long is undefined, so huge quotients stop at
  // 9.2e18, just below that range's end.
  const long long count = n >= 9.2e18 ? 9200000000000000000LL : static_cast<long long>(n);
  UnicodeString f = Format;
  const std::size_t at = f.find(u"%d");
  return f.substr(0, at) + Dec(count) + f.substr(at + 2);
}

void TfrmGiftHintForm::ShowItem(Integer ID) {
  Note("ShowItem " + std::to_string(ID));
  if (!FTables) return;
  TGiftHintFormSkinMng& s = *FSkin;
  const TRoomTables& t = *FTables;
  const Cardinal me = t.Session.UserID;
  auto show = [](TvgVisualObject* o, bool on) {
    if (o) o->SetVisible(on);
  };
  auto set = [](TvgText* o, const UnicodeString& v) {
    if (o) o->SetText(v);
  };
  // The name written for this id, if any (the cheque check reads only it).
  UnicodeString nameForId;
  TGiftInfo gift;
  if (ID > 0 && t.Gifts.GetGift(static_cast<Cardinal>(ID), gift)) {
    // Shown again each time because a seal or the eraser may have hidden them on this same card.
    show(s.L_GiftName, true);
    show(s.L_GiftName2, true);
    show(s.Text0, true);
    // Gift 5 takes pic\105.Gif.
    if (s.Img_Gift) s.Img_Gift->Setv4ResName(u"pic\\" + Dec(ID + kGiftPictureBase) + u".Gif");
    nameForId = t.Gifts.GetGiftName(static_cast<Cardinal>(ID));
    set(s.L_GiftName, nameForId);
    set(s.L_GiftName2, nameForId);
    set(s.L_Price, v4Func.Float2Str2(gift.Price));
    // The currency decides both the unit's text and which of the two balances the count is worked
    // out from.
    const bool gold = gift.MoneyType == kGoldMoney;
    set(s.Text6, gold ? u"金币" : u"澜石币");
    const double balance = gold ? t.Users.GetUserGold(me) : t.Users.GetUserMoney(me);
    set(s.L_Hint, CountHint(balance, gift.Price, u"可以赠送%d个"));
    // Replaces the price written above, since the giver fills in a cheque's amount.
    if (nameForId == kChequeName) set(s.L_Price, u"未填写");
  }
  // Not an else: an id found in both tables ends with the seal's picture, price and hint over the
  // gift's.
  TSealInfo seal;
  if (ID > 0 && t.Seals.GetSeal(static_cast<Cardinal>(ID), seal)) {
    // Seal 201 takes Seal\1.Gif.
    if (s.Img_Gift) s.Img_Gift->Setv4ResName(u"Seal\\" + Dec(ID - kSealPictureBase) + u".Gif");
    show(s.L_GiftName, false);
    show(s.L_GiftName2, false);
    show(s.Text0, false);
    set(s.L_Price, v4Func.Float2Str2(seal.Price));
    set(s.L_Hint, CountHint(t.Users.GetUserMoney(me), seal.Price, u"可以赠送%d个"));
    if (nameForId == kChequeName) set(s.L_Price, u"未填写");
  }
  if (ID == kEraserID) {
    if (s.Img_Gift) s.Img_Gift->Setv4ResName(u"Skin\\Chat\\Room\\app\\B_Eraser.gif");
    show(s.L_GiftName, true);
    set(s.L_GiftName, u"橡皮擦");
    show(s.L_GiftName2, false);
    show(s.Text0, true);
    const double price = t.Session.GetConfigValue(kEraserPriceValue);
    set(s.L_Price, v4Func.Float2Str2(price));
    set(s.L_Hint, CountHint(t.Users.GetUserMoney(me), price, u"可以购买%d个"));
  }
}

void TfrmGiftHintForm::ShowBesidePointer() {
  int x = 0, y = 0;
  plat::PointerPos(x, y);
  // With the pointer at (500, 400) and a card of 200 x 150 the corner is (330, 230), so the card
  // ends at x 530 and y 380.
  SetBounds(x - Width() + kPointerDx, y - Height() - kPointerDy, Width(), Height());
  Show(plat::Activation::NoActivate);
}
