// A peer program started with its standard input and output on pipes to
// the test. Spawned, not forked: a fork marks every page of the test
// process copy-on-write, and a test that has built a room or a table then
// faults each of them in again as it goes on (most of such a test's time
// on a small machine). The pipes are close-on-exec, so a peer started
// later never holds an earlier peer's input open (that one would not see
// its input end when the test closes it).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

struct TSpawnedPipes {
  pid_t Pid = -1;
  int ToChild = -1;    // the child's standard input
  int FromChild = -1;  // its standard output
};

// argv[0] is a path, or with SearchPath a name looked up in PATH. Pid stays
// -1 (and no descriptor is left open) when the program cannot be started.
inline TSpawnedPipes SpawnWithPipes(std::vector<std::string> Argv, bool SearchPath = false) {
  TSpawnedPipes r;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return r;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return r;
  }
  std::vector<char*> argv;
  for (auto& a : Argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  pid_t pid = -1;
  const int rc = SearchPath ? posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ)
                            : posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return r;
  }
  r.Pid = pid;
  r.ToChild = in[1];
  r.FromChild = out[0];
  return r;
}
