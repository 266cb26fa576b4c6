// The local log monitor's port (127.0.0.1:18001) hears every test program
// running at the time, not only the one that binds it. A line in the
// program log's form, "[name]  yy-mm-dd hh:mm:ss:zzz text", whose name is
// none of the reading test's own is another program's, and is passed over.
#pragma once

#include <initializer_list>
#include <regex>
#include <string>
#include <string_view>

namespace monitortest {

inline bool OtherProgramsLine(const std::string& line, std::initializer_list<std::string_view> own = {}) {
  static const std::regex form(R"(\[([^\]]*)\]  \d\d-\d\d-\d\d \d\d:\d\d:\d\d:\d\d\d [\s\S]*)");
  std::smatch m;
  if (!std::regex_match(line, m, form)) return false;
  for (std::string_view name : own)
    if (m[1].str() == name) return false;
  return true;
}

}  // namespace monitortest
