// libQuillet.so loaded by handle, as a host loads a second library that
// exports the same names, and the helpers of the library tests.
#pragma once

#include <dirent.h>
#include <dlfcn.h>

#include <string>

#include "uQuillet_Intf.h"

class TQuilletSo {
 public:
  TQuilletSo() : handle_(dlopen(QUILLET_SO, RTLD_NOW | RTLD_LOCAL)) {}
  ~TQuilletSo() {
    if (handle_) dlclose(handle_);
  }
  TQuilletSo(const TQuilletSo&) = delete;
  TQuilletSo& operator=(const TQuilletSo&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  void* Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

  // A new object from the factory `name`, held by one reference.
  template <class I>
  TIntf<I> Make(const char* name) const {
    auto factory = reinterpret_cast<void (*)(I**)>(Symbol(name));
    I* p = nullptr;
    if (factory) factory(&p);
    return TIntf<I>::Adopt(p);
  }

  // Whether the library is still mapped into the process.
  static bool Loaded() {
    void* h = dlopen(QUILLET_SO, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }

 private:
  void* handle_;
};

// Threads of this process now.
inline int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}
