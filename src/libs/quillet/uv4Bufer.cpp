/*
 * Implements two byte buffers and their factories. The reader copies a block once and hands it out
 * front to back, while the writer appends blocks to a growing vector.
 */
#include "uv4Bufer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "log.h"

void Tv4BuferReader::SetBuffer(const void* Src, Integer Len) {
  Clear();
  if (!Src || Len <= 0 || Len > v4BuferMaxSize) return;
  copy_.reset(new (std::nothrow) Byte[static_cast<std::size_t>(Len)]);
  if (!copy_) return;
  std::memcpy(copy_.get(), Src, static_cast<std::size_t>(Len));
  end_ = Len;
  size_ = Len;
}

Integer Tv4BuferReader::Read(void* Dest, Integer Count) {
  if (!Dest || Count <= 0 || !copy_) return 0;
  // A read past the end is cut short: with 10 bytes held and 8 read, asking for 5 gives 2, and the
  // next call gives 0.
  const Integer n = std::min(Count, end_ - pos_);
  if (n <= 0) return 0;
  std::memcpy(Dest, copy_.get() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

void Tv4BuferReader::Clear() {
  copy_.reset();
  pos_ = end_ = size_ = 0;
}

void Tv4BuferWrite::Write(const void* Src, Integer Len) {
  if (!Src || Len <= 0) return;
  // Subtracting from the limit cannot overflow, whereas adding a huge Len to the size could.
  if (Len > v4BuferMaxSize - static_cast<Integer>(buf_.size())) {
    char line[160];
    std::snprintf(line, sizeof line, "Tv4BuferWrite.Write refused: %d bytes after %zu", Len,
                  buf_.size());
    plat::LogLine(line);
    return;
  }
  const auto* p = static_cast<const Byte*>(Src);
  // Growing may move the storage, so a pointer from an earlier GetBuffer is no longer valid.
  buf_.insert(buf_.end(), p, p + Len);
}

void Tv4BuferWrite::Clear() {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<Byte>().swap(buf_);
}

namespace {
template <class I, class C>
void Hand(I** out) {
  if (!out) return;
  if (*out) (*out)->Release();
  auto* obj = new C();
  obj->AddRef();
  *out = obj;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void __Get_BuferReader_Class(
    Iv4BuferReader** out) {
  Hand<Iv4BuferReader, Tv4BuferReader>(out);
}

extern "C" __attribute__((visibility("default"))) void __Get_BuferWrite_Class(
    Iv4BuferWrite** out) {
  Hand<Iv4BuferWrite, Tv4BuferWrite>(out);
}
