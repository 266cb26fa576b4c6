// HTTP servers for download tests, each a child process on its own
// loopback address:
// - THttpPeer: tests/peers/http_peer.py, which answers by path (sizes,
//   missing headers, chunked, short and slow bodies, redirects) and records
//   every request it receives;
// - THttpFolderServer: `python3 -m http.server` serving one folder.
// Both end when the object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace httppeer {

// A child process whose standard input stays open while it should run and
// whose standard output names its port: the first line holding `marker`
// followed by a number.
class TChildServer {
 public:
  TChildServer(std::vector<std::string> argv, const std::string& marker) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    out_ = fdopen(out[0], "r");
    char line[512];
    while (out_ && port_ == 0 && std::fgets(line, sizeof line, out_)) {
      const std::string s(line);
      const auto at = s.find(marker);
      if (at != std::string::npos) port_ = std::atoi(s.c_str() + at + marker.size());
    }
  }
  ~TChildServer() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      // http.server does not watch its input: ask it to go, then insist.
      for (int i = 0; i < 300 && pid_ > 0; ++i) {
        if (i == 50) kill(pid_, SIGTERM);
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (out_) std::fclose(out_);
  }
  TChildServer(const TChildServer&) = delete;
  TChildServer& operator=(const TChildServer&) = delete;

  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE* out_ = nullptr;
  int port_ = 0;
};

inline std::string Python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// The byte at offset i of the peer's test pattern.
inline unsigned char PatternByte(std::size_t i) {
  return static_cast<unsigned char>((i * 131 + i / 256) & 0xFF);
}
inline std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(PatternByte(i));
  return s;
}

class THttpPeer {
 public:
  THttpPeer(const std::string& host, const std::filesystem::path& log)
      : host_(host),
        log_(log),
        child_({Python(), std::string(DUNSO_SOURCE_DIR) + "/tests/peers/http_peer.py", "--host", host,
                "--log", log.string()},
               "PORT ") {}

  int Port() const { return child_.Port(); }
  std::string Url(const std::string& path) const {
    return "http://" + host_ + ":" + std::to_string(Port()) + path;
  }
  // One JSON line per request received so far.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
    return lines;
  }

 private:
  std::string host_;
  std::filesystem::path log_;
  TChildServer child_;
};

class THttpFolderServer {
 public:
  THttpFolderServer(const std::string& host, const std::filesystem::path& folder)
      : host_(host),
        child_({Python(), "-u", "-m", "http.server", "0", "--bind", host, "--directory",
                folder.string()},
               " port ") {}

  int Port() const { return child_.Port(); }
  std::string Url(const std::string& path) const {
    return "http://" + host_ + ":" + std::to_string(Port()) + path;
  }

 private:
  std::string host_;
  TChildServer child_;
};

}  // namespace httppeer
