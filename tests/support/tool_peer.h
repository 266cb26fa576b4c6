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

#include "spawn_pipes.h"
#include "types.h"

struct Tool {
  pid_t pid = -1;
  int in = -1;
  std::string first;
  Tool(const std::string& name, std::vector<std::string> args) {
    std::vector<std::string> argv{std::string(DUNSO_BINARY_DIR) + "/src/tools/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    const TSpawnedPipes p = SpawnWithPipes(std::move(argv));
    if (p.Pid < 0) return;
    pid = p.Pid;
    in = p.ToChild;
    char c;
    while (::read(p.FromChild, &c, 1) == 1 && c != '\n') first += c;
    ::close(p.FromChild);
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
