/*
 * Exports the C function that delivers a Tv4QnUdpServer into Intf.
 */
#include "qnUdpServer.h"
#include "uv4Factory.h"

extern "C" __attribute__((visibility("default"))) void __Get_qn_udp_Server(Iv4BaseudpServer** Intf) {
  v4Deliver<Tv4QnUdpServer>(Intf, "__Get_qn_udp_Server");
}
