/*
 * Exports the factory function that delivers a TsidudpServer as an IBaseudpServer.
 */
#include "usidudpServer.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_id_udp_Server(IBaseudpServer** out) { v4Deliver<pollex::TsidudpServer>(out, "__Get_id_udp_Server"); }
