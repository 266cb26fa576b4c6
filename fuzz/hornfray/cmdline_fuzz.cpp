// The game's command line from arbitrary bytes: never a crash, and the
// password is always everything after the third '|'.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text.h"
#include "uCmdLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view arg(reinterpret_cast<const char*>(data), size);
  const TGameCmdLine c = ParseGameCmdLine(arg);
  std::size_t at = 0;
  for (int bars = 0; bars < 3 && at != std::string_view::npos; ++bars) {
    at = arg.find('|', at);
    if (at != std::string_view::npos) ++at;
  }
  const std::string_view pass = at == std::string_view::npos ? std::string_view() : arg.substr(at);
  if (c.Password != plat::FromUtf8(pass)) __builtin_trap();
  return 0;
}
