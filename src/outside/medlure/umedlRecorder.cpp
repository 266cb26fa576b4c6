/*
 * Writes coded units to a file as they come and keeps the figures for its count and duration.
 * Start opens the file and clears the figures, Write lets the first recognised unit settle whether
 * the file is sound or pictures, and Stop closes it but leaves the figures readable. One mutex
 * guards all of this state.
 */
#include "umedlRecorder.h"

#include <cstring>

#include "clock.h"
#include "log.h"
#include "umedlCodec.h"
#include "uv4AnsiPath.h"

TmedlRecorder::~TmedlRecorder() { Stop(); }

void TmedlRecorder::SetFileName(const Tv4Strings& FileName) {
  // The length is bounded because a name that fills the whole array has no terminator. A new name
  // takes effect at the next Start.
  const std::size_t n = strnlen(FileName, v4StringsSize);
  std::lock_guard lock(lock_);
  name_ = quillet::AnsiPathToNative(std::string_view(FileName, n));
}

std::string TmedlRecorder::NativeFileName() {
  std::lock_guard lock(lock_);
  return name_;
}

void TmedlRecorder::Start() {
  std::lock_guard lock(lock_);
  if (file_.is_open()) file_.close();
  open_ = false;
  kind_ = Kind::Unknown;
  keySeen_ = false;
  count_ = 0;
  samples_ = 0;
  rate_ = 0;
  firstTick_ = lastTick_ = 0;
  if (name_.empty()) {
    plat::LogLine("medl recorder: Start without a file name");
    return;
  }
  file_.open(name_, std::ios::binary | std::ios::trunc);
  if (!file_) {
    plat::LogLine("medl recorder: the file does not open: " + name_);
    return;
  }
  open_ = true;
}

void TmedlRecorder::Stop() {
  std::lock_guard lock(lock_);
  if (!open_) return;
  open_ = false;
  file_.close();
}

void TmedlRecorder::Write(const void* Buf, Integer Len) {
  const auto* b = static_cast<const std::uint8_t*>(Buf);
  if (b == nullptr || Len <= 0) return;
  std::lock_guard lock(lock_);
  if (!open_) return;
  medl::AdtsInfo adts;
  if (medl::ReadAdts(b, Len, adts)) {
    if (kind_ == Kind::Video) return;
    if (kind_ == Kind::Audio && adts.Rate != rate_) return;  // one rate per file
    kind_ = Kind::Audio;
    rate_ = adts.Rate;
    samples_ += medl::kAudioFrame;
  } else if (medl::IsAnnexB(b, Len)) {
    if (kind_ == Kind::Audio) return;
    // Set even when the unit is then dropped for want of a key frame, so sound is refused from
    // here on.
    kind_ = Kind::Video;
    if (!keySeen_) {
      if (!medl::IsKeyUnit(b, Len)) return;  // a file starts at a key frame
      keySeen_ = true;
    }
  } else {
    return;  // neither: not ours to write
  }
  file_.write(reinterpret_cast<const char*>(b), Len);
  const std::uint64_t now = plat::GetTickCount64();
  if (count_ == 0) firstTick_ = now;
  lastTick_ = now;
  ++count_;
}

Integer TmedlRecorder::GetFrameCount() {
  std::lock_guard lock(lock_);
  return count_;
}

Integer TmedlRecorder::GetDuration() {
  std::lock_guard lock(lock_);
  if (count_ == 0) return 0;
  // 100 frames at 44,100 Hz are 102,400 samples, which gives 2,321 ms.
  if (kind_ == Kind::Audio && rate_ > 0)
    return static_cast<Integer>(std::max<std::uint64_t>(1, samples_ * 1000 / static_cast<std::uint64_t>(rate_)));
  // n units span n - 1 intervals; one more makes the whole.
  const std::uint64_t span = lastTick_ - firstTick_;
  // One unit has no interval to measure, and a zero span would give no rate, so a second is
  // reported. Otherwise 11 units over 1,000 ms give 1,100 ms, or 10 a second.
  if (count_ < 2 || span == 0) return 1000;
  return static_cast<Integer>((span * static_cast<std::uint64_t>(count_) + (count_ - 1) / 2) /
                              static_cast<std::uint64_t>(count_ - 1));
}

medlBoolean TmedlRecorder::HasData() {
  std::lock_guard lock(lock_);
  return count_ > 0 ? 1 : 0;
}
