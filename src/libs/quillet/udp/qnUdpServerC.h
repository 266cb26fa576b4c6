// The raw UDP endpoint for larger datagrams: the packet-UDP server and the
// audio/video receiver use it as their transport.
#pragma once

#include "qnUdpServer.h"

// Endpoint of __Get_qn_udp_ServerC: datagrams up to 49,152 bytes, socket
// buffers of the same size.
class Tv4QnUdpServerC final : public Tv4QnUdpServerBase {
 public:
  static constexpr int kReadBuffer = 49152;
  static constexpr int kSocketBuffer = 49152;
  Tv4QnUdpServerC() : Tv4QnUdpServerBase("Tv4QnUdpServerC", kReadBuffer, kSocketBuffer) {}
  ~Tv4QnUdpServerC() override { Shutdown(); }
};

extern "C" __attribute__((visibility("default"))) void __Get_qn_udp_ServerC(Iv4BaseudpServer** Intf);
