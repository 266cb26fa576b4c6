/*
 * Judges URLs by their text alone, without touching the file system. The folder check compares
 * prefixes on the URL as written, then decodes the rest once and looks at it segment by segment.
 */
#include "webview_confine.h"

namespace plat {

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Only s is folded to lower case, so prefix must be given in lower case already.
bool StartsNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
}  // namespace

std::string UrlPercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be present and valid, or the '%' stays as it is: "%41" gives "A", while
    // "%4" and "%zz" are kept. Decoded text is not decoded again, so "%252e" gives "%2e".
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool FileUrlInsideFolder(std::string_view url, std::string_view folder_url) {
  // The prefix match is case-sensitive, and folder_url must end in '/', or a sibling whose name
  // merely begins the same would match. An empty folder URL admits nothing.
  if (folder_url.empty() || url.size() < folder_url.size() || url.substr(0, folder_url.size()) != folder_url)
    return false;
  // No segment of the rest may climb out ("..", also when escaped).
  const std::string rest = UrlPercentDecode(url.substr(folder_url.size()));
  std::size_t b = 0;
  while (b <= rest.size()) {
    std::size_t e = rest.find_first_of("/\\?#", b);
    if (e == std::string::npos) e = rest.size();
    // Whole segments are compared: "a/%2e%2e/b" has become "a/../b" and is refused, even though it
    // would stay inside, while "a/..b" passes this test.
    if (rest.compare(b, e - b, "..") == 0) return false;
    if (e < rest.size() && (rest[e] == '?' || rest[e] == '#')) break;
    b = e + 1;
  }
  return true;
}

bool IsWebUrl(std::string_view url) { return StartsNoCase(url, "http://") || StartsNoCase(url, "https://"); }

}  // namespace plat
