// The time a sound takes from the microphone to the loudspeaker: a tone
// written into the SDL disk driver's capture file goes through the sender,
// the class library's A/V relay and the receiver on loopback, and comes
// out of the disk driver's output file. The figure is the tone's onset in
// the output against the moment it entered the capture, the median of
// several runs. No other program makes this trip over the same relay, so
// there is no anchor to divide by and no ratio line: the figure stands on
// its own (the receiver's queue, the mixer's lead and the device buffers
// set its floor).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "net.h"
#include "umedlRecv.h"
#include "umedlSender.h"

extern "C" void __Get_avTrans_Server_Class(ImedlTrans_Server** Intf);

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr double kHz = 1000;
constexpr double kLeadIn = 0.5;  // seconds of silence before the tone
constexpr int kRuns = 5;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The first 10 ms window of the raw file (mono, 16 bits) that carries the
// tone, in samples; 0 when none yet.
std::size_t Onset(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::int16_t> w(441);
  for (std::size_t at = 0;; at += w.size()) {
    if (!f.read(reinterpret_cast<char*>(w.data()), static_cast<std::streamsize>(w.size() * 2))) return 0;
    double e = 0;
    for (const std::int16_t s : w) e += static_cast<double>(s) * s;
    if (std::sqrt(e / static_cast<double>(w.size())) > 2000) return at;
  }
}

// One trip of the tone; the latency in seconds, or a negative value when
// the tone did not come out within ten seconds.
double OneRun(const std::filesystem::path& dir) {
  const std::string in = (dir / "in.raw").string(), out = (dir / "out.raw").string();
  std::filesystem::remove(out);
  ::setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);

  ImedlTrans_Server* p = nullptr;
  __Get_avTrans_Server_Class(&p);
  auto relay = TIntf<ImedlTrans_Server>::Adopt(p);
  relay->Start(0, 0, 0, 0, 0, 0, {});
  relay->SetSenderUserID(500);

  TIntf<TmedlRecv> recv(new TmedlRecv);
  recv->Init(nullptr, nullptr, 0, 0, 0, 0);
  recv->SetUserID(1);
  recv->SetRemoteUserID(500);
  recv->SetServerIP(plat::kIpv4Loopback);
  recv->SetServerPort(relay->GetPort());
  recv->Start();
  const auto opened = Clock::now();  // the output device opens with the receiver
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  TIntf<TmedlSender> sender(new TmedlSender);
  sender->Init(2, 10, 30, 0, 0, 0, 0, 0, 0);
  sender->SetUserID(500);
  sender->SetServerIP(plat::kIpv4Loopback);
  sender->SetServerPort(relay->GetPort());
  sender->SetVolume(100);
  const auto started = Clock::now();  // the capture device opens with the sender
  sender->Start();

  std::size_t onset = 0;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while ((onset = Onset(out)) == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  sender->Stop();
  recv->Stop();
  relay->SetActive(false);
  if (onset == 0) return -1;
  return static_cast<double>(onset) / kRate - (Seconds(started - opened) + kLeadIn);
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / ("medl_latency_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // Lead-in silence, then three seconds of the tone at half of full scale.
    std::ofstream f(dir / "in.raw", std::ios::binary);
    const int total = static_cast<int>(kRate * (kLeadIn + 3));
    for (int i = 0; i < total; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const std::int16_t v = t < kLeadIn ? 0
          : static_cast<std::int16_t>(std::lrint(16384 * std::sin(2 * std::numbers::pi * kHz * t)));
      f.write(reinterpret_cast<const char*>(&v), 2);
    }
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("DUNSO_SYNTHETIC_AV", "video", 1);  // the microphone is the disk driver

  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    const double s = OneRun(dir);
    if (s < 0) {
      std::printf("run %d: the tone did not come out\n", i + 1);
      continue;
    }
    ms.push_back(s * 1000);
    std::printf("run %d: tone out %.1f ms after it went in\n", i + 1, s * 1000);
  }
  std::filesystem::remove_all(dir);
  if (ms.empty()) return 1;
  std::sort(ms.begin(), ms.end());
  std::printf("medlure audio latency: median %.0f ms of %zu runs (from %.0f to %.0f ms)\n", ms[ms.size() / 2],
              ms.size(), ms.front(), ms.back());
  return 0;
}
