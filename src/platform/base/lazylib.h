// System libraries that a program may never need, opened on first use: a
// program that never plays a sound, opens a database or fetches a URL does
// not map them (nor the many libraries they bring along), so it starts
// faster and smaller.
//
// A backend declares, beside its code, the library and one LazyFunction per
// function it calls, with the function's own name and type:
//
//   constinit LazyLibrary g_curl("libcurl.so.4");
//   PLAT_LAZY_FUNCTION(g_curl, curl_easy_init);   // a LazyFunction named so
//
// inside its namespace, so that its calls (even those inside the library
// header's macros) find the lazy one, and calls Open() at each of its entry
// points, answering as for any other failure when it is false. The real
// library is then not linked at all; a call that the namespace does not
// catch fails to link rather than loading it behind our back. Both are
// constant-initialised: usable from other files' static objects.
//
// Safe from any thread.
#pragma once

#include <atomic>
#include <mutex>

namespace plat {

class LazyLibrary {
 public:
  // Constant-initialised, so that code running before main (other files'
  // static objects) finds it ready.
  constexpr explicit LazyLibrary(const char* soname) : soname_(soname) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // Opens the library, once; false (with one log line) when it cannot be
  // had. It stays open to the end of the process.
  bool Open();
  const char* SoName() const { return soname_; }
  // The address of name in the open library; nullptr when it is not open or
  // lacks the name.
  void* Find(const char* name);

 private:
  const char* soname_;
  std::once_flag once_;
  void* handle_ = nullptr;
};

class LazyFunctionBase {
 public:
  LazyFunctionBase(const LazyFunctionBase&) = delete;
  LazyFunctionBase& operator=(const LazyFunctionBase&) = delete;

 protected:
  constexpr LazyFunctionBase(LazyLibrary& lib, const char* name) : lib_(lib), name_(name) {}
  // The function's address, looked up on the first call. A call into a
  // library that cannot be opened, or that lacks the name, means the
  // caller skipped its Open() check or the installed library is not the
  // one the program was built for: that is logged and the process ends.
  void* Address() const {
    void* p = address_.load(std::memory_order_acquire);
    return p ? p : Resolve();
  }

 private:
  void* Resolve() const;

  LazyLibrary& lib_;
  const char* name_;
  mutable std::atomic<void*> address_{nullptr};
};

template <class F>
class LazyFunction;

template <class R, class... A>
class LazyFunction<R(A...)> : public LazyFunctionBase {
 public:
  constexpr LazyFunction(LazyLibrary& lib, const char* name) : LazyFunctionBase(lib, name) {}
  R operator()(A... a) const { return reinterpret_cast<R (*)(A...)>(Address())(a...); }
};

template <class R, class... A>
class LazyFunction<R(A...) noexcept> : public LazyFunction<R(A...)> {
 public:
  constexpr LazyFunction(LazyLibrary& lib, const char* name) : LazyFunction<R(A...)>(lib, name) {}
};

// C functions with a variable argument list (curl_easy_setopt): the
// arguments are passed on as given, promoted as for any such call.
template <class R, class... A>
class LazyFunction<R(A..., ...)> : public LazyFunctionBase {
 public:
  constexpr LazyFunction(LazyLibrary& lib, const char* name) : LazyFunctionBase(lib, name) {}
  template <class... V>
  R operator()(A... a, V... v) const {
    return reinterpret_cast<R (*)(A..., ...)>(Address())(a..., v...);
  }
};

template <class R, class... A>
class LazyFunction<R(A..., ...) noexcept> : public LazyFunction<R(A..., ...)> {
 public:
  constexpr LazyFunction(LazyLibrary& lib, const char* name) : LazyFunction<R(A..., ...)>(lib, name) {}
};

}  // namespace plat

// Declares the lazy function `name` of lib with the type of the global
// function of that name (the parentheses keep a function-like macro of the
// same name, as some headers have, from expanding).
#define PLAT_LAZY_FUNCTION(lib, name) constinit ::plat::LazyFunction<decltype(::name)>(name)(lib, #name)
