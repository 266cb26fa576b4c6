/*
 * Exports the factory function that delivers a TsidudpServer2 as an IBaseudpServer2.
 */
#include "usidudpServer.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_id_udp_Server2(IBaseudpServer2** out) { v4Deliver<pollex::TsidudpServer2>(out, "__Get_id_udp_Server2"); }
