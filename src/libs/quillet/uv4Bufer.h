// Sequential reader over a private copy of a buffer, and a growing append
// buffer.
#pragma once

#include <memory>
#include <vector>

#include "uQuillet_Intf.h"

// Largest block either object holds (the memory manager's largest class).
constexpr Integer v4BuferMaxSize = 52428800;

class Tv4BuferReader : public TIntfImpl<Iv4BuferReader> {
 public:
  Integer GetSize() override { return size_; }
  // Takes a copy of Len bytes (1..52,428,800); any other length leaves
  // nothing to read.
  void SetBuffer(const void* Src, Integer Len) override;
  Integer Read(void* Dest, Integer Count) override;
  void Clear() override;

 private:
  std::unique_ptr<Byte[]> copy_;
  Integer pos_ = 0;
  Integer end_ = 0;
  Integer size_ = 0;
};

class Tv4BuferWrite : public TIntfImpl<Iv4BuferWrite> {
 public:
  Integer GetSize() override { return static_cast<Integer>(buf_.size()); }
  void* GetBuffer() override { return buf_.empty() ? nullptr : buf_.data(); }
  // Appends Len bytes; a write that would take the total past 52,428,800
  // bytes is refused and leaves the buffer as it was.
  void Write(const void* Src, Integer Len) override;
  void Clear() override;

 private:
  std::vector<Byte> buf_;
};

extern "C" __attribute__((visibility("default"))) void __Get_BuferReader_Class(
    Iv4BuferReader** out);
extern "C" __attribute__((visibility("default"))) void __Get_BuferWrite_Class(
    Iv4BuferWrite** out);
