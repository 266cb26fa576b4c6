// Opening a web address or a local file with the desktop's default program.
//
// Only http and https addresses and existing local files or folders are
// opened; anything else (other schemes, command lines, missing files) is
// refused. The opener gets the target as one argument, never through a
// shell. The real backend runs xdg-open; headless processes (tests) record
// what would have been opened instead.
#pragma once

#include <mutex>
#include <string_view>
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
class XdgShell : public ShellBackend {
 public:
  bool Open(OpenKind kind, const Utf8String& target) override;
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
