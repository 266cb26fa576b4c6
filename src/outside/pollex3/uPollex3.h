// The factories of the socket DLL of the lamp-wheel client. Their objects
// are the older class library's endpoints, with its interfaces:
// - __Get_id_udp_Server2: a listener-thread endpoint (IBaseudpServer2) that
//   opens on a port the system chooses, with loss rate 0;
// - __Get_qn_udp_Server: a raw socket endpoint (IBaseudpServer).
// Each releases what *Intf held and stores one counted reference to a new
// object (nil when it could not be made).
#pragma once

#include "uPollex_Intf.h"

extern "C" void __Get_id_udp_Server2(IBaseudpServer2** Intf);
extern "C" void __Get_qn_udp_Server(IBaseudpServer** Intf);
