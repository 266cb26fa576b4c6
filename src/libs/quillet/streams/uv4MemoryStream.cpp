/*
 * Keeps a byte queue in one vector with a read offset, head_, so taking bytes off the front need
 * not shift the rest. The unread bytes are those from head_ to the end of data_; Append shrinks
 * the consumed front before it adds more. The free functions at the end use the unlimited calls
 * when the stream is a TMemoryStream and fall back to the Integer-sized interface calls otherwise.
 */
#include "uv4MemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

Integer TMemoryStream::GetSize() {
  std::lock_guard<std::mutex> g(lock_);
  // Capped so the count fits an Integer: 3 GiB unread reports 2147483647, while Size gives the
  // full number.
  return static_cast<Integer>(std::min<std::size_t>(data_.size() - head_, INT32_MAX));
}

std::size_t TMemoryStream::Size() {
  std::lock_guard<std::mutex> g(lock_);
  return data_.size() - head_;
}

void TMemoryStream::Write(const void* Buf, Integer Size) {
  if (!Buf || Size <= 0) return;
  Append(Buf, static_cast<std::size_t>(Size));
}

void TMemoryStream::Append(const void* data, std::size_t len) {
  if (!data || len == 0) return;
  std::lock_guard<std::mutex> g(lock_);
  CompactLocked();
  const auto* p = static_cast<const std::uint8_t*>(data);
  data_.insert(data_.end(), p, p + len);
}

Integer TMemoryStream::Read(void* Buf, Integer Size, Boolean Remove) {
  if (!Buf || Size <= 0) return 0;
  std::lock_guard<std::mutex> g(lock_);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Size), data_.size() - head_);
  if (n == 0) return 0;
  std::memcpy(Buf, data_.data() + head_, n);
  // Without Remove this is a peek: head_ stays, and the next Read returns the same bytes.
  if (Remove) {
    head_ += n;
    if (head_ == data_.size()) {
      data_.clear();
      head_ = 0;
    }
  }
  return static_cast<Integer>(n);
}

void TMemoryStream::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  data_.clear();
  data_.shrink_to_fit();
  head_ = 0;
}

std::vector<std::uint8_t> TMemoryStream::TakeAll() {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::uint8_t> out;
  // With nothing consumed the buffer is handed over by swap, without copying; otherwise only the
  // unread tail is copied out.
  if (head_ == 0) {
    out.swap(data_);
  } else {
    out.assign(data_.begin() + static_cast<std::ptrdiff_t>(head_), data_.end());
    data_.clear();
  }
  head_ = 0;
  return out;
}

// Drops the bytes already read once they make up half the buffer, so a
// stream used as a queue does not grow without bound.
void TMemoryStream::CompactLocked() {
  // With 100 bytes held and 50 read, the 50 left move to the front and head_ returns to 0; at 49
  // read nothing moves. The caller must hold lock_.
  if (head_ && head_ >= data_.size() / 2) {
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

std::vector<std::uint8_t> v4TakeAll(Iv4MemoryStream* s) {
  if (!s) return {};
  if (auto* ours = dynamic_cast<TMemoryStream*>(s)) return ours->TakeAll();
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  for (;;) {
    const Integer n = s->Read(buf, sizeof buf, true);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

void v4AppendAll(Iv4MemoryStream* s, const std::uint8_t* data, std::size_t len) {
  if (!s) return;
  if (auto* ours = dynamic_cast<TMemoryStream*>(s)) {
    ours->Append(data, len);
    return;
  }
  while (len) {
    // Each piece must fit a positive Integer, so 2.5 GiB goes out as 1 GiB, 1 GiB and 0.5 GiB.
    const std::size_t piece = std::min<std::size_t>(len, 1u << 30);
    s->Write(data, static_cast<Integer>(piece));
    data += piece;
    len -= piece;
  }
}
