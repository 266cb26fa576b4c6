/*
 * Exports the factory function that delivers a TQnudpServer2 as an IBaseudpServer2.
 */
#include "usQnUdpServer.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_qn_udp_Server2(IBaseudpServer2** out) { v4Deliver<pollex::TQnudpServer2>(out, "__Get_qn_udp_Server2"); }
