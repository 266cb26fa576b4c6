// Whether a local port is taken: a probe socket of the kind is bound to the
// port on every address (a TCP probe also listens) and closed again at once.
//
// The probe asks for no address reuse: with it, a UDP port that another
// socket holds with reuse on would bind a second time and read as free.
// Port 0 always reads as free (the system picks a port for it).
#pragma once

#include <cstdint>

namespace plat {

bool UdpPortInUse(std::uint16_t port);
bool TcpPortInUse(std::uint16_t port);

}  // namespace plat
