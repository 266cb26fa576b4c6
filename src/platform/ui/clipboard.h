// The clipboard's text, as the text controls copy, cut and paste it. On the
// GTK backend it is the desktop's clipboard; on the headless backend a text
// kept by the process, which tests set and read.
//
// GUI thread only. Reading the desktop clipboard waits for its owner (a
// nested run of the loop, as the window system's own paste does).
#pragma once

#include "types.h"

namespace plat {

// The clipboard's text; empty when it holds none.
UnicodeString ClipboardText();
void SetClipboardText(const UnicodeString& text);

}  // namespace plat
