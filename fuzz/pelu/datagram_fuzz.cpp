// Raw datagrams into the lamp-wheel layer's receive path. The input is a
// run of records: one byte choosing the sender (4 addresses x 4 ports), a
// 16-bit little-endian length, then the datagram in clear, which is
// scrambled under its own key byte before delivery, so the decoder hands
// the fuzzer's bytes to the handlers. Between records the virtual clock
// moves on, so sweeps and resends run too. Every message the callback gets
// is read to its end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "clock.h"
#include "intf.h"
#include "net.h"
#include "uPollex_Intf.h"
#include "uSimpleEnc.h"
#include "uqzStartup.h"
#include "uqzudp_Server.h"

namespace {

// A socket that keeps nothing: what the layer sends (acknowledgements, log
// lines, statistics) is dropped; received datagrams are handed in by hand.
class TNullSocket : public TIntfImpl<IBaseudpServer2> {
 public:
  Word GetPort() override { return active_ ? 40000 : 0; }
  void SetPort(Word) override {}
  void SetActive(Boolean Value) override { active_ = Value; }
  Boolean GetActive() override { return active_; }
  void SetOnRead(TOnUdpRead2 Callback, void* Data) override {
    cb_ = Callback;
    data_ = Data;
  }
  void SetLossRate(Integer) override {}
  void SetBindIP(const char*) override {}
  void Send(Cardinal, Word, const void*, Integer) override {}
  void Receive(Cardinal IP, Word Port, std::uint8_t* Buf, Integer Size) {
    if (active_ && cb_) cb_(data_, this, IP, Port, Buf, Size);
  }

 private:
  bool active_ = false;
  TOnUdpRead2 cb_ = nullptr;
  void* data_ = nullptr;
};

volatile std::uint32_t g_sink;

void OnPack(void*, Cardinal, Word, const void* Buf, Integer Size) {
  const auto* p = static_cast<const std::uint8_t*>(Buf);
  std::uint32_t s = 0;
  for (Integer i = 0; i < Size; ++i) s += p[i];
  g_sink = g_sink + s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TqzStartup* startup = [] {
    plat::UseVirtualClock(1000);
    TqzStartup::TOptions o;
    o.PoolCapacity = 200000;
    o.LogPort = 9;  // discard
    return new TqzStartup(o);
  }();
  (void)startup;
  TIntf<TNullSocket> sock(new TNullSocket);
  {
    TqzudpServer srv(TqzudpServer::TWorkMode::Manual);
    srv.InitOn(sock, 200);
    srv.SetOnPack(&OnPack, nullptr);
    srv.SetActive(true);
    TSimpleEnc enc;
    std::vector<std::uint8_t> buf(8092);
    std::size_t at = 0;
    while (at + 3 <= size) {
      const std::uint8_t who = data[at];
      std::size_t len = static_cast<std::size_t>(data[at + 1] | data[at + 2] << 8);
      at += 3;
      if (len > size - at) len = size - at;
      if (len > buf.size()) len = buf.size();
      std::memcpy(buf.data(), data + at, len);
      at += len;
      if (len >= 2) enc.Encode(buf[0], buf.data() + 1, static_cast<Integer>(len - 1));
      const Cardinal ip = plat::MakeIpv4(10, 0, 0, static_cast<std::uint8_t>(1 + (who & 3)));
      sock->Receive(ip, static_cast<Word>(1000 + ((who >> 2) & 3)), buf.data(), static_cast<Integer>(len));
      plat::AdvanceVirtualClock(static_cast<std::uint64_t>(who >> 4) * 10000);
      srv.WorkPass();
    }
  }
  return 0;
}
