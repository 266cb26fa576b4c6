/*
 * Checks the tick sources and the byte buffers through the interfaces their factory functions hand
 * out. The tick test drives a virtual clock, so its values are exact, while the elapsed-time test
 * only sets bounds. The buffer tests follow a block through being set or appended to, read and
 * cleared, including lengths of zero and below and the size limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clock.h"
#include "uv4Bufer.h"
#include "uv4TickMng.h"

namespace {

TEST(TickMng, NeverRepeatsWithinAMillisecondNorAtTheWrap) {
  plat::UseVirtualClock(0xFFFFFFFFull - 1);  // tick 0xFFFFFFFE
  TIntf<Iv4TickMng> t;
  __Get_TickMng_Class(t.put());
  ASSERT_TRUE(t);
  // The clock stands still during these three calls, so each result is one more than the last, and
  // the first is already one above the clock's 0xFFFFFFFE.
  const Cardinal a = t->GetTick();
  const Cardinal b = t->GetTick();
  const Cardinal c = t->GetTick();  // T, T+1, T+2 (the last one wrapped)
  EXPECT_EQ(a, 0xFFFFFFFFu);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(c, 1u);
  // Past the wrap the system tick takes over again instead of crawling.
  plat::AdvanceVirtualClock(50);
  // 0xFFFFFFFE + 50 is 48 in 32 bits. That is ahead of the last tick, 1, so the clock's own value
  // is returned.
  EXPECT_EQ(t->GetTick(), 48u);
  EXPECT_EQ(t->GetTick(), 49u);
  // The virtual clock was switched on by a free function and no object here ends it, so it has to
  // be put back by hand for later tests.
  plat::UseSystemClock();
}

TEST(TickMng2, ElapsedCountsMicrosecondsAndNeverGoesDown) {
  TIntf<Iv4TickMng2> s;
  __Get_TickMng2_Class(s.put());
  EXPECT_EQ(s->GetTicksPerUs(), 1000);
  s->Restart();
  Int64 last = s->Elapsed();
  EXPECT_LT(last, 100000);
  for (int i = 0; i < 1000; ++i) {
    const Int64 e = s->Elapsed();
    // Equal readings are allowed, since two calls can fall within the same microsecond.
    ASSERT_GE(e, last);
    last = e;
  }
}

TEST(BuferReader, ReadsAPrivateCopyInPieces) {
  TIntf<Iv4BuferReader> r;
  __Get_BuferReader_Class(r.put());
  char src[] = "abcdefg";
  r->SetBuffer(src, 7);
  src[0] = 'X';  // the reader holds its own copy
  EXPECT_EQ(r->GetSize(), 7);
  char out[16] = {};
  EXPECT_EQ(r->Read(out, 3), 3);
  EXPECT_EQ(std::string(out, 3), "abc");
  EXPECT_EQ(r->Read(out, 10), 4);  // the rest
  EXPECT_EQ(std::string(out, 4), "defg");
  EXPECT_EQ(r->Read(out, 10), 0);
  r->SetBuffer("xyz", 3);  // replaces, position starts again
  EXPECT_EQ(r->Read(out, 2), 2);
  EXPECT_EQ(std::string(out, 2), "xy");
  r->SetBuffer("q", 0);
  EXPECT_EQ(r->Read(out, 2), 0);
  EXPECT_EQ(r->GetSize(), 0);
  // A negative length empties the reader just as zero does.
  r->SetBuffer("q", -4);
  EXPECT_EQ(r->Read(out, 2), 0);
  r->Clear();
  EXPECT_EQ(r->GetSize(), 0);
}

TEST(BuferWrite, AppendsAndRefusesBeyondTheLargestBlock) {
  TIntf<Iv4BuferWrite> w;
  __Get_BuferWrite_Class(w.put());
  EXPECT_EQ(w->GetBuffer(), nullptr);
  w->Write("ab", 2);
  w->Write("cde", 3);
  EXPECT_EQ(w->GetSize(), 5);
  EXPECT_EQ(std::string(static_cast<char*>(w->GetBuffer()), 5), "abcde");
  w->Clear();
  EXPECT_EQ(w->GetSize(), 0);
  EXPECT_EQ(w->GetBuffer(), nullptr);
  // Many small appends across the manager's size classes stay intact.
  std::string want;
  // The pieces grow from 2 bytes ("0,") to 6 ("19999,"), 108,890 bytes in all.
  for (int i = 0; i < 20000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    w->Write(piece.data(), static_cast<Integer>(piece.size()));
    want += piece;
  }
  ASSERT_EQ(w->GetSize(), static_cast<Integer>(want.size()));
  EXPECT_EQ(std::string(static_cast<char*>(w->GetBuffer()), want.size()), want);
  w->Clear();
  std::string big(v4BuferMaxSize - 1, 'b');
  w->Write(big.data(), static_cast<Integer>(big.size()));
  w->Write("xy", 2);  // would pass 52,428,800: refused, nothing changes
  EXPECT_EQ(w->GetSize(), v4BuferMaxSize - 1);
  // The limit itself is allowed: one more byte lands exactly on it, where the two above would have
  // ended one past it.
  w->Write("z", 1);
  EXPECT_EQ(w->GetSize(), v4BuferMaxSize);
  EXPECT_EQ(static_cast<char*>(w->GetBuffer())[v4BuferMaxSize - 1], 'z');
}

}  // namespace
