// Helpers of the room data tests. The fixture script (tests/fixtures/
// roomdata.py) packs the images, user records and template files with
// Python's struct at build time; the tests read them from ROOMDATA_FIXTURES.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "../../fixtures/py_fixture.h"
#include "types.h"
#include "uDbConfig.h"
#include "uUserMng.h"

namespace roomfix {

inline std::string Path(const std::string& name) { return std::string(ROOMDATA_FIXTURES) + "/" + name; }

inline std::string Bytes(const std::string& name) {
  const std::string b = fixture::ReadFile(Path(name));
  EXPECT_FALSE(b.empty()) << name;
  return b;
}

// The fixture image of the given size (65,855, 65,856 or 65,857 bytes).
inline std::string ImageFile(int size) { return Path("image_" + std::to_string(size) + ".dat"); }

// The standard 65,856-byte fixture image.
inline const dbconfig::Image& StandardImage() {
  static const dbconfig::Image image = [] {
    const std::string bytes = Bytes("image_65856.dat");
    dbconfig::Image a{};
    EXPECT_EQ(bytes.size(), a.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), a.size()), a.begin());
    return a;
  }();
  return image;
}

// A user record of the script: full, longnick, longlen, plain.
inline std::array<Byte, TRoomUserInfo::Size> UserBytes(const std::string& name) {
  const std::string bytes = Bytes("user_" + name + ".bin");
  std::array<Byte, TRoomUserInfo::Size> b{};
  EXPECT_EQ(bytes.size(), b.size());
  std::copy_n(bytes.begin(), std::min(bytes.size(), b.size()), b.begin());
  return b;
}

inline TRoomUserInfo User(const std::string& name) { return TRoomUserInfo::Read(UserBytes(name)); }

}  // namespace roomfix
