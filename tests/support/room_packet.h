// A room packet built by hand for the tests and benchmarks that feed the
// room window: `size` bytes with the command first and each field written
// in place, little-endian, as the room server writes them.
#pragma once

#include <cstddef>
#include <vector>

#include "types.h"
#include "uDbConfig.h"

namespace roompacket {

struct Pk {
  std::vector<Byte> b;
  Pk(Cardinal cmd, std::size_t size) : b(size) { dbconfig::PutU32(b, 0, cmd); }
  Pk& U8(std::size_t at, Byte v) {
    b.at(at) = v;
    return *this;
  }
  Pk& U32(std::size_t at, Cardinal v) {
    dbconfig::PutU32(b, at, v);
    return *this;
  }
  Pk& F64(std::size_t at, double v) {
    dbconfig::PutF64(b, at, v);
    return *this;
  }
  Pk& F32(std::size_t at, float v) {
    dbconfig::PutF32(b, at, v);
    return *this;
  }
  operator std::vector<Byte>() const { return b; }
};

}  // namespace roompacket
