// What a shell command line prints, for tests that ask outside tools
// (ffprobe, ffmpeg) about the files the program wrote; and whether a tool
// is installed at all, so its checks can be skipped when it is not.
#pragma once

#include <cstdio>
#include <string>

namespace shellout {

inline std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

inline bool Have(const char* tool) { return !Shell(std::string("command -v ") + tool).empty(); }

}  // namespace shellout
