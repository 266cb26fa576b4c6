// Thread-safe wrappers: a re-entrant lock and the inner container, both
// owned. Lock enters the lock and hands out the inner object; Unlock leaves
// it. Callers bracket every access with the two (or hold a TqzLocked).
// The block pool's lock is always taken inside a wrapper's, never around it.
#pragma once

#include <mutex>

#include "uqzHash.h"
#include "uqzList.h"
#include "uqzQueue.h"

template <class T>
class TThreadSafe : public TqzLogObjct {
 public:
  void SetName(const AnsiString& Name) override {
    TqzLogObjct::SetName(Name);
    inner_.SetName(Name);
  }
  T* Lock() {
    mu_.lock();
    return &inner_;
  }
  void Unlock() { mu_.unlock(); }

 private:
  std::recursive_mutex mu_;
  T inner_;
};

using TThreadSafesHash = TThreadSafe<TsHash>;
using TThreadSafesMemHash = TThreadSafe<TsMemHash>;
using TThreadSafesPackList = TThreadSafe<TsPackList>;
using TThreadSafeQueue = TThreadSafe<TsQueue>;

// Holds a wrapper's lock for one scope.
template <class T>
class TqzLocked {
 public:
  explicit TqzLocked(TThreadSafe<T>& W) : w_(W), p_(W.Lock()) {}
  ~TqzLocked() { w_.Unlock(); }
  TqzLocked(const TqzLocked&) = delete;
  TqzLocked& operator=(const TqzLocked&) = delete;
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }

 private:
  TThreadSafe<T>& w_;
  T* p_;
};
