// A callback (code, owner) that can be changed while another thread calls
// it: a change waits until a running call has ended, so that an owner who
// sets null may free itself at once. A change made from inside the call
// itself (same thread) takes effect without waiting.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace medl {

template <class Code>
class CallbackSlot {
 public:
  void Set(Code code, void* owner) {
    if (caller_.load() == std::this_thread::get_id()) {  // we hold lock_ already
      code_ = code;
      owner_ = owner;
      return;
    }
    std::lock_guard lock(lock_);
    code_ = code;
    owner_ = owner;
  }
  bool Empty() {
    std::lock_guard lock(lock_);
    return code_ == nullptr;
  }
  template <class... A>
  void Call(A... args) {
    std::lock_guard lock(lock_);
    if (code_ == nullptr) return;
    caller_.store(std::this_thread::get_id());
    try {
      code_(owner_, args...);
    } catch (...) {
      // An owner's exception stops at the library's boundary.
    }
    caller_.store(std::thread::id());
  }

 private:
  std::mutex lock_;
  std::atomic<std::thread::id> caller_{};
  Code code_ = nullptr;
  void* owner_ = nullptr;
};

}  // namespace medl
