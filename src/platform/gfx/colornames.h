// Colours as settings files write them: a colour name ("clRed", any
// letter case) or a whole number (decimal, "$" or "0x" hexadecimal) whose
// low byte is red, then green, then blue.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

// The colour of a name or number (0x00BBGGRR for the names); 0, with a
// log line, for text that is neither or a number beyond 32 bits.
std::int32_t StringToColor(std::string_view text);
// The same colour as an opaque pixel, 0xFFRRGGBB (the low three bytes
// only).
std::uint32_t ColorToArgb(std::int32_t color);

}  // namespace plat
