// For tests that load and unload our libraries by handle. Some libraries
// under ours allocate tables once and keep them referenced only from their
// own data: the picture library under cairo, and the sound and input
// library. When the last library of ours that needs them is unloaded, they
// are unloaded too and those tables look leaked to the leak checker,
// although nothing of ours holds them. Loading them once for the whole
// process, never to be unloaded, keeps the tables reachable. Include in
// exactly one source of a test.
#pragma once

#include <dlfcn.h>

namespace keep_loaded {
inline const bool kept = [] {
  for (const char* name : {"libpixman-1.so.0", "libSDL2-2.0.so.0"})
    dlopen(name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  return true;
}();
}  // namespace keep_loaded
