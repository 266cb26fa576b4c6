// Block pool of the older class library: blocks of one size, handed out
// zero-filled over the length asked for, refused beyond the block size.
//
// The pool is Quillet's fixed pool: slots of a pointer-sized link word and
// the block (rounded up to 8 bytes, so every block is 8-byte aligned), made
// four at a time. Taking and giving back lock the pool, so several threads
// may share it.
#pragma once

#include "types.h"
#include "uv4FixedMem.h"

namespace pollex {

class TQnMemMng {
 public:
  explicit TQnMemMng(Cardinal BlockSize);
  TQnMemMng(const TQnMemMng&) = delete;
  TQnMemMng& operator=(const TQnMemMng&) = delete;

  // A block whose first Len bytes are zero. Raises EsSizeTooBig when Len is
  // negative or above the block size; nothing is taken then.
  void* GetMem(Integer Len);
  // Gives a block back; nullptr is ignored.
  void FreeMem(void* P) { FPool.FreeMem2(P); }
  // Frees every chunk: all blocks handed out become invalid.
  void Clear() { FPool.Clear(); }

  Cardinal FreeCount() { return FPool.FreeCount(); }
  Cardinal Count() { return FPool.Count(); }
  Cardinal BlockSize() const { return FBlockSize; }

 private:
  Tv4FixedMemMng FPool;
  Cardinal FBlockSize;
};

}  // namespace pollex
