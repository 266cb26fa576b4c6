// Lock wrappers of the older class library: Quillet's re-entrant wrapper
// (Lock enters the lock and hands out the inner object, Unlock leaves it),
// and for the containers that need sizing first an Init that goes to the
// inner object without taking the lock.
#pragma once

#include "uv4ThreadSafe.h"

namespace pollex {

template <class IWrapper, class IInner, class TInner>
using TsThreadSafe = Tv4ThreadSafe<IWrapper, IInner, TInner>;

template <class IWrapper, class IInner, class TInner, class... InitArgs>
class TsThreadSafeInit : public Tv4ThreadSafe<IWrapper, IInner, TInner> {
 public:
  void Init(InitArgs... Args) override { this->_Inner->Init(Args...); }
};

}  // namespace pollex
