// The shared library itself: exactly three exported functions, reachable
// by name, that behave like the internal entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using ToBgr = int (*)(const uint8_t*, uint8_t*, int32_t, int32_t);
using ToI420 = int (*)(const uint8_t*, uint8_t*, int32_t, int32_t);
using Mirror = int (*)(uint8_t*, int32_t, int32_t);

// RTLD_NOW makes an unresolved symbol fail at dlopen rather than at a later call. The casts from
// dlsym are unchecked, so the function types above must be kept in step with the library by hand.
TEST(SharedLibrary, ExportsTheThreeFunctions) {
  void* lib = dlopen(YUVCAST_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  auto to_bgr = reinterpret_cast<ToBgr>(dlsym(lib, "i420_rgb24"));
  auto to_i420 = reinterpret_cast<ToI420>(dlsym(lib, "rgb24_i420"));
  auto mirror = reinterpret_cast<Mirror>(dlsym(lib, "rgb_mirror"));
  ASSERT_NE(nullptr, to_bgr);
  ASSERT_NE(nullptr, to_i420);
  ASSERT_NE(nullptr, mirror);
  // Internal names stay hidden.
  EXPECT_EQ(nullptr, dlsym(lib, "_ZN7yuvcast9I420ToBgrERKNS_9KernelSetEPKhPhii"));

  // Round trip of a 2x2 red picture through the library.
  uint8_t bgr[12], yuv[6];
  // Pixels are stored as B, G, R, so 255 in the third byte is red. Four pixels take 12 bytes, and
  // their I420 form takes 4 Y + 1 U + 1 V = 6.
  for (int i = 0; i < 4; ++i) {
    bgr[3 * i] = 0;
    bgr[3 * i + 1] = 0;
    bgr[3 * i + 2] = 255;
  }
  ASSERT_EQ(0, to_i420(bgr, yuv, 2, 2));
  const uint8_t want[6] = {82, 82, 82, 82, 90, 240};
  EXPECT_EQ(0, std::memcmp(want, yuv, 6));
  ASSERT_EQ(0, to_bgr(yuv, bgr, 2, 2));
  // The trip is not lossless: rounding to 82, 90, 240 brings green back as 1 instead of 0.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(0, bgr[3 * i]);
    EXPECT_EQ(1, bgr[3 * i + 1]);
    EXPECT_EQ(255, bgr[3 * i + 2]);
  }
  EXPECT_EQ(-1, to_bgr(yuv, nullptr, 2, 2));
  EXPECT_EQ(-1, mirror(nullptr, 2, 2));
  EXPECT_EQ(0, mirror(bgr, 2, 2));
  dlclose(lib);
}

TEST(SharedLibrary, ExportsNothingElse) {
  const std::string cmd = std::string("nm -D --defined-only ") + YUVCAST_SO;
  // The deleter closes the pipe on every way out of the test.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  ASSERT_NE(nullptr, p);
  char line[512];
  std::string names;
  while (fgets(line, sizeof line, p.get()) != nullptr) {
    std::string s(line);
    // The name follows the last space and keeps its newline, which separates the entries in names.
    // nm sorts by name, so the expected text must stay in that order.
    const auto sp = s.find_last_of(' ');
    names += s.substr(sp + 1);
  }
  EXPECT_EQ("i420_rgb24\nrgb24_i420\nrgb_mirror\n", names);
}

}  // namespace
