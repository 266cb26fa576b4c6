// Colours as settings files write them: names, numbers, and text that is
// neither (black, with a log line).
#include <gtest/gtest.h>

#include "colornames.h"
#include "log_capture.h"

// Checks the parser by its value and its log together, since black is both a valid colour and the
// fallback, then follows a parsed colour on into an opaque ARGB pixel.
TEST(StringToColor, NamesAndNumbers) {
  struct Case {
    const char* text;
    // Red is the low byte and blue the third, so clBlue is 0xFF0000. Hex text may fill all 32
    // bits, which makes $FFFFFFFF equal -1.
    std::int32_t color;
  } cases[] = {
      {"clRed", 0x0000FF},     {"CLRED", 0x0000FF},          {" clBlue ", 0xFF0000},   {"clWhite", 0xFFFFFF},
      {"clBlack", 0},          {"clMoneyGreen", 0xC0DCC0},   {"clSkyBlue", 0xF0CAA6},  {"clFuchsia", 0xFF00FF},
      {"255", 255},            {"16711680", 0xFF0000},       {"$00FF00", 0x00FF00},    {"0x80", 0x80},
      {"$FFFFFFFF", -1},       {"-1", -1},                   {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
      {"0", 0},                {"+12", 12},
  };
  test_support::LogCapture log;
  for (const Case& c : cases) EXPECT_EQ(plat::StringToColor(c.text), c.color) << c.text;
  // An empty log is what tells "clBlack" and "0" from rejected text, which also gives 0.
  EXPECT_TRUE(log.Lines().empty());
}

TEST(StringToColor, GarbageIsBlackAndLogged) {
  // The range cases sit just past the limits: 2147483648 is INT32_MAX + 1, and $100000000 needs 33
  // bits.
  const char* bad[] = {"", "red", "clRedd", "12px", "$", "0x", "2147483648", "$100000000", "1.5", "#FF0000",
                       "--1", "cl Red"};
  for (const char* text : bad) {
    // A new capture for each text keeps the count of one from including earlier failures.
    test_support::LogCapture log;
    EXPECT_EQ(plat::StringToColor(text), 0) << text;
    EXPECT_EQ(log.Count("StringToColor"), 1) << text;
  }
}

TEST(StringToColor, PixelOfAColour) {
  EXPECT_EQ(plat::ColorToArgb(plat::StringToColor("clRed")), 0xFFFF0000u);
  // Red and blue swap places and alpha becomes FF: low byte 0x56 moves to the red position, 0x12
  // to blue.
  EXPECT_EQ(plat::ColorToArgb(0x123456), 0xFF563412u);
  EXPECT_EQ(plat::ColorToArgb(-1), 0xFFFFFFFFu);
}
