// The skin pictures of tests/fixtures/v2skins.py, made once per test
// program in a scratch folder, and the colours the script paints them in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "py_fixture.h"
#include "text.h"
#include "types.h"

namespace v2test {

inline const std::filesystem::path& SkinDir() {
  static fixture::TempDir dir;
  static const bool made = [] {
    const std::string cmd = fixture::Python() + " " +
                            fixture::Quote(std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/v2skins.py") + " " +
                            fixture::Quote(dir.path().string());
    return std::system(cmd.c_str()) == 0;
  }();
  EXPECT_TRUE(made) << "v2skins.py failed";
  return dir.path();
}

inline UnicodeString SkinFile(const std::string& name) { return plat::FromUtf8((SkinDir() / name).string()); }

constexpr std::uint32_t Opaque(std::uint32_t rgb) { return 0xff000000u | rgb; }

// Row by row: top-left, top, top-right, left, centre, right, bottom-left,
// bottom, bottom-right.
constexpr std::uint32_t kNine[9] = {Opaque(0xFF0000), Opaque(0x00FF00), Opaque(0x0000FF),
                                    Opaque(0xFFFF00), Opaque(0x00FFFF), Opaque(0xFF00FF),
                                    Opaque(0x800000), Opaque(0x008000), Opaque(0x000080)};
constexpr std::uint32_t kThree[3] = {Opaque(0xC00000), Opaque(0x00C000), Opaque(0x0000C0)};
constexpr std::uint32_t kButton[4] = {Opaque(0x102030), Opaque(0x405060), Opaque(0x708090), Opaque(0xA0B0C0)};
constexpr std::uint32_t kCheck[8] = {Opaque(0x200000), Opaque(0x002000), Opaque(0x000020), Opaque(0x202000),
                                     Opaque(0x600000), Opaque(0x006000), Opaque(0x000060), Opaque(0x606000)};
constexpr std::uint32_t kGif[3] = {Opaque(0xFF0000), Opaque(0x00FF00), Opaque(0x0000FF)};
constexpr std::uint32_t kAlphaRgb = 0x336699;
constexpr std::uint32_t kBmp = Opaque(0x4080C0);
constexpr std::uint32_t kDat = Opaque(0x123456);

}  // namespace v2test
