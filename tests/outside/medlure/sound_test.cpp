// A sound travels: a tone written into the SDL disk driver's capture file
// goes through the sender, the relay and the receiver and comes out of the
// disk driver's output file; the levels follow the tone, and volume 0 and
// switched-off audio give silence. Every place in the output is found in
// the output itself (its length when something changed), so a slow machine
// only makes the test take longer; the time the tone takes to come out is
// bench/medlure's figure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <thread>

#include "medl_test_util.h"
#include "net.h"
#include "umedlRecv.h"
#include "umedlSender.h"

extern "C" void __Get_avTrans_Server_Class(ImedlTrans_Server** Intf);

using namespace medltest;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 44100;
constexpr double kHz = 1000;
constexpr double kLeadIn = 0.5;  // seconds of silence before the tone
// Sound already on its way when the volume changes (the receiver's queue,
// the mixer's lead and the device's buffer) still plays: silence is looked
// for from this many samples after the change.
constexpr std::size_t kOnTheWay = kRate * 4 / 10;
// Each silence window is this long.
constexpr std::size_t kWindow = kRate / 2;

double Rms(const std::int16_t* s, std::size_t n) {
  double e = 0;
  for (std::size_t i = 0; i < n; ++i) e += static_cast<double>(s[i]) * s[i];
  return n ? std::sqrt(e / static_cast<double>(n)) : 0;
}

// Samples of a raw file (mono, 16 bits) as far as it is written.
std::vector<std::int16_t> ReadPcm(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return {};
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(f.tellg()) / 2);
  f.seekg(0);
  f.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
  pcm.resize(static_cast<std::size_t>(f.gcount()) / 2);
  return pcm;
}

// The tone's onset: the first 10 ms window that carries it; 0 when none.
std::size_t Onset(const std::vector<std::int16_t>& pcm) {
  for (std::size_t i = 0; i + 441 < pcm.size(); i += 441)
    if (Rms(pcm.data() + i, 441) > 2000) return i;
  return 0;
}

// Waits (polling) until done, at most `most`; false when it ran out.
bool Until(const std::function<bool()>& done, std::chrono::seconds most) {
  const auto end = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace

TEST(MedlSound, ToneTravelsAndLevelsFollowIt) {
  const auto dir = std::filesystem::temp_directory_path() / ("medl_sound_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "in.raw").string(), out = (dir / "out.raw").string();
  {
    // Lead-in silence, then a minute of the tone at half of full scale
    // (more than the slowest run takes).
    std::ofstream f(in, std::ios::binary);
    const int total = static_cast<int>(kRate * (kLeadIn + 60));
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
  // Samples in the output file so far (mono, 16 bits).
  const auto written = [&] {
    std::error_code ec;
    const auto n = std::filesystem::file_size(out, ec);
    return ec ? std::size_t{0} : static_cast<std::size_t>(n / 2);
  };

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
  // The output device opens with the receiver.
  ASSERT_TRUE(Until([&] { return written() > 0; }, 30s)) << "the output file was never written";

  TIntf<TmedlSender> sender(new TmedlSender);
  sender->Init(2, 10, 30, 0, 0, 0, 0, 0, 0);
  sender->SetUserID(500);
  sender->SetServerIP(plat::kIpv4Loopback);
  sender->SetServerPort(relay->GetPort());
  sender->SetVolume(100);
  sender->Start();

  // Half of full scale: both meters come to about half of 8000.
  int sendLevel = 0, recvLevel = 0;
  const auto levels = [&](int want, int sendSlack, int recvSlack) {
    return Until([&] {
      sendLevel = sender->GetAudioLevel();
      recvLevel = recv->GetAudioLevel();
      return std::abs(sendLevel - want) <= sendSlack && std::abs(recvLevel - want) <= recvSlack;
    }, 30s);
  };
  EXPECT_TRUE(levels(4000, 400, 800)) << "sent " << sendLevel << ", received " << recvLevel;
  // The tone has come out, with its steady stretch (from half a second in),
  // before anything changes.
  constexpr std::size_t kSteady = kRate / 2, kSteadyLength = 16384;
  ASSERT_TRUE(Until([&] {
    const std::size_t onset = Onset(ReadPcm(out));
    return onset > 0 && written() >= onset + kSteady + kSteadyLength;
  }, 30s)) << "the tone never came out";
  sender->SetVolume(50);  // microphone gain
  EXPECT_TRUE(levels(2000, 250, 500)) << "sent " << sendLevel << ", received " << recvLevel;
  sender->SetVolume(100);

  // Volume 0: the meter drops to 0, and the output runs on past the window
  // checked below.
  const std::size_t mute = written();
  recv->SetVolume(0);
  EXPECT_TRUE(Until([&] { return recv->GetAudioLevel() == 0 && written() >= mute + kOnTheWay + kWindow; }, 30s))
      << "level " << recv->GetAudioLevel() << ", " << written() - mute << " samples since the volume went to 0";
  // Volume back, audio off at once: the same again.
  recv->SetVolume(100);
  const std::size_t off = written();
  recv->SetAudioEnabled(0);
  EXPECT_TRUE(Until([&] { return written() >= off + kOnTheWay + kWindow; }, 30s))
      << written() - off << " samples since the audio went off";
  EXPECT_EQ(recv->GetAudioLevel(), 0);
  sender->Stop();
  recv->Stop();

  const std::vector<std::int16_t> pcm = ReadPcm(out);
  // A steady stretch is the tone, 20 dB above everything else.
  const std::size_t onset = Onset(pcm), steady = onset + kSteady;
  ASSERT_GT(onset, 0u);
  ASSERT_GE(pcm.size(), steady + kSteadyLength);
  EXPECT_GT(ToneMarginDb(pcm.data() + steady, kSteadyLength, kHz, kRate), 20.0);
  // Volume 0, then audio off: silence, once the sound on the way has played.
  std::size_t stopped = mute;
  while (stopped + 441 < pcm.size() && Rms(pcm.data() + stopped, 441) > 30) stopped += 441;
  std::printf("the tone stopped %zu ms of output after the volume went to 0\n", (stopped - mute) * 1000 / kRate);
  for (const std::size_t at : {mute, off}) {
    const std::size_t from = at + kOnTheWay, to = from + kWindow;
    ASSERT_GE(pcm.size(), to);
    EXPECT_LT(Rms(pcm.data() + from, to - from), 30.0) << "from sample " << from;
  }
  std::filesystem::remove_all(dir);
}
