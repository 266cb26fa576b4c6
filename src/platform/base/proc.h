// Child processes: start a program with an argument vector (never through a
// shell, so no argument is ever taken as a command), wait for it, and find
// and end the program's own children by executable name. And the guard that
// keeps a program to one running copy per user.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types.h"

namespace plat {

struct SpawnOptions {
  // Folder the child starts in; empty keeps ours.
  Utf8String work_dir;
  // Look the program up in PATH when it has no '/' (for system tools).
  bool search_path = false;
  // The child's standard output and error go to /dev/null (a helper whose
  // complaints would repeat its arguments on our terminal).
  bool quiet = false;
};

struct SpawnResult {
  pid_t pid = -1;      // > 0 on success
  int error = 0;       // errno of the failure
  explicit operator bool() const { return pid > 0; }
};

// Starts `program` (a real path, see ResolvePath) with argv[0] = program and
// the given arguments, each passed to the child exactly as it stands.
[[nodiscard]] SpawnResult Spawn(const Utf8String& program, const std::vector<Utf8String>& args,
                                const SpawnOptions& options = {});

struct ExitStatus {
  bool exited = false;  // ended normally with `code`
  int code = 0;
  int signal = 0;       // ended by this signal when not `exited`
};

// Waits for a child started by Spawn to end. timeout_ms < 0 waits without
// limit. Returns nothing when the time ran out (the child keeps running)
// or pid is not a child of ours.
std::optional<ExitStatus> WaitProcess(pid_t pid, int timeout_ms = -1);

// Our own running children whose executable's file name equals `exe_name`
// (without regard to ASCII case, e.g. "MorvellFlash.exe" or "zq"); a name
// with a '/' is compared with the executable's full path instead.
std::vector<pid_t> FindChildren(const Utf8String& exe_name);

// Ends one of our children (SIGTERM, then SIGKILL when it is still there
// after grace_ms; grace_ms 0: SIGKILL at once) and collects it. Returns
// false when pid is not our child.
bool EndChild(pid_t pid, int grace_ms = 1000);

// A regular file (links followed) that this user may run.
bool IsExecutableFile(const Utf8String& path);

// Collects children that have ended without anyone waiting for them, so
// started-and-forgotten programs do not linger as zombies. Spawn and
// FindChildren call it too.
void ReapChildren();

// One running copy per user: a lock file "<name>.lock" in the user's runtime
// folder ($XDG_RUNTIME_DIR, else a private folder /tmp/dunso-<uid>), held
// with flock while the guard lives. The kernel drops the lock when the
// process ends in any way, so a killed copy leaves nothing stale behind.
// The descriptor is not inherited by children.
class InstanceGuard {
 public:
  enum class State {
    Owned,         // this process is the one copy
    HeldElsewhere, // another process holds the lock
    Unavailable,   // no lock file could be made (logged); nothing is known
  };
  explicit InstanceGuard(const Utf8String& name);
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  State GetState() const { return state_; }
  bool HeldElsewhere() const { return state_ == State::HeldElsewhere; }

 private:
  int fd_ = -1;
  State state_ = State::Unavailable;
};

}  // namespace plat
