// Internal to the loop module: the backends' constructors and what they share.
#pragma once

#include <exception>
#include <memory>
#include <string_view>

#include "loop.h"

namespace plat::loop_detail {

std::unique_ptr<Loop> MakeGlibLoop(std::size_t max_timers);
std::unique_ptr<Loop> MakeManualLoop(std::size_t max_timers);

// Timer ids are unique in the process, so a stale id never stops a timer
// of another loop.
TimerId NextTimerId();

// Runs a timer or posted call; what it throws is logged and dropped (the
// loop is the boundary).
void RunGuarded(const Task& fn, std::string_view what);

}  // namespace plat::loop_detail
