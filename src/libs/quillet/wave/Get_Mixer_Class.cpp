/*
 * Hands out the mixer object through an exported factory function.
 */
#include "uv4Factory.h"
#include "uv4Mixer.h"
#include "uv4WaveExports.h"

V4_EXPORT void __Get_Mixer_Class(Iv4Mixer** Intf) { v4Deliver<TMixer>(Intf, "__Get_Mixer_Class"); }
