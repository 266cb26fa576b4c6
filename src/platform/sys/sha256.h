// SHA-256 of a byte string, for the few short digests the platform makes
// itself (machine identities); no crypto library is loaded for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

std::array<std::uint8_t, 32> Sha256(std::string_view data);

// The same digest over data fed in pieces (a large file read a block at a
// time): Update any number of times, then Final once.
class Sha256Stream {
 public:
  Sha256Stream();
  void Update(std::string_view data);
  std::array<std::uint8_t, 32> Final();

 private:
  std::uint32_t h_[8];
  std::uint8_t buf_[64] = {};
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace plat
