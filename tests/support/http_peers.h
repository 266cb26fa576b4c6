// HTTP servers for download tests, each a peer process (peer_process.h) on
// its own loopback address:
// - THttpPeer: tests/peers/http_peer.py, which answers by path (sizes,
//   missing headers, chunked, short and slow bodies, redirects) and records
//   every request it receives;
// - THttpFolderServer: python's http.server serving one folder
//   (tests/peers/http_folder.py).
// Both end when the object goes.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "peer_process.h"

namespace httppeer {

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
      : host_(host), log_(log), child_("http_peer.py", {"--host", host, "--log", log.string()}) {}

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
  TPeerProcess child_;
};

class THttpFolderServer {
 public:
  THttpFolderServer(const std::string& host, const std::filesystem::path& folder)
      : host_(host), child_("http_folder.py", {"--host", host, "--dir", folder.string()}) {}

  int Port() const { return child_.Port(); }
  std::string Url(const std::string& path) const {
    return "http://" + host_ + ":" + std::to_string(Port()) + path;
  }

 private:
  std::string host_;
  TPeerProcess child_;
};

}  // namespace httppeer
