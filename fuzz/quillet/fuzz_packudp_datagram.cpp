// Received datagrams of the packet-UDP server. The input is a plain
// datagram (byte 0 its seed) preceded by one byte choosing the source among
// a few addresses; the harness scrambles it as a sender would, so the
// fuzzer reaches the header checks, acknowledgements and reassembly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "uBufferEnc.h"
#include "uv4PackUdpServer.h"

namespace {

class TSinkUdp : public TIntfImpl<Iv4BaseudpServer> {
 public:
  Word GetPort() override { return 4000; }
  void SetPort(Word) override {}
  void SetActive(Boolean v) override { active_ = v; }
  Boolean GetActive() override { return active_; }
  void SetOnRead(TOnUdpRead c, void* d) override {
    cb = c;
    data = d;
  }
  void GetOnRead(TOnUdpRead& c, void*& d) override {
    c = cb;
    d = data;
  }
  void Send(Cardinal, Word, const void*, Integer) override {}
  TOnUdpRead cb = nullptr;
  void* data = nullptr;

 private:
  bool active_ = false;
};

struct THarness {
  TIntf<Tv4PackUdpServer> server = MakeIntf<Tv4PackUdpServer>(Tv4PackUdpServer::TWorkMode::Manual);
  TIntf<TSinkUdp> udp = MakeIntf<TSinkUdp>();
  std::size_t delivered = 0;
  THarness() {
    server->OpenOn(udp, 100, 15);
    server->SetOnPack([](void* h, Cardinal, Word, const void* buf, Integer size) {
      // Touch every byte handed out.
      const auto* b = static_cast<const std::uint8_t*>(buf);
      std::size_t sum = 0;
      for (Integer i = 0; i < size; ++i) sum += b[i];
      static_cast<THarness*>(h)->delivered += sum & 1;
    }, this);
    server->SetActive(true);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static THarness h;
  if (size < 2) return 0;
  const Cardinal ip = 0x0100007Fu + (static_cast<Cardinal>(data[0] & 3) << 24);
  const Word port = static_cast<Word>(1000 + (data[0] >> 6));
  std::vector<std::uint8_t> dg(data + 1, data + size);
  BufferEncode(TBufferEncKey::Default(), dg[0], dg.data() + 1, static_cast<std::int32_t>(dg.size() - 1));
  h.udp->cb(h.udp->data, ip, port, dg.data(), static_cast<Integer>(dg.size()));
  return 0;
}
