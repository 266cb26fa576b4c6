// Datagrams as the SOCKS5 relay might send them: the header check must
// never read past the datagram, and a datagram it takes must come out as
// exactly the bytes behind the 10-byte header.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qnUdpServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Byte> buf(data, data + size);  // exactly sized, so ASan sees overreads
  Cardinal ip = 0;
  Word port = 0;
  const int n = v4RelayUnwrap(buf.data(), buf.size(), ip, port);
  if (n < 0) return 0;
  if (size < 10 || static_cast<std::size_t>(n) != size - 10) std::abort();
  if (std::memcmp(buf.data(), data + 10, static_cast<std::size_t>(n)) != 0) std::abort();
  if (data[3] != 1 || data[2] != 0) std::abort();
  return 0;
}
