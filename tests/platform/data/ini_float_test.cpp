// Floating-point values in ini files: written as the shortest text that
// reads back exact, read without regard to the locale.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "inifile.h"

namespace fs = std::filesystem;

namespace {

// Gives a test a path without a file behind it. The process id keeps parallel runs apart, and the
// file is removed beforehand as well, in case an earlier run broke off.
class IniFloatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (fs::temp_directory_path() / ("ini_float_" + std::to_string(getpid()) + ".ini")).string();
    fs::remove(path_);
  }
  void TearDown() override { fs::remove(path_); }
  std::string FileText() {
    std::ifstream f(path_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string path_;
};

}  // namespace

TEST_F(IniFloatTest, ShortestTextReadsBackExact) {
  // The shorter of plain and exponent form wins: 1000 beats 1e+03, but 1e+07 beats 10000000.
  // 0.30000000000000004 needs all its digits, since 0.3 is a different double. The last two are
  // the largest and the smallest positive double.
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0.1, "0.1"},           {1e-7, "1e-07"},   {123456.789, "123456.789"}, {-0.0, "-0"},
               {1000, "1000"},         {10000000, "1e+07"}, {0.30000000000000004, "0.30000000000000004"},
               {1.7976931348623157e308, "1.7976931348623157e+308"}, {5e-324, "5e-324"}};
  {
    plat::IniFile ini(path_);
    for (std::size_t i = 0; i < std::size(cases); ++i)
      ASSERT_TRUE(ini.WriteFloat("config", std::to_string(i + 1), cases[i].v));
    ASSERT_EQ(ini.Save(), 0);
  }
  const std::string text = FileText();
  // A second object reads the file from disk, so values still held in memory by the writer cannot
  // hide a bad save.
  plat::IniFile back(path_);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    const std::string key = std::to_string(i + 1);
    // The line end is part of the search, so 0.1 does not match the start of a longer number.
    EXPECT_NE(text.find(key + "=" + cases[i].text + "\n"), std::string::npos) << text;
    // The default 42 is not among the cases, so a failed read cannot pass for a good one.
    const double r = back.ReadFloat("config", key, 42);
    EXPECT_EQ(std::memcmp(&r, &cases[i].v, sizeof r), 0) << r;  // bit for bit: -0 too
  }
}

TEST_F(IniFloatTest, ReadsWhatOperatorsWriteAndFallsBackOnTheRest) {
  // a comma locale must not change the reading
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the text it returned.
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  std::ofstream(path_) << "[config]\n1 = 1000 \n2=+2.5\n3=-1.5E3\n4=.5\n5=1,5\n6=abc\n7=\n8=1.5x\n9=++1\n10=inf\n11=0x10\n";
  plat::IniFile ini(path_);
  // The default -7 marks what is refused: a decimal comma, trailing letters, a doubled sign, hex,
  // an empty value and a missing key. Blanks around the number, one plus sign, a bare leading
  // point and inf are accepted.
  struct Case {
    const char* key;
    double v;
  } cases[] = {{"1", 1000}, {"2", 2.5}, {"3", -1500}, {"4", 0.5}, {"5", -7}, {"6", -7},
               {"7", -7},   {"8", -7},  {"9", -7},    {"10", std::numeric_limits<double>::infinity()},
               {"11", -7},  {"missing", -7}};
  for (const Case& c : cases) EXPECT_EQ(ini.ReadFloat("config", c.key, -7), c.v) << c.key;
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, saved.c_str());
}
