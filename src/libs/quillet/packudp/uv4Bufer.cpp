/*
 * Two buffers over the library's global memory manager. The reader copies a block in and hands it
 * out from front to back; the writer appends and grows its block as needed. Both return their
 * block to the manager in Clear.
 */
#include "uv4Bufer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "log.h"
#include "uv4MemMng.h"
#include "uv4Factory.h"

// The old copy goes first, so a rejected call also leaves the reader empty.
void Tv4BuferReader::SetBuffer(const void* Src, Integer Len) {
  Clear();
  if (!Src || Len <= 0 || Len > v4BuferMaxSize) return;
  copy_ = static_cast<Byte*>(Tv4MemMng::Global().GetMem2(Len));
  if (!copy_) return;
  std::memcpy(copy_, Src, static_cast<std::size_t>(Len));
  end_ = Len;
  size_ = Len;
}

Integer Tv4BuferReader::Read(void* Dest, Integer Count) {
  if (!Dest || Count <= 0 || !copy_) return 0;
  // With 10 bytes left and Count 16 this returns 10, and the next call returns 0.
  const Integer n = std::min(Count, end_ - pos_);
  if (n <= 0) return 0;
  std::memcpy(Dest, copy_ + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

void Tv4BuferReader::Clear() {
  if (copy_) Tv4MemMng::Global().FreeMem2(copy_);
  copy_ = nullptr;
  pos_ = end_ = size_ = 0;
}

void Tv4BuferWrite::Write(const void* Src, Integer Len) {
  if (!Src || Len <= 0) return;
  // Comparing with the room left keeps size_ + Len from overflowing.
  if (Len > v4BuferMaxSize - size_) {
    char line[160];
    std::snprintf(line, sizeof line, "Tv4BuferWrite.Write refused: %d bytes after %d", Len, size_);
    plat::LogLine(line);
    return;
  }
  const Integer need = size_ + Len;
  if (need > capacity_) {
    Tv4MemMng& mm = Tv4MemMng::Global();
    Byte* p = static_cast<Byte*>(buf_ ? mm.ReallocMem(buf_, size_, need) : mm.GetMem2(need));
    if (!p) return;
    buf_ = p;
    // Recording the whole class size lets later appends fill the block without another
    // reallocation.
    capacity_ = static_cast<Integer>(Tv4MemMng::ClassSizes[Tv4MemMng::ClassOf(need)]);
  }
  std::memcpy(buf_ + size_, Src, static_cast<std::size_t>(Len));
  size_ = need;
}

void Tv4BuferWrite::Clear() {
  if (buf_) Tv4MemMng::Global().FreeMem2(buf_);
  buf_ = nullptr;
  size_ = capacity_ = 0;
}

extern "C" __attribute__((visibility("default"))) void __Get_BuferReader_Class(
    Iv4BuferReader** out) {
  v4Deliver<Tv4BuferReader>(out, "__Get_BuferReader_Class");
}

extern "C" __attribute__((visibility("default"))) void __Get_BuferWrite_Class(
    Iv4BuferWrite** out) {
  v4Deliver<Tv4BuferWrite>(out, "__Get_BuferWrite_Class");
}
