/*
 * Takes pictures and sound from devices or synthetic sources, encodes them and sends the units in
 * pieces. OnPicture and OnSound are the two paths; each holds its own lock from input to sending,
 * so camera and microphone do not wait for each other until SendUnit. Start opens the transport
 * and both encoders before any source runs, and Stop ends the sources before the transport.
 * TmedlSender only stores settings in the shared core and forwards the calls.
 */
#include "umedlSender.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "audiocapture.h"
#include "clock.h"
#include "log.h"
#include "umedlCallback.h"
#include "umedlCodec.h"
#include "umedlFrame.h"
#include "umedlStream.h"
#include "umedlSynth.h"
#include "videocapture.h"

extern "C" void __Get_avTrans_Sender_Class(ImedlTrans_Sender** Intf);

namespace medl {

namespace {

// Sizes tried after 320x240 when a camera does not deliver that; the
// pictures are then scaled.
constexpr int kOtherSizes[][2] = {{640, 480}, {352, 288}, {176, 144}, {160, 120}};
// Sound is taken in blocks of one AAC frame.
constexpr int kMicBlock = kAudioFrame;
// A picture within this time means the camera is delivering.
constexpr std::uint32_t kVideoActiveMs = 1000;

int BitRateOf(int audioMode) { return audioMode == 1 ? 96000 : 48000; }

// Level of a block: its peak on the scale of the level meters (0..8000).
Word LevelOf(const std::int16_t* pcm, int n) {
  // Widened to int before abs, since 32768 does not fit 16 bits. A peak of 16384 reads 4000, and
  // -32768 reads 8000.
  int peak = 0;
  for (int i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
  return static_cast<Word>(std::min(8000, peak * 8000 / 32767));
}

}  // namespace

// Held by TmedlSender and by the synthetic thread while it runs. A changed volume, filter or
// on/off switch acts on the next block or picture; the encoders take their rate and quality only
// at Start.
struct SenderCore : std::enable_shared_from_this<SenderCore> {
  // Settings.
  std::atomic<int> fps{10}, crf{30}, audioMode{0}, dsp{0};
  std::atomic<Cardinal> userId{0}, serverIp{0};
  std::atomic<Word> serverPort{0};
  std::atomic<int> audioDevice{-1}, videoDevice{0};
  std::atomic<int> volume{100};
  std::atomic<bool> audioOn{true}, videoOn{true};

  CallbackSlot<TmedlOnData> onVideoData, onAudioData;
  CallbackSlot<TmedlOnFrame> onPreview;

  TIntf<ImedlTrans_Sender> trans;
  std::mutex sendLock;  // pieces of one unit leave together

  std::mutex runLock;   // Start and Stop
  bool running = false;

  // Video (the camera's thread).
  std::mutex videoLock;
  plat::VideoCapture camera;
  // The size last asked of the camera; OnCamera checks each picture against it.
  int camW = 320, camH = 240;
  VideoEncoder venc;
  FrameBlock block;
  // The first numbers the preview pictures and restarts at Start; the second numbers the units
  // sent and runs on across restarts.
  std::uint32_t frameNo = 0, videoUnit = 0;
  std::uint64_t nextDue = 0;
  bool wasVideoOn = true;
  std::atomic<std::uint32_t> lastFrameTick{0};
  std::atomic<bool> anyFrame{false};
  std::atomic<std::uint64_t> videoUnits{0};

  // Audio (the microphone's thread).
  std::mutex audioLock;
  plat::AudioCapture mic;
  AudioEncoder aenc;
  std::uint32_t audioUnit = 0;
  double hpPrevIn = 0, hpPrevOut = 0;
  std::atomic<Word> level{0};
  std::atomic<std::uint64_t> audioUnits{0};

  // Synthetic sources.
  std::thread synthThread;
  std::mutex synthLock;
  std::condition_variable synthWake;
  bool synthStop = false;

  SenderCore() {
    ImedlTrans_Sender* p = nullptr;
    __Get_avTrans_Sender_Class(&p);
    trans = TIntf<ImedlTrans_Sender>::Adopt(p);
  }

  void SendUnit(UnitKind kind, std::uint32_t number, const Bytes& unit) {
    if (!trans) return;
    std::lock_guard lock(sendLock);
    // All pieces of a unit carry the one tick read here. Video and sound units are numbered
    // separately, so the kind belongs to the number.
    CutUnit(kind, number, plat::GetTickCount(), unit.data(), static_cast<int>(unit.size()),
            [&](std::uint8_t frameKind, const std::uint8_t* buf, int len) {
              trans->Send(frameKind, buf, len);
            });
  }

  // One picture of the camera's size, bottom-up BGR. A source that already
  // runs at the chosen rate (the synthetic camera) sends every picture.
  void OnPicture(const std::uint8_t* bgr, int w, int h, bool paced = false) {
    // Held through encoding, callbacks and sending, so Start cannot reopen the encoder in the
    // middle of a picture.
    std::lock_guard lock(videoLock);
    std::uint8_t* px = block.Pixels();
    if (w == medlFrameWidth && h == medlFrameHeight) {
      // Copying a block onto itself would be undefined for memcpy, hence the test.
      if (bgr != px) std::memcpy(px, bgr, medlFramePixelBytes);
    } else {
      ScaleBgr(bgr, w, h, px, medlFrameWidth, medlFrameHeight);
    }
    const std::uint32_t now = plat::GetTickCount();
    lastFrameTick = now;
    anyFrame = true;
    block.SetHeader(frameNo++, now);
    // The preview comes before the switch and the pacing, so it shows every picture the camera
    // gives, even while none are sent.
    onPreview.Call(reinterpret_cast<const TVideoFrame*>(block.Data()), block.Size());

    if (!videoOn) {
      wasVideoOn = false;
      return;
    }
    // Pictures go out at the chosen rate, whatever the camera's.
    const std::uint64_t now64 = plat::GetTickCount64();
    // Whole milliseconds: 10 a second gives 100, 3 a second gives 333. The lower bound of 1
    // prevents a division by zero.
    const std::uint64_t period = 1000 / static_cast<std::uint64_t>(std::max(1, fps.load()));
    // A quarter period of slack absorbs the jitter of the camera's clock.
    if (!paced && now64 + period / 4 < nextDue) return;
    // Counted from the due time and not from now, so small delays do not lower the average rate.
    // If 1000 was due and the picture comes at 1300, 1100 is too far behind and the next is due at
    // 1400.
    nextDue += period;
    if (nextDue + period <= now64) nextDue = now64 + period;  // after a stall: no burst
    // The encoder saw nothing while video was off; a key frame can be decoded without the pictures
    // before it.
    const bool forceKey = !wasVideoOn;
    wasVideoOn = true;
    Bytes unit;
    bool key = false;
    if (!venc.EncodeBgr(block.Pixels(), forceKey, unit, key) || unit.empty()) return;
    // Counted only once there is a unit to send, so a picture without output leaves no gap in the
    // numbers.
    ++videoUnit;
    ++videoUnits;
    onVideoData.Call(static_cast<const void*>(unit.data()), static_cast<Integer>(unit.size()));
    SendUnit(key ? UnitKind::VideoKey : UnitKind::Video, videoUnit, unit);
  }

  static void OnCamera(void* self, std::uint8_t* blk, int bytes) {
    auto* c = static_cast<SenderCore*>(self);
    auto keep = c->weak_from_this().lock();  // a release inside a callback waits for us
    // The length excludes the header room in front: 320x240 must give 230,400 bytes. Any other
    // length is dropped, as its rows could not be read at the expected width.
    if (!keep || bytes != c->camW * c->camH * 3) return;
    c->OnPicture(blk + FrameBlock::kHeader, c->camW, c->camH);
  }

  void OnSound(std::int16_t* pcm, int n) {
    std::lock_guard lock(audioLock);
    if (!audioOn) {
      level = 0;
      return;
    }
    const double gain = std::clamp(volume.load(), 0, 100) / 100.0;
    const bool hp = dsp != 0;
    for (int i = 0; i < n; ++i) {
      double v = pcm[i] * gain;
      if (hp) {
        // One-pole high-pass at about 100 Hz: hum and rumble out.
        const double out = 0.9858 * (hpPrevOut + v - hpPrevIn);
        hpPrevIn = v;
        hpPrevOut = out;
        v = out;
      }
      // The filter can overshoot the 16-bit range on a large step, and a plain cast would then
      // turn a loud sample into one of the opposite sign.
      pcm[i] = static_cast<std::int16_t>(std::clamp(std::lrint(v), -32768L, 32767L));
    }
    // Measured after gain and filter, so the meter shows what is sent.
    level = LevelOf(pcm, n);
    std::vector<Bytes> units;
    // The encoder collects samples into frames of 1,024, so a block may yield no unit, one or
    // several.
    aenc.Encode(pcm, n, units);
    for (const Bytes& u : units) {
      ++audioUnit;
      ++audioUnits;
      onAudioData.Call(static_cast<const void*>(u.data()), static_cast<Integer>(u.size()));
      SendUnit(UnitKind::Audio, audioUnit, u);
    }
  }

  static void OnMic(void* self, std::uint8_t* blk, int bytes) {
    auto* c = static_cast<SenderCore*>(self);
    auto keep = c->weak_from_this().lock();
    if (!keep) return;
    c->OnSound(reinterpret_cast<std::int16_t*>(blk), bytes / 2);
  }

  // The synthetic camera and microphone, at their own pace.
  void RunSynthetic(bool camera, bool microphone) {
    std::vector<std::uint8_t> pic(medlFramePixelBytes);
    std::vector<std::int16_t> pcm(kMicBlock);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t frames = 0, blocks = 0;
    // Read once: a rate set later takes effect here only at the next Start.
    const int rate = std::max(1, fps.load());
    std::unique_lock lock(synthLock);
    while (!synthStop) {
      // Due times are worked out from the start and the count, so rounding does not add up. At 10
      // a second picture 3 is due at 300,000 microseconds; sound block 1 is due at 23,219.
      const auto picDue = start + std::chrono::microseconds(frames * 1000000 / rate);
      const auto sndDue = start + std::chrono::microseconds(blocks * kMicBlock * 1000000 / kAudioRate);
      // The earlier of the two goes first and a tie goes to the picture; with a single source its
      // own time is used.
      const auto due = camera && (!microphone || picDue <= sndDue) ? picDue : sndDue;
      if (synthWake.wait_until(lock, due, [this] { return synthStop; })) break;
      // Released while producing, so that StopLocked can set the flag meanwhile, even from a
      // callback on this thread.
      lock.unlock();
      if (camera && due == picDue) {
        synth::DrawFrame(pic.data(), medlFrameWidth, medlFrameHeight,
                         static_cast<std::uint32_t>(frames), userId);
        // Marked as paced because this loop already keeps the rate; the slack test could otherwise
        // drop pictures.
        OnPicture(pic.data(), medlFrameWidth, medlFrameHeight, true);
        ++frames;
      } else {
        synth::Tone(pcm.data(), kMicBlock, blocks * kMicBlock, userId);
        OnSound(pcm.data(), kMicBlock);
        ++blocks;
      }
      lock.lock();
    }
  }

  void Start() {
    std::lock_guard run(runLock);
    // A second Start is a full restart with the current settings. It stops the old run before
    // taking the video and audio locks, which the synthetic thread needs to finish.
    StopLocked();
    const Cardinal ip = serverIp;
    const Word port = serverPort;
    trans->SetUserID(userId);
    trans->SetTarget(0, ip, port);
    trans->Start();
    {
      std::lock_guard lock(videoLock);
      VideoEncoder::Settings s;
      s.Fps = fps;
      s.Crf = crf;
      if (!venc.Open(s)) plat::LogLine("medl sender: the video encoder does not open");
      // Zero lets the first picture through at once.
      nextDue = 0;
      frameNo = 0;
      wasVideoOn = true;
      // Without this, a picture from the previous run could make GetVideoActive report a camera
      // that has delivered nothing yet.
      anyFrame = false;
    }
    {
      std::lock_guard lock(audioLock);
      if (!aenc.Open(BitRateOf(audioMode))) plat::LogLine("medl sender: the audio encoder does not open");
      hpPrevIn = hpPrevOut = 0;
      level = 0;
    }
    const bool synthCam = synth::SyntheticCamera(), synthMic = synth::SyntheticMicrophone();
    // Each source is chosen on its own, so a real camera can run beside a synthetic microphone. A
    // device that does not open is only logged and the other still runs.
    if (!synthCam) OpenCamera();
    if (!synthMic) {
      plat::AudioCapture::Format f;
      f.device = audioDevice;
      f.rate = kAudioRate;
      f.channels = 1;
      f.bufferBytes = kMicBlock * 2;
      if (!mic.Start(f, &OnMic, this)) plat::LogLine("medl sender: no microphone");
    }
    if (synthCam || synthMic) {
      // The last stop left this raised, and the new thread would end at once.
      synthStop = false;
      auto self = shared_from_this();
      synthThread = std::thread([self, synthCam, synthMic] { self->RunSynthetic(synthCam, synthMic); });
    }
    running = true;
  }

  void OpenCamera() {
    plat::VideoCapture::Format f;
    f.headroom = FrameBlock::kHeader;
    // The size is stored before each attempt, because OnCamera may run as soon as the camera opens
    // and compares against it. The first size that opens is kept.
    f.width = camW = medlFrameWidth;
    f.height = camH = medlFrameHeight;
    if (camera.Open(videoDevice, f, &OnCamera, this)) return;
    for (const auto& s : kOtherSizes) {
      f.width = camW = s[0];
      f.height = camH = s[1];
      if (camera.Open(videoDevice, f, &OnCamera, this)) return;
    }
    plat::LogLine("medl sender: the camera does not open");
  }

  // The caller holds runLock. Without a running session it does nothing, so repeated stops are
  // harmless.
  void StopLocked() {
    if (!running) return;
    running = false;
    camera.Close();
    mic.Stop();
    {
      std::lock_guard lock(synthLock);
      synthStop = true;
    }
    synthWake.notify_all();
    if (synthThread.joinable()) {
      // Stop was called from a callback on the synthetic thread, which cannot join itself; it ends
      // when it next sees the flag.
      if (synthThread.get_id() == std::this_thread::get_id()) synthThread.detach();
      else synthThread.join();
    }
    trans->Stop();
    level = 0;
  }

  void Stop() {
    std::lock_guard run(runLock);
    StopLocked();
  }
};

}  // namespace medl

using medl::SenderCore;

TmedlSender::TmedlSender() : core_(std::make_shared<SenderCore>()) {}
TmedlSender::~TmedlSender() { core_->Stop(); }

void TmedlSender::SetOnVideoData(TmedlOnData Code, void* Owner) { core_->onVideoData.Set(Code, Owner); }
void TmedlSender::SetOnAudioData(TmedlOnData Code, void* Owner) { core_->onAudioData.Set(Code, Owner); }
void TmedlSender::SetOnPreviewFrame(TmedlOnFrame Code, void* Owner) { core_->onPreview.Set(Code, Owner); }
Word TmedlSender::GetAudioLevel() { return core_->level; }
void TmedlSender::SetVolume(Integer Percent) { core_->volume = std::clamp(Percent, 0, 100); }
void TmedlSender::SetAudioEnabled(medlBoolean Value) {
  core_->audioOn = Value != 0;
  if (!Value) core_->level = 0;
}
medlBoolean TmedlSender::GetVideoActive() {
  // The unsigned difference stays right when the 32-bit tick wraps: from 0xFFFFFF00 to 0x00000100
  // is 512 ms, still active. The flag covers the time before the first picture, when the stored
  // tick means nothing.
  return core_->anyFrame && plat::GetTickCount() - core_->lastFrameTick < medl::kVideoActiveMs ? 1 : 0;
}
void TmedlSender::SetVideoEnabled(medlBoolean Value) { core_->videoOn = Value != 0; }
void TmedlSender::SetUserID(Cardinal UserID) { core_->userId = UserID; }
void TmedlSender::SetServerIP(Cardinal IP) { core_->serverIp = IP; }
void TmedlSender::SetServerPort(Word Port) { core_->serverPort = Port; }
void TmedlSender::SetAudioInDevice(Integer Index) { core_->audioDevice = Index; }
void TmedlSender::SetVideoDevice(Integer Index) { core_->videoDevice = Index; }

void TmedlSender::Init(Integer SizeIndex, Integer FrameRate, Integer Quality, Integer AudioMode,
                       Integer AudioDSP, Integer, Integer, Integer, Integer) {
  (void)SizeIndex;  // 320x240 is the one size sent
  // Out-of-range values are pulled to the nearest limit: a rate of 30 becomes 20 and a quality of
  // 20 becomes 25.
  core_->fps = std::clamp(FrameRate, 3, 20);
  core_->crf = std::clamp(Quality, 25, 40);
  core_->audioMode = AudioMode == 1 ? 1 : 0;
  core_->dsp = AudioDSP != 0 ? 1 : 0;
}

void TmedlSender::Start() { core_->Start(); }
void TmedlSender::Stop() { core_->Stop(); }
// Both totals cover the object's whole life; Start does not clear them.
std::uint64_t TmedlSender::VideoUnits() const { return core_->videoUnits; }
std::uint64_t TmedlSender::AudioUnits() const { return core_->audioUnits; }
