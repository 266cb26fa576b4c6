/*
 * Checks tick counts and local time on a virtual clock moved by hand, then on the system clock,
 * and checks the conversion between calendar fields and OLE dates (days as a double, day 0 being
 * 1899-12-30). The choice of clock and the TZ variable belong to the whole process, so a fixture
 * and a scoped object put them back after use. Tests that need real time select the system clock
 * themselves before reading it.
 */
#include "clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace plat;

namespace {

class VirtualClockTest : public ::testing::Test {
 protected:
  void TearDown() override { UseSystemClock(); }
};

// Sets the process's time zone for one test.
class ScopedTz {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. tzset
  // makes the C library take up the new zone.
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    // A TZ that was unset is removed again, since an empty value is not the same as none.
    if (had_) setenv("TZ", old_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace

// 0xFFFFFFF0 + 0x20 is 0x100000010: the 32-bit count keeps 0x10, and unsigned subtraction modulo
// 2^32 still gives 0x20.
TEST_F(VirtualClockTest, TickCountWrapsAndDifferencesStayRight) {
  UseVirtualClock(0xFFFFFFF0ull);
  const std::uint32_t before = GetTickCount();
  EXPECT_EQ(before, 0xFFFFFFF0u);
  AdvanceVirtualClock(0x20);
  const std::uint32_t after = GetTickCount();
  EXPECT_EQ(after, 0x10u);
  EXPECT_EQ(static_cast<std::uint32_t>(after - before), 0x20u);
  EXPECT_EQ(GetTickCount64(), 0x100000010ull);
}

TEST_F(VirtualClockTest, LocalTimeMovesWithTheTicks) {
  const double start = EncodeOleDate({2024, 2, 28, 23, 59, 59, 500});
  UseVirtualClock(1000, start);
  EXPECT_DOUBLE_EQ(Now(), start);
  AdvanceVirtualClock(86400000ull + 600);  // a day and 0.6 s: past leap day
  const DateTimeParts p = NowParts();
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 3);
  EXPECT_EQ(p.day, 1);
  EXPECT_EQ(p.hour, 0);
  EXPECT_EQ(p.minute, 0);
  EXPECT_EQ(p.second, 0);
  EXPECT_EQ(p.msec, 100);
}

TEST(Clock, SystemTickIsMonotonicMilliseconds) {
  UseSystemClock();
  const std::uint64_t a = GetTickCount64();
  timespec ts{0, 20 * 1000000};
  nanosleep(&ts, nullptr);
  const std::uint64_t b = GetTickCount64();
  EXPECT_GE(b - a, 20u);
  EXPECT_LT(b - a, 5000u);
  EXPECT_EQ(GetTickCount(), static_cast<std::uint32_t>(GetTickCount64()));
}

TEST(Clock, OleDatesOfKnownDays) {
  struct Case {
    DateTimeParts parts;
    double ole;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
      {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
      {{2000, 2, 29, 12, 0, 0, 0}, 36585.5},
      {{2024, 6, 15, 18, 0, 0, 0}, 45458.75},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},  // before day 0 the time counts away
  };
  // For -1.25 the whole part is day -1 (12-29) and the fraction 0.25 is 06:00, added away from
  // zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ole);
    EXPECT_DOUBLE_EQ(EncodeOleDate(c.parts), c.ole);
    const DateTimeParts back = DecodeOleDate(c.ole);
    EXPECT_EQ(back.year, c.parts.year);
    EXPECT_EQ(back.month, c.parts.month);
    EXPECT_EQ(back.day, c.parts.day);
    EXPECT_EQ(back.hour, c.parts.hour);
    EXPECT_EQ(back.minute, c.parts.minute);
  }
}

TEST(Clock, MillisecondsSurviveTheRoundTrip) {
  // One millisecond before a new year, so rounding up too far would change the day, and cutting
  // off a value stored slightly low would give 998.
  const DateTimeParts p{2023, 12, 31, 23, 59, 59, 999};
  const DateTimeParts back = DecodeOleDate(EncodeOleDate(p));
  EXPECT_EQ(back.day, 31);
  EXPECT_EQ(back.hour, 23);
  EXPECT_EQ(back.second, 59);
  EXPECT_EQ(back.msec, 999);
}

TEST(Clock, OleDateOfAKnownMomentFollowsTheLocalZone) {
  // 2021-03-04 05:06:07.089 UTC.
  const std::int64_t t = 1614834367;
  {
    ScopedTz tz("UTC0");
    const double d = OleDateFromUnix(t, 89);
    // 1e-9 of a day is about 0.09 ms, so an error of one millisecond fails.
    EXPECT_NEAR(d, EncodeOleDate({2021, 3, 4, 5, 6, 7, 89}), 1e-9);
    const DateTimeParts p = DecodeOleDate(d);
    EXPECT_EQ(p.hour, 5);
    EXPECT_EQ(p.msec, 89);
  }
  {
    ScopedTz tz("CST-8");  // eight hours east of UTC, no daylight saving
    const double d = OleDateFromUnix(t, 89);
    EXPECT_NEAR(d, EncodeOleDate({2021, 3, 4, 13, 6, 7, 89}), 1e-9);
  }
  {
    // POSIX counts zones west of UTC as positive: EST5 turns 05:06:07 into 00:06:07 on the same
    // day.
    ScopedTz tz("EST5");
    EXPECT_NEAR(OleDateFromUnix(t, 0), EncodeOleDate({2021, 3, 4, 0, 6, 7, 0}), 1e-9);
  }
}

TEST(Clock, NowIsTheLocalTimeOfTheSystemClock) {
  UseSystemClock();
  ScopedTz tz("CST-8");
  // Bounds read from the clock Now() reads, to the millisecond it keeps.
  // (time() reads the kernel's coarse clock, which lags by up to a tick:
  // just after a second boundary Now() is already past it.)
  auto read = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Whole milliseconds, cut off rather than rounded: 89,999,999 ns gives 89.
    return OleDateFromUnix(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000));
  };
  const double before = read();
  const double now = Now();
  const double after = read();
  EXPECT_GE(now, before - 1e-9);
  EXPECT_LE(now, after + 1e-9);
}
