// Plain text put into HTML that the chat views and the games' chat show.
#pragma once

#include <string_view>

#include "types.h"

// s with &, <, >, ", ', {, }, [ and ] written as character references: no
// value can add markup, nor a placeholder that a later replacement fills.
UnicodeString HtmlText(std::u16string_view s);
