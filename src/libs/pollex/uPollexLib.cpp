// Load and unload steps of the shared library: the thread-timer manager and
// its polling thread live from load to unload. (Programs that link the
// classes statically get the manager when their first thread timer is made.)
#include "usTimer2.h"

namespace {

__attribute__((constructor)) void PollexLoad() { pollex::TsThreadTimerMng::Load(); }

__attribute__((destructor)) void PollexUnload() { pollex::TsThreadTimerMng::Unload(); }

}  // namespace
