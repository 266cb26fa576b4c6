/*
 * Passes calls on to a block pool; until Init makes it, counts are 0 and GetMem gives nullptr.
 */
#include "usMem.h"

#include <algorithm>

namespace pollex {

// ----- TsMem -----------------------------------------------------------------

Integer TsMem::GetFreeCount() { return FMem ? static_cast<Integer>(FMem->FreeCount()) : 0; }

Integer TsMem::GetCount() { return FMem ? static_cast<Integer>(FMem->Count()) : 0; }

void TsMem::Init(Integer Size) {
  // Raised to 0 first, because the cast would turn -1 into a huge block size.
  FMem = std::make_unique<TQnMemMng>(static_cast<Cardinal>(std::max<Integer>(Size, 0)));
}

void* TsMem::GetMem(Integer Len) { return FMem ? FMem->GetMem(Len) : nullptr; }

void TsMem::FreeMem(void* P) {
  if (FMem) FMem->FreeMem(P);
}

void TsMem::Clear() {
  if (FMem) FMem->Clear();
}

}  // namespace pollex
