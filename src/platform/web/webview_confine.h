// Which loads an HTML view lets through. Shared by the view and the guard
// the view's web process loads, so both judge a URL the same way; no
// dependency beyond the standard library.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Percent escapes decoded (bytes as they come).
std::string UrlPercentDecode(std::string_view s);
// Whether a file: URL names something inside the folder (no ".." segment
// leaving it); other schemes are outside.
bool FileUrlInsideFolder(std::string_view url, std::string_view folder_url);
// Whether a URL is http: or https: (any case).
bool IsWebUrl(std::string_view url);

}  // namespace plat
