// The gift hint: a small top-most card that describes a gift, a seal or the
// eraser (the pseudo item 500) and tells how many of it the own balance
// pays for. It never takes the focus and has no task-bar entry. One card
// serves the room window's life: the gift bar, the seal picker and the
// application page fill it (ShowItem), place it beside the pointer and
// hide it. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"
#include "uGiftHintFormSkinMng.h"
#include "uRoomPart.h"

struct TRoomTables;

class TfrmGiftHintForm : public plat::Form, public TRoomPartLog {
 public:
  // The eraser's pseudo id, and the configuration value that is its price.
  static constexpr Integer kEraserID = 500;
  static constexpr Integer kEraserPriceValue = 21;
  // A seal's picture number is its id less this.
  static constexpr Integer kSealPictureBase = 200;
  static constexpr Integer kGiftPictureBase = 100;
  // The card's place beside the pointer: its right edge kPointerDx right
  // of it, its bottom kPointerDy above it.
  static constexpr int kPointerDx = 30;
  static constexpr int kPointerDy = 20;
  // The cheque gift, whose price the giver writes.
  static constexpr const char16_t* kChequeName = u"支票";

  // The room window's tables (Owner must then be the room window).
  explicit TfrmGiftHintForm(plat::Form* Owner);
  TfrmGiftHintForm(plat::Form* Owner, const TRoomTables& Tables);
  ~TfrmGiftHintForm() override;

  // Fills the card for a gift id, a seal id or the eraser; any other id
  // leaves it as it was.
  void ShowItem(Integer ID);
  // Places the card above-left of the pointer and shows it, not activated.
  void ShowBesidePointer();

  TGiftHintFormSkinMng& Skin() { return *FSkin; }

 private:
  void Init();
  UnicodeString CountHint(double Balance, double Price, const char16_t* Format) const;

  std::unique_ptr<TGiftHintFormSkinMng> FSkin;
  const TRoomTables* FTables = nullptr;
};
