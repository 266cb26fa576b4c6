// What the benchmarks that start programs on an X server share: an Xvfb of
// their own when there is no display, the proportional set size of a
// process, and stopping a process (SIGTERM, then SIGKILL after a grace).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace xbench {

// Starts Xvfb with a screen of the given geometry ("800x600x24") and points
// DISPLAY at it; returns its pid, -1 when it did not come up.
inline pid_t StartXvfb(const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[16] = {};
  const ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  if (n <= 0) {
    waitpid(pid, nullptr, 0);
    return -1;
  }
  setenv("DISPLAY", (":" + std::string(buf, std::strlen(buf) - (buf[n - 1] == '\n'))).c_str(), 1);
  return pid;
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

inline void Stop(pid_t pid, int seconds = 5) {
  kill(pid, SIGTERM);
  for (int i = 0; i < seconds * 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace xbench
