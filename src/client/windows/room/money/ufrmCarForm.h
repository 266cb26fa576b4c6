// The car and VIP shop: two pages of offers (cars and VIP levels, each an
// icon view drawn by the window from a cache of 40 pictures: cars 0 to 29,
// VIP levels 0 to 9), and the panels of the own car and VIP identity. The
// cache's pictures are read on helper threads from the window's making, the
// car page's first, and brought to the size the offers draw them at; a
// drawing takes an entry's picture as it needs it (and waits for it, or
// reads it itself when no helper has come to it yet).
// Clicking an offer asks Yes or No, then the room server (45011, 45031).
//
// The chat bar's car button opens it through the openers table
// (RegisterCarFormOpeners, by the room window): made on first use, its own
// panels refreshed and shown on every click, hidden by B_Close, freed with
// the room window; the car answers refresh the car panel. GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "types.h"
#include "uCarFormSkinMng.h"
#include "uRoomPart.h"
#include "workahead.h"

struct TRoomTables;
struct TIconViewPaintInfo;
class TvgVclIconView;

class TfrmCarForm : public TRoomPartForm {
 public:
  static constexpr int kItemWidth = 152;
  static constexpr int kItemHeight = 100;
  static constexpr int kColumns = 4;
  static constexpr std::size_t kCarEntries = 30;
  static constexpr std::size_t kVipEntries = 10;
  static constexpr std::size_t kCacheEntries = kCarEntries + kVipEntries;
  // The selected offer's frame (0x00BBGGRR $FFC156 as a straight colour).
  static constexpr std::uint32_t kFrameColor = 0xFF56C1FFu;
  static constexpr std::uint32_t kCaptionColor = 0xFF0000u;
  static constexpr int kCaptionTop = 85;
  // Where an offer's picture and a car's badge are drawn in its item.
  static constexpr plat::Rect kPictureRect{1, 1, 150, 80};
  static constexpr plat::Rect kBadgeRect{1, 1, 31, 31};
  static constexpr Integer kFirstVipType = 62;
  static constexpr const char16_t* kAskCar = u"你确定要购买该座驾？";
  static constexpr const char16_t* kAskVip = u"你确定要购买该会员？";
  static constexpr const char16_t* kAskCaption = u"提示";
  static constexpr const char16_t* kAlreadyHigh = u"您已经是高级身份！";
  static constexpr const char16_t* kNoMoney = u"金币不足请充值!";
  static constexpr const char16_t* kNotLower = u"请购买不低于您当前会员级别的身份!";

  // Throws ESkinError when the skin cannot be used.
  TfrmCarForm(plat::Form* Owner, const TRoomTables& Tables);
  ~TfrmCarForm() override;

  void InitOwnPanels();
  void RefreshCar();
  void RefreshVip();
  void CarClick(Integer ID);
  void VipClick(Integer N);
  // An offer's caption: its name and price in units of 10^8 or 10^4; the
  // name alone for a price that is not a number.
  static UnicodeString CarCaption(const UnicodeString& Name, double Price);
  static UnicodeString VipCaption(const UnicodeString& Name, double Price);

  TCarFormSkinMng& Skin() { return *FSkin; }
  // A cached picture (0: the big one, 1: the small one), taken from the
  // read-ahead on the first request; null past the cache or when its file
  // is missing or unreadable.
  const plat::TBitmap32* Cached(std::size_t Entry, int Which) const;

 private:
  // The file of a cache entry's picture, under the program folder.
  static UnicodeString CacheFile(std::size_t Entry, int Which);
  // A cache entry's picture as read, and as an offer draws it: brought to
  // the offer's rectangle, its samples kept as they are for the drawing to
  // blend them one to one (empty for a picture no offer draws).
  struct TCachePicture {
    plat::Bitmap32 Read;
    plat::Bitmap32 Drawn;
  };
  // Where an offer draws an entry's picture; empty where it draws none.
  static plat::Rect DrawnRect(std::size_t Entry, int Which);
  // The read-ahead's order: the car page's pictures first, in the order its
  // offers are drawn, then the VIP page's PNGs, and last its GIFs, which
  // nothing draws.
  static std::size_t AheadIndex(std::size_t Entry, int Which);
  static TCachePicture ReadCachePicture(const std::string& File, const plat::Rect& DrawnAt);
  std::unique_ptr<plat::WorkAhead<TCachePicture>> MakeReadAhead() const;
  // The drawn form of an entry's picture; null as Cached.
  const plat::TBitmap32* Drawn(std::size_t Entry, int Which) const;
  void FillList(TvgVclIconView& List, bool Cars);
  void DrawOffer(bool Cars, const TIconViewPaintInfo& Info);
  // The car panel from the own record; Permanent: by the days (-1) rather
  // than by the date. False when the car is not in the table.
  bool FillCar(bool ByDays);
  void FillVip(bool AtCreation);
  void ShowPage(bool Cars);

  const TRoomTables& FTables;
  std::unique_ptr<plat::WorkAhead<TCachePicture>> FAhead;
  std::unique_ptr<TCarFormSkinMng> FSkin;
  // Filled on first request (Cached is a reader for its callers).
  mutable std::array<std::array<plat::TBitmap32, 2>, kCacheEntries> FCache;
  mutable std::array<std::array<plat::TBitmap32, 2>, kCacheEntries> FDrawn;
  mutable std::array<std::array<bool, 2>, kCacheEntries> FCacheRead{};
};

// Registers the chat bar's openers of the shop (the shop made on first use
// with Room as its owner) and of its car panel's refresh; the unregistering
// frees the shop.
void RegisterCarFormOpeners(plat::Form& Room, const TRoomTables& Tables);
void UnregisterCarFormOpeners();
// The shop, once made (null before).
TfrmCarForm* CarFormWindow();
