// Runs one of the scripted peers of tests/peers/ as a child process: its
// stdin stays open while the peer should run, and its first output line
// "PORT <n>" tells where it listens.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../support/spawn_pipes.h"

class TPeerProcess {
 public:
  TPeerProcess(const std::string& script, std::vector<std::string> args) {
    std::vector<std::string> all = {"python3", std::string(DUNSO_SOURCE_DIR "/tests/peers/") + script};
    all.insert(all.end(), args.begin(), args.end());
    const TSpawnedPipes p = SpawnWithPipes(std::move(all), true);
    if (p.Pid < 0) return;
    pid_ = p.Pid;
    stdin_ = p.ToChild;
    out_ = fdopen(p.FromChild, "r");
    char line[128];
    if (out_ && std::fgets(line, sizeof line, out_)) std::sscanf(line, "PORT %d", &port_);
  }
  ~TPeerProcess() {
    if (stdin_ >= 0) close(stdin_);  // the peer ends when its stdin closes
    if (pid_ > 0) {
      for (int i = 0; i < 300; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        usleep(10000);
      }
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (out_) std::fclose(out_);
  }
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE* out_ = nullptr;
  int port_ = 0;
};
