// Load and unload steps of the shared library: the helper object (folder,
// function object, log line) lives from load to unload.
#include "uBrindleExports.h"

namespace {

__attribute__((constructor)) void BrindleLoad() { brindle::V2Load(); }

__attribute__((destructor)) void BrindleUnload() { brindle::V2Unload(); }

}  // namespace
