/*
 * Scans code page 936 names by whole characters to split them, build comparison keys and convert
 * paths to native form.
 */
#include "uv4AnsiPath.h"

#include "path.h"
#include "text.h"

namespace quillet {

std::size_t AnsiCharLen(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // A lead byte at the very end counts as 1, so scans never step past the string.
  return (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) ? 2 : 1;
}

std::string AnsiPathToNative(std::string_view path) {
  if (path.empty()) return {};
  return plat::ResolvePath(plat::AnsiToUtf8(path));
}

TAnsiNameParts SplitAnsiName(std::string_view name) {
  std::string norm;
  norm.reserve(name.size());
  std::size_t file_at = 0;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = AnsiCharLen(name, i);
    if (n == 1 && (name[i] == '/' || name[i] == '\\')) {
      norm.push_back('\\');
      file_at = norm.size();
    } else {
      norm.append(name.substr(i, n));
    }
    i += n;
  }
  return {norm.substr(0, file_at), norm.substr(file_at)};
}

std::string AnsiNameKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = AnsiCharLen(name, i);
    if (n == 1) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c == '/') c = '\\';
      key.push_back(c);
    } else {
      // Copied unchanged: in 0x81 0x41 the second byte is not the letter A.
      key.append(name.substr(i, 2));
    }
    i += n;
  }
  return key;
}

}  // namespace quillet
