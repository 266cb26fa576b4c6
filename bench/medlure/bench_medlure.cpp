// The codec stand-in's whole path for one picture at 640x480 (BGR to I420,
// H.264 encode, cutting into pieces, joining, decode, back to BGR) against
// libavcodec called directly on I420 with the same encoder settings; and
// the same for AAC frames of 1,024 samples (our path: 16-bit PCM in, ADTS
// units through the framing, 16-bit PCM out; the anchor: float planes
// straight through encoder and decoder).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <numbers>
#include <vector>

#include "umedlCodec.h"
#include "umedlStream.h"
#include "umedlSynth.h"
#include "v4RatioReporter.h"
#include "yuvcast.h"

namespace {

// Four benchmark bodies form two pairs, one for pictures and one for sound, and each pair ends in
// one ratio printed through RunWithRatios. Each body makes its input and opens its codecs before
// the timed loop, so drawing, tone making and set-up stay out of the times. The video pair reads
// the same cached pictures in two layouts, and the audio pair starts from the same tone. Inside
// the loops one picture or one block of 1,024 samples goes in per iteration, and whatever the
// encoder yields is decoded at once.
constexpr int kW = 640, kH = 480, kFps = 15, kCrf = 30, kFrames = 60;

// Pictures of the synthetic camera at 640x480, bottom-up BGR, and the same
// as I420 planes for the anchor.
struct Pictures {
  std::vector<std::vector<std::uint8_t>> bgr, i420;
  Pictures() {
    std::vector<std::uint8_t> top(kW * kH * 3);
    for (int i = 0; i < kFrames; ++i) {
      std::vector<std::uint8_t> b(kW * kH * 3), y(kW * kH * 3 / 2);
      medl::synth::DrawFrame(b.data(), kW, kH, static_cast<std::uint32_t>(i), 42);
      // The camera's rows run bottom-up while the I420 planes are wanted top-down, so the rows are
      // turned over first: row 0 of top comes from row 479 of b. Without this the anchor would
      // encode the pictures upside down.
      for (int r = 0; r < kH; ++r)
        std::copy_n(b.data() + (kH - 1 - r) * kW * 3, kW * 3, top.data() + r * kW * 3);
      rgb24_i420(top.data(), y.data(), kW, kH);
      bgr.push_back(std::move(b));
      i420.push_back(std::move(y));
    }
  }
};
// Built on the first call and kept until the process ends, about 83 MB for the 60 pictures. Both
// video bodies call it ahead of their loops, so the building is never timed.
const Pictures& Pics() {
  static Pictures p;
  return p;
}

void BM_MedlVideoPath(benchmark::State& state) {
  const auto& pics = Pics();
  medl::VideoEncoder enc;
  medl::VideoEncoder::Settings s;
  s.Width = kW;
  s.Height = kH;
  s.Fps = kFps;
  s.Crf = kCrf;
  medl::VideoDecoder dec;
  if (!enc.Open(s) || !dec.Open(kW, kH)) {
    state.SkipWithError("codec does not open");
    return;
  }
  medl::Joiner joiner(true);
  std::vector<medl::JoinedUnit> out;
  std::vector<std::uint8_t> back(kW * kH * 3);
  medl::Bytes unit;
  std::uint32_t n = 0;
  for (auto _ : state) {
    // The 60 pictures go round: iteration 60 takes picture 0 again.
    const auto& pic = pics.bgr[n % kFrames];
    bool key = false;
    enc.EncodeBgr(pic.data(), false, unit, key);
    // Stepped before the cutting, so the first unit carries number 1.
    ++n;
    // Emptied each time, so a unit joined in an earlier iteration is not decoded twice.
    out.clear();
    medl::CutUnit(key ? medl::UnitKind::VideoKey : medl::UnitKind::Video, n, n, unit.data(),
                  static_cast<int>(unit.size()), [&](std::uint8_t, const std::uint8_t* b, int len) {
                    medl::PieceHeader h;
                    if (medl::ReadPiece(b, len, h))
                      joiner.Add(h, b + medl::kPieceHeader, len - medl::kPieceHeader, n, out);
                  });
    // Decodes the units that the pieces just added have completed, which may be none.
    for (const auto& u : out)
      benchmark::DoNotOptimize(dec.DecodeBgr(u.Data.data(), static_cast<int>(u.Data.size()), back.data()));
  }
}

void BM_LibavVideoDirect(benchmark::State& state) {
  const auto& pics = Pics();
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* ec = avcodec_find_encoder_by_name("libx264");
  AVCodecContext* e = avcodec_alloc_context3(ec);
  e->width = kW;
  e->height = kH;
  e->pix_fmt = AV_PIX_FMT_YUV420P;
  e->time_base = AVRational{1, kFps};
  e->framerate = AVRational{kFps, 1};
  // A key picture at least every 30 pictures, two seconds at 15 per second.
  e->gop_size = 2 * kFps;
  // Without B-frames the packets leave in picture order, so each can go straight to the decoder.
  e->max_b_frames = 0;
  e->thread_count = 1;
  e->rc_max_rate = 400000;
  e->rc_buffer_size = 400000;
  av_opt_set(e->priv_data, "preset", "veryfast", 0);
  av_opt_set(e->priv_data, "tune", "zerolatency", 0);
  av_opt_set_double(e->priv_data, "crf", kCrf, 0);
  // The decoder is opened without extradata, so the stream itself must carry the parameter sets:
  // repeat-headers puts them before each key picture. With scenecut off, a sudden change in the
  // picture adds no key picture of its own.
  av_opt_set(e->priv_data, "x264-params", "repeat-headers=1:scenecut=0:annexb=1", 0);
  AVCodecContext* d = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
  d->thread_count = 1;
  d->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (avcodec_open2(e, ec, nullptr) < 0 || avcodec_open2(d, d->codec, nullptr) < 0) {
    state.SkipWithError("codec does not open");
    return;
  }
  AVFrame* f = av_frame_alloc();
  AVFrame* g = av_frame_alloc();
  AVPacket* p = av_packet_alloc();
  f->format = AV_PIX_FMT_YUV420P;
  f->width = kW;
  f->height = kH;
  std::int64_t pts = 0;
  for (auto _ : state) {
    auto* y = const_cast<std::uint8_t*>(pics.i420[pts % kFrames].data());
    // The frame borrows the cached planes instead of copying them. Y takes 307,200 bytes, U starts
    // there, and V starts at 384,000, which is 5/4 of the Y size.
    f->data[0] = y;
    f->data[1] = y + kW * kH;
    f->data[2] = y + kW * kH * 5 / 4;
    f->linesize[0] = kW;
    f->linesize[1] = f->linesize[2] = kW / 2;
    f->pts = pts++;
    avcodec_send_frame(e, f);
    // Drains the encoder until it asks for more input; a nonzero result here is the normal end of
    // the loop.
    while (avcodec_receive_packet(e, p) == 0) {
      avcodec_send_packet(d, p);
      while (avcodec_receive_frame(d, g) == 0) {
        benchmark::DoNotOptimize(g->data[0][0]);
        av_frame_unref(g);
      }
      av_packet_unref(p);
    }
  }
  // The planes belong to the cached pictures, so the frame lets go of them before it is freed.
  f->data[0] = f->data[1] = f->data[2] = nullptr;
  av_frame_free(&f);
  av_frame_free(&g);
  av_packet_free(&p);
  avcodec_free_context(&e);
  avcodec_free_context(&d);
}

constexpr int kAac = 1024;

std::vector<std::int16_t> TonePcm() {
  std::vector<std::int16_t> v(kAac * 64);
  medl::synth::Tone(v.data(), static_cast<int>(v.size()), 0, 5);
  return v;
}

void BM_MedlAudioPath(benchmark::State& state) {
  const auto pcm = TonePcm();
  medl::AudioEncoder enc;
  medl::AudioDecoder dec;
  if (!enc.Open(48000) || !dec.Open()) {
    state.SkipWithError("codec does not open");
    return;
  }
  medl::Joiner joiner(false);
  std::vector<medl::Bytes> units;
  std::vector<medl::JoinedUnit> out;
  std::vector<std::int16_t> back;
  std::uint32_t n = 0;
  for (auto _ : state) {
    units.clear();
    // The block is picked by n, which counts coded units and not iterations; it wraps after the 64
    // blocks of the tone.
    enc.Encode(pcm.data() + (n % 64) * kAac, kAac, units);
    out.clear();
    for (const auto& u : units) {
      ++n;
      medl::CutUnit(medl::UnitKind::Audio, n, n, u.data(), static_cast<int>(u.size()),
                    [&](std::uint8_t, const std::uint8_t* b, int len) {
                      medl::PieceHeader h;
                      if (medl::ReadPiece(b, len, h))
                        joiner.Add(h, b + medl::kPieceHeader, len - medl::kPieceHeader, n, out);
                    });
    }
    back.clear();
    for (const auto& u : out) dec.Decode(u.Data.data(), static_cast<int>(u.Data.size()), back);
    benchmark::DoNotOptimize(back.data());
  }
}

void BM_LibavAudioDirect(benchmark::State& state) {
  const auto pcm = TonePcm();
  std::vector<float> fl(pcm.size());
  // Scales 16-bit samples to the range from -1 up to just under 1: -32768 gives -1.0 and 16384
  // gives 0.5.
  for (std::size_t i = 0; i < pcm.size(); ++i) fl[i] = pcm[i] / 32768.0f;
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* ec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  AVCodecContext* e = avcodec_alloc_context3(ec);
  e->sample_fmt = AV_SAMPLE_FMT_FLTP;
  e->sample_rate = medl::kAudioRate;
  av_channel_layout_default(&e->ch_layout, 1);
  e->bit_rate = 48000;
  e->profile = FF_PROFILE_AAC_LOW;
  e->time_base = AVRational{1, medl::kAudioRate};
  // Puts the stream's configuration in the encoder's extradata instead of in the packets. It is
  // there only once the encoder is open, which is why the decoder is set up afterwards.
  e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e, ec, nullptr) < 0) {
    state.SkipWithError("encoder does not open");
    return;
  }
  AVCodecContext* d = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_AAC));
  // The decoder's context owns this copy and frees it, so it must come from libavutil's allocator,
  // with the zeroed padding that libavcodec's readers may run into.
  d->extradata = static_cast<std::uint8_t*>(av_mallocz(e->extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
  std::copy_n(e->extradata, e->extradata_size, d->extradata);
  d->extradata_size = e->extradata_size;
  if (avcodec_open2(d, d->codec, nullptr) < 0) {
    state.SkipWithError("decoder does not open");
    return;
  }
  AVFrame* f = av_frame_alloc();
  AVFrame* g = av_frame_alloc();
  AVPacket* p = av_packet_alloc();
  f->format = AV_SAMPLE_FMT_FLTP;
  f->sample_rate = medl::kAudioRate;
  f->nb_samples = kAac;
  av_channel_layout_default(&f->ch_layout, 1);
  // Allocates from the format, sample count and layout, which must therefore be set first.
  av_frame_get_buffer(f, 0);
  std::int64_t pts = 0;
  for (auto _ : state) {
    // The encoder may still hold a reference to the last block's buffer; this gives the frame one
    // of its own before it is overwritten.
    av_frame_make_writable(f);
    // Time stamps count samples, so pts 66,560 is block 65, which wraps to block 1.
    std::copy_n(fl.data() + (pts / kAac % 64) * kAac, kAac, reinterpret_cast<float*>(f->data[0]));
    f->pts = pts;
    pts += kAac;
    avcodec_send_frame(e, f);
    while (avcodec_receive_packet(e, p) == 0) {
      avcodec_send_packet(d, p);
      while (avcodec_receive_frame(d, g) == 0) {
        benchmark::DoNotOptimize(g->data[0][0]);
        av_frame_unref(g);
      }
      av_packet_unref(p);
    }
  }
  av_frame_free(&f);
  av_frame_free(&g);
  av_packet_free(&p);
  avcodec_free_context(&e);
  avcodec_free_context(&d);
}

// Ours and the anchor take turns, so a busy neighbour on the machine hits
// both alike.
BENCHMARK(BM_MedlVideoPath)->Unit(benchmark::kMillisecond)->Iterations(300);
// 300 iterations go five times through the 60 pictures.
BENCHMARK(BM_LibavVideoDirect)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_MedlAudioPath)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_LibavAudioDirect)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

// The names must match the registered ones, iteration suffix included, so a changed count has to
// be changed here too.
int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"medlure_video_640x480", {"BM_MedlVideoPath/iterations:300", "BM_LibavVideoDirect/iterations:300"}},
                        {"medlure_aac_1024", {"BM_MedlAudioPath/iterations:2000", "BM_LibavAudioDirect/iterations:2000"}}});
}
