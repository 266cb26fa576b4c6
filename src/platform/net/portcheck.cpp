/*
 * Each check tries to claim the port and reads any failure as taken, so an error unrelated to the
 * port, such as running out of descriptors, also answers true.
 */
#include "portcheck.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net.h"

namespace plat {

bool UdpPortInUse(std::uint16_t port) {
  if (port == 0) return false;
  UdpSocket probe;
  return probe.Open({.bind_ip = kIpv4Any, .port = port, .reuse_address = false}) != 0;
}

bool TcpPortInUse(std::uint16_t port) {
  if (port == 0) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // no probe: the port cannot be shown free
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  // listen runs only once bind has succeeded.
  const bool taken =
      ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0;
  ::close(fd);
  return taken;
}

}  // namespace plat
