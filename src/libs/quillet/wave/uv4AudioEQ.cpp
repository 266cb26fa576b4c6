/*
 * Filters 16-bit PCM through a chain of peaking filters and passes the result to a callback.
 * Setters change gains, frequencies or format under FLock, and Redesign turns these into one
 * filter per band and sets FDirty. The next Write copies the active filters into FStages, which
 * only the writing thread touches, so Process runs without the lock. FReset travels the same way:
 * it tells Write to drop the filter history and any partial frame held over.
 */
#include "uv4AudioEQ.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log.h"
#include "uv4Factory.h"
#include "uv4WaveExports.h"

namespace {

constexpr Integer MinRate = 1000;
constexpr Integer MaxRate = 384000;

// Float state below this is flushed to zero at the end of a block, so a long
// silence never leaves the filters crawling through denormals.
constexpr float kDenormalFloor = 1e-20f;

// Rounds to the nearest integer, ties to even, for |x| <= 2^22: adding and
// taking away 1.5·2^23 leaves the float's fraction to the FPU's rounding.
inline float RoundEven(float x) {
  constexpr float kMagic = 12582912.0f;
  return (x + kMagic) - kMagic;
}

}  // namespace

// The top band comes out as 31.25·2^9 = 16000 Hz, the end of the range. All gains are 0, so
// Redesign leaves every band inactive and audio passes unchanged until a gain is set.
TAudioEQ::TAudioEQ() {
  FGain.assign(DefaultBands, 0.0f);
  FFreq.resize(DefaultBands);
  for (Integer k = 0; k < DefaultBands; ++k) FFreq[std::size_t(k)] = float(LowestFreq * std::ldexp(1.0, k));
  Redesign();
}

TAudioEQ::Biquad TAudioEQ::Design(double freq, double gainDb, double octaves, double rate) {
  const double pi = 3.14159265358979323846;
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2.0 * pi * freq / rate;
  const double sn = std::sin(w0), cs = std::cos(w0);
  // Divides by sn, so w0 must not reach π. Redesign ensures this by skipping bands from 0.45 of
  // the rate, which keeps w0 below 0.9π.
  const double alpha = sn * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / sn);
  const double a0 = 1.0 + alpha / A;
  Biquad q;
  q.b0 = float((1.0 + alpha * A) / a0);
  q.b1 = float(-2.0 * cs / a0);
  q.b2 = float((1.0 - alpha * A) / a0);
  q.a1 = float(-2.0 * cs / a0);
  q.a2 = float((1.0 - alpha / A) / a0);
  return q;
}

double TAudioEQ::BandWidthOctaves() {
  std::lock_guard<std::mutex> g(FLock);
  const std::size_t n = FGain.size();
  return n < 2 ? 1.0 : std::log2(HighestFreq / LowestFreq) / double(n - 1);
}

void TAudioEQ::Redesign() {
  const std::size_t n = FGain.size();
  // The same formula as BandWidthOctaves, which cannot be called here: it takes FLock, already
  // held by the setters, and the mutex is not recursive. For 4 bands it gives 9 / 3 = 3 octaves.
  const double octaves = n < 2 ? 1.0 : std::log2(HighestFreq / LowestFreq) / double(n - 1);
  FDesign.assign(n, Band{});
  for (std::size_t k = 0; k < n; ++k) {
    const double f = FFreq[k], gain = FGain[k];
    // At 0 dB A is 1 and the numerator equals the denominator, so skipping the filter loses
    // nothing. At 22050 Hz the limit is 9922.5 Hz: the 8000 Hz band runs, the 16000 Hz band does
    // not.
    if (gain == 0.0 || f >= BypassFraction * FRate) continue;
    FDesign[k].q = Design(f, gain, octaves, FRate);
    FDesign[k].active = true;
  }
  FDirty = true;
}

void TAudioEQ::SetOnData(TOnAudioData Callback, void* Data) {
  std::lock_guard<std::mutex> g(FLock);
  FOnData = Callback;
  FOnDataData = Data;
}

float TAudioEQ::GetBandGain(Integer Band) {
  std::lock_guard<std::mutex> g(FLock);
  if (Band < 0 || std::size_t(Band) >= FGain.size()) return 0.0f;
  return FGain[std::size_t(Band)];
}

void TAudioEQ::SetBandGain(Integer Band, float Gain) {
  // std::clamp lets a NaN through, and from the coefficients it would spread into the filter state
  // and stay there.
  if (std::isnan(Gain)) return;
  std::lock_guard<std::mutex> g(FLock);
  if (Band < 0 || std::size_t(Band) >= FGain.size()) return;
  FGain[std::size_t(Band)] = std::clamp(Gain, -MaxGainDb, MaxGainDb);
  Redesign();
}

float TAudioEQ::GetBandFreq(Integer Band) {
  std::lock_guard<std::mutex> g(FLock);
  if (Band < 0 || std::size_t(Band) >= FFreq.size()) return 0.0f;
  return FFreq[std::size_t(Band)];
}

Integer TAudioEQ::GetBandCount() {
  std::lock_guard<std::mutex> g(FLock);
  return Integer(FGain.size());
}

void TAudioEQ::SetBandCount(Integer N) {
  if (N < 1 || N > MaxBands) return;
  std::lock_guard<std::mutex> g(FLock);
  FGain.assign(std::size_t(N), 0.0f);
  FFreq.resize(std::size_t(N));
  // Handled apart because the spacing below divides by N - 1. The middle is sqrt(31.25 · 16000),
  // about 707 Hz.
  if (N == 1) {
    FFreq[0] = float(std::sqrt(LowestFreq * HighestFreq));
  } else {
    // The span is log2(512) = 9 octaves, so N = 4 gives 31.25, 250, 2000 and 16000 Hz.
    const double span = std::log2(HighestFreq / LowestFreq);
    for (Integer k = 0; k < N; ++k)
      FFreq[std::size_t(k)] = float(LowestFreq * std::exp2(span * k / (N - 1)));
  }
  // A band number now stands for another frequency, so state kept under the old number would not
  // fit the new filter.
  FReset = true;
  Redesign();
}

void TAudioEQ::Open() {
  {
    // Set before FActive, so a Write that finds the equaliser active because of this call also
    // finds the reset.
    std::lock_guard<std::mutex> g(FLock);
    FReset = true;
  }
  FActive.store(true);
}

// A Write already past its check of FActive still finishes and makes its callback.
void TAudioEQ::Close() { FActive.store(false); }

void TAudioEQ::SetFormat(Integer SamplesPerSec, Integer Channels) {
  // A refused call leaves the old format in force. The channel limit also bounds FCarry and the
  // state array in Stage.
  if (SamplesPerSec < MinRate || SamplesPerSec > MaxRate || Channels < 1 || Channels > MaxChannels) {
    plat::LogLine("TAudioEQ.SetFormat refused " + std::to_string(SamplesPerSec) + " Hz, " +
                  std::to_string(Channels) + " channels");
    return;
  }
  std::lock_guard<std::mutex> g(FLock);
  FRate = SamplesPerSec;
  FChannels = Channels;
  FReset = true;
  Redesign();
}

// On Write's thread: takes the current design, keeping the state of every
// band that stays active so a change of gain does not click.
void TAudioEQ::TakeDesign(bool reset) {
  std::vector<Stage> next;
  for (std::size_t b = 0; b < FDesign.size(); ++b) {
    if (!FDesign[b].active) continue;
    Stage s;
    s.q = FDesign[b].q;
    s.band = b;
    // Matched by band number, not by position: when a lower band goes to 0 dB, the later ones move
    // up in the list. A band that was not active before starts from zero state.
    if (!reset)
      for (const Stage& old : FStages)
        if (old.band == b) std::memcpy(s.z, old.z, sizeof s.z);
    next.push_back(s);
  }
  FStages.swap(next);
}

void TAudioEQ::Write(const void* Buf, Integer Len) {
  if (!FActive.load() || !Buf || Len <= 0) return;
  TOnAudioData cb;
  void* data;
  {
    std::lock_guard<std::mutex> g(FLock);
    // Copied here and called after the lock is released, so the callback may use the setters
    // without deadlock.
    cb = FOnData;
    data = FOnDataData;
    const bool reset = FReset || FRunChannels != FChannels;
    if (reset) {
      FRunChannels = FChannels;
      // Bytes left from the old format would shift every following sample out of its channel.
      FCarryLen = 0;
      FReset = false;
    }
    if (FDirty || reset) TakeDesign(reset);
    FDirty = false;
  }
  const std::size_t frame = std::size_t(FRunChannels) * 2;
  const auto* in = static_cast<const std::uint8_t*>(Buf);
  std::size_t len = std::size_t(Len);
  FOut.clear();
  // Completes the frame begun by earlier calls. In stereo a frame is 4 bytes: a Write of 6 bytes
  // puts out 4 and keeps 2, and a second one takes 2 to complete that frame, then handles 4 more.
  if (FCarryLen > 0) {
    const std::size_t take = std::min(frame - FCarryLen, len);
    std::memcpy(FCarry + FCarryLen, in, take);
    FCarryLen += take;
    in += take;
    len -= take;
    if (FCarryLen == frame) {
      FOut.resize(frame);
      Process(FCarry, 1, FOut.data());
      FCarryLen = 0;
    }
  }
  const std::size_t frames = len / frame;
  if (frames > 0) {
    // An offset rather than a pointer, because the resize may move the buffer.
    const std::size_t at = FOut.size();
    FOut.resize(at + frames * frame);
    Process(in, frames, FOut.data() + at);
  }
  // Always less than a frame. If the carry is still partial here, it took all the input and rest
  // is 0, so the copy cannot overrun FCarry.
  const std::size_t rest = len - frames * frame;
  std::memcpy(FCarry + FCarryLen, in + frames * frame, rest);
  FCarryLen += rest;
  if (cb && !FOut.empty()) cb(data, FOut.data(), Cardinal(FOut.size()));
}

namespace {

// One step of a transposed direct form II biquad.
inline float Step(const TAudioEQ::Biquad& q, float (&z)[2], float x) {
  const float y = q.b0 * x + z[0];
  // Must run before the next line, since it needs the old z[1].
  z[0] = q.b1 * x - q.a1 * y + z[1];
  z[1] = q.b2 * x - q.a2 * y;
  return y;
}

}  // namespace

void TAudioEQ::Process(const std::uint8_t* in, std::size_t frames, std::uint8_t* out) {
  const std::size_t ch = std::size_t(FRunChannels);
  const std::size_t n = frames * ch;
  if (FStages.empty()) {
    std::memcpy(out, in, n * 2);
    return;
  }
  FWork.resize(n);
  float* w = FWork.data();
  for (std::size_t i = 0; i < n; ++i) {
    std::int16_t s;
    // Copied bytewise because the caller's buffer need not be aligned for 16-bit access.
    std::memcpy(&s, in + 2 * i, 2);
    w[i] = float(s);
  }
  // Sample by sample through every band in turn: the bands' recurrences are
  // independent of each other, so the processor overlaps them; stereo runs
  // both channels in the same pass for the same reason.
  Stage* const st = FStages.data();
  const std::size_t bands = FStages.size();
  if (ch == 2) {
    for (std::size_t i = 0; i < n; i += 2) {
      float l = w[i], r = w[i + 1];
      for (std::size_t b = 0; b < bands; ++b) {
        l = Step(st[b].q, st[b].z[0], l);
        r = Step(st[b].q, st[b].z[1], r);
      }
      w[i] = l;
      w[i + 1] = r;
    }
  } else {
    for (std::size_t c = 0; c < ch; ++c) {
      for (std::size_t i = c; i < n; i += ch) {
        float x = w[i];
        for (std::size_t b = 0; b < bands; ++b) x = Step(st[b].q, st[b].z[c], x);
        w[i] = x;
      }
    }
  }
  for (std::size_t b = 0; b < bands; ++b)
    for (std::size_t c = 0; c < ch; ++c)
      for (float& z : st[b].z[c])
        if (std::fabs(z) < kDenormalFloor) z = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    // Clamping first keeps the value within RoundEven's range and makes the conversion to 16 bits
    // valid: 40000 becomes 32767, while 2.5 becomes 2 and 3.5 becomes 4.
    const float v = RoundEven(std::clamp(w[i], -32768.0f, 32767.0f));
    const std::int16_t s = std::int16_t(v);
    std::memcpy(out + 2 * i, &s, 2);
  }
}

V4_EXPORT void __Get_AudioEQ_Class(Iv4AudioEQ** Intf) {
  v4Deliver<TAudioEQ>(Intf, "__Get_AudioEQ_Class");
}
