// The boundary of a room part's work started by the user (a button, a
// cell, a slider): what the work throws is logged as "<part>: <name>:
// <reason>" and goes no further, so a failing handler never unwinds into
// the scene or the loop. GUI thread only.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "log.h"

class TvgObject;

namespace roomguard {

template <class F>
void Run(const char* Part, const char* Name, F&& Work) {
  try {
    Work();
  } catch (const std::exception& e) {
    plat::LogLine(std::string(Part) + ": " + Name + ": " + e.what());
  } catch (...) {
    plat::LogLine(std::string(Part) + ": " + Name + ": unknown exception");
  }
}

// A scene object's handler running Work within the boundary.
inline std::function<void(TvgObject*)> Action(const char* Part, const char* Name, std::function<void()> Work) {
  return [Part, Name, Work = std::move(Work)](TvgObject*) { Run(Part, Name, Work); };
}

}  // namespace roomguard
