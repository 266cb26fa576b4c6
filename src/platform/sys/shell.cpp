/*
 * Checks a target, sorts it into web address or local path, and hands it to the backend in force,
 * which starts the desktop opener or only records the request. OpenDocument converts to UTF-8 and
 * joins OpenDocumentUtf8, where all the checks are made, so a backend called directly gets none. A
 * failure to start is reported at once, a bad exit later from a detached thread; both go through
 * ReportOpenFailed, which logs a shortened target and calls the installed handler. The backend
 * pointer and the handler are process-wide.
 */
#include "shell.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "log.h"
#include "path.h"
#include "proc.h"
#include "text.h"

namespace plat {
namespace {

// Null means the default choice. The pointer is not owned, so a backend must outlive the calls
// that may still be using it.
std::atomic<ShellBackend*> g_backend{nullptr};

// Unset, empty and exactly "0" mean no; any other value, even "false", means yes.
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
  // Bytes are compared unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
  // and fail the blank test.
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
  // A character no scheme can hold before the colon makes it a path: "dir/a:b" stops at the slash
  // and gives false.
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::mutex g_failedMutex;
OpenFailedHandler g_failed;

// The target as the user may see it: without the query and fragment.
Utf8String ShownTarget(OpenKind kind, std::string_view target) {
  if (kind == OpenKind::LocalFile) return Utf8String(target);
  return Utf8String(target.substr(0, target.find_first_of("?#")));
}

void ReportOpenFailed(OpenKind kind, const Utf8String& target) {
  LogLine("shell: no program opened " + TargetForLog(target));
  // The handler is copied under the lock and called outside it, so it may itself call
  // SetOpenFailedHandler without deadlock.
  OpenFailedHandler handler;
  {
    std::lock_guard lock(g_failedMutex);
    handler = g_failed;
  }
  if (handler) handler(ShownTarget(kind, target));
}

}  // namespace

void SetOpenFailedHandler(OpenFailedHandler handler) {
  std::lock_guard lock(g_failedMutex);
  g_failed = std::move(handler);
}

Utf8String TargetForLog(std::string_view target) {
  const std::size_t scheme = target.find("://");
  if (scheme == std::string_view::npos) {
    const std::size_t slash = target.find_last_of("/\\");
    return Utf8String(slash == std::string_view::npos ? target : target.substr(slash + 1));
  }
  const std::size_t end = target.find_first_of("/?#", scheme + 3);
  std::string_view host = target.substr(0, end);
  // user:password@host keeps the host only
  if (const std::size_t at = host.find('@', scheme + 3); at != std::string_view::npos)
    return Utf8String(host.substr(0, scheme + 3)) + Utf8String(host.substr(at + 1));
  return Utf8String(host);
}

bool XdgShell::Open(OpenKind kind, const Utf8String& target) {
  SpawnOptions options;
  options.search_path = true;
  options.quiet = true;
  const SpawnResult r = Spawn(opener_, {target}, options);
  if (!r) {
    LogLine("shell: " + opener_ + " could not be started");
    // With no process to watch, the handler runs here on the caller's thread, before Open returns.
    ReportOpenFailed(kind, target);
    return false;
  }
  // The thread holds copies and nothing of this object, as it can outlive both the call and the
  // backend.
  std::thread([pid = r.pid, kind, target] {
    const std::optional<ExitStatus> s = WaitProcess(pid, kOpenerWaitMs);
    if (s && !(s->exited && s->code == 0)) ReportOpenFailed(kind, target);
  }).detach();
  return true;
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
  // An embedded NUL would end the path early in stat, so another name would be checked than the
  // one given.
  if (target.empty() || target.find('\0') != std::string_view::npos) return OpenResult::Refused;
  if (IsWebAddress(target)) {
    return CurrentBackend().Open(OpenKind::WebAddress, Utf8String(target)) ? OpenResult::Opened
                                                                           : OpenResult::Failed;
  }
  if (HasScheme(target)) return OpenResult::Refused;
  const Utf8String real = ResolvePath(target);
  struct stat st {};
  // stat follows symbolic links, so a link counts as what it points to; devices, sockets and pipes
  // are refused.
  if (stat(real.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
    return OpenResult::Refused;
  return CurrentBackend().Open(OpenKind::LocalFile, real) ? OpenResult::Opened : OpenResult::Failed;
}

OpenResult OpenDocument(std::u16string_view target) { return OpenDocumentUtf8(ToUtf8(target)); }

}  // namespace plat
