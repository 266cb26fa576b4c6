/*
 * Passes the host to plat::ResolveHost and returns its answer unchanged.
 */
#include "uStr2IP.h"

#include "net.h"

Cardinal Str2IP(const AnsiString& Host) { return plat::ResolveHost(Host); }
