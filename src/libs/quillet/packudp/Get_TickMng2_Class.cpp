/*
 * Exports the C entry point that delivers Tv4TickMng2 as Iv4TickMng2.
 */
#include "uv4Factory.h"
#include "uv4TickMng.h"

extern "C" __attribute__((visibility("default"))) void __Get_TickMng2_Class(Iv4TickMng2** out) {
  v4Deliver<Tv4TickMng2>(out, "__Get_TickMng2_Class");
}
