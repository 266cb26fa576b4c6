// Common body of the library's factory exports: the output parameter gives up
// what it held and receives one counted reference to a new object. Failures
// stay inside the library: they are logged and the output stays nil.
#pragma once

#include <exception>
#include <string>

#include "log.h"

// The shared library's load step (uv4QuilletLib.cpp), run before its first
// object is handed out; absent where the library's code is linked into a
// program.
extern "C" __attribute__((weak, visibility("hidden"))) void v4LibraryLoad();

template <class Impl, class I>
void v4Deliver(I** out, const char* name) noexcept {
  if (v4LibraryLoad) v4LibraryLoad();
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
