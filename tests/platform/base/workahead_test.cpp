// Work done ahead on helper threads: every item is made once, by a helper
// or by the taker, and handed over once; helpers make items before they
// are asked for; a failed item is taken as none; a set dropped while its
// helpers work stops them.
#include "workahead.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kItems = 40;

// Counts how often an item's maker runs. The maker captures this object by pointer, so a Counted
// must be declared before the set that uses it and outlive it, as both tests here arrange.
struct Counted {
  std::array<std::atomic<int>, kItems> Made{};
  plat::WorkAhead<std::string>::Maker Maker() {
    return [this](std::size_t i) {
      Made[i].fetch_add(1);
      // The count is raised before the throw, so item 13 shows 1 after its failed try. A second
      // try would show as 2.
      if (i == 13) throw std::runtime_error("unlucky");
      return "item " + std::to_string(i);
    };
  }
};

TEST(WorkAhead, EveryItemIsMadeOnceAndHandedOverOnce) {
  // With no helpers the taker has to make the items itself; with three, helpers and taker compete
  // for them. The results must be the same.
  for (unsigned helpers : {0u, 3u}) {
    for (bool backwards : {false, true}) {
      SCOPED_TRACE("helpers " + std::to_string(helpers) + (backwards ? " backwards" : " forwards"));
      Counted c;
      {
        plat::WorkAhead<std::string> ahead(kItems, c.Maker(), helpers);
        ASSERT_EQ(ahead.Count(), kItems);
        for (std::size_t k = 0; k < kItems; ++k) {
          // Going backwards, k = 0 takes item 39 first, so the taker starts at the far end of the
          // set.
          const std::size_t i = backwards ? kItems - 1 - k : k;
          EXPECT_EQ(ahead.Take(i), i == 13 ? std::string() : "item " + std::to_string(i));
          EXPECT_EQ(ahead.Take(i), "") << "handed over once: " << i;
          EXPECT_FALSE(ahead.Ready(i));
        }
        EXPECT_EQ(ahead.Take(kItems), "");
      }
      // Counts are read after the set is gone, so work that its helpers began without being asked
      // is included.
      for (std::size_t i = 0; i < kItems; ++i) EXPECT_EQ(c.Made[i].load(), 1) << i;
    }
  }
}

TEST(WorkAhead, HelpersMakeTheItemsBeforeTheyAreAskedFor) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: no helpers";
  Counted c;
  plat::WorkAhead<std::string> ahead(kItems, c.Maker(), 2);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto allReady = [&] {
    for (std::size_t i = 0; i < kItems; ++i)
      if (!ahead.Ready(i)) return false;
    return true;
  };
  while (!allReady() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(allReady());
  EXPECT_EQ(ahead.Take(13), "") << "the failed item";
  EXPECT_EQ(ahead.Take(7), "item 7");
  for (std::size_t i = 0; i < kItems; ++i) EXPECT_EQ(c.Made[i].load(), 1) << i;
}

TEST(WorkAhead, AHelperOutlivesAJobThatThrows) {
  if (plat::HelperThreads() == 0) GTEST_SKIP() << "one processor: no helpers";
  // One failing job more than there are helpers: with 3 helpers, 4 jobs. If a throw ended its
  // thread, none would be left to run the job that sets ran.
  for (unsigned i = 0; i < plat::HelperThreads() + 1; ++i)
    ASSERT_TRUE(plat::PostHelperWork([] { throw std::runtime_error("a failing job"); }));
  std::atomic<bool> ran{false};
  ASSERT_TRUE(plat::PostHelperWork([&ran] { ran = true; }));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ran && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(ran) << "the helpers still take work";
}

TEST(WorkAhead, ASetDroppedWhileItsHelpersWorkStopsThem) {
  constexpr std::size_t kSlow = 200;
  std::atomic<int> made{0};
  {
    plat::WorkAhead<int> ahead(
        kSlow,
        [&made](std::size_t i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          made.fetch_add(1);
          return static_cast<int>(i) + 1;
        },
        3);
    // The last item, index 199, is taken first and returns 200, which equals kSlow. The set is
    // then dropped with most of the work still undone.
    EXPECT_EQ(ahead.Take(kSlow - 1), static_cast<int>(kSlow));
  }
  // Making all 200 items would cost a full second of sleeping, shared by three helpers and the
  // taker, so the count stays below 200 only if dropping the set ends the work early.
  EXPECT_LT(made.load(), static_cast<int>(kSlow)) << "the helpers stopped with the set";
}

}  // namespace
