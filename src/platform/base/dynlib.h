// A shared library opened by handle, for the factories a program takes from
// a second library whose names it already has from the first (each library
// keeps its symbols to itself: RTLD_LOCAL).
//
// The handle closes with the object; a caller that hands out objects made
// by the library keeps the object alive as long as they live.
#pragma once

#include <string>

namespace plat {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the file at path (UTF-8), binding all its symbols now. False, with
  // the loader's message in Error(), when it cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }

  // Address of the exported name; nullptr when the library lacks it.
  void* Symbol(const char* name) const;
  // The same, as a function pointer of type F.
  template <class F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace plat
