#include "shell.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "path.h"
#include "proc.h"
#include "text.h"

namespace plat {
namespace {

std::atomic<ShellBackend*> g_backend{nullptr};

bool HeadlessProcess() {
  const char* v = std::getenv("DUNSO_HEADLESS");
  return v && *v && std::strcmp(v, "0") != 0;
}

ShellBackend& CurrentBackend() {
  if (ShellBackend* b = g_backend.load()) return *b;
  if (HeadlessProcess()) return RecordingShellBackend();
  static XdgShell xdg;
  return xdg;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCaseAscii(s.substr(0, prefix.size()), prefix);
}

// An address the browser may be given: the scheme, a host, and no blanks or
// control characters anywhere (those would end the address early or smuggle
// a second one in).
bool IsWebAddress(std::string_view s) {
  std::size_t rest;
  if (StartsWithNoCase(s, "http://")) {
    rest = 7;
  } else if (StartsWithNoCase(s, "https://")) {
    rest = 8;
  } else {
    return false;
  }
  if (s.size() == rest || s[rest] == '/') return false;  // no host
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) return false;
  }
  return true;
}

// Anything with a scheme ("file:", "javascript:", "smb://") is not a path
// of ours; a drive letter ("C:\...") is refused too, it names nothing here.
bool HasScheme(std::string_view s) {
  const auto colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool XdgShell::Open(OpenKind, const Utf8String& target) {
  SpawnOptions options;
  options.search_path = true;
  return static_cast<bool>(Spawn("xdg-open", {target}, options));
}

bool RecordingShell::Open(OpenKind kind, const Utf8String& target) {
  std::lock_guard lock(mutex_);
  opened_.push_back({kind, target});
  return true;
}

std::vector<RecordingShell::Entry> RecordingShell::Opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void RecordingShell::Clear() {
  std::lock_guard lock(mutex_);
  opened_.clear();
}

RecordingShell& RecordingShellBackend() {
  static RecordingShell shell;
  return shell;
}

void SetShellBackend(ShellBackend* backend) { g_backend.store(backend); }

OpenResult OpenDocumentUtf8(std::string_view target) {
  if (target.empty() || target.find('\0') != std::string_view::npos) return OpenResult::Refused;
  if (IsWebAddress(target)) {
    return CurrentBackend().Open(OpenKind::WebAddress, Utf8String(target)) ? OpenResult::Opened
                                                                           : OpenResult::Failed;
  }
  if (HasScheme(target)) return OpenResult::Refused;
  const Utf8String real = ResolvePath(target);
  struct stat st {};
  if (stat(real.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
    return OpenResult::Refused;
  return CurrentBackend().Open(OpenKind::LocalFile, real) ? OpenResult::Opened : OpenResult::Failed;
}

OpenResult OpenDocument(std::u16string_view target) { return OpenDocumentUtf8(ToUtf8(target)); }

}  // namespace plat
