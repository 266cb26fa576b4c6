// The 16-bit key of the gift-effect player's scrambled command line: the
// chat-room client scrambles with it and the player unscrambles with it.
#pragma once

#include "types.h"

constexpr Word kGiftEffectKey = 0x5A3C;
