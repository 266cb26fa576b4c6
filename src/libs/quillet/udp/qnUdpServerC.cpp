/*
 * Exports the factory function for the 48 KB raw UDP endpoint.
 */
#include "qnUdpServerC.h"

#include "uv4Factory.h"

extern "C" __attribute__((visibility("default"))) void __Get_qn_udp_ServerC(Iv4BaseudpServer** Intf) {
  v4Deliver<Tv4QnUdpServerC>(Intf, "__Get_qn_udp_ServerC");
}
