// Sequential reader over a private copy of a buffer, and a growing append
// buffer.
#pragma once

#include "uQuillet_Intf.h"

// Largest block either object holds (the memory manager's largest class).
constexpr Integer v4BuferMaxSize = 52428800;

// Both keep their bytes in the library's global memory manager.
class Tv4BuferReader : public TIntfImpl<Iv4BuferReader> {
 public:
  ~Tv4BuferReader() override { Clear(); }
  Integer GetSize() override { return size_; }
  // Takes a copy of Len bytes (1..52,428,800); any other length leaves
  // nothing to read.
  void SetBuffer(const void* Src, Integer Len) override;
  Integer Read(void* Dest, Integer Count) override;
  void Clear() override;

 private:
  Byte* copy_ = nullptr;
  Integer pos_ = 0;
  Integer end_ = 0;
  Integer size_ = 0;
};

class Tv4BuferWrite : public TIntfImpl<Iv4BuferWrite> {
 public:
  ~Tv4BuferWrite() override { Clear(); }
  Integer GetSize() override { return size_; }
  void* GetBuffer() override { return size_ > 0 ? buf_ : nullptr; }
  // Appends Len bytes; a write that would take the total past 52,428,800
  // bytes is refused and leaves the buffer as it was. The block moves only
  // when the manager's size class of the block is outgrown.
  void Write(const void* Src, Integer Len) override;
  void Clear() override;

 private:
  Byte* buf_ = nullptr;
  Integer size_ = 0;
  Integer capacity_ = 0;
};

extern "C" __attribute__((visibility("default"))) void __Get_BuferReader_Class(
    Iv4BuferReader** out);
extern "C" __attribute__((visibility("default"))) void __Get_BuferWrite_Class(
    Iv4BuferWrite** out);
