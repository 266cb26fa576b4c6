#include "proc.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "log.h"
#include "text.h"

extern char** environ;

namespace plat {
namespace {

// Children started here and not yet collected; and the status of those the
// reaper collected before anyone asked, so a later wait still learns it.
std::mutex g_mutex;
std::set<pid_t> g_running;
std::multiset<pid_t> g_waited;  // being waited for or ended: the reaper keeps off
std::map<pid_t, ExitStatus> g_collected;
constexpr std::size_t kMaxCollected = 256;

ExitStatus StatusOf(int status) {
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.exited = true;
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  return s;
}

// Parent pid and state letter from /proc/<pid>/stat.
bool ReadStat(pid_t pid, pid_t& ppid, char& state) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  // The command name is in parentheses and may itself hold ') '.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 1));
  long long parent = 0;
  if (!(rest >> state >> parent)) return false;
  ppid = static_cast<pid_t>(parent);
  return true;
}

std::string BaseName(const std::string& p) {
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool IsOurLiveChild(pid_t pid) {
  pid_t ppid = 0;
  char state = 0;
  return ReadStat(pid, ppid, state) && ppid == getpid() && state != 'Z';
}

// Waits for the child's end without polling where the kernel can tell us.
bool WaitReadable(pid_t pid, int timeout_ms) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
      r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    close(fd);
    return r > 0;
  }
  // Kernels without pidfd: check every few milliseconds.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ReapLocked() {
  for (auto it = g_running.begin(); it != g_running.end();) {
    const pid_t pid = *it;
    if (g_waited.count(pid)) {
      ++it;
      continue;
    }
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) {
      if (r == pid) {
        if (g_collected.size() >= kMaxCollected) g_collected.erase(g_collected.begin());
        g_collected[pid] = StatusOf(status);
      }
      it = g_running.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

SpawnResult Spawn(const Utf8String& program, const std::vector<Utf8String>& args,
                  const SpawnOptions& options) {
  ReapChildren();
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.work_dir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.work_dir.c_str());
  }
  if (options.quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // The child starts with default signal handling and nothing blocked,
  // whatever this process has set up for itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  SpawnResult result;
  pid_t pid = -1;
  std::lock_guard lock(g_mutex);
  const int rc = options.search_path
                     ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                     : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.pid = pid;
  g_running.insert(pid);
  g_collected.erase(pid);
  return result;
}

std::optional<ExitStatus> WaitProcess(pid_t pid, int timeout_ms) {
  {
    std::lock_guard lock(g_mutex);
    auto done = g_collected.find(pid);
    if (done != g_collected.end()) {
      ExitStatus s = done->second;
      g_collected.erase(done);
      return s;
    }
    g_waited.insert(pid);
  }
  std::optional<ExitStatus> result;
  int status = 0;
  pid_t r;
  if (timeout_ms < 0) {
    do {
      r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
  } else {
    r = waitpid(pid, &status, WNOHANG);
    if (r == 0 && WaitReadable(pid, timeout_ms)) r = waitpid(pid, &status, WNOHANG);
  }
  std::lock_guard lock(g_mutex);
  g_waited.erase(g_waited.find(pid));
  if (r == pid) {
    result = StatusOf(status);
    g_running.erase(pid);
  } else if (r < 0) {
    g_running.erase(pid);  // not (or no longer) our child
  }
  return result;
}

std::vector<pid_t> FindChildren(const Utf8String& exe_name) {
  ReapChildren();
  std::vector<pid_t> found;
  DIR* d = opendir("/proc");
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    const long v = std::strtol(e->d_name, &end, 10);
    if (v <= 0 || !end || *end != '\0') continue;
    const pid_t pid = static_cast<pid_t>(v);
    if (!IsOurLiveChild(pid)) continue;
    const std::string dir = "/proc/" + std::to_string(pid);
    // The executable itself, or argv[0] (a script's own name).
    std::string exe(4096, '\0');
    const ssize_t n = readlink((dir + "/exe").c_str(), exe.data(), exe.size() - 1);
    exe.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::string arg0;
    std::ifstream cmd(dir + "/cmdline");
    std::getline(cmd, arg0, '\0');
    const bool whole = exe_name.find('/') != Utf8String::npos;
    const auto name = [whole](const std::string& p) { return whole ? p : BaseName(p); };
    if (EqualsNoCaseAscii(name(exe), exe_name) || EqualsNoCaseAscii(name(arg0), exe_name)) {
      found.push_back(pid);
    }
  }
  closedir(d);
  return found;
}

bool EndChild(pid_t pid, int grace_ms) {
  {
    // Until it is collected below, an unreaped child keeps its pid, so the
    // signals cannot reach another process that took the number over.
    std::lock_guard lock(g_mutex);
    if (!IsOurLiveChild(pid)) return false;
    g_waited.insert(pid);
  }
  if (grace_ms > 0) kill(pid, SIGTERM);
  if (grace_ms <= 0 || !WaitProcess(pid, grace_ms)) {
    kill(pid, SIGKILL);
    WaitProcess(pid, -1);
  }
  std::lock_guard lock(g_mutex);
  g_waited.erase(g_waited.find(pid));
  return true;
}

bool IsExecutableFile(const Utf8String& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

void ReapChildren() {
  std::lock_guard lock(g_mutex);
  ReapLocked();
}

namespace {

// The user's runtime folder: $XDG_RUNTIME_DIR when it names an absolute
// path, else /tmp/dunso-<uid>, made private to the user. Empty when that
// folder is not a real folder of ours (someone else's, or a link).
std::string RuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') return xdg;
  const std::string dir = "/tmp/dunso-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  return dir;
}

}  // namespace

InstanceGuard::InstanceGuard(const Utf8String& name) {
  const std::string dir = RuntimeFolder();
  const bool plain = !name.empty() && name.find('/') == Utf8String::npos && name != "." && name != "..";
  if (dir.empty() || !plain) {
    LogLine("instance guard: no runtime folder for " + name);
    return;
  }
  const std::string path = dir + "/" + name + ".lock";
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    LogLine("instance guard: cannot open " + path + ": " + std::to_string(errno));
    return;
  }
  int rc;
  do {
    rc = flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::Owned;
    return;
  }
  state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
  if (state_ == State::Unavailable) LogLine("instance guard: cannot lock " + path);
  close(fd_);
  fd_ = -1;
}

InstanceGuard::~InstanceGuard() {
  if (fd_ >= 0) close(fd_);  // drops the lock
}

}  // namespace plat
