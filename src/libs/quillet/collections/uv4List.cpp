/*
 * Keeps items in one contiguous array, found by index or by a linear search for the key, and
 * builds on it a list that owns a copy of each block. Both take memory from the Tv4MemSource
 * inside Tv4List, so a copy has to go back through that same source. Inserting and deleting shift
 * the tail, so an index or array address held across a change may refer to another item. Apart
 * from FreeAllObj, the plain list leaves the memory behind its pointers alone, which is why the
 * owning list frees copies itself.
 */
#include "uv4List.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "log.h"
#include "uv4BlockFile.h"
#include "uv4Factory.h"

namespace {

void LogRange(const char* what, Integer index, Cardinal count) {
  char line[96];
  std::snprintf(line, sizeof line, "Tv4List %s Error Idx:%d Count:%u", what, index, count);
  plat::LogLine(line);
}

}  // namespace

// ----- Tv4List ---------------------------------------------------------------------

Tv4List::~Tv4List() { FSource.Free(FList); }

Cardinal Tv4List::GetKey(Integer Index) {
  if (!InRange(Index)) {
    LogRange("GetItemKeys", Index, FCount);
    return 0;
  }
  return FList[Index].id;
}

void* Tv4List::GetItem(Integer Index) { return InRange(Index) ? FList[Index].Ptr : nullptr; }

// A result of 0 is ambiguous: the index is out of range, or the item came in through Add or
// Insert, which record no size.
Cardinal Tv4List::GetSize(Integer Index) const {
  return InRange(Index) ? FList[Index].Size : 0;
}

void Tv4List::First(_Tv4ListItem& Item) {
  Item = FCount ? _Tv4ListItem{FList[0].id, FList[0].Ptr} : _Tv4ListItem{0, nullptr};
}

void Tv4List::Last(_Tv4ListItem& Item) {
  Item = FCount ? _Tv4ListItem{FList[FCount - 1].id, FList[FCount - 1].Ptr}
                : _Tv4ListItem{0, nullptr};
}

void Tv4List::InsertSized(Integer Index, Cardinal Key, void* Ptr, Cardinal Size) {
  // Growth happens before the index is used, so there is room for one more item. Capacities run
  // 500, 625 (500 + 125), 781 (625 + 156).
  if (FCount == fMemCount) {
    const Cardinal cap = fMemCount == 0 ? FirstCapacity : FCount + FCount / 4;
    FList = static_cast<Item*>(FSource.Realloc(FList, std::size_t{fMemCount} * sizeof(Item),
                                               std::size_t{cap} * sizeof(Item)));
    fMemCount = cap;
  }
  // A negative index or one past the end means append, so -1 adds at the back.
  if (Index < 0 || static_cast<Cardinal>(Index) > FCount) Index = static_cast<Integer>(FCount);
  if (static_cast<Cardinal>(Index) < FCount)
    std::memmove(&FList[Index + 1], &FList[Index], (FCount - Index) * sizeof(Item));
  FList[Index] = {Key, Size, Ptr};
  ++FCount;
}

// With duplicate keys the lowest index wins, so Remove and GetValue act on the first match only.
Integer Tv4List::IndexOf(Cardinal Key) {
  for (Cardinal i = 0; i < FCount; ++i)
    if (FList[i].id == Key) return static_cast<Integer>(i);
  return -1;
}

Boolean Tv4List::Remove(Cardinal Key) {
  const Integer i = IndexOf(Key);
  if (i < 0) return false;
  Delete(i);
  return true;
}

Boolean Tv4List::GetValue(Cardinal Key, void*& Ptr) {
  const Integer i = IndexOf(Key);
  if (i < 0) return false;
  // Ptr is written only on a hit; after a miss the caller's old value is still there.
  Ptr = FList[i].Ptr;
  return true;
}

void Tv4List::Delete(Integer Index) {
  if (!InRange(Index)) {
    LogRange("Delete", Index, FCount);
    return;
  }
  // Lowering the count first makes FCount - Index the number of items behind the gap: deleting
  // index 2 of 5 moves 4 - 2 = 2 items.
  --FCount;
  if (static_cast<Cardinal>(Index) < FCount)
    std::memmove(&FList[Index], &FList[Index + 1], (FCount - Index) * sizeof(Item));
}

void Tv4List::MoveToLast(Integer Index) {
  if (!InRange(Index)) {
    LogRange("GetItemKeys", Index, FCount);
    LogRange("Delete", Index, FCount);
    return;
  }
  const Item it = FList[Index];
  // Closes the gap without changing the count: for index 1 of 5, three items move down and the
  // saved one lands in slot 4. For the last index, zero bytes move.
  std::memmove(&FList[Index], &FList[Index + 1], (FCount - 1 - Index) * sizeof(Item));
  FList[FCount - 1] = it;
}

void Tv4List::FreeAllObj() {
  // Take the pointers out first, so a destructor that touches this list
  // finds it already empty.
  std::vector<void*> objs;
  // Reserving while the list is still intact means a failed allocation loses no pointers, and the
  // push_back calls below cannot reallocate.
  objs.reserve(FCount);
  for (Cardinal i = 0; i < FCount; ++i) objs.push_back(FList[i].Ptr);
  FCount = 0;
  for (void* p : objs) delete static_cast<Tv4Object*>(p);
}

// ----- Tv4MemList ----------------------------------------------------------------------

void Tv4MemList::Insert(Integer Index, Cardinal Key, const void* Src, Integer Size) {
  if (!Src) return;
  // A failed allocation adds nothing and reports nothing; callers that must know compare GetCount
  // before and after, as Tv4PackList::Add does.
  void* copy = _List.Source().TryGet(Size);
  if (!copy) return;
  std::memcpy(copy, Src, static_cast<std::size_t>(Size));
  try {
    _List.InsertSized(Index, Key, copy, static_cast<Cardinal>(Size));
  } catch (...) {
    _List.Source().Free(copy);
    throw;
  }
}

Boolean Tv4MemList::Remove(Cardinal Key) {
  const Integer i = _List.IndexOf(Key);
  if (i < 0) return false;
  Delete(i);
  return true;
}

void Tv4MemList::Delete(Integer Index) {
  // The pointer is read first because Delete overwrites or drops the slot. A bad index still
  // reaches _List.Delete, which logs it.
  void* copy = _List.GetItem(Index);
  const bool had = _List.InRange(Index);
  _List.Delete(Index);
  if (had) _List.Source().Free(copy);
}

void Tv4MemList::Clear() {
  // The copies are freed here because _List.Clear only sets the count to 0 and keeps the array for
  // reuse.
  for (Integer i = _List.GetCount() - 1; i >= 0; --i) _List.Source().Free(_List.GetItem(i));
  _List.Clear();
}

Boolean Tv4MemList::SaveToFile(const char* FileName, Integer BlockSize) {
  if (!FileName) return false;
  Integer i = 0;
  // The callback hands out one block per call in list order and returns false once the index
  // reaches the count.
  return v4SaveBlockFile(v4PathFromAnsi(FileName), BlockSize,
                         [&](const void*& Data, Cardinal& Len) {
                           if (i >= _List.GetCount()) return false;
                           Data = _List.GetItem(i);
                           Len = _List.GetSize(i);
                           ++i;
                           return true;
                         });
}

Boolean Tv4MemList::LoadFromFile(const char* FileName, Integer BlockSize) {
  if (!FileName) return false;
  // Records are appended under their own keys; items already in the list stay in front of them.
  return v4LoadBlockFile(v4PathFromAnsi(FileName), BlockSize,
                         [&](Cardinal Key, const Byte* Rec) { Add(Key, Rec, BlockSize); });
}

// ----- Factories -------------------------------------------------------------------------

extern "C" {
__attribute__((visibility("default"))) void __Get_List_Class(Iv4List** out) {
  v4Deliver<Tv4List>(out, "__Get_List_Class");
}
__attribute__((visibility("default"))) void __Get_List2_Class(Iv4List2** out) {
  v4Deliver<Tv4List2>(out, "__Get_List2_Class");
}
__attribute__((visibility("default"))) void __Get_MemList_Class(Iv4MemList** out) {
  v4Deliver<Tv4MemList>(out, "__Get_MemList_Class");
}
__attribute__((visibility("default"))) void __Get_MemList2_Class(Iv4MemList2** out) {
  v4Deliver<Tv4MemList2>(out, "__Get_MemList2_Class");
}
}
