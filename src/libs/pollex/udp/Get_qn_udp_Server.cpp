/*
 * Exports the factory function that delivers a TQnUdpServer as an IBaseudpServer.
 */
#include "usQnUdpServer.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_qn_udp_Server(IBaseudpServer** out) { v4Deliver<pollex::TQnUdpServer>(out, "__Get_qn_udp_Server"); }
