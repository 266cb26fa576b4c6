// A scripted server of tests/peers/ as a child process: "PORT <n>" on its
// first line, then one report line per received request ("RECV <json>")
// that the test waits for and searches; JSON control lines go to its stdin.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../support/spawn_pipes.h"

class TNetPeer {
 public:
  TNetPeer(const std::string& script, const std::vector<std::string>& args) {
    signal(SIGPIPE, SIG_IGN);  // a peer that ended must not end the test
    std::vector<std::string> all = {"/usr/bin/python3", std::string(DUNSO_SOURCE_DIR "/tests/peers/") + script};
    all.insert(all.end(), args.begin(), args.end());
    const TSpawnedPipes p = SpawnWithPipes(std::move(all));
    if (p.Pid < 0) return;
    pid_ = p.Pid;
    stdin_ = p.ToChild;
    out_ = p.FromChild;
    fcntl(out_, F_SETFL, O_NONBLOCK);
    WaitLine([](const std::string& l) { return l.rfind("PORT ", 0) == 0; }, 10000);
    for (auto& l : lines_)
      if (l.rfind("PORT ", 0) == 0) port_ = std::stoi(l.substr(5));
  }
  ~TNetPeer() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      for (int i = 0; i < 300 && pid_ > 0; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        else usleep(10000);
      }
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (out_ >= 0) close(out_);
  }
  TNetPeer(const TNetPeer&) = delete;
  TNetPeer& operator=(const TNetPeer&) = delete;

  int Port() const { return port_; }
  // Stops or resumes the peer's process: a peer slowed down by a busy
  // machine.
  void Hold(bool Stopped) {
    if (pid_ > 0) kill(pid_, Stopped ? SIGSTOP : SIGCONT);
  }
  // Whether the peer still runs (an ended one is left for the destructor
  // to collect).
  bool Running() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

  void Control(const std::string& json) {
    std::string l = json + "\n";
    if (::write(stdin_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) lines_.push_back("ERROR write");
  }

  // Sends a control line and waits (real time) for the first line after it
  // that starts with prefix; empty when none came.
  std::string Ask(const std::string& json, const std::string& prefix, int ms = 2000) {
    Drain();
    const std::size_t before = lines_.size();
    Control(json);
    std::string got;
    WaitLine(
        [&](const std::string& l) {
          if (l.rfind(prefix, 0) == 0) got = l;
          return !got.empty();
        },
        ms, before);
    return got;
  }
  // Reads what the peer printed so far.
  void Drain() {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) break;
      partial_.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t nl;
    while ((nl = partial_.find('\n')) != std::string::npos) {
      lines_.push_back(partial_.substr(0, nl));
      partial_.erase(0, nl + 1);
    }
  }

  // Lines so far that contain every one of the given pieces.
  std::vector<std::string> Find(const std::vector<std::string>& pieces) {
    Drain();
    std::vector<std::string> r;
    for (auto& l : lines_) {
      bool all = true;
      for (auto& p : pieces) all = all && l.find(p) != std::string::npos;
      if (all) r.push_back(l);
    }
    return r;
  }
  std::vector<std::string> Received(unsigned cmd) { return Find({"RECV {\"cmd\": " + std::to_string(cmd) + ","}); }

  // Waits (real time) until n requests of cmd were reported; between checks
  // runs pump (which may move the GUI loop).
  bool WaitReceived(unsigned cmd, std::size_t n, int ms, const std::function<void()>& pump = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (Received(cmd).size() >= n) return true;
      if (pump) pump();
      else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Received(cmd).size() >= n;
  }

 private:
  // Waits for a line, from the from-th on, that pred accepts.
  bool WaitLine(const std::function<bool(const std::string&)>& pred, int ms, std::size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Drain();
      for (std::size_t i = from; i < lines_.size(); ++i)
        if (pred(lines_[i])) return true;
      pollfd p{out_, POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    return false;
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::string partial_;
  std::vector<std::string> lines_;
};

// Requests the peer reported for cmd that carry every piece.
inline std::size_t CountWith(TNetPeer& peer, unsigned cmd, const std::vector<std::string>& pieces) {
  std::vector<std::string> all = {"RECV {\"cmd\": " + std::to_string(cmd) + ","};
  all.insert(all.end(), pieces.begin(), pieces.end());
  return peer.Find(all).size();
}

// Pieces of a report line: no field was wrong; sent for acknowledgement or
// once (the game servers' "acked" field).
inline const std::string kNoErrors = "\"errors\": []";
inline const std::string kAcked = "\"acked\": true";
inline const std::string kOnce = "\"acked\": false";

// JSON text of a string as Python's json.dumps(ensure_ascii=False) writes it.
inline std::string JsonText(const std::string& utf8) {
  std::string r = "\"";
  for (unsigned char c : utf8) {
    if (c == '"') r += "\\\"";
    else if (c == '\\') r += "\\\\";
    else if (c == '\n') r += "\\n";
    else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      r += b;
    } else r += static_cast<char>(c);
  }
  return r + "\"";
}
