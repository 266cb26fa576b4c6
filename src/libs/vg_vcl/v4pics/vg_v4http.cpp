#include "vg_v4http.h"

#include "uv4Md5.h"

namespace vgweb {

std::string_view LastSegment(std::string_view url) {
  const std::size_t cut = url.find_last_of("/\\:");
  return cut == std::string_view::npos ? url : url.substr(cut + 1);
}

std::string SafeExtension(std::string_view url) {
  const std::string_view seg = LastSegment(url);
  const std::size_t dot = seg.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view ext = seg.substr(dot + 1);
  if (ext.empty() || ext.size() > 8) return {};
  for (char c : ext) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return {};
  }
  return "." + std::string(ext);
}

std::string CacheFileName(std::string_view url) { return quillet::Md5Hex(url) + SafeExtension(url); }

}  // namespace vgweb
