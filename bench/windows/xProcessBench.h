// What the benchmarks that start programs on an X server share: an Xvfb of
// their own when there is no display, the proportional set size of a
// process (or of it and every process under it), stopping a process or a process group (SIGTERM, then SIGKILL
// after a grace), and the local platform (scripts/local-platform) started
// with the client of the build.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "proc_tree.h"

namespace xbench {

// Starts Xvfb with a screen of the given geometry ("800x600x24") and points
// DISPLAY at it; returns its pid, -1 when it did not come up. The server is
// not reset when its last client leaves (between two benchmarks, each with
// its own connection): a connection made while it resets can wait forever.
inline pid_t StartXvfb(const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // The server writes the number and its newline in two writes: the pipe
  // stays open until the newline is in, or the second write fails and the
  // server ends with "Cannot write display number".
  std::string number;
  char c = 0;
  while (number.size() < 16) {
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (c != '\n' || number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

// A shown top-level window of Width x Height whose pixel at (X, Y) has been
// painted (is not black).
inline bool WindowPainted(Display* d, int Width, int Height, int X, int Y) {
  Window root = DefaultRootWindow(d), r, p, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, root, &r, &p, &kids, &n)) return false;
  bool found = false;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    if (a.width != Width || a.height != Height) continue;
    XImage* img = XGetImage(d, kids[i], X, Y, 1, 1, AllPlanes, ZPixmap);
    if (img) {
      found = XGetPixel(img, 0, 0) != 0;
      XDestroyImage(img);
    }
  }
  if (kids) XFree(kids);
  return found;
}

// The process's proportional set size in kB (0 when it is gone).
inline double PssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  double v = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> v;
      return v;
    }
  }
  return 0;
}

using proctree::Comm;
using proctree::Tree;

inline double TreePssKb(pid_t top, std::string& counted) {
  double sum = 0;
  counted.clear();
  for (pid_t p : Tree(top)) {
    sum += PssKb(p);
    counted += (counted.empty() ? "" : " ") + Comm(p);
  }
  return sum;
}

inline void Stop(pid_t pid, int seconds = 5) {
  kill(pid, SIGTERM);
  for (int i = 0; i < seconds * 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Ends a process group: SIGTERM to its leader, SIGKILL to the group after a grace.
inline void StopGroup(pid_t leader, int seconds = 20) {
  kill(leader, SIGTERM);
  bool gone = false;
  for (int i = 0; i < seconds * 100 && !gone; ++i) {
    gone = waitpid(leader, nullptr, WNOHANG) == leader;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-leader, SIGKILL);
  if (!gone) waitpid(leader, nullptr, 0);
}

// The environment of a program a benchmark starts: a real window (not the
// tests' headless ones) and no accessibility bus.
inline void ChildEnv() {
  setenv("NO_AT_BRIDGE", "1", 1);
  unsetenv("DUNSO_HEADLESS");
}

// Starts the local platform of the source tree with the client of the
// build, in a session of its own (its process group can be ended whole),
// with its run folder and logs where given, and waits for the banner that
// names its login. Its output (its own lines and the client's) goes to
// local-platform.out among the logs: a pipe read only as far as the banner
// would be closed under the lines that follow, and the platform writing
// them would end on the broken pipe. Returns its pid, or -1 when the banner
// did not come (what it started is ended then).
inline pid_t StartLocalPlatform(const std::string& source, const std::string& build, const std::string& run,
                                const std::string& logs, int seconds = 60) {
  constexpr const char* kReady = "10001 / secret";
  std::error_code ec;
  std::filesystem::create_directories(logs, ec);
  const std::string out = logs + "/local-platform.out";
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ChildEnv();
    dup2(fd, 1);
    const std::string script = source + "/scripts/local-platform";
    execl(script.c_str(), script.c_str(), "--build", build.c_str(), "--run-dir", run.c_str(), "--log", logs.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd);
  if (pid < 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find(kReady) != std::string::npos) return pid;
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      kill(-pid, SIGKILL);  // whatever it started and left
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  StopGroup(pid);
  return -1;
}

}  // namespace xbench
