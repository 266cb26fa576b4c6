// Pictures from the web: where a picture downloaded from a URL is kept.
//
// The cache file of a URL is named by a digest of the whole URL, so that
// two URLs ending in the same file name keep pictures of their own and no
// URL ("", ".", "..", a name with separators) can name a file outside the
// cache folder. The extension of the URL's last segment is kept when it is
// letters and digits only, so the picture loader still sees the kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "types.h"

namespace vgweb {

// A download larger than this is stopped: a picture is never this large.
constexpr std::int64_t kMaxPictureBytes = std::int64_t{8} << 20;

// The last segment of a URL: the text after its last "/", "\" or ":".
std::string_view LastSegment(std::string_view url);
// The segment's extension with its dot (".png"), or "" when the segment has
// none or it holds anything but ASCII letters and digits or is over 8
// characters long.
std::string SafeExtension(std::string_view url);
// The cache file name of a URL (no folder): 32 lower-case hexadecimal
// digits of the URL's MD5, then SafeExtension.
std::string CacheFileName(std::string_view url);

}  // namespace vgweb
