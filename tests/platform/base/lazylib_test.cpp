// Libraries opened on first use: the real functions called through,
// a missing library refused with one log line, a call that skipped that
// check (or a name the library lacks) ending the process with its reason,
// C functions with variable arguments, and use before main.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lazylib.h"
#include "log.h"

// Declared only for its type: no library has it.
extern "C" int plat_lazylib_test_absent(int);

namespace {

constinit plat::LazyLibrary g_z("libz.so.1");
PLAT_LAZY_FUNCTION(g_z, zlibVersion);
PLAT_LAZY_FUNCTION(g_z, crc32);

constinit plat::LazyLibrary g_gone("libplat-no-such-library.so.7");
plat::LazyFunction<decltype(::zlibVersion)> gone_version(g_gone, "zlibVersion");

constinit plat::LazyLibrary g_half("libz.so.1");
plat::LazyFunction<decltype(::adler32)> half_adler(g_half, "adler32");
plat::LazyFunction<decltype(::plat_lazylib_test_absent)> half_absent(g_half, "plat_lazylib_test_absent");

constinit plat::LazyLibrary g_c("libc.so.6");
// Declared by hand: the header's declaration carries attributes a template
// argument drops.
plat::LazyFunction<int(char*, std::size_t, const char*, ...)> lazy_snprintf(g_c, "snprintf");

// Called by another file's static object before main, as the first use.
const char* const g_early_version = zlibVersion();

struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() { plat::SetLogSink(&Collect, this); }
  ~LogCapture() { plat::SetLogSink(nullptr, nullptr); }
  static void Collect(void* self, std::string_view t) { static_cast<LogCapture*>(self)->lines.emplace_back(t); }
};

bool Mapped(const char* name) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  return all.str().find(name) != std::string::npos;
}

TEST(LazyLibrary, BindsTheRealFunctions) {
  ASSERT_TRUE(g_z.Open());
  EXPECT_TRUE(g_z.Open()) << "opened once, true each time";
  EXPECT_STREQ(zlibVersion(), ::zlibVersion());
  EXPECT_STREQ(g_early_version, ::zlibVersion()) << "usable before main";
  const unsigned char data[] = "123456789";
  EXPECT_EQ(crc32(0, data, 9), 0xCBF43926u) << "the check value of CRC-32";
}

TEST(LazyLibrary, MissingLibraryIsRefusedWithALogLine) {
  LogCapture log;
  EXPECT_FALSE(g_gone.Open());
  EXPECT_FALSE(g_gone.Open());
  ASSERT_EQ(log.lines.size(), 1u) << "said once";
  EXPECT_NE(log.lines[0].find("libplat-no-such-library.so.7 cannot be opened"), std::string::npos) << log.lines[0];
  EXPECT_FALSE(Mapped("libplat-no-such-library"));
}

TEST(LazyLibrary, NamesResolveOneByOne) {
  ASSERT_TRUE(g_half.Open());
  const unsigned char data[] = "Wikipedia";
  EXPECT_EQ(half_adler(1, data, 9), 0x11E60398u) << "the known Adler-32 of \"Wikipedia\"";
}

TEST(LazyLibraryDeath, ANameTheLibraryLacksEndsTheProcessWithItsName) {
  EXPECT_DEATH(half_absent(1), "plat_lazylib_test_absent of libz.so.1 called, but the library lacks it");
}

TEST(LazyLibrary, VariableArgumentsPassThrough) {
  char buf[64];
  ASSERT_EQ(lazy_snprintf(buf, sizeof buf, "%s-%d-%.1f", "a", 42, 2.5), 8) << "opened by the first call";
  EXPECT_STREQ(buf, "a-42-2.5");
}

TEST(LazyLibraryDeath, ACallIntoAMissingLibraryEndsTheProcessWithItsReason) {
  EXPECT_DEATH(gone_version(), "zlibVersion of libplat-no-such-library.so.7 called, but the library is not there");
}

}  // namespace
