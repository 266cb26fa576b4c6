// A process and every live process under it, read from /proc (the web
// engine's processes, the sandbox between them, the programs a platform
// script starts); and whether a library is mapped into this process.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace proctree {

// top first, then its children, their children, ... (zombies left out).
inline std::vector<pid_t> Tree(pid_t top) {
  std::multimap<pid_t, pid_t> kids;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (state != 'Z') kids.emplace(ppid, static_cast<pid_t>(std::stol(name)));
  }
  std::vector<pid_t> all{top};
  for (std::size_t i = 0; i < all.size(); ++i) {
    auto [b, e] = kids.equal_range(all[i]);
    for (auto it = b; it != e; ++it) all.push_back(it->second);
  }
  return all;
}

// The process's name as the kernel keeps it (at most 15 characters).
inline std::string Comm(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string s;
  std::getline(in, s);
  return s;
}

// Whether a file whose path holds the text (a library's name) is mapped
// into this process.
inline bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

}  // namespace proctree
