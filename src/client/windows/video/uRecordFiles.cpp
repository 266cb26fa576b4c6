/*
 * Picks unused names for recordings and snapshots, and joins a recording's parts through a child
 * process. TMp4Join spawns the muxer, and a timer on the GUI loop then polls it until it ends or
 * the time limit passes. Each of these ends goes through Finish, which stops the timer before it
 * hands over the result.
 */
#include "uRecordFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "log.h"
#include "loop.h"
#include "proc.h"

namespace fs = std::filesystem;

namespace recfiles {

namespace {

// One taken extension rejects the whole base name, so the parts of a recording can share one name.
bool Taken(const Utf8String& Base, std::initializer_list<std::string_view> Exts) {
  std::error_code ec;
  for (std::string_view e : Exts)
    if (fs::exists(fs::path(Base + std::string(e)), ec)) return true;
  return false;
}

// Name, or Name_2, Name_3, ... whichever is free for every extension.
Utf8String FreeName(const Utf8String& Name, std::initializer_list<std::string_view> Exts) {
  if (!Taken(Name, Exts)) return Name;
  for (int n = 2;; ++n) {
    Utf8String next = Name + "_" + std::to_string(n);
    if (!Taken(next, Exts) || n >= 10000) return next;
  }
}

}  // namespace

Utf8String RecordBase(const Utf8String& Folder, const plat::DateTimeParts& When, Cardinal UserID,
                      std::initializer_list<std::string_view> Exts) {
  char name[64];
  std::snprintf(name, sizeof name, "%02d-%02d-%02d %02d%02d%02d(%u)", When.year % 100, When.month, When.day,
                When.hour, When.minute, When.second, unsigned(UserID));
  return FreeName(Folder + name, Exts);
}

Utf8String SnapshotFile(const Utf8String& Folder, const plat::DateTimeParts& When) {
  char name[32];
  std::snprintf(name, sizeof name, "%02d%02d%02d%02d%02d%02d", When.year % 100, When.month, When.day, When.hour,
                When.minute, When.second);
  // FreeName tests the name with the extension but returns it without, so it is added again here.
  return FreeName(Folder + name, {".jpg"}) + ".jpg";
}

std::string FpsText(Integer Frames, Integer DurationMs) {
  // Two decimals by hand: printf's "%.2f" writes the locale's decimal mark.
  long long hundredths = 2500;
  // Widened before multiplying, and rounded by adding half the divisor: 250 frames in 10010 ms
  // give 25005005 / 10010 = 2498, written as "24.98". With no frames the rate stays 25.00.
  if (DurationMs > 0 && Frames > 0)
    hundredths = (static_cast<long long>(Frames) * 100000 + DurationMs / 2) / DurationMs;
  return std::to_string(hundredths / 100) + "." + (hundredths % 100 < 10 ? "0" : "") +
         std::to_string(hundredths % 100);
}

std::vector<Utf8String> MuxerArgs(const std::string& Fps, const Utf8String& Base) {
  return {"-fps", Fps, "-add", Base + ".264", "-add", Base + ".aac", Base + ".mp4"};
}

}  // namespace recfiles

TMp4Join::~TMp4Join() {
  // The timer's callback holds this object, so it is stopped first. Done is not called from the
  // destructor.
  if (FTimer) plat::GuiLoop().StopTimer(FTimer);
  if (FPid > 0) {
    plat::LogLine("mp4 join: ended unfinished, parts kept: " + FBase);
    plat::EndChild(FPid, 1000);
  }
}

void TMp4Join::Start(const Utf8String& Muxer, const std::string& Fps, const Utf8String& Base,
                     std::function<void(TResult)> Done) {
  FBase = Base;
  FDone = std::move(Done);
  const plat::SpawnResult r = plat::Spawn(Muxer, recfiles::MuxerArgs(Fps, Base));
  if (!r) {
    plat::LogLine("mp4 join: the muxer does not start (" + Muxer + ", error " + std::to_string(r.error) +
                  "), parts kept: " + Base);
    Finish(TResult::NotStarted);
    return;
  }
  FPid = r.pid;
  FStarted = plat::GetTickCount64();
  FTimer = plat::GuiLoop().StartTimer(kPollMs, [this] { Poll(); });
}

void TMp4Join::Poll() {
  if (FPid <= 0) return;
  if (auto st = plat::WaitProcess(FPid, 0)) {
    // Cleared before Finish, so that Running() is already false when Done runs and the destructor
    // does not try to end a process that is gone.
    FPid = -1;
    std::error_code ec;
    const auto size = fs::file_size(fs::path(FBase + ".mp4"), ec);
    // On an error file_size returns the largest value, which would pass the size test alone, so ec
    // is checked as well.
    if (st->exited && st->code == 0 && !ec && size > 0) {
      fs::remove(fs::path(FBase + ".264"), ec);
      fs::remove(fs::path(FBase + ".aac"), ec);
      Finish(TResult::Joined);
      return;
    }
    plat::LogLine("mp4 join: the muxer failed (" +
                  (st->exited ? "status " + std::to_string(st->code) : "signal " + std::to_string(st->signal)) +
                  "), parts kept: " + FBase);
    Finish(TResult::Failed);
    return;
  }
  if (plat::GetTickCount64() - FStarted >= kLimitMs) {
    plat::EndChild(FPid, 1000);
    FPid = -1;
    plat::LogLine("mp4 join: the muxer ran too long and was ended, parts kept: " + FBase);
    Finish(TResult::TimedOut);
  }
}

void TMp4Join::Finish(TResult Result) {
  if (FTimer) {
    plat::GuiLoop().StopTimer(FTimer);
    FTimer = 0;
  }
  // Done may free this object: nothing of it is used afterwards.
  auto done = std::move(FDone);
  // A moved-from std::function may still hold a target, so it is emptied explicitly.
  FDone = nullptr;
  if (done) done(Result);
}
