/*
 * Opens a library at most once and resolves a function's address on its first call, caching it for
 * later ones.
 */
#include "lazylib.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "log.h"

namespace plat {

bool LazyLibrary::Open() {
  // A failed dlopen uses up the once_flag too, so later calls return false without retrying.
  std::call_once(once_, [this] {
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* e = dlerror();
      LogLine(std::string("lazy library: ") + soname_ + " cannot be opened (" + (e ? e : "unknown error") + ")");
    }
  });
  return handle_ != nullptr;
}

void* LazyLibrary::Find(const char* name) { return Open() ? dlsym(handle_, name) : nullptr; }

void* LazyFunctionBase::Resolve() const {
  void* p = lib_.Find(name_);
  if (!p) {
    LogLine(std::string("lazy library: ") + name_ + " of " + lib_.SoName() + " called, but the library " +
            (lib_.Open() ? "lacks it" : "is not there"));
    std::abort();
  }
  // Racing threads store the same address.
  address_.store(p, std::memory_order_release);
  return p;
}

}  // namespace plat
