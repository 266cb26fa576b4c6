#include "uv4WaveIn.h"

#include <cstdio>
#include <cstring>

#include "clock.h"
#include "log.h"
#include "uv4Factory.h"
#include "uv4WaveExports.h"
#include "uv4WavePcm.h"

using namespace quillet::wave;

TWaveIn::TWaveIn() {
  FFormat.device = -1;
  FFormat.rate = 44100;
  FFormat.channels = 1;
  FFormat.bufferBytes = 4096;
  FFormat.headroom = WaveInPacketHeaderSize;
}

TWaveIn::~TWaveIn() {
  // Stops the device; when the last reference went inside our own callback,
  // the device is closed once that callback has returned.
  FWaveIn.Stop();
}

void TWaveIn::SetOnData(TOnWaveInData Callback, void* Data) {
  std::lock_guard<std::mutex> g(FOnDataLock);
  FOnData = Callback;
  FOnDataData = Data;
}

Integer TWaveIn::BufferSize() const {
  std::lock_guard<std::mutex> g(FSetupLock);
  return FFormat.bufferBytes;
}

void TWaveIn::Start() {
  if (FActive.load()) return;
  plat::AudioCapture::Format f;
  {
    std::lock_guard<std::mutex> g(FSetupLock);
    f = FFormat;
  }
  // A size accepted for mono may not be whole stereo frames after a later
  // Setup that refused a new size: round down to whole frames.
  const int frame = 2 * f.channels;
  f.bufferBytes = f.bufferBytes / frame * frame;
  if (f.bufferBytes == 0) f.bufferBytes = frame;
  FRunChannels.store(f.channels, std::memory_order_relaxed);
  // Active before the first buffer can arrive: a Stop, or the last release,
  // from inside the callback then finds the object as it will stay.
  FActive.store(true);
  if (!FWaveIn.Start(f, &TWaveIn::DoBufferReady, this)) FActive.store(false);
}

void TWaveIn::Stop() {
  if (!FActive.load()) return;
  FWaveIn.Stop();
  FActive.store(false);
}

void TWaveIn::Setup(Integer Device, Integer SampleRate, Integer Channels, Integer BufferSize) {
  Stop();
  std::lock_guard<std::mutex> g(FSetupLock);
  FFormat.device = Device;
  FFormat.rate = SampleRate;
  if (Channels == 1 || Channels == 2) FFormat.channels = Channels;
  const Integer frame = 2 * FFormat.channels;
  if (BufferSize <= 0 || BufferSize > MaxPacketPcm || BufferSize % frame != 0) {
    char line[120];
    std::snprintf(line, sizeof line, "TWaveIn.Setup refused buffer size %d, kept %d", BufferSize,
                  FFormat.bufferBytes);
    plat::LogLine(line);
    return;
  }
  FFormat.bufferBytes = BufferSize;
}

// On the recording thread: block holds the 11 header bytes, then `bytes` PCM.
void TWaveIn::DoBufferReady(void* self, std::uint8_t* block, int bytes) {
  auto* w = static_cast<TWaveIn*>(self);
  Integer idx = w->FIndex.load(std::memory_order_relaxed);
  try {
    std::uint8_t* pcm = block + WaveInPacketHeaderSize;
    const Word volume = w->FVolume.load();
    if (volume == 0)
      std::memset(pcm, 0, std::size_t(bytes));  // silence, to the last byte
    else
      ScaleVolume(pcm, std::size_t(bytes), volume);

    const int channels = w->FRunChannels.load(std::memory_order_relaxed);
    w->FLevel.store(ChannelLevel(pcm, std::size_t(bytes), channels, channels - 1));

    idx = NextWaveIndex(idx);
    w->FIndex.store(idx, std::memory_order_relaxed);

    block[0] = WaveInPacketKind;
    const Cardinal tick = plat::GetTickCount();
    const Word size = Word(bytes);
    std::memcpy(block + 1, &idx, 4);
    std::memcpy(block + 5, &tick, 4);
    std::memcpy(block + 9, &size, 2);

    TOnWaveInData cb;
    void* data;
    {
      std::lock_guard<std::mutex> g(w->FOnDataLock);
      cb = w->FOnData;
      data = w->FOnDataData;
    }
    // The callback may release the last reference: nothing of `w` is
    // touched after it.
    if (cb) cb(data, reinterpret_cast<const TWaveInPacket*>(block), WaveInPacketHeaderSize + bytes);
  } catch (...) {
    char line[64];
    std::snprintf(line, sizeof line, "DoBufferReady Error idx:%d", idx);
    plat::LogLine(line);
  }
}

V4_EXPORT void __Get_WaveIn_Class(Iv4WaveIn** Intf) { v4Deliver<TWaveIn>(Intf, "__Get_WaveIn_Class"); }
