/*
 * Exports the C function that delivers a Tv4idudpServer into Intf.
 */
#include "uv4Factory.h"
#include "uv4idudpServer.h"

extern "C" __attribute__((visibility("default"))) void __Get_id_udp_Server(Iv4BaseudpServer** Intf) {
  v4Deliver<Tv4idudpServer>(Intf, "__Get_id_udp_Server");
}
