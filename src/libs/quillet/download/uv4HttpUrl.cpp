/*
 * Splits a download address into host, port and resource, and builds the text for the HTTP layer
 * from those parts. The split removes the scheme, cuts at the first slash, then takes the port off
 * the host, so a colon in the path is never read as a port.
 */
#include "uv4HttpUrl.h"

#include <cctype>

namespace quillet {
namespace {

constexpr std::string_view kScheme = "http://";
constexpr std::uint16_t kDefaultPort = 80;

// Only s is lowered, so prefix must already be lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool HostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// Decimal 1..65535, digits only; 0 otherwise.
std::uint16_t PortOf(std::string_view text) {
  // Five digits cannot overflow v: 99999 is the largest sum, and the range check then turns it
  // into 0.
  if (text.empty() || text.size() > 5) return 0;
  std::uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v >= 1 && v <= 65535 ? static_cast<std::uint16_t>(v) : 0;
}

}  // namespace

bool SplitHttpUrl(std::string_view Url, THttpUrlParts& Parts) {
  Parts = THttpUrlParts{};
  std::string_view rest = Url;
  if (StartsWithNoCase(rest, kScheme)) {
    rest.remove_prefix(kScheme.size());
  } else if (const std::size_t sep = rest.find("://");
             sep != std::string_view::npos && rest.substr(0, sep).find('/') == std::string_view::npos) {
    return false;  // another scheme ("://" in the path is the path's)
  }
  const std::size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  Parts.Resource = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    const std::uint16_t port = PortOf(host.substr(colon + 1));
    Parts.Port = port ? port : kDefaultPort;
    host = host.substr(0, colon);
  }
  if (host.empty()) return false;
  for (char c : host)
    if (!HostChar(c)) return false;
  Parts.Host = std::string(host);
  return true;
}

std::string HttpUrlText(const THttpUrlParts& Parts) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = std::string(kScheme) + Parts.Host + ':' + std::to_string(Parts.Port);
  url.reserve(url.size() + Parts.Resource.size());
  for (const char ch : Parts.Resource) {
    const auto c = static_cast<unsigned char>(ch);
    // '%' passes unchanged, so a resource that is already encoded is not encoded twice; a space
    // becomes "%20" and byte 0xE9 becomes "%E9".
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
        c == '`' || c == '{' || c == '|' || c == '}') {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    } else {
      url += ch;
    }
  }
  return url;
}

}  // namespace quillet
