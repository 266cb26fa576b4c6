// Pieces the library's four UDP endpoints share: the simulated loss of the
// second-generation endpoints, the stored receive callback, the dotted bind
// address and the endpoints' log line.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "net.h"
#include "uPollex_Intf.h"

namespace pollex {

// Simulated loss: while the rate is above 0, every send draws Random(100)
// from a generator of the endpoint's own and is dropped when the draw is
// below the rate. The generator is seeded when the endpoint is made, so a
// test that gives the seed knows which sends go. Draws are serialized, so
// sends may come from several threads.
class TsLossRate {
 public:
  explicit TsLossRate(std::uint32_t Seed) : FGen(Seed) {}

  void SetRate(Integer Percent) { FRate.store(Percent, std::memory_order_relaxed); }
  Integer GetRate() const { return FRate.load(std::memory_order_relaxed); }
  // True when the next send is to be dropped.
  bool DropNext();

  // Random(100) from one output of the generator: the output scaled to
  // 0 .. 99 by multiplying with 100 and keeping the upper 32 bits.
  static Integer Draw(std::mt19937& Gen) {
    return static_cast<Integer>((static_cast<std::uint64_t>(Gen()) * 100u) >> 32);
  }
  // A seed from the system's random source, for endpoints made without one.
  static std::uint32_t RandomSeed();

 private:
  std::atomic<Integer> FRate{0};
  std::mutex FLock;
  std::mt19937 FGen;
};

// The receive callback and its user data, read on the receive thread while
// the owner may change them.
template <class TCallback>
class TsCallbackSlot {
 public:
  void Set(TCallback Callback, void* Data) {
    std::lock_guard lock(FLock);
    FCallback = Callback;
    FData = Data;
  }
  void Get(TCallback& Callback, void*& Data) {
    std::lock_guard lock(FLock);
    Callback = FCallback;
    Data = FData;
  }

 private:
  std::mutex FLock;
  TCallback FCallback = nullptr;
  void* FData = nullptr;
};

// The address a dotted bind text names: 0 for a nil or empty text (every
// address), nothing for text that is not an IPv4 address.
std::optional<plat::Ipv4> BindAddressOf(const char* Text);

// Formats and writes one log line of an endpoint.
void UdpLog(const char* Format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pollex
