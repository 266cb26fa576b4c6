// The files of the slots' recordings and snapshots: their names, the
// picture rate handed to the muxer, and the muxer run that joins a video
// recording's two parts into an MP4.
//
// Names are the time of the start: "yy-mm-dd hhmmss(<user id>)" for a
// recording, "yymmddhhmmss" for a snapshot. A name already taken (two
// recordings or snapshots within one second) gets "_2", "_3", ... before
// its extension, so nothing recorded earlier is overwritten.
//
// GUI thread only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "types.h"

namespace recfiles {

// Folder (native, with a trailing separator) + the recording's name, free
// for every extension in Exts.
Utf8String RecordBase(const Utf8String& Folder, const plat::DateTimeParts& When, Cardinal UserID,
                      std::initializer_list<std::string_view> Exts);
// Folder + the snapshot's name + ".jpg", not taken yet.
Utf8String SnapshotFile(const Utf8String& Folder, const plat::DateTimeParts& When);
// The picture rate for the muxer, "%.2f" with a '.' whatever the locale:
// Frames * 1000 / DurationMs, 25.00 when the duration is unknown (0).
std::string FpsText(Integer Frames, Integer DurationMs);
// The muxer's arguments: -fps F -add Base.264 -add Base.aac Base.mp4.
std::vector<Utf8String> MuxerArgs(const std::string& Fps, const Utf8String& Base);

}  // namespace recfiles

// One run of the muxer over a recording's parts (Base + ".264", ".aac"),
// watched from the GUI loop so the window never blocks on it. The parts are
// deleted only when the muxer ended with 0 and left a non-empty Base.mp4;
// otherwise they are kept and the failure is logged, so a failed join never
// loses the recording. A muxer still running after kLimitMs is ended.
class TMp4Join {
 public:
  static constexpr std::uint32_t kLimitMs = 10 * 60 * 1000;
  static constexpr std::uint32_t kPollMs = 100;

  enum class TResult { Joined, Failed, TimedOut, NotStarted };

  TMp4Join() = default;
  // A run still going is ended; its parts stay.
  ~TMp4Join();
  TMp4Join(const TMp4Join&) = delete;
  TMp4Join& operator=(const TMp4Join&) = delete;

  // Starts Muxer (a native path) on the parts; Done is called once, on the
  // GUI loop, when the run is over (also NotStarted, from inside Start).
  void Start(const Utf8String& Muxer, const std::string& Fps, const Utf8String& Base,
             std::function<void(TResult)> Done);
  bool Running() const { return FPid > 0; }
  const Utf8String& Base() const { return FBase; }

 private:
  void Poll();
  void Finish(TResult Result);

  pid_t FPid = -1;
  std::uint64_t FStarted = 0;
  std::uint64_t FTimer = 0;
  Utf8String FBase;
  std::function<void(TResult)> FDone;
};
