// Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet {

std::string Base64Encode(std::string_view data);
// Tab, line feed, carriage return and blank are dropped anywhere; the rest
// must be whole groups of four characters of the alphabet, with "=" only as
// padding at the end. Anything else gives nothing.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace quillet
