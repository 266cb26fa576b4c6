/*
 * Splits a relative picture name at both kinds of slash and refuses it when a step is exactly
 * "..": "a..b/c" passes, "a/../c" fails.
 */
#include "uRoomShared.h"

bool InsideProgramFolder(std::u16string_view Name) {
  if (Name.empty() || Name.front() == u'\\' || Name.front() == u'/') return false;
  if (Name.find(u':') != std::u16string_view::npos) return false;
  std::size_t from = 0;
  while (from <= Name.size()) {
    std::size_t end = Name.find_first_of(u"\\/", from);
    if (end == std::u16string_view::npos) end = Name.size();
    if (Name.substr(from, end - from) == u"..") return false;
    from = end + 1;
  }
  return true;
}
