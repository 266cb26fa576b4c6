/*
 * Exports the C entry point that hands out a TBufferEnc as Iv4BufferEnc.
 */
#include "Get_BufferEnc_Class.h"
#include "uBufferEnc.h"
#include "uv4Factory.h"

extern "C" __attribute__((visibility("default"))) void __Get_BufferEnc_Class(Iv4BufferEnc** out) {
  v4Deliver<TBufferEnc>(out, "__Get_BufferEnc_Class");
}
