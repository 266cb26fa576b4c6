// The build's tools (src/tools) as peers of a test: a tool started with its
// standard input on a pipe (closing it ends the tool) and its first output
// line read back; and the numbers medl-send's made-up camera draws into its
// pictures.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "types.h"

struct Tool {
  pid_t pid = -1;
  int in = -1;
  std::string first;
  Tool(const std::string& name, std::vector<std::string> args) {
    int inPipe[2], outPipe[2];
    // Close-on-exec, so that no other program started later holds the
    // tool's input open.
    if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC)) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(inPipe[0], 0);
      ::dup2(outPipe[1], 1);
      ::close(inPipe[1]);
      ::close(outPipe[0]);
      const std::string path = std::string(DUNSO_BINARY_DIR) + "/src/tools/" + name;
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    in = inPipe[1];
    char c;
    while (::read(outPipe[0], &c, 1) == 1 && c != '\n') first += c;
    ::close(outPipe[0]);
  }
  ~Tool() {
    // Closing its input ends the tool.
    if (in >= 0) ::close(in);
    if (pid > 0) {
      int st = 0;
      ::waitpid(pid, &st, 0);
    }
  }
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;
};

// The number written as white and black 16-pixel blocks in rows From to
// From + 15 of a top-first BGR picture (Pitch bytes a row), most
// significant bit first.
inline std::uint32_t Marker(const Byte* bgr, int Pitch, int From) {
  std::uint32_t v = 0;
  for (int bit = 0; bit < 20; ++bit) {
    const Byte* p = bgr + (From + 8) * Pitch + (bit * 16 + 8) * 3;
    v = v << 1 | (p[1] > 128 ? 1u : 0u);
  }
  return v;
}
