// Recorder of coded units into one file: H.264 units make an Annex B
// ".264" file that starts at a key frame, AAC units an ".aac" file of ADTS
// frames. Write and Stop share one lock, so a unit is never written into a
// file being closed; a Write after Stop is ignored.
//
// The duration: for sound, the samples written at their rate; for
// pictures, the time from the first unit to the last, stretched by one
// unit interval, so that count * 1000 / duration is the unit rate.
#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

#include "intf.h"
#include "umedl_Intf.h"

class TmedlRecorder final : public TIntfImpl<Iv4Recorder> {
 public:
  TmedlRecorder() = default;
  ~TmedlRecorder() override;

  void Reserved3() override {}
  void SetFileName(const Tv4Strings& FileName) override;
  Integer GetFrameCount() override;
  Integer GetDuration() override;
  medlBoolean HasData() override;
  void Start() override;
  void Stop() override;
  void Reserved10() override {}
  void Reserved11() override {}
  void Write(const void* Buf, Integer Len) override;

  // The file's path on this machine.
  std::string NativeFileName();

 private:
  enum class Kind { Unknown, Video, Audio };

  std::mutex lock_;
  std::string name_;       // native path
  std::ofstream file_;
  bool open_ = false;
  Kind kind_ = Kind::Unknown;
  bool keySeen_ = false;
  Integer count_ = 0;
  std::uint64_t samples_ = 0;
  int rate_ = 0;
  std::uint64_t firstTick_ = 0, lastTick_ = 0;
};
