// Lock wrappers around the collections: Lock enters the wrapper's re-entrant
// lock and hands out the inner collection, Unlock leaves the lock.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "uQuillet_Intf.h"
#include "uv4Hash.h"
#include "uv4List.h"
#include "uv4PackList.h"
#include "uv4Queue.h"

// Pairs one collection with one recursive mutex. Use the pointer from Lock only until the matching
// Unlock: its reference keeps the collection alive longer, but no longer guards it.
template <class IWrapper, class IInner, class TInner>
class Tv4ThreadSafe : public TIntfImpl<IWrapper> {
 public:
  Tv4ThreadSafe() : _Inner(new TInner()) {}
  // A holder that releases the wrapper while still inside the lock leaves
  // it first, so the lock is never destroyed while held.
  ~Tv4ThreadSafe() override {
    if (_Owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
    // One unlock per nested Lock: a holder at depth 2 leaves twice.
    for (; _Depth > 0; --_Depth) _CS.unlock();
  }

  void Lock(IInner** Inner) override {
    _CS.lock();
    _Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++_Depth;
    // With a null Inner the lock is still taken, so Unlock is still due.
    if (!Inner) return;
    IInner* old = *Inner;
    // The new reference is taken before the old one is released, so passing a pointer that already
    // holds this collection cannot drop its count to zero in between.
    _Inner->AddRef();
    *Inner = _Inner.get();
    if (old) old->Release();
  }

  void Unlock() override {
    // Only the holder may leave; a stray Unlock is ignored.
    if (_Owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || _Depth == 0)
      return;
    // The owner is cleared while the mutex is still held; afterwards it could wipe out the id of
    // the next holder. After two Locks, the first Unlock only lowers the depth to 1.
    if (--_Depth == 0) _Owner.store(std::thread::id(), std::memory_order_relaxed);
    _CS.unlock();
  }

 protected:
  TIntf<IInner> _Inner;
  std::recursive_mutex _CS;

 private:
  // Atomic because Unlock reads it before knowing whether its thread holds _CS. Relaxed order is
  // enough, as a thread only looks for its own id.
  std::atomic<std::thread::id> _Owner{};
  int _Depth = 0;  // guarded by _CS
};

class Tv4ThreadSafeHash : public Tv4ThreadSafe<Iv4ThreadSafeHash, Iv4Hash, Tv4Hash> {};
class Tv4ThreadSafeMemHash
    : public Tv4ThreadSafe<Iv4ThreadSafeMemHash, Iv4MemHash, Tv4MemHash> {};
class Tv4ThreadSafeList : public Tv4ThreadSafe<Iv4ThreadSafeList, Iv4List, Tv4List> {};
class Tv4ThreadSafeMemList
    : public Tv4ThreadSafe<Iv4ThreadSafeMemList, Iv4MemList, Tv4MemList> {
 public:
  void Clear() override {
    // Takes _CS directly, without touching _Owner or _Depth. Since the mutex is recursive, a
    // thread already inside Lock may call this too.
    std::lock_guard lock(_CS);
    _Inner->Clear();
  }
};
class Tv4ThreadSafeQueue : public Tv4ThreadSafe<Iv4ThreadSafeQueue, Iv4Queue, Tv4Queue> {};
class Tv4ThreadSafeMemQueue
    : public Tv4ThreadSafe<Iv4ThreadSafeMemQueue, Iv4MemQueue, Tv4MemQueue> {};
class Tv4ThreadSafePackCache
    : public Tv4ThreadSafe<Iv4ThreadSafePackCache, Iv4PackCache, Tv4PackCache> {};
class Tv4ThreadSafePackList
    : public Tv4ThreadSafe<Iv4ThreadSafePackList, Iv4PackList, Tv4PackList> {};

extern "C" {
__attribute__((visibility("default"))) void __Get_ThreadSafeHash_Class(Iv4ThreadSafeHash** out);
__attribute__((visibility("default"))) void __Get_ThreadSafeMemHash_Class(
    Iv4ThreadSafeMemHash** out);
__attribute__((visibility("default"))) void __Get_ThreadSafeList_Class(Iv4ThreadSafeList** out);
__attribute__((visibility("default"))) void __Get_ThreadSafeMemList_Class(
    Iv4ThreadSafeMemList** out);
__attribute__((visibility("default"))) void __Get_ThreadSafeQueue_Class(Iv4ThreadSafeQueue** out);
__attribute__((visibility("default"))) void __Get_ThreadSafeMemQueue_Class(
    Iv4ThreadSafeMemQueue** out);
__attribute__((visibility("default"))) void __Get_ThreadSafePackCache_Class(
    Iv4ThreadSafePackCache** out);
__attribute__((visibility("default"))) void __Get_ThreadSafePackList_Class(
    Iv4ThreadSafePackList** out);
}
