// Datagrams of the audio/video transport: the data-packet and statistics
// parsers, the packet ring, and the relay's and receiver's handlers fed
// whole datagrams (their transports stay closed, so nothing is sent).
//
// Input: byte 0 picks the source (relay / registered / stranger), the rest
// is one datagram.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "umedlPackMng.h"
#include "umedlTrans.h"
#include "umedlTransServer.h"

struct TmedlTransProbe {
  static void Configure(TmedlTrans_Server& s) {
    std::lock_guard lock(s.lock_);
    s.relay_ip_ = 0x0100007F;
    s.relay_port_ = 7000;
    s.relays_[0] = 0x0200007F;
    s.control_ip_ = 0x0100007F;
    s.control_port_ = 7001;
  }
  static void Feed(TmedlTrans_Server& s, Cardinal ip, Word port, const Byte* b, Integer n) {
    s.OnRead(ip, port, b, n);
  }
  static void Feed(TmedlTrans_Recv& r, Cardinal ip, Word port, const Byte* b, Integer n) {
    r.OnRead(ip, port, b, n);
  }
};

namespace {

struct Objects {
  TmedlTrans_Server* relay;
  TmedlTrans_Recv* recv;
  medl::TmedlPackMng ring{400};
  Objects() {
    relay = new TmedlTrans_Server();
    relay->AddRef();
    TmedlTransProbe::Configure(*relay);
    relay->SetSenderUserID(100);
    recv = new TmedlTrans_Recv();
    recv->AddRef();
    recv->SetSenderUserID(100);
    recv->SetTarget(0, 0x0100007F, 7000);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Objects o;
  if (size == 0) return 0;
  const Byte pick = data[0];
  std::vector<Byte> buf(data + 1, data + size);  // exactly sized, so ASan sees overreads
  const Byte* b = buf.empty() ? nullptr : buf.data();
  const std::size_t n = buf.size();

  medl::TmedlTransHeader h;
  if (b && medl::ParseData(b, n, h)) {
    if (h.Size > medl::kMaxData || n != h.Size + 24u) std::abort();
    o.ring.Store(b, static_cast<int>(n));
    int len = 0;
    if (!o.ring.Get(h.Seq, len) || len != static_cast<int>(n)) std::abort();
    (void)o.ring.AllPresent();
  }
  medl::TmedlTransStats st;
  if (b && medl::ParseStats(b, n, st) && n != medl::kStatsSize) std::abort();

  if (!b) return 0;
  static const Cardinal ips[] = {0x0100007F, 0x0200007F, 0x0900007F};
  static const Word ports[] = {7000, 7001, 7002};
  const Cardinal ip = ips[pick % 3];
  const Word port = ports[(pick >> 2) % 3];
  TmedlTransProbe::Feed(*o.relay, ip, port, b, static_cast<Integer>(n));
  TmedlTransProbe::Feed(*o.recv, ip, port, b, static_cast<Integer>(n));
  return 0;
}
