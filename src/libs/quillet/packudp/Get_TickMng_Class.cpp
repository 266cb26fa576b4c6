/*
 * Exports the C entry point that delivers Tv4TickMng as Iv4TickMng.
 */
#include "uv4Factory.h"
#include "uv4TickMng.h"

extern "C" __attribute__((visibility("default"))) void __Get_TickMng_Class(Iv4TickMng** out) {
  v4Deliver<Tv4TickMng>(out, "__Get_TickMng_Class");
}
