// TAudioEQ: band layout, settings, the pass-through of a flat equaliser and
// the measured response on sine tones against the peaking-filter formulas
// of the Audio EQ Cookbook, computed here on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "uv4AudioEQ.h"
#include "uv4WaveExports.h"

namespace {

// Drives the equaliser through its interface: a test makes one, registers Out as its callback,
// sets format and gains, opens it, writes 16-bit samples and examines the bytes that come back.
// Output is compared with the input itself, with a second equaliser, or with PeakingMagnitude,
// which works out the expected gain without using the equaliser. Writes have to come after Open,
// since a closed equaliser delivers nothing. The registered Out must live as long as writes can
// reach it.
TIntf<Iv4AudioEQ> MakeEQ() {
  TIntf<Iv4AudioEQ> p;
  __Get_AudioEQ_Class(p.put());
  return p;
}

// Gathers the output callback's bytes.
struct Out {
  std::vector<std::uint8_t> bytes;
  int calls = 0;
  // data is the pointer given to SetOnData. Blocks are appended in order of arrival, so the bytes
  // do not depend on how the writes were cut, while calls does.
  static void On(void* data, const void* buf, Cardinal len) {
    auto* o = static_cast<Out*>(data);
    const auto* b = static_cast<const std::uint8_t*>(buf);
    o->bytes.insert(o->bytes.end(), b, b + len);
    ++o->calls;
  }
};

// |H(f)| of one cookbook peaking filter (bandwidth form), in double.
double PeakingMagnitude(double f0, double gainDb, double octaves, double rate, double f) {
  // Divided by 40, not 20, because A acts in both numerator and denominator: at f0 the gain is A
  // squared. For +6 dB, A is about 1.413 and the gain about 1.995.
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2 * M_PI * f0 / rate;
  // The factor w0 / sin(w0) makes up for the frequency warping of the digital filter. f0 must lie
  // between 0 and half the rate, as sin(w0) is 0 at both ends.
  const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * octaves * w0 / std::sin(w0));
  const double b0 = 1 + alpha * A, b1 = -2 * std::cos(w0), b2 = 1 - alpha * A;
  const double a0 = 1 + alpha / A, a1 = -2 * std::cos(w0), a2 = 1 - alpha / A;
  // z1 is a delay of one sample at frequency f. Dividing by a0 first is not needed, since it would
  // cancel in the ratio.
  const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / rate), z2 = z1 * z1;
  return std::abs((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
}

double Rms(const std::int16_t* s, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(n));
}

}  // namespace

TEST(AudioEQ, TenOctaveBandsAtCreation) {
  auto eq = MakeEQ();
  EXPECT_EQ(eq->GetBandCount(), 10);
  EXPECT_FALSE(eq->GetActive());
  // Doubling 31.25 nine times gives exactly 16000, so ten bands lie one octave apart.
  const float want[] = {31.25f, 62.5f, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  for (int k = 0; k < 10; ++k) {
    EXPECT_FLOAT_EQ(eq->GetBandFreq(k), want[k]);
    EXPECT_EQ(eq->GetBandGain(k), 0.0f);
  }
  // A bad index reads 0 and changes nothing.
  for (int k : {-1, 10, 1000}) {
    EXPECT_EQ(eq->GetBandFreq(k), 0.0f);
    eq->SetBandGain(k, 5);
    EXPECT_EQ(eq->GetBandGain(k), 0.0f);
  }
}

TEST(AudioEQ, GainsAreClampedAndNotANumberIgnored) {
  auto eq = MakeEQ();
  const std::pair<float, float> cases[] = {{6, 6}, {-12, -12}, {12.5f, 12}, {-40, -12},
                                           {INFINITY, 12}, {-0.25f, -0.25f}};
  for (auto [set, want] : cases) {
    eq->SetBandGain(3, set);
    EXPECT_EQ(eq->GetBandGain(3), want) << set;
  }
  // NaN compares false with both limits, so clamping alone need not catch it. The expected -0.25
  // is what the last case above left behind.
  eq->SetBandGain(3, NAN);
  EXPECT_EQ(eq->GetBandGain(3), -0.25f);
}

TEST(AudioEQ, OtherBandCountsSpreadLogEvenly) {
  auto eq = MakeEQ();
  eq->SetBandGain(0, 4);
  eq->SetBandCount(31);
  ASSERT_EQ(eq->GetBandCount(), 31);
  EXPECT_EQ(eq->GetBandGain(0), 0.0f);  // a new count starts flat
  EXPECT_FLOAT_EQ(eq->GetBandFreq(0), 31.25f);
  EXPECT_FLOAT_EQ(eq->GetBandFreq(30), 16000.0f);
  // 31 bands have 30 steps over the nine octaves from 31.25 to 16000 Hz, so neighbours differ by a
  // factor of 2 to the 0.3, about 1.231.
  for (int k = 1; k < 31; ++k)
    EXPECT_NEAR(eq->GetBandFreq(k) / eq->GetBandFreq(k - 1), std::exp2(9.0 / 30), 1e-5);
  EXPECT_NEAR(static_cast<TAudioEQ*>(eq.get())->BandWidthOctaves(), 0.3, 1e-12);
  eq->SetBandCount(1);
  // A single band sits at the geometric mean of the two ends, about 707.1 Hz.
  EXPECT_NEAR(eq->GetBandFreq(0), std::sqrt(31.25 * 16000), 0.01);
  for (int bad : {0, -3, 32}) {
    eq->SetBandCount(bad);
    EXPECT_EQ(eq->GetBandCount(), 1) << bad;
  }
}

TEST(AudioEQ, FlatPassesBytesUnchangedAndPartialFramesWait) {
  auto eq = MakeEQ();
  Out out;
  eq->SetOnData(&Out::On, &out);
  eq->SetFormat(44100, 2);
  eq->Open();
  ASSERT_TRUE(eq->GetActive());
  std::mt19937 rng(7);
  // 10000 stereo frames and one byte over; that last byte never completes a frame and must not
  // come out.
  std::vector<std::uint8_t> in(40001);
  for (auto& b : in) b = std::uint8_t(rng());
  // Uneven writes: frames of 4 bytes arrive torn.
  std::size_t at = 0, step = 1;
  while (at < in.size()) {
    const std::size_t n = std::min(step, in.size() - at);
    const std::size_t before = out.bytes.size();
    eq->Write(in.data() + at, Integer(n));
    EXPECT_EQ(out.bytes.size() % 4, 0u);
    // The writes are 1, 3, 7, 15 bytes and so on. After them 1, 4, 11 and 26 bytes are in, and 0,
    // 4, 8 and 24 must be out: the rest waits for the next write.
    EXPECT_EQ(out.bytes.size(), (at + n) / 4 * 4) << "before " << before;
    at += n;
    step = step * 2 + 1;
  }
  ASSERT_EQ(out.bytes.size(), 40000u);
  EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), in.begin()));
}

TEST(AudioEQ, WriteWhileClosedCallsNothing) {
  auto eq = MakeEQ();
  Out out;
  eq->SetOnData(&Out::On, &out);
  std::vector<std::int16_t> pcm(1000, 1234);
  eq->Write(pcm.data(), 2000);
  eq->Open();
  eq->Write(pcm.data(), 2000);
  // One call in total: the write before Open was neither delivered then nor made up for later.
  EXPECT_EQ(out.calls, 1);
  eq->Close();
  EXPECT_FALSE(eq->GetActive());
  eq->Write(pcm.data(), 2000);
  EXPECT_EQ(out.calls, 1);
}

TEST(AudioEQ, OpenClearsTheFilterState) {
  auto eq = MakeEQ();
  Out out;
  eq->SetOnData(&Out::On, &out);
  eq->SetFormat(8000, 1);
  eq->SetBandGain(2, 12);
  eq->Open();
  std::vector<std::int16_t> loud(800);
  // Large swings fill the filter's memory; carried over into the next opening, they would ring on
  // in the silence written below.
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = std::int16_t(i % 2 ? 20000 : -20000);
  eq->Write(loud.data(), Integer(loud.size() * 2));
  eq->Close();
  eq->Open();
  out.bytes.clear();
  std::vector<std::int16_t> quiet(800, 0);
  eq->Write(quiet.data(), Integer(quiet.size() * 2));
  ASSERT_EQ(out.bytes.size(), 1600u);
  for (std::uint8_t b : out.bytes) ASSERT_EQ(b, 0);
}

TEST(AudioEQ, SaturatesInsteadOfWrapping) {
  auto eq = MakeEQ();
  Out out;
  eq->SetOnData(&Out::On, &out);
  eq->SetFormat(8000, 1);
  eq->SetBandGain(2, 12);  // 125 Hz, four times the amplitude
  eq->Open();
  // A slow tone, so neighbouring samples stay close: 12000 × 4 overshoots
  // the 16-bit range, and a wrapped sample would land on the other sign.
  std::vector<std::int16_t> pcm(4000);
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = std::int16_t(std::lrint(12000 * std::sin(2 * M_PI * 125 * double(i) / 8000)));
  eq->Write(pcm.data(), Integer(pcm.size() * 2));
  std::vector<std::int16_t> got(out.bytes.size() / 2);
  if (!got.empty()) std::memcpy(got.data(), out.bytes.data(), out.bytes.size());
  int top = 0, bottom = 0;
  // Skips the first 800 samples, 12.5 periods of the tone, while the filter settles; it also keeps
  // got[i - 1] in range.
  for (std::size_t i = 800; i < got.size(); ++i) {
    top += got[i] == 32767;
    bottom += got[i] == -32768;
    // One period is 64 samples, so even at the unclipped peak of about 47800 neighbours differ by
    // less than 4700. After a value above 30000 a negative one can only come from wrapping.
    if (got[i - 1] > 30000) {
      ASSERT_GT(got[i], 0) << i;
    }
    if (got[i - 1] < -30000) {
      ASSERT_LT(got[i], 0) << i;
    }
  }
  // About a quarter of the 3200 samples should sit at each limit, so 100 leaves wide room.
  EXPECT_GT(top, 100);
  EXPECT_GT(bottom, 100);
}

TEST(AudioEQ, SetFormatRefusesBadValues) {
  auto eq = MakeEQ();
  Out out;
  eq->SetOnData(&Out::On, &out);
  eq->SetFormat(8000, 1);
  for (auto [rate, ch] : {std::pair{0, 1}, {8000, 0}, {8000, 9}, {-44100, 2}, {999, 1}})
    eq->SetFormat(rate, ch);
  eq->Open();
  std::int16_t frame[2] = {1, 2};
  // A refused pair must not be taken in part: with the 2 channels of the pair {-44100, 2}, these
  // two bytes would be half a frame and nothing would come out.
  eq->Write(frame, 2);  // one mono frame: still mono
  EXPECT_EQ(out.bytes.size(), 2u);
}

// Gain measured on sine tones at third-octave frequencies, against the
// cascade of cookbook peaking filters computed here.
TEST(AudioEQ, ResponseOnSineTonesMatchesTheCookbookFilters) {
  struct Setting {
    const char* name;
    float gain[10];
  };
  const Setting settings[] = {
      {"one band +6", {0, 0, 0, 0, 0, 6, 0, 0, 0, 0}},
      {"one band -12", {0, 0, -12, 0, 0, 0, 0, 0, 0, 0}},
      {"all +6", {6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
      {"mixed", {12, -12, 6, -6, 0, 3, -3, 9, -9, 12}},
  };
  const double thirds[] = {40,   50,   63,   80,   100,  125,  160,  200,  250,
                           315,  400,  500,  630,  800,  1000, 1250, 1600, 2000,
                           2500, 3150, 4000, 5000, 6300, 8000, 10000};
  const double bands[] = {31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  for (const int rate : {44100, 8000}) {
    for (const Setting& s : settings) {
      auto eq = MakeEQ();
      Out out;
      eq->SetOnData(&Out::On, &out);
      eq->SetFormat(rate, 1);
      for (int k = 0; k < 10; ++k) eq->SetBandGain(k, s.gain[k]);
      for (const double f : thirds) {
        // Stays clear of half the rate. At 8000 Hz the limit is 3600, so 3150 is the last tone and
        // the bands from 4000 up drop out of the expected value; at 44100 Hz it is 19845 and the
        // ten bands all count.
        if (f >= 0.45 * rate) continue;
        SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(rate) + " Hz: " + std::to_string(f));
        // The bands run in series, so their magnitudes multiply; a band at 0 dB would contribute a
        // factor of 1.
        double want = 1;
        for (int k = 0; k < 10; ++k)
          if (s.gain[k] != 0 && bands[k] < 0.45 * rate)  // upper bands bypassed
            want *= PeakingMagnitude(bands[k], s.gain[k], 1.0, rate, f);
        // One second of tone; the last half is measured, after the transient.
        const std::size_t n = std::size_t(rate);
        // An amplitude of 4000 leaves about 18 dB before clipping. Neighbouring boosts overlap and
        // add up, and a clipped tone would falsify the measured gain.
        std::vector<std::int16_t> tone(n);
        for (std::size_t i = 0; i < n; ++i)
          tone[i] = std::int16_t(std::lrint(4000 * std::sin(2 * M_PI * f * double(i) / rate)));
        eq->Open();
        out.bytes.clear();
        // Blocks of 441 samples make the filter carry its state across writes; at 8000 Hz the last
        // block has just 62.
        for (std::size_t at = 0; at < n; at += 441)
          eq->Write(tone.data() + at, Integer(std::min<std::size_t>(441, n - at) * 2));
        ASSERT_EQ(out.bytes.size(), n * 2);
        const auto* got = reinterpret_cast<const std::int16_t*>(out.bytes.data());
        // Both levels come from the same half of the tone, so its amplitude and any incomplete
        // period largely cancel.
        const double measured = 20 * std::log10(Rms(got + n / 2, n / 2) / Rms(tone.data() + n / 2, n / 2));
        EXPECT_NEAR(measured, 20 * std::log10(want), 0.2);
      }
    }
  }
}

namespace {
std::vector<std::int16_t> Tone(double f, double rate, std::size_t n, double amp) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = std::int16_t(std::lrint(amp * std::sin(2 * M_PI * f * double(i) / rate)));
  return s;
}
// Expects an opened equaliser and does not reopen it, so successive calls continue one stream. The
// callback still points at the local out after the return: register another before the next write,
// as each call here does. block counts samples, not frames.
std::vector<std::int16_t> Filter(Iv4AudioEQ& eq, const std::vector<std::int16_t>& in, std::size_t block) {
  Out out;
  eq.SetOnData(&Out::On, &out);
  for (std::size_t at = 0; at < in.size(); at += block)
    eq.Write(in.data() + at, Integer(std::min(block, in.size() - at) * 2));
  std::vector<std::int16_t> s(out.bytes.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), out.bytes.data(), out.bytes.size());
  return s;
}
}  // namespace

TEST(AudioEQ, StereoChannelsAreFilteredApartAsMonoWouldBe) {
  const float gains[10] = {3, -6, 9, 0, -3, 6, 12, -12, 4, 2};
  auto make = [&](int channels) {
    auto eq = MakeEQ();
    eq->SetFormat(44100, channels);
    for (int k = 0; k < 10; ++k) eq->SetBandGain(k, gains[k]);
    eq->Open();
    return eq;
  };
  const auto left = Tone(220, 44100, 8820, 9000), right = Tone(3300, 44100, 8820, 5000);
  std::vector<std::int16_t> both;
  for (std::size_t i = 0; i < left.size(); ++i) {
    both.push_back(left[i]);
    both.push_back(right[i]);
  }
  auto l = make(1), r = make(1), s = make(2);
  // 601 is odd, so stereo blocks end between left and right, and the half frame has to wait for
  // the next write.
  const auto outL = Filter(*l, left, 300), outR = Filter(*r, right, 300), outS = Filter(*s, both, 601);
  ASSERT_EQ(outS.size(), both.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Compared exactly: any leak between channels, or a state shared by them, would show.
    ASSERT_EQ(outS[2 * i], outL[i]) << i;
    ASSERT_EQ(outS[2 * i + 1], outR[i]) << i;
  }
}

TEST(AudioEQ, ChangingAGainMidStreamKeepsTheOtherBandsRunning) {
  // 700 Hz lies between bands 4 and 5 at 500 and 1000 Hz, so both shape the tone.
  const auto tone = Tone(700, 8000, 4000, 8000);
  auto make = [] {
    auto eq = MakeEQ();
    eq->SetFormat(8000, 1);
    eq->SetBandGain(4, 6);
    eq->SetBandGain(5, -6);
    eq->Open();
    return eq;
  };
  auto plain = make(), touched = make();
  const std::vector<std::int16_t> first(tone.begin(), tone.begin() + 2000), second(tone.begin() + 2000, tone.end());
  auto a = Filter(*plain, first, 500), b = Filter(*touched, first, 500);
  touched->SetBandGain(5, -6);  // the same gain again: a new design, no new state
  // Both streams go on where the first half ended. Had the setter cleared a filter's memory, the
  // start of b2 would differ from a2.
  auto a2 = Filter(*plain, second, 500), b2 = Filter(*touched, second, 500);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a2, b2);
}
