// What a shared library file offers the loader, read with binutils: the
// names of its dynamic symbol table, and whether any relocation goes
// through a name (calls bound inside the library at link time need none).
#pragma once

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace test_support {

// Standard output of a command line.
inline std::string CommandOutput(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The defined names of the dynamic symbol table (nm -D --defined-only).
inline std::set<std::string> DefinedDynamicSymbols(const std::string& file) {
  std::set<std::string> names;
  std::istringstream nm(CommandOutput("nm -D --defined-only " + file));
  std::string line;
  while (std::getline(nm, line)) {
    std::istringstream fields(line);
    std::string addr, type, name;
    if (fields >> addr >> type >> name) names.insert(name);
  }
  return names;
}

// The relocation listing (readelf -rW); empty when it cannot be read.
inline std::string Relocations(const std::string& file) { return CommandOutput("readelf -rW " + file); }

}  // namespace test_support
