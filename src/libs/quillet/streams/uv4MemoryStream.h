// TMemoryStream: the library's byte FIFO behind Iv4MemoryStream. Writes
// append at the back, reads take from the front; every call holds the
// stream's own lock, so one thread may fill it while another drains it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "uQuillet_Intf.h"

class TMemoryStream : public TIntfImpl<Iv4MemoryStream> {
 public:
  TMemoryStream() = default;

  Integer GetSize() override;
  void Write(const void* Buf, Integer Size) override;
  Integer Read(void* Buf, Integer Size, Boolean Remove) override;
  void Clear() override;

  // Unlimited forms for the library's own code.
  void Append(const void* data, std::size_t len);
  std::size_t Size();
  std::vector<std::uint8_t> TakeAll();

 private:
  void CompactLocked();

  std::mutex lock_;
  std::vector<std::uint8_t> data_;
  std::size_t head_ = 0;  // bytes already read from the front of data_
};

// Takes every byte out of any Iv4MemoryStream (ours or another's).
std::vector<std::uint8_t> v4TakeAll(Iv4MemoryStream* s);
// Appends bytes to any Iv4MemoryStream, in pieces its Integer sizes carry.
void v4AppendAll(Iv4MemoryStream* s, const std::uint8_t* data, std::size_t len);
