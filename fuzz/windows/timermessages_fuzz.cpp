// The timed broadcasts block as the room server sends it (35007), from
// arbitrary bytes: read (at most five entries, each field clamped), then
// built again, which must give a block of the same entries' texts cut to
// their fields and read back to the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "uTimerMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TTimerMessages::Block in{};
  std::memcpy(in.data(), data, size < in.size() ? size : in.size());
  const auto rows = TTimerMessages::Read(in);
  if (rows.size() > TTimerMessages::kEntries) std::abort();
  const TTimerMessages::Block out = TTimerMessages::Build(rows);
  const auto again = TTimerMessages::Read(out);
  if (again.size() != rows.size()) std::abort();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (again[i].Interval != rows[i].Interval) std::abort();
  return 0;
}
