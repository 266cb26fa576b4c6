// Host name or dotted address to an IPv4 address in network byte order.
#pragma once

#include "types.h"

// The first IPv4 address the resolver gives; 0 when the name does not
// resolve.
Cardinal Str2IP(const AnsiString& Host);
