// Tick counters: a millisecond tick that never repeats and a microsecond
// stopwatch.
#pragma once

#include "uQuillet_Intf.h"

class Tv4TickMng : public TIntfImpl<Iv4TickMng> {
 public:
  Tv4TickMng();
  // The system tick, or the last value plus 1 when the tick has not moved
  // on. Compared with wrap, so the count runs on across the 49.7-day wrap.
  Cardinal GetTick() override;

 private:
  Cardinal last_;
};

class Tv4TickMng2 : public TIntfImpl<Iv4TickMng2> {
 public:
  Tv4TickMng2();
  Int64 Elapsed() override;  // microseconds since creation or Restart
  Int64 GetTicksPerUs() override;
  void Restart() override;

 private:
  Int64 start_;
  Int64 ticks_per_us_;
};

extern "C" __attribute__((visibility("default"))) void __Get_TickMng_Class(Iv4TickMng** out);
extern "C" __attribute__((visibility("default"))) void __Get_TickMng2_Class(Iv4TickMng2** out);
