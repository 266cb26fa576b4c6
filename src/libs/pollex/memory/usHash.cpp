/*
 * Forwards each call to one hash list and answers as an empty hash would until Init has made it.
 * Access by index takes two steps: the index picks a key from the list's key snapshot, and that
 * key then finds the entry.
 */
#include "usHash.h"

namespace pollex {

// ----- TsHash ----------------------------------------------------------------

void TsHash::Init(Integer Size) { FList = std::make_unique<TQnHashList>(Size); }

void TsHash::Add(Cardinal Key, void* Value) {
  if (FList) FList->Add(Key, Value);
}

Integer TsHash::Remove(Cardinal Key) { return FList && FList->Remove(Key) ? 1 : 0; }

Boolean TsHash::GetValue(Cardinal Key, void*& Value) {
  return FList && FList->GetValue(Key, Value);
}

void TsHash::Clear() {
  if (FList) FList->Clear();
}

Boolean TsHash::HasKey(Cardinal Key) { return FList && FList->HasKey(Key); }

Boolean TsHash::GetValueByIndex(Integer Index, void*& Value) {
  Value = nullptr;
  // Left unset on purpose: it is read only after SnapshotKey has returned true.
  Cardinal key;
  return FList && FList->SnapshotKey(Index, key) && FList->GetValue(key, Value);
}

void TsHash::RemoveByIndex(Integer Index) {
  Cardinal key;
  if (FList && FList->SnapshotKey(Index, key)) FList->Remove(key);
}

Boolean TsHash::GetKey(Integer Index, Cardinal& Key) {
  Key = 0;
  return FList && FList->SnapshotKey(Index, Key);
}

Integer TsHash::RefreshKeys() { return FList ? FList->RefreshKeys() : 0; }

}  // namespace pollex
