// A sound travels: a tone written into the SDL disk driver's capture file
// goes through the sender, the relay and the receiver and comes out of the
// disk driver's output file; the levels follow the tone, and volume 0 and
// switched-off audio give silence.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "medl_test_util.h"
#include "net.h"
#include "umedlRecv.h"
#include "umedlSender.h"

extern "C" void __Get_avTrans_Server_Class(ImedlTrans_Server** Intf);

using namespace medltest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The sanitizers slow every step several times over; the latency bound is
// checked at its real value in the normal builds only.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kMaxLatency = 1.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kMaxLatency = 1.0;
#else
constexpr double kMaxLatency = 0.5;
#endif
#else
constexpr double kMaxLatency = 0.5;
#endif

constexpr int kRate = 44100;
constexpr double kHz = 1000;
constexpr double kLeadIn = 0.5;  // seconds of silence before the tone

double Rms(const std::int16_t* s, std::size_t n) {
  double e = 0;
  for (std::size_t i = 0; i < n; ++i) e += static_cast<double>(s[i]) * s[i];
  return n ? std::sqrt(e / static_cast<double>(n)) : 0;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

TEST(MedlSound, ToneTravelsAndLevelsFollowIt) {
  const auto dir = std::filesystem::temp_directory_path() / ("medl_sound_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "in.raw").string(), out = (dir / "out.raw").string();
  {
    // Lead-in silence, then eight seconds of the tone at half of full scale.
    std::ofstream f(in, std::ios::binary);
    const int total = static_cast<int>(kRate * (kLeadIn + 8));
    for (int i = 0; i < total; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const std::int16_t v = t < kLeadIn ? 0
          : static_cast<std::int16_t>(std::lrint(16384 * std::sin(2 * std::numbers::pi * kHz * t)));
      f.write(reinterpret_cast<const char*>(&v), 2);
    }
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  ::setenv("DUNSO_SYNTHETIC_AV", "video", 1);  // the microphone is the disk driver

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
  std::this_thread::sleep_for(200ms);

  TIntf<TmedlSender> sender(new TmedlSender);
  sender->Init(2, 10, 30, 0, 0, 0, 0, 0, 0);
  sender->SetUserID(500);
  sender->SetServerIP(plat::kIpv4Loopback);
  sender->SetServerPort(relay->GetPort());
  sender->SetVolume(100);
  const auto started = Clock::now();
  sender->Start();

  std::this_thread::sleep_for(2000ms);
  // Half of full scale: both meters near half of 8000.
  const int sendLevel = sender->GetAudioLevel(), recvLevel = recv->GetAudioLevel();
  EXPECT_NEAR(sendLevel, 4000, 400);
  EXPECT_NEAR(recvLevel, 4000, 800);
  sender->SetVolume(50);  // microphone gain
  std::this_thread::sleep_for(600ms);
  EXPECT_NEAR(sender->GetAudioLevel(), 2000, 250);
  EXPECT_NEAR(recv->GetAudioLevel(), 2000, 500);
  sender->SetVolume(100);

  const auto mute = Clock::now();
  recv->SetVolume(0);
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(recv->GetAudioLevel(), 0);
  recv->SetVolume(100);
  const auto off = Clock::now();
  recv->SetAudioEnabled(0);
  // The output file trails the clock by the device's buffer and, on a busy
  // machine, by its writer thread's turn: run on well past the last window
  // checked below (0.9 s after this point).
  std::this_thread::sleep_for(1400ms);
  EXPECT_EQ(recv->GetAudioLevel(), 0);
  sender->Stop();
  recv->Stop();

  std::vector<std::int16_t> pcm(std::filesystem::file_size(out) / 2);
  {
    std::ifstream f(out, std::ios::binary);
    f.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
  }
  auto at = [&](Clock::time_point t) { return static_cast<std::size_t>(Seconds(t - opened) * kRate); };
  ASSERT_GT(pcm.size(), at(off));
  // Onset: the first 10 ms window that carries the tone.
  std::size_t onset = 0;
  for (std::size_t i = 0; i + 441 < pcm.size(); i += 441)
    if (Rms(pcm.data() + i, 441) > 2000) {
      onset = i;
      break;
    }
  ASSERT_GT(onset, 0u) << "the tone never came out";
  const double latency = static_cast<double>(onset) / kRate - (Seconds(started - opened) + kLeadIn);
  std::printf("tone out %.0f ms after it went in\n", latency * 1000);
  EXPECT_LT(latency, kMaxLatency);
  // A steady stretch is the tone, 20 dB above everything else.
  const std::size_t steady = onset + kRate / 2;
  ASSERT_GT(pcm.size(), steady + 16384);
  EXPECT_GT(ToneMarginDb(pcm.data() + steady, 16384, kHz, kRate), 20.0);
  // Volume 0, then audio off: silence, once the sound on the way has played.
  for (auto t : {mute, off}) {
    const std::size_t from = at(t) + kRate * 4 / 10, to = at(t) + kRate * 9 / 10;
    ASSERT_GT(pcm.size(), to);
    EXPECT_LT(Rms(pcm.data() + from, to - from), 30.0);
  }
  std::filesystem::remove_all(dir);
}
