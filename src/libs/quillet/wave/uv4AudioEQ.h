// TAudioEQ: a multiband equaliser for 16-bit PCM that hands the processed
// audio to a callback.
//
// The filter: one peaking biquad per band (the peaking EQ of the Audio EQ
// Cookbook, bandwidth form: A = 10^(gain/40), w0 = 2π·f/rate,
// alpha = sin(w0)·sinh(ln2/2 · BW · w0/sin(w0))), coefficients designed in
// double and run in float, transposed direct form II, bands in series.
// - 10 bands at 31.25·2^k Hz (31.25, 62.5, … 16,000), each one octave wide.
//   Other counts (1…31) spread log-evenly over the same range, each band as
//   wide as the spacing (9/(N−1) octaves; one octave for a single band at
//   the range's geometric middle). A new count sets every gain to 0.
// - Gains in dB, 0 at creation, clamped to ±12.
// - A band at 0 dB, or at or above 0.45 × the rate, is bypassed; with every
//   band bypassed the bytes pass unchanged.
// - Output is rounded to the nearest (ties to even) and saturated to 16 bits.
// - A bad band index reads as 0 and changes nothing.
// - Open clears the filter state; Write runs on the caller's thread and calls
//   the callback before it returns (with whole frames only: a partial frame
//   waits for the next Write). While closed, Write does nothing.
//
// Threads: settings may change from any thread; Write runs on one thread at
// a time (the audio stream's) and takes new settings at its next call.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "intf.h"
#include "uQuillet_Intf.h"

class TAudioEQ : public TIntfImpl<Iv4AudioEQ> {
 public:
  static constexpr Integer DefaultBands = 10;
  static constexpr Integer MaxBands = 31;
  static constexpr float MaxGainDb = 12.0f;
  static constexpr double LowestFreq = 31.25;
  static constexpr double HighestFreq = 16000.0;
  static constexpr double BypassFraction = 0.45;  // of the rate

  TAudioEQ();

  void SetOnData(TOnAudioData Callback, void* Data) override;
  Boolean GetActive() override { return FActive.load(); }
  float GetBandGain(Integer Band) override;
  void SetBandGain(Integer Band, float Gain) override;
  float GetBandFreq(Integer Band) override;
  Integer GetBandCount() override;
  void SetBandCount(Integer N) override;
  void Open() override;
  void Close() override;
  void SetFormat(Integer SamplesPerSec, Integer Channels) override;
  void Write(const void* Buf, Integer Len) override;

  // Bandwidth in octaves of each band at the current count.
  double BandWidthOctaves();

  struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  };
  // The cookbook design of one peaking band (normalised by a0).
  static Biquad Design(double freq, double gainDb, double octaves, double rate);

 private:
  static constexpr Integer MaxChannels = 8;  // a frame fits the carry below

  struct Band {
    Biquad q;
    bool active = false;
  };
  // One active band as Write runs it: its filter and each channel's state.
  struct Stage {
    Biquad q;
    std::size_t band = 0;
    float z[MaxChannels][2] = {};
  };
  void Redesign();  // under FLock
  void TakeDesign(bool reset);
  void Process(const std::uint8_t* in, std::size_t frames, std::uint8_t* out);

  std::atomic<bool> FActive{false};

  std::mutex FLock;  // everything down to FReset
  TOnAudioData FOnData = nullptr;
  void* FOnDataData = nullptr;
  Integer FRate = 44100;
  Integer FChannels = 2;
  std::vector<float> FGain, FFreq;
  std::vector<Band> FDesign;
  bool FDirty = true;   // FDesign changed since Write last took it
  bool FReset = true;   // clear the filter state at the next Write

  // Write's own state.
  Integer FRunChannels = 2;
  std::vector<Stage> FStages;  // the active bands, in band order
  std::vector<float> FWork;
  std::vector<std::uint8_t> FOut;
  std::uint8_t FCarry[2 * MaxChannels] = {};
  std::size_t FCarryLen = 0;
};
