// Where the client's windows get their codec objects: the codec library's
// factories unless a test puts its own in place. GUI thread only.
#pragma once

#include <functional>

#include "intf.h"
#include "umedl_Intf.h"

struct TMedlFactories {
  std::function<TIntf<Imedl_Recv>()> NewRecv;
  std::function<TIntf<Imedl_Sender>()> NewSender;
  // The number of cameras on the system.
  std::function<Integer()> VideoDeviceCount;
};

// The factories in use (the codec library's by default).
TMedlFactories& MedlFactories();
// Puts the codec library's factories back.
void ResetMedlFactories();
