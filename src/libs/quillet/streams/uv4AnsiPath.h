// Paths and entry names in code page 936, as the library's callers pass them.
//
// Code page 936 text mixes single bytes with two-byte characters whose second
// byte may look like an ASCII letter or a backslash, so every scan here steps
// over whole characters.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// Length in bytes of the character starting at s[i] (1 or 2).
std::size_t AnsiCharLen(std::string_view s, std::size_t i);

// A file path from a caller (code page 936, backslashes or slashes) as the
// real path on this machine (UTF-8, slashes, letter case matched to what
// exists; relative paths start at the application folder). Empty stays
// empty.
std::string AnsiPathToNative(std::string_view path);

// Folder part (up to and including the last separator) and file part of an
// entry name; separators written as backslashes.
struct TAnsiNameParts {
  std::string folder;  // "skin\ui\" or ""
  std::string file;    // "main.xml"
};
TAnsiNameParts SplitAnsiName(std::string_view name);

// Key for comparing names without regard to ASCII case and to the kind of
// separator: single-byte letters lower-cased, '/' as '\'.
std::string AnsiNameKey(std::string_view name);

}  // namespace quillet
