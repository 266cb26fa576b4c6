// audio-check: the live audio devices by hand. Lists the recording and
// output devices and the mixer cards with their recording connections,
// records to a WAV file, plays a WAV file, and selects the recording source,
// all through the class library's wave and mixer objects.
//
//   audio-check list
//   audio-check record FILE.wav [--seconds S] [--rate R] [--channels C] [--device D] [--volume V]
//   audio-check play FILE.wav [--volume V]
//   audio-check select MODE          1 microphone, 2 stereo mix, 3 both
//
// Exit status: 0 done, 1 the device or file failed, 2 bad arguments.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audiocapture.h"
#include "audiomixer.h"
#include "audiostream.h"
#include "uv4Mixer.h"
#include "uv4WaveExports.h"
#include "uv4WaveIn.h"
#include "uv4WaveOut.h"
#include "uv4WavePcm.h"
#include "wavefile.h"

namespace {

// Runs one of four commands picked in main and turns its outcome into the exit status. When
// recording, the wave-in object pushes packets into a static callback that appends their samples
// to a locked buffer, while the command's own loop polls that buffer until enough has come, then
// stops the device and writes the file. Playing goes the other way: the loop pushes chunks and
// waits while the output queue is too full. Both set everything up before they start or open the
// device, and then ask GetActive whether that worked.
int Usage() {
  std::fprintf(stderr,
               "usage: audio-check list\n"
               "       audio-check record FILE.wav [--seconds S] [--rate R] [--channels C] [--device D] "
               "[--volume V]\n"
               "       audio-check play FILE.wav [--volume V]\n"
               "       audio-check select MODE   (1 microphone, 2 stereo mix, 3 both)\n");
  return 2;
}

// "--name value" options after the positional arguments. A wrong one is
// named in Why.
struct Options {
  double seconds = 5;
  int rate = 44100, channels = 1, device = -1, volume = 100;
  std::string Why;
  // Walks the arguments in pairs from index from; with nothing there it succeeds and the defaults
  // stand. A repeated option takes its last value. After false the fields may be partly changed,
  // so they must not be used.
  bool Parse(int argc, char** argv, int from) {
    for (int i = from; i < argc; i += 2) {
      const std::string name = argv[i];
      if (name != "--seconds" && name != "--rate" && name != "--channels" && name != "--device" &&
          name != "--volume") {
        Why = "unknown option \"" + name + "\"";
        return false;
      }
      if (i + 1 >= argc) {
        Why = name + " needs a value";
        return false;
      }
      char* end = nullptr;
      const double v = std::strtod(argv[i + 1], &end);
      // The number must reach the end of the text, so "10x" is refused; v == v is false only for
      // NaN, which strtod can read.
      bool ok = end && !*end && v == v;
      // The comma operator binds last, so ok gets the range test alone and the field is set beside
      // it. Fractions are cut for the int fields: --rate 22050.7 gives 22050, while --channels 1.5
      // matches neither 1 nor 2 and is refused.
      if (ok && name == "--seconds") ok = v > 0 && v <= 3600, seconds = v;
      else if (ok && name == "--rate") ok = v >= 1000 && v <= 192000, rate = int(v);
      else if (ok && name == "--channels") ok = v == 1 || v == 2, channels = int(v);
      else if (ok && name == "--device") ok = v >= -1 && v < 1000, device = int(v);
      else if (ok && name == "--volume") ok = v >= 0 && v <= 65535, volume = int(v);
      if (!ok) {
        Why = name + " " + argv[i + 1] + ": not a value it takes";
        return false;
      }
    }
    return true;
  }
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int List() {
  std::printf("recording devices:\n");
  const auto in = plat::AudioCapture::DeviceNames();
  for (std::size_t i = 0; i < in.size(); ++i) std::printf("  %zu: %s\n", i, in[i].c_str());
  if (in.empty()) std::printf("  (none)\n");
  std::printf("output devices:\n");
  const auto out = plat::AudioStreamOut::DeviceNames();
  for (std::size_t i = 0; i < out.size(); ++i) std::printf("  %zu: %s\n", i, out[i].c_str());
  if (out.empty()) std::printf("  (none)\n");

  std::printf("mixer cards:\n");
  auto backend = plat::MakeAlsaMixer();
  const auto cards = backend->Cards();
  plat::RecordingLine line(*backend);
  for (std::size_t c = 0; c < cards.size(); ++c) {
    std::printf("  %zu: %s\n", c, cards[c].c_str());
    // One line object is reopened for each card, by the card's place in the list; a card that does
    // not open is noted and the listing goes on.
    if (!line.Open(int(c))) {
      std::printf("     no recording line\n");
      continue;
    }
    for (std::size_t k = 0; k < line.Connections().size(); ++k) {
      const int sw = line.MuteSwitch(int(k));
      std::printf("     connection %zu: %s%s\n", k, line.Connections()[k].c_str(),
                  sw > 0 ? "" : " (no capture switch)");
    }
  }
  if (cards.empty()) std::printf("  (none)\n");

  // What the recording-source selection makes of them.
  TIntf<TMixer> mixer(new TMixer);
  if (mixer->GetCount() == 0) {
    std::printf("source selection: nothing to select\n");
  } else {
    const auto& names = mixer->ConnectionNames();
    const int mic = mixer->FindMicrophone(), mix = mixer->FindStereoMix();
    // A negative index means not found, and is tested before the cast, which would turn it into a
    // huge index.
    std::printf("source selection: card %d, microphone %s, stereo mix %s\n", mixer->ChosenDevice(),
                mic < 0 ? "(none)" : names[std::size_t(mic)].c_str(),
                mix < 0 ? "(none)" : names[std::size_t(mix)].c_str());
  }
  return 0;
}

// Shared by the callback and the polling loop: samples only under lock, packets atomic so that the
// loop can read it without the lock.
struct Recording {
  std::mutex lock;
  std::vector<std::int16_t> samples;
  std::atomic<int> packets{0};
  static void OnData(void* data, const TWaveInPacket* p, Integer size) {
    auto* r = static_cast<Recording*>(data);
    const auto* b = reinterpret_cast<const std::uint8_t*>(p);
    // size counts header and PCM bytes together and must be at least the header size. With 4410
    // bytes after the header, n is 2205 samples.
    const std::size_t n = std::size_t(size - WaveInPacketHeaderSize) / 2;
    std::lock_guard<std::mutex> g(r->lock);
    const std::size_t at = r->samples.size();
    r->samples.resize(at + n);
    std::memcpy(r->samples.data() + at, b + WaveInPacketHeaderSize, n * 2);
    ++r->packets;
  }
};

int Record(const char* file, const Options& o) {
  // Declared before in, so it is destroyed after it; the callback writes through a pointer to rec.
  Recording rec;
  TIntf<Iv4WaveIn> in;
  __Get_WaveIn_Class(in.put());
  // Packets of about 50 ms, as large as a packet may be.
  const int frame = 2 * o.channels;
  // Counted in whole frames and only then turned into bytes, so no packet splits a frame. At 44100
  // Hz, 50 ms is 2205 frames: 4410 bytes in mono, 8820 in stereo, if the packet limit allows that
  // many.
  const int size = std::min(quillet::wave::MaxPacketPcm / frame, o.rate / 20) * frame;
  in->SetOnData(&Recording::OnData, &rec);
  in->SetVolume(Word(o.volume));
  in->Setup(o.device, o.rate, o.channels, size);
  in->Start();
  if (!in->GetActive()) {
    std::fprintf(stderr, "audio-check: the recording device did not start\n");
    return 1;
  }
  // Cut to whole frames before multiplying by the channels, so the file never ends in half a
  // stereo frame: 0.125 s at 44100 Hz is 5512 frames, 11024 samples in stereo.
  const std::size_t want = std::size_t(o.seconds * o.rate) * std::size_t(o.channels);
  int idle = 0;  // tenths of a second without a packet
  for (int seen = 0;;) {
    Sleep(100);
    std::size_t have;
    {
      // Held just long enough to read the size, so that printing does not hold up the callback.
      std::lock_guard<std::mutex> g(rec.lock);
      have = rec.samples.size();
    }
    std::printf("\r%6.1f s  level %5d", double(have) / o.channels / o.rate, in->GetLevel());
    std::fflush(stdout);
    if (have >= want) break;
    // Any new packet resets the count; 50 rounds of 100 ms without one, about five seconds, give
    // up.
    idle = rec.packets == seen ? idle + 1 : 0;
    seen = rec.packets;
    if (idle >= 50) {
      std::fprintf(stderr, "\naudio-check: the recording device delivers nothing\n");
      return 1;
    }
  }
  in->Stop();
  std::printf("\n");
  plat::WaveData w;
  w.channels = o.channels;
  w.sampleRate = o.rate;
  w.bitsPerSample = 16;
  {
    std::lock_guard<std::mutex> g(rec.lock);
    // Packets arrive whole, so there may be more than was asked for: for 5512 mono samples, three
    // packets of 2205 bring 6615 and the last 1103 are dropped. The loop ended with at least want
    // samples, so the range is valid.
    w.samples.assign(rec.samples.begin(), rec.samples.begin() + std::ptrdiff_t(want));
  }
  if (!plat::SaveWaveFile(file, w)) {
    std::fprintf(stderr, "audio-check: cannot write %s\n", file);
    return 1;
  }
  std::printf("recorded %d packets, %zu frames to %s\n", rec.packets.load(), want / std::size_t(o.channels),
              file);
  return 0;
}

int Play(const char* file, const Options& o) {
  plat::WaveData w;
  const plat::WaveResult r = plat::LoadWaveFile(file, w);
  if (!r.ok()) {
    std::fprintf(stderr, "audio-check: %s: %s\n", file, plat::WaveStatusText(r.status));
    return 1;
  }
  TIntf<TWaveOut> out(new TWaveOut);
  out->SetFormat(w.sampleRate, w.channels);
  out->SetVolume(Word(o.volume));
  out->Open();
  if (!out->GetActive()) {
    std::fprintf(stderr, "audio-check: the output device did not open\n");
    return 1;
  }
  // Feed the stream a tenth of a second at a time, keeping it under half
  // its one-second queue.
  const std::size_t frame = std::size_t(w.channels) * 2;
  // At least one frame, since a rate under 10 would otherwise give an empty chunk and the loop
  // would never advance. 44100 Hz stereo gives 4410 frames, 17640 bytes.
  const std::size_t chunk = std::max<std::size_t>(1, std::size_t(w.sampleRate) / 10) * frame;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(w.samples.data());
  const std::size_t total = w.samples.size() * 2;
  for (std::size_t at = 0; at < total;) {
    // For 44100 Hz stereo the mark is 88200 bytes; one more chunk makes at most 105840, well below
    // the 176400 of a full second.
    if (out->Queued() > std::size_t(w.sampleRate) * frame / 2) {
      Sleep(20);
      continue;
    }
    const std::size_t n = std::min(chunk, total - at);
    out->Write(bytes + at, Integer(n));
    at += n;
    // Shows the time handed over, which runs ahead of what is heard by whatever is still queued.
    std::printf("\r%6.1f s  level %5d", double(at / frame) / w.sampleRate, out->GetLevel());
    std::fflush(stdout);
  }
  while (out->Queued() > 0) Sleep(20);
  Sleep(100);  // the device's last block
  out->Close();
  std::printf("\nplayed %zu frames\n", w.Frames());
  return 0;
}

int Select(const char* modeText) {
  char* end = nullptr;
  const long mode = std::strtol(modeText, &end, 10);
  // Takes the full range of a Byte, not just the modes in the usage text, so the cast below loses
  // nothing.
  if (!end || *end || mode < 0 || mode > 255) {
    std::fprintf(stderr, "audio-check: select %s: the mode is a number from 0 to 255\n", modeText);
    return Usage();
  }
  TIntf<Iv4Mixer> mixer;
  __Get_Mixer_Class(mixer.put());
  if (mixer->GetCount() == 0) std::printf("no recording device or no mixer card\n");
  // Called even when there is nothing to select, so its answer is printed in that case too; the
  // exit status does not depend on it.
  const Integer result = mixer->SelectSource(Byte(mode));
  std::printf("select %ld: %d\n", mode, result);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  Options o;
  const auto bad = [](const std::string& why) {
    std::fprintf(stderr, "audio-check: %s\n", why.c_str());
    return Usage();
  };
  if (cmd == "list") return argc == 2 ? List() : bad("list takes no options");
  if (cmd == "record" || cmd == "play") {
    // A leading dash means the file was left out: "record --rate 8000" is refused instead of
    // writing to a file named --rate.
    if (argc < 3 || argv[2][0] == '-') return bad(cmd + " needs a FILE.wav first");
    if (cmd == "play") {
      // Parse also accepts the options of record, so the names at 3, 5 and so on are checked here
      // first.
      for (int i = 3; i < argc; i += 2)
        if (std::string(argv[i]) != "--volume") return bad("play takes --volume only, not \"" + std::string(argv[i]) + "\"");
    }
    if (!o.Parse(argc, argv, 3)) return bad(o.Why);
    return cmd == "record" ? Record(argv[2], o) : Play(argv[2], o);
  }
  if (cmd == "select") return argc == 3 ? Select(argv[2]) : bad("select takes one MODE");
  if (cmd == "--help" || cmd == "-h") return Usage();
  return bad("unknown command \"" + cmd + "\"");
}
