// The client's binding to the older class library: opened by handle from the
// program folder, its function object bound, its unzip factory handed on;
// without the library a logged fallback to the first library's function
// object with the same scrambler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "log_capture.h"
#include "sys.h"
#include "uBrindle_Intf.h"
#include "uGiftEffectKey.h"
#include "uv4Md5.h"
#include "uv4StrCipher.h"

namespace {

std::string Fingerprint(IV2Function& f) {
  char d[33] = {};
  f.GetHardWareMd5Str(d);
  return d;
}

const std::string kSerialC = std::to_string(plat::VolumeSerial("C:\\"));

// The process-wide binding of a program whose folder holds the library.
TEST(V2Function2Library, FuncIsTheOlderLibrarys) {
  ASSERT_EQ(0, setenv("DUNSO_APPDIR", BRINDLE_DIR, 1));
  TV2Function2& f = v2Function2();
  ASSERT_TRUE(f.LibraryLoaded());
  EXPECT_EQ(quillet::Md5Hex(kSerialC + "000"), Fingerprint(*f.Func)) << "the older library's fingerprint";
  const std::string text = "zq|5|99|a|b|c|d";
  EXPECT_EQ(quillet::StringEncrypt(text, kGiftEffectKey), f.StringEncrypt(text, kGiftEffectKey));
  // The games launcher's unzip factory makes a working object.
  auto unzip = f.UnZipFactory();
  ASSERT_NE(nullptr, unzip);
  TIntf<IV2UnZip> z;
  unzip(z.put());
  ASSERT_TRUE(z);
  EXPECT_EQ(0, z->GetCount());
}

TEST(V2Function2Library, MissingLibraryFallsBackWithALogLine) {
  const auto empty = std::filesystem::temp_directory_path() / ("v2func_" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  test_support::LogCapture log;
  {
    TV2Function2 f(empty.string() + "/");
    EXPECT_FALSE(f.LibraryLoaded());
    ASSERT_TRUE(f.Func);
    EXPECT_EQ(quillet::Md5Hex(kSerialC), Fingerprint(*f.Func)) << "the first library's function object";
    EXPECT_EQ(quillet::StringEncrypt("abc", 7), f.StringEncrypt("abc", 7));
    EXPECT_EQ(nullptr, f.UnZipFactory());
    EXPECT_EQ(nullptr, f.HttpDownloadFactory());
  }
  std::filesystem::remove_all(empty);
  const auto lines = log.Lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].rfind("TV2Function2 Load Error ", 0)) << lines[0];
}

// A file of that name that is no library: the same fallback.
TEST(V2Function2Library, BrokenLibraryFallsBack) {
  const auto dir = std::filesystem::temp_directory_path() / ("v2func_bad_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  { std::FILE* f = std::fopen((dir / TV2Function2::kLibraryFile).c_str(), "w"); std::fputs("not a library", f); std::fclose(f); }
  test_support::LogCapture log;
  {
    TV2Function2 f(dir.string() + "/");
    EXPECT_FALSE(f.LibraryLoaded());
    EXPECT_EQ(quillet::Md5Hex(kSerialC), Fingerprint(*f.Func));
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(1, log.Count("TV2Function2 Load Error "));
}

}  // namespace
