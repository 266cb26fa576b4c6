/*
 * Gives out pool blocks with the asked length zeroed; bytes past Len in a reused block may hold
 * old contents.
 */
#include "uQnMemMng.h"

#include <cstring>
#include <new>

#include "uPollex_Intf.h"

namespace pollex {

TQnMemMng::TQnMemMng(Cardinal BlockSize) : FBlockSize(BlockSize) { FPool.Init(BlockSize); }

void* TQnMemMng::GetMem(Integer Len) {
  if (Len < 0 || static_cast<Cardinal>(Len) > FBlockSize) throw EsSizeTooBig();
  void* p = FPool.GetMem2();
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, static_cast<std::size_t>(Len));
  return p;
}

}  // namespace pollex
