// Texts shown when a hall or room login is refused.
#pragma once

#include "types.h"

constexpr Integer kLoginErrorCount = 14;

// The refusal text of error code Code (1..14); other codes give a general
// text that names the code.
UnicodeString LoginErrorText(Integer Code);
