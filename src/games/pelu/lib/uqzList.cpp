/*
 * Keeps growable arrays of key and pointer pairs in pool blocks and builds two owning containers
 * on them. TsList stores pointers and leaves what they point to alone; TsMemList and TsPackList
 * allocate one block per entry, hand it to their inner list and free it themselves when the entry
 * goes. Nothing here locks, so an instance shared between threads needs an outer lock.
 */
#include "uqzList.h"

#include <cstring>

#include "uMemMng.h"

// ----- TsList -------------------------------------------------------------------

TsList::TsList() {
  // Without a block capacity_ stays 0, so the first Add takes the growth path instead of writing
  // through null.
  items_ = static_cast<TPair*>(PoolGetMem(kInitialCapacity * static_cast<Integer>(sizeof(TPair))));
  if (items_) capacity_ = kInitialCapacity;
}

TsList::~TsList() { PoolFreeMem(items_); }

bool TsList::Add(Integer Key, void* P) {
  if (count_ >= capacity_) {
    // A full array of 500 grows to 625. Below four entries the quarter is 0, so one slot is added
    // instead: 3 becomes 4.
    const Integer grown = count_ + count_ / 4;
    const Integer next = grown > count_ ? grown : count_ + 1;
    void* q = MemMng ? MemMng->ReallocMem(items_, count_ * static_cast<Integer>(sizeof(TPair)),
                                          next * static_cast<Integer>(sizeof(TPair)))
                     : nullptr;
    if (!q) {
      LogFmt("Add Error Count:%d", count_);
      return false;
    }
    // items_ and capacity_ change only once a block came back, so a failed growth leaves both as
    // they were.
    items_ = static_cast<TPair*>(q);
    capacity_ = next;
  }
  items_[count_++] = {Key, P};
  return true;
}

void* TsList::GetItems(Integer Index) const {
  if (Index < 0 || Index >= count_) {
    LogFmt("GetItems Error Idx:%d", Index);
    return nullptr;
  }
  return items_[Index].P;
}

// A bad index is not logged here, and its 0 looks the same as a stored key of 0.
Integer TsList::GetKey(Integer Index) const {
  return Index >= 0 && Index < count_ ? items_[Index].Key : 0;
}

bool TsList::Delete(Integer Index) {
  if (Index < 0 || Index >= count_) {
    LogFmt("Delete Error Idx:%d", Index);
    return false;
  }
  // Source and target overlap, hence memmove. Deleting index 1 of 4 moves two pairs down; deleting
  // the last moves none.
  std::memmove(items_ + Index, items_ + Index + 1,
               static_cast<std::size_t>(count_ - Index - 1) * sizeof(TPair));
  --count_;
  return true;
}

// ----- TsMemList ----------------------------------------------------------------

TsMemList::~TsMemList() { Clear(); }

void TsMemList::SetName(const AnsiString& Name) {
  TqzLogObjct::SetName(Name);
  list_.SetName(Name);
}

// The copy is made before the entry is added, so a failed Add has just one block to give back.
bool TsMemList::Add(Integer Key, const void* Data, Integer Len) {
  void* copy = PoolGetMem(Len);
  if (!copy) {
    LogFmt("TsMemList.Add Error");
    return false;
  }
  if (Len > 0 && Data) std::memcpy(copy, Data, static_cast<std::size_t>(Len));
  if (!list_.Add(Key, copy)) {
    PoolFreeMem(copy);
    return false;
  }
  return true;
}

bool TsMemList::Delete(Integer Index) {
  // The pointer must be fetched before Delete overwrites its slot. A bad index yields nullptr here
  // and stops at the next line.
  void* copy = list_.GetItems(Index);
  if (!list_.Delete(Index)) return false;
  PoolFreeMem(copy);
  return true;
}

void TsMemList::Clear() {
  // The blocks go first: list_.Clear only sets the count to 0, after which GetItems no longer
  // reaches them.
  for (Integer i = 0; i < list_.Count(); ++i) PoolFreeMem(list_.GetItems(i));
  list_.Clear();
}

// ----- TsPackList ---------------------------------------------------------------

TsPackList::~TsPackList() { Clear(); }

void TsPackList::SetName(const AnsiString& Name) {
  TqzLogObjct::SetName(Name);
  list_.SetName(Name);
}

bool TsPackList::Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) {
  // The upper limit keeps header plus data within a signed 32-bit Integer.
  if (Size < 0 || Size > 0x7FFFFFFF - PackItemHeaderSize) return false;
  auto* item = static_cast<TPackItem*>(PoolGetMem(PackItemHeaderSize + Size));
  if (!item) {
    LogFmt("TsPackList.Add Error Size:%d", Size);
    return false;
  }
  item->Tag = Tag;
  item->IP = IP;
  item->Port = Port;
  item->Reserved = 0;
  item->Size = static_cast<Cardinal>(Size);
  if (Size > 0 && Data) std::memcpy(item->Data(), Data, static_cast<std::size_t>(Size));
  // The list keeps the block itself (TsList of pointers it frees).
  if (!list_.Add(0, item)) {
    PoolFreeMem(item);
    return false;
  }
  return true;
}

bool TsPackList::GetFirst(TPackItem* Item, Integer Capacity) {
  if (list_.Count() == 0) return false;
  const auto* first = static_cast<const TPackItem*>(list_.GetItems(0));
  if (!Item || Capacity < PackItemHeaderSize) {
    LogFmt("GetFirst Error Size:%u Capacity:%d", first->Size, Capacity);
    return false;  // not even a header fits: a caller's fault
  }
  *Item = *first;
  // The header was already copied, so the caller gets true with Size 0 and can still remove the
  // message; false would look like an empty list.
  if (first->Size > static_cast<Cardinal>(Capacity - PackItemHeaderSize)) {
    LogFmt("GetFirst Error Size:%u Capacity:%d", first->Size, Capacity);
    Item->Size = 0;
    return true;
  }
  if (first->Size > 0) std::memcpy(Item->Data(), first->Data(), first->Size);
  return true;
}

void TsPackList::DeleteFirst() {
  if (list_.Count() == 0) return;
  PoolFreeMem(list_.GetItems(0));
  list_.Delete(0);
}

void TsPackList::Clear() {
  for (Integer i = 0; i < list_.Count(); ++i) PoolFreeMem(list_.GetItems(i));
  list_.Clear();
}
