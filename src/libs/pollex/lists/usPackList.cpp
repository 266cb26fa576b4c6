/*
 * Builds packet records and keeps them in a TsMemList3 under their key, with the key also stored
 * in the record. Reading copies a whole record out to the caller, so the result does not depend on
 * the item staying in the list.
 */
#include "usPackList.h"

#include <cstddef>
#include <cstring>

namespace pollex {

TsPackList::TsPackList() : FList(new TsMemList3()) { FList->Init(BucketCount, PackListItemSize); }

Boolean TsPackList::GetPack(Integer Index, TsPackListItem* Dest) {
  // Checking here makes a bad index return false, where GetItem would raise.
  if (!Dest || Index < 0 || Index >= FList->GetCount()) return false;
  std::memcpy(Dest, FList->GetItem(Index), PackListItemSize);
  return true;
}

void TsPackList::Add(Cardinal Tag, Cardinal Key, Cardinal IP, Word Port, const void* Data,
                     Integer Size) {
  // This must precede the copy, which would otherwise run past rec.Data.
  if (Size < 0 || Size > PackListDataSize) throw EsSizeTooBig();
  // Only the header and the data are copied: the list's block is zero
  // behind them.
  TsPackListItem rec;
  rec.Tag = Tag;
  rec.Key = Key;
  rec.IP = IP;
  rec.Port = Port;
  rec.Reserved = 0;
  rec.Size = static_cast<Cardinal>(Size);
  if (Data) std::memcpy(rec.Data, Data, static_cast<std::size_t>(Size));
  else std::memset(rec.Data, 0, static_cast<std::size_t>(Size));
  FList->Add(Key, &rec, static_cast<Integer>(offsetof(TsPackListItem, Data)) + Size);
}

Boolean TsPackList::GetPackByKey(Cardinal Key, TsPackListItem* Dest) {
  void* p;
  if (!Dest || !FList->GetValue(Key, p)) return false;
  std::memcpy(Dest, p, PackListItemSize);
  return true;
}

}  // namespace pollex
