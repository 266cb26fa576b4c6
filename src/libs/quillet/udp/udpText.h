// Message and log-line helpers shared by the UDP endpoints.
#pragma once

#include "types.h"

namespace udptext {

// A message written in UTF-8 in our sources, formatted, as code-page text.
AnsiString Message(const char* utf8_format, ...) __attribute__((format(printf, 1, 2)));
// Formats and sends one line to the process log.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace udptext
