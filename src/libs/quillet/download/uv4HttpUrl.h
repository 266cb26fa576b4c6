// The parts of a download address: host, port and resource, as the
// download connects with them.
//
// Accepted forms: "http://host[:port]/path" (the scheme in any letter case)
// and the same without the scheme. The port is read from the host part only;
// a port text that is not a number in 1..65535 counts as none (80). Any
// other scheme, an empty host or a host with characters no host name has is
// refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

struct THttpUrlParts {
  std::string Host;
  std::string Resource;  // starts with '/'
  std::uint16_t Port = 80;
};

// Splits Url; false when it cannot be downloaded from.
[[nodiscard]] bool SplitHttpUrl(std::string_view Url, THttpUrlParts& Parts);

// The address handed to the HTTP layer: scheme, host, port and the resource
// with spaces, control and 8-bit bytes percent-encoded.
std::string HttpUrlText(const THttpUrlParts& Parts);

}  // namespace quillet
