// Opening a web address or a local file with the desktop's default program.
//
// Only http and https addresses and existing local files or folders are
// opened; anything else (other schemes, command lines, missing files) is
// refused. The opener gets the target as one argument, never through a
// shell. The real backend runs xdg-open; headless processes (tests) record
// what would have been opened instead.
#pragma once

#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "types.h"

namespace plat {

enum class OpenResult {
  Opened,   // handed to the opener
  Refused,  // not an http(s) address or an existing local file
  Failed,   // the opener could not be started
};

enum class OpenKind { WebAddress, LocalFile };

class ShellBackend {
 public:
  virtual ~ShellBackend() = default;
  // target: a checked http(s) address, or the real path of an existing
  // local file or folder.
  virtual bool Open(OpenKind kind, const Utf8String& target) = 0;
};

// Starts xdg-open with the target as its only argument and does not wait.
// Its output goes nowhere (it repeats the whole address, query and all); a
// watcher thread takes its exit status, and when it says nothing could open
// the target, the open-failed handler hears of it.
class XdgShell : public ShellBackend {
 public:
  // How long the watcher waits for the opener; one still running then has
  // handed the target to a program.
  static constexpr int kOpenerWaitMs = 60000;
  explicit XdgShell(Utf8String opener = "xdg-open") : opener_(std::move(opener)) {}
  bool Open(OpenKind kind, const Utf8String& target) override;

 private:
  Utf8String opener_;
};

// Records every target; opens nothing. Safe from any thread.
class RecordingShell : public ShellBackend {
 public:
  struct Entry {
    OpenKind kind;
    Utf8String target;
  };
  bool Open(OpenKind kind, const Utf8String& target) override;
  std::vector<Entry> Opened() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> opened_;
};

// Called when no program opened a target: with the target as a user may
// see it (a web address without its query and fragment). Runs on the
// opener's watcher thread: a handler that shows something posts to the GUI
// loop. Replaces the former handler; an empty one only logs.
using OpenFailedHandler = std::function<void(const Utf8String& shown)>;
void SetOpenFailedHandler(OpenFailedHandler handler);

// What a log line may say of a target: for a web address the scheme and
// host only (paths and queries can carry user ids and digests); for a
// local file its name.
Utf8String TargetForLog(std::string_view target);

// The recording backend of the process (also the default when the
// environment variable DUNSO_HEADLESS is set and not "0").
RecordingShell& RecordingShellBackend();
// Installs a backend (not owned); nullptr restores the default.
void SetShellBackend(ShellBackend* backend);

// Opens `target`: a web address starting with "http://" or "https://"
// (letter case ignored), or a Windows-style local path resolved with
// ResolvePath that names an existing file or folder.
OpenResult OpenDocument(std::u16string_view target);
OpenResult OpenDocumentUtf8(std::string_view target);

}  // namespace plat
