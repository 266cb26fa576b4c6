// SHA-256 of a byte string, for the few short digests the platform makes
// itself (machine identities); no crypto library is loaded for them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace plat {

std::array<std::uint8_t, 32> Sha256(std::string_view data);

}  // namespace plat
