/*
 * Hands out a Tv4QnUdpServerC through v4DeliverUdp under a C name.
 */
#include "qnUdpServerC.h"

#include "udpText.h"

extern "C" __attribute__((visibility("default"))) void __Get_qn_udp_ServerC(Iv4BaseudpServer** Intf) {
  v4DeliverUdp<Tv4QnUdpServerC>(Intf, "__Get_qn_udp_ServerC");
}
