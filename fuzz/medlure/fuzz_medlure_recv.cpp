// Input: records of [u16 length, little-endian][that many bytes], each one
// transport frame as the A/V receiver hands it over; time moves 7 ms per
// record so that waits run out. After the records the decode step runs.
#include <cstddef>
#include <cstdint>

#include "umedlRecv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TIntf<TmedlRecv> recv(new TmedlRecv);
  std::uint32_t now = 1000;
  std::size_t at = 0;
  while (size - at >= 2) {
    const std::size_t len = data[at] | data[at + 1] << 8;
    at += 2;
    if (len > size - at) break;
    TmedlRecv::FeedForTest(*recv, data + at, static_cast<int>(len), now);
    at += len;
    now += 7;
    TmedlRecv::DecodePendingForTest(*recv);
  }
  // Whatever waits is given up, and the stream starts afresh next time.
  TmedlRecv::FeedForTest(*recv, nullptr, 0, now + 10000);
  TmedlRecv::DecodePendingForTest(*recv);
  recv->SetRemoteUserID(1);
  recv->SetRemoteUserID(0);
  return 0;
}
