// Helpers of the UDP endpoint tests: a collector of received datagrams and
// child processes for the proxies.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "net.h"
#include "types.h"

extern char** environ;

namespace udptest {

struct Datagram {
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  std::string data;
};

// Thread-safe queue of received datagrams with a bounded wait.
class Inbox {
 public:
  void Push(std::uint32_t ip, std::uint16_t port, const void* buf, int size) {
    // Notified under the lock: a waiter that returns may destroy the inbox.
    std::lock_guard lock(m_);
    q_.push_back({ip, port, std::string(static_cast<const char*>(buf), static_cast<std::size_t>(size))});
    ++total_;
    cv_.notify_all();
  }
  // Next datagram, or false after timeout_ms.
  bool Pop(Datagram& d, int timeout_ms = 3000) {
    std::unique_lock lock(m_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !q_.empty(); }))
      return false;
    d = std::move(q_.front());
    q_.pop_front();
    return true;
  }
  bool WaitTotal(int n, int timeout_ms = 5000) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return total_ >= n; });
  }
  int Total() {
    std::lock_guard lock(m_);
    return total_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Datagram> q_;
  int total_ = 0;
};

// A plain socket on loopback to talk to the endpoints under test.
struct Peer {
  plat::UdpSocket s;
  explicit Peer(plat::Ipv4 ip = plat::kIpv4Loopback) {
    if (s.Open({.bind_ip = ip}) != 0) std::abort();
  }
  std::uint16_t Port() const { return s.LocalPort(); }
  void Send(plat::Ipv4 ip, std::uint16_t port, const std::string& data) {
    (void)s.SendTo(ip, port, data.data(), data.size());
  }
  // Waits up to timeout_ms for one datagram.
  bool Receive(Datagram& d, int timeout_ms = 3000) {
    std::vector<char> buf(70000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
      auto r = s.Receive(buf.data(), buf.size());
      if (r.status == plat::UdpReceive::Status::kData) {
        d = {r.ip, r.port, std::string(buf.data(), r.size)};
        return true;
      }
      usleep(1000);
    }
    return false;
  }
};

// A child process with its standard input and output on pipes; ended on
// destruction.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  bool Start(const std::vector<std::string>& argv, const std::string& stderr_file = "/dev/null") {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = fdopen(out[0], "r");
    if (rc != 0) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  // One line of the child's output (without the newline); empty at the end.
  std::string ReadLine() {
    char line[256];
    if (!stdout_ || !fgets(line, sizeof line, stdout_)) return {};
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  pid_t Pid() const { return pid_; }
  bool Alive() {
    if (pid_ <= 0) return false;
    int status;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }
  void Stop() {
    if (stdin_ >= 0) close(stdin_), stdin_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (stdout_) fclose(stdout_), stdout_ = nullptr;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE* stdout_ = nullptr;
};

// The scripted SOCKS5 proxy of tests/peers on host 127.0.0.x.
class ScriptedProxy {
 public:
  bool Start(const std::string& host, const std::string& mode, const std::string& user = {},
             const std::string& password = {}) {
    // Debian's interpreter directly: a version-manager shim in PATH can take
    // seconds to start.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> argv = {python, std::string(DUNSO_SOURCE_DIR) + "/tests/peers/socks5_proxy.py",
                                     "--host", host, "--mode", mode, "--lifetime", "60"};
    if (!user.empty()) argv.insert(argv.end(), {"--user", user, "--password", password});
    if (!child_.Start(argv)) return false;
    const std::string line = child_.ReadLine();
    if (line.rfind("PORT ", 0) != 0) return false;
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
    return true;
  }
  std::uint16_t Port() const { return port_; }

 private:
  Child child_;
  std::uint16_t port_ = 0;
};

}  // namespace udptest
