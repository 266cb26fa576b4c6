// The gift show queue: every gift the room hears of (41003) is replayed in
// the public view as a run of lines with a growing picture count, one line
// of one gift per tick of the view's 30 ms timer, the queued gifts taking
// turns. A line carries at most the room's step (1, 10 or 50) of pictures,
// so a gift of thousands never becomes one line of thousands of pictures.
//
// The items live in a keyed list of data copies (the class library's
// Iv4MemList); each holds its key, the whole 93-byte gift record and the
// running total shown so far. Counts and totals are taken in 64 bits, so a
// hostile count or total can neither wrap the shown value nor keep an item
// in the queue for ever: an item goes as soon as its shown value reaches or
// passes its total.
//
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "types.h"
#include "uQuillet_Intf.h"

class IRoomInterface;
struct TRoomTables;

// One queued gift as it is kept in the list (read and written field by
// field, never overlaid).
struct TGiftShowItem {
  static constexpr std::size_t kRecordSize = 93;
  // key u32 at 0, the record at 4, shown i64 at 97.
  static constexpr std::size_t kRecordAt = 4;
  static constexpr std::size_t kShownAt = kRecordAt + kRecordSize;
  static constexpr std::size_t Size = kShownAt + 8;

  Cardinal Key = 0;
  std::array<Byte, kRecordSize> Record{};
  std::int64_t Shown = 0;

  static TGiftShowItem Read(std::span<const Byte> b);
  void Write(std::span<Byte> b) const;

  // Fields of the gift record.
  Cardinal Giver() const;
  Cardinal Receiver() const;
  Cardinal GiftID() const;
  std::int32_t Count() const;  // given in this gift
  std::int32_t Total() const;  // the receiver's running total including it
};

class TGiftShowMng {
 public:
  // The room's step setting: the byte after the room record and its robot
  // count (1: ten pictures a line, 2: fifty, else one).
  static constexpr std::size_t kStepAt = 1094;

  // Obtains the list; throws when the class library gives none.
  explicit TGiftShowMng(const TRoomTables& Tables);
  ~TGiftShowMng();
  TGiftShowMng(const TGiftShowMng&) = delete;
  TGiftShowMng& operator=(const TGiftShowMng&) = delete;

  // Queues a gift record (exactly kRecordSize bytes; others are ignored)
  // under the next key; it starts shown at total - count.
  void Add(std::span<const Byte> Record);
  // Empties the queue; the cursor stays.
  void Clear();
  // One line of the item at the cursor (nothing when the queue is empty).
  void ShowNext(IRoomInterface* Room);
  // One line of the item; writes its new shown value into Item.
  void ShowItem(IRoomInterface* Room, TGiftShowItem& Item);

  // Pictures a line carries at most, from the room's setting.
  Integer Step() const;
  Integer Count() const;
  TGiftShowItem Item(Integer Index) const;
  Integer Cursor() const { return FCursor; }
  Cardinal Added() const { return FAdded; }

 private:
  const TRoomTables& FTables;
  TIntf<Iv4MemList> FList;
  Cardinal FAdded = 0;
  Integer FCursor = 0;
};
