// Message and log-line helpers shared by the UDP endpoints.
#pragma once

#include <exception>
#include <string>

#include "log.h"
#include "types.h"

namespace udptext {

// A message written in UTF-8 in our sources, formatted, as code-page text.
AnsiString Message(const char* utf8_format, ...) __attribute__((format(printf, 1, 2)));
// Formats and sends one line to the process log.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace udptext

// Body of the endpoint factories: the output parameter gives up what it
// held and receives one counted reference to a new object; a failure is
// logged and leaves it nil.
template <class Impl, class I>
void v4DeliverUdp(I** out, const char* name) noexcept {
  if (!out) return;
  I* old = *out;
  *out = nullptr;
  if (old) old->Release();
  try {
    I* p = new Impl();
    p->AddRef();
    *out = p;
  } catch (const std::exception& e) {
    plat::LogLine(std::string(name) + " Error " + e.what());
  } catch (...) {
    plat::LogLine(std::string(name) + " Error");
  }
}
