// Where the platform layer and the libraries send their log lines.
//
// The programs install a sink at start-up (the UDP log sender to the local
// monitor); until then, and in tests that install nothing, lines go to
// standard error. Never pass passwords or digests here.
#pragma once

#include <string_view>

namespace plat {

using LogSink = void (*)(void* data, std::string_view text);

// Installs the process-wide sink (nullptr restores standard error).
void SetLogSink(LogSink sink, void* data);

// Sends one line through the current sink. Safe from any thread.
void LogLine(std::string_view text);

}  // namespace plat
