/*
 * Checks a signed index against both ends before it becomes an unsigned subscript.
 */
#include "uColorBarMng.h"

UnicodeString TColorBarMng::GetText(Integer Index) const {
  if (Index < 0 || Index >= Count()) return {};
  return FItems[static_cast<std::size_t>(Index)].Text;
}
