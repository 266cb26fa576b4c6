/*
 * Turns queued gifts into chat lines, one per ShowNext call. Add serialises a gift into the list
 * with its starting shown value; ShowNext reads the item at the cursor, lets ShowItem advance that
 * value and post the line, then writes the item back and deletes it once finished. Progress
 * between calls lives in the stored bytes and in FCursor, so ShowItem called on its own changes
 * just the item passed to it.
 */
#include "uGiftShowMng.h"

#include <stdexcept>
#include <string>

#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uMessageMng2.h"
#include "uRoomTables.h"
#include "uUserMng.h"

extern "C" void __Get_MemList_Class(Iv4MemList** out);

namespace {

// Offsets count from the start of the gift record, not of the list item: the giver at 12 sits at
// byte 16 of a stored item.
constexpr std::size_t kGiverAt = 12;
constexpr std::size_t kReceiverAt = 16;
constexpr std::size_t kGiftAt = 20;
constexpr std::size_t kCountAt = 24;
constexpr std::size_t kTotalAt = 28;

constexpr const char16_t* kMystery = u"神秘人";

UnicodeString Dec(std::int64_t v) { return plat::FromUtf8(std::to_string(v)); }

}  // namespace

// ---- TGiftShowItem -------------------------------------------------------------------

TGiftShowItem TGiftShowItem::Read(std::span<const Byte> b) {
  // The span must hold at least Size bytes, 4 + 93 + 8 = 105. Reading by offset also copes with
  // the shown value at 97, which is not aligned.
  TGiftShowItem r;
  r.Key = dbconfig::GetU32(b, 0);
  const auto rec = b.subspan(kRecordAt, kRecordSize);
  std::copy(rec.begin(), rec.end(), r.Record.begin());
  r.Shown = dbconfig::GetLE<std::int64_t>(b, kShownAt);
  return r;
}

void TGiftShowItem::Write(std::span<Byte> b) const {
  dbconfig::PutU32(b, 0, Key);
  std::copy(Record.begin(), Record.end(), b.subspan(kRecordAt, kRecordSize).begin());
  dbconfig::PutLE<std::int64_t>(b, kShownAt, Shown);
}

Cardinal TGiftShowItem::Giver() const { return dbconfig::GetU32(Record, kGiverAt); }
Cardinal TGiftShowItem::Receiver() const { return dbconfig::GetU32(Record, kReceiverAt); }
Cardinal TGiftShowItem::GiftID() const { return dbconfig::GetU32(Record, kGiftAt); }
std::int32_t TGiftShowItem::Count() const { return dbconfig::GetI32(Record, kCountAt); }
std::int32_t TGiftShowItem::Total() const { return dbconfig::GetI32(Record, kTotalAt); }

// ---- TGiftShowMng --------------------------------------------------------------------

TGiftShowMng::TGiftShowMng(const TRoomTables& Tables) : FTables(Tables) {
  __Get_MemList_Class(FList.put());
  if (!FList) throw std::runtime_error("no gift show list");
}

TGiftShowMng::~TGiftShowMng() = default;

void TGiftShowMng::Add(std::span<const Byte> Record) {
  if (Record.size() != TGiftShowItem::kRecordSize) return;
  TGiftShowItem item;
  // Keys start at 1 and keep counting after Clear, since FAdded is not reset.
  item.Key = ++FAdded;
  std::copy(Record.begin(), Record.end(), item.Record.begin());
  // Widened before subtracting so that extreme values cannot overflow. A gift of 25 that brings
  // the total to 125 starts at 100.
  item.Shown = std::int64_t{item.Total()} - item.Count();
  std::array<Byte, TGiftShowItem::Size> buf{};
  item.Write(buf);
  // The list keeps its own copy, so the local buffer may end with this call.
  FList->Add(item.Key, buf.data(), static_cast<Integer>(buf.size()));
}

void TGiftShowMng::Clear() { FList->Clear(); }

Integer TGiftShowMng::Count() const { return FList->GetCount(); }

// Returns a copy; changing it does not affect the queued item.
TGiftShowItem TGiftShowMng::Item(Integer Index) const {
  const auto* p = static_cast<const Byte*>(FList->GetItem(Index));
  if (!p) throw std::out_of_range("gift show item");
  return TGiftShowItem::Read(std::span<const Byte>(p, TGiftShowItem::Size));
}

Integer TGiftShowMng::Step() const {
  switch (FTables.Session.CurRoom[kStepAt]) {
    case 1: return 10;
    case 2: return 50;
    default: return 1;
  }
}

void TGiftShowMng::ShowNext(IRoomInterface* Room) {
  const Integer count = FList->GetCount();
  if (count == 0) return;
  // The cursor can lie past the end after a deletion, a Clear or the last item's turn, and then
  // starts again at 0.
  if (count - 1 < FCursor) FCursor = 0;
  auto* p = static_cast<Byte*>(FList->GetItem(FCursor));
  if (!p) return;
  // This span points into the list's own memory, so writing to it updates the queued item. It must
  // not be used after the Delete below.
  const std::span<Byte> stored(p, TGiftShowItem::Size);
  TGiftShowItem item = TGiftShowItem::Read(stored);
  ShowItem(Room, item);
  item.Write(stored);
  // Gone once the whole gift was shown (or more: a total below its count).
  if (item.Shown >= item.Total()) FList->Delete(FCursor);
  ++FCursor;
}

void TGiftShowMng::ShowItem(IRoomInterface* Room, TGiftShowItem& Item) {
  const std::int64_t total = Item.Total();
  std::int64_t n = Step();
  // The last line carries only the remainder: from 100 to 125 with a step of 10, the lines bring
  // 10, 10 and 5 pictures.
  if (Item.Shown + n > total) n = total - Item.Shown;
  // A count of zero or less shows its line without pictures.
  if (n < 0) n = 0;
  // Advanced before the lookups on purpose of progress: a gift whose users, data or template are
  // not found posts no line but still moves towards its total and leaves the queue.
  Item.Shown += n;

  TRoomUserInfo giver, receiver;
  TGiftInfo gift;
  if (!FTables.Users.GetUser(Item.Giver(), giver) || !FTables.Users.GetUser(Item.Receiver(), receiver) ||
      !FTables.Gifts.GetGift(Item.GiftID(), gift))
    return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(u"give");
  if (html.empty()) return;
  UnicodeString pics;
  // The picture number is the gift id plus 100, so gift 7 uses 107.gif. The id is widened first so
  // the sum cannot wrap.
  const UnicodeString one = u"&nbsp;<img src=\"{APPDIR}/pic/" + Dec(std::int64_t{gift.Id} + 100) + u".gif\"/>";
  // n is between 0 and 50 here, so the cast is exact and the reserve small.
  pics.reserve(one.size() * static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) pics += one;
  // Anonymous users show no picture and the same word for every name.
  if (giver.Mystery) {
    html = ReplacePlaceholder(std::move(html), u"{sUserTypePic}", u"");
    html = ReplacePlaceholder(std::move(html), u"{sNickNameIDA}", kMystery);
  } else {
    html = m.Replace_sUserTypePic(std::move(html), giver);
    html = m.Replace_sNickNameIDA(std::move(html), giver);
  }
  if (receiver.Mystery) {
    html = ReplacePlaceholder(std::move(html), u"{dUserTypePic}", u"");
    html = ReplacePlaceholder(std::move(html), u"{dNickNameIDA}", kMystery);
  } else {
    html = m.Replace_dUserTypePic(std::move(html), receiver);
    html = m.Replace_dNickNameIDA(std::move(html), receiver);
  }
  html = m.Replace_GiftName(std::move(html), Item.GiftID());
  html = m.Replace_GiveCount(std::move(html), Item.Count());
  html = m.Replace_GiftUnit(std::move(html), Item.GiftID());
  // The running value is shown here, while the count above stays that of the whole gift:
  // successive lines read 110, 120, 125 with a count of 25.
  html = m.Replace_GiftTotal(std::move(html), Item.Shown);
  // Last: the pictures bring no placeholder of their own.
  html = m.Replace_GiftPicText(std::move(html), pics);
  // Without a room the line is dropped, but the shown value has already advanced.
  if (!html.empty() && Room) Room->AddPubHtml(html);
}
