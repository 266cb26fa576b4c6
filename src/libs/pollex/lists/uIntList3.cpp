/*
 * Stores integers once each by using the value as both key and block content.
 */
#include "uIntList3.h"

#include <cstring>

namespace pollex {

TIntList3::TIntList3() : FList(new TsMemList3()) { FList->Init(BucketCount, sizeof(Integer)); }

Integer TIntList3::GetItem(Integer Index) {
  Integer v;
  std::memcpy(&v, FList->GetItem(Index), sizeof v);
  return v;
}

// A negative value gets a wrapped key: -1 is kept under 4294967295.
void TIntList3::Add(Integer Value) {
  if (!FList->HasKey(static_cast<Cardinal>(Value)))
    FList->Add(static_cast<Cardinal>(Value), &Value, sizeof Value);
}

}  // namespace pollex
