// This unit stands in for the codec part of an outside library and calls
// libavcodec directly.
#include "umedlCodec.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "log.h"
#include "uLogLimiter.h"
#include "yuvcast.h"

namespace medl {

namespace {

// Caps the rate so that a two-second group of pictures and its sound stay
// well inside the relay's ring of 400 packets: 2 s at 400 kbit/s is about
// 104 pieces, the sound (43 units a second, one piece each) 86 more.
constexpr int kMaxVideoBitRate = 400000;
// Bytes of an ADTS header without CRC, the only form written and accepted here.
constexpr int kAacHeader = 7;

// The position in this table is the 4-bit rate index of the ADTS header: index 4 is 44100.
constexpr int kAdtsRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                              22050, 16000, 12000, 11025, 8000,  7350};

// libavcodec and libavutil are opened when the first codec is, not when
// the program starts: with the libraries they pull in they are some ninety
// shared objects, which every program linking this library would otherwise
// map and relocate at start-up, whether it ever shows video or not. The
// sonames are the major versions these headers describe, so the structures
// the code reads match the opened library.
#define MEDL_LIBAV_CALLS(X)                                                                            \
  X(util, av_log_set_level)                                                                            \
  X(util, av_strerror)                                                                                 \
  X(util, av_frame_alloc)                                                                              \
  X(util, av_frame_free)                                                                               \
  X(util, av_frame_unref)                                                                              \
  X(util, av_frame_get_buffer)                                                                         \
  X(util, av_frame_make_writable)                                                                      \
  X(util, av_opt_set)                                                                                  \
  X(util, av_opt_set_double)                                                                           \
  X(util, av_channel_layout_default)                                                                   \
  X(codec, av_packet_alloc)                                                                            \
  X(codec, av_packet_free)                                                                             \
  X(codec, av_packet_unref)                                                                            \
  X(codec, avcodec_find_encoder)                                                                       \
  X(codec, avcodec_find_encoder_by_name)                                                               \
  X(codec, avcodec_find_decoder)                                                                       \
  X(codec, avcodec_alloc_context3)                                                                     \
  X(codec, avcodec_open2)                                                                              \
  X(codec, avcodec_free_context)                                                                       \
  X(codec, avcodec_flush_buffers)                                                                      \
  X(codec, avcodec_send_frame)                                                                         \
  X(codec, avcodec_receive_packet)                                                                     \
  X(codec, avcodec_send_packet)                                                                        \
  X(codec, avcodec_receive_frame)

// One function pointer per listed call, typed by decltype from the library's own header. The
// functions are named only inside decltype, so the program needs no link to the libraries, and a
// call with wrong arguments still fails to compile. A function used through Av() has to be in the
// list above.
struct Libav {
#define MEDL_LIBAV_FIELD(lib, name) decltype(&::name) name = nullptr;
  MEDL_LIBAV_CALLS(MEDL_LIBAV_FIELD)
#undef MEDL_LIBAV_FIELD
};

// The libraries, opened once; null (and logged once) when either or one of
// their functions is missing.
const Libav* OpenLibav() {
  // The static's initialiser runs once, even when several threads arrive together. A failure is
  // kept as well: later calls get null without another try.
  static const Libav* const loaded = []() -> const Libav* {
    static Libav av;
    void* util = ::dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* codec = util ? ::dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL)
                       : nullptr;
    bool all = codec != nullptr;
// The list's first column picks the local handle, util or codec. After the first missing function
// the remaining lookups are skipped, so dlerror below still describes that one.
#define MEDL_LIBAV_LOOKUP(lib, name)                                        \
    if (all) {                                                              \
      av.name = reinterpret_cast<decltype(av.name)>(::dlsym(lib, #name));   \
      all = av.name != nullptr;                                             \
    }
    MEDL_LIBAV_CALLS(MEDL_LIBAV_LOOKUP)
#undef MEDL_LIBAV_LOOKUP
    if (!all) {
      const char* why = ::dlerror();
      plat::LogLine(std::string("medl codec: libavcodec does not open: ") + (why ? why : "a function is missing"));
      return nullptr;
    }
    // libavcodec's own lines (statistics at close, stream notes) stay out
    // of the program's output; our checks log what matters.
    av.av_log_set_level(AV_LOG_QUIET);
    return &av;
  }();
  return loaded;
}

// The opened libraries; only for codecs that are open.
const Libav& Av() { return *OpenLibav(); }

// Frees a codec's context, frame and packet (any of them may be unset).
void FreeCodec(AVCodecContext*& ctx, AVFrame*& frame, AVPacket*& pkt) {
  // A codec that was never opened comes here with three nulls, also when the libraries could not
  // be loaded. Av() would then dereference null, so this return has to come first. The calls below
  // set each pointer to null, which makes a second Close do nothing.
  if (!ctx && !frame && !pkt) return;
  Av().avcodec_free_context(&ctx);
  Av().av_frame_free(&frame);
  Av().av_packet_free(&pkt);
}

}  // namespace

// All codecs share the one limiter, so a burst of errors from one can hold back a line from
// another; the count at the end of the line tells how many were held. Pass err as 0 when
// libavcodec gave no error code: the text then stands alone.
void LogCodec(const char* what, int err) {
  static TLogLimiter limiter(1000);
  std::uint32_t held = 0;
  if (!limiter.Allow(held)) return;
  char msg[AV_ERROR_MAX_STRING_SIZE] = "";
  if (err < 0 && OpenLibav()) Av().av_strerror(err, msg, sizeof msg);
  char line[256];
  std::snprintf(line, sizeof line, "medl codec: %s %s (%u more before)", what, msg, held);
  plat::LogLine(line);
}

// ---- Checks

bool ReadAdts(const std::uint8_t* b, int len, AdtsInfo& info) {
  // A header alone is refused: at least one byte of sound has to follow.
  if (b == nullptr || len < kAacHeader + 1) return false;
  if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return false;  // sync, layer 0
  if ((b[1] & 0x01) == 0) return false;                      // CRC present: not ours
  if (((b[2] >> 6) & 3) != 1) return false;                  // AAC-LC
  // Four bits allow 0 to 15 but the table ends at 12, so 13 to 15 are refused before they can
  // index past it.
  const int rateIndex = (b[2] >> 2) & 0x0F;
  if (rateIndex >= static_cast<int>(std::size(kAdtsRates))) return false;
  // The three bits of the channel setup straddle two bytes: the lowest of b[2] and the top two of
  // b[3]. Mono is 0 and 01.
  const int channels = ((b[2] & 1) << 2) | (b[3] >> 6);
  if (channels < 1 || channels > 2) return false;
  // Thirteen bits over three bytes, header included. For a unit of 300 bytes b[4] is 37 and the
  // top three bits of b[5] are 4: 37 * 8 + 4 = 300. It must equal len, so a buffer holds exactly
  // one unit, neither cut short nor followed by more.
  const int length = ((b[3] & 3) << 11) | (b[4] << 3) | (b[5] >> 5);
  if (length != len) return false;
  if ((b[6] & 3) != 0) return false;  // one raw data block
  // Written only after the last check, so a refused unit leaves info as it was.
  info.Rate = kAdtsRates[rateIndex];
  info.Channels = channels;
  info.Length = length;
  return true;
}

namespace {

// Calls f(type) for each NAL unit of an Annex B buffer; false when the
// buffer does not start with a start code.
template <class F>
bool ForEachNal(const std::uint8_t* b, int len, F f) {
  if (b == nullptr || len < 4) return false;
  int i = 0;
  // Both lengths of start code are accepted at the beginning. Further on only the three-byte form
  // is searched for; the extra zero of a longer one then counts to the unit before it, which does
  // not matter as only the types are read.
  if (b[0] == 0 && b[1] == 0 && b[2] == 1) i = 3;
  else if (len >= 5 && b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 1) i = 4;
  else return false;
  bool any = false;
  while (i < len) {
    // Units before the bad one have already been passed to f, so callers must drop what they
    // gathered when the result is false.
    if ((b[i] & 0x80) != 0) return false;  // forbidden zero bit
    // The low five bits are the type: 0x67 gives 7, 0x68 gives 8 and 0x65 gives 5.
    f(b[i] & 0x1F);
    any = true;
    // Next start code.
    int j = i + 1;
    while (j + 2 < len && !(b[j] == 0 && b[j + 1] == 0 && b[j + 2] == 1)) ++j;
    // No further start code: the last unit runs to the end of the buffer.
    if (j + 2 >= len) break;
    i = j + 3;
  }
  return any;
}

}  // namespace

// Looks at the framing only, that is the start code and the first byte of each NAL unit; the
// content may still fail to decode.
bool IsAnnexB(const std::uint8_t* buf, int len) {
  return ForEachNal(buf, len, [](int) {});
}

// True only when the parameter sets (SPS is 7, PPS is 8) and an IDR slice (5) are all in this one
// buffer, so that a decoder can start from it with nothing received before.
bool IsKeyUnit(const std::uint8_t* buf, int len) {
  bool sps = false, pps = false, idr = false;
  if (!ForEachNal(buf, len, [&](int t) {
        sps |= t == 7;
        pps |= t == 8;
        idr |= t == 5;
      }))
    return false;
  return sps && pps && idr;
}

// ---- Video encoder

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() { Close(); }

void VideoEncoder::Close() {
  FreeCodec(ctx_, frame_, pkt_);
}

// Closes what was open before it checks the settings, so a failed call leaves the encoder closed,
// not in its former state.
bool VideoEncoder::Open(const Settings& s) {
  Close();
  if (!OpenLibav()) return false;
  // In 4:2:0 the colour planes have half the width and half the height, so both sizes must be
  // even.
  if (s.Width <= 0 || s.Height <= 0 || (s.Width & 1) || (s.Height & 1) || s.Fps <= 0) return false;
  const AVCodec* codec = Av().avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) {
    LogCodec("no libx264 encoder", 0);
    return false;
  }
  s_ = s;
  ctx_ = Av().avcodec_alloc_context3(codec);
  frame_ = Av().av_frame_alloc();
  pkt_ = Av().av_packet_alloc();
  if (!ctx_ || !frame_ || !pkt_) {
    Close();
    return false;
  }
  ctx_->width = s.Width;
  ctx_->height = s.Height;
  ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx_->time_base = AVRational{1, s.Fps};
  ctx_->framerate = AVRational{s.Fps, 1};
  ctx_->gop_size = 2 * s.Fps;  // a key frame at least every two seconds
  // B-frames refer to later pictures and would delay the output and change its order.
  ctx_->max_b_frames = 0;
  ctx_->thread_count = 1;
  // The crf below sets the quality and leaves the size open; these two limit it. The buffer equals
  // the rate, so it spans one second.
  ctx_->rc_max_rate = kMaxVideoBitRate;
  ctx_->rc_buffer_size = kMaxVideoBitRate;
  Av().av_opt_set(ctx_->priv_data, "preset", "veryfast", 0);
  // Turns off look-ahead and frame delay, so that the packet of a picture comes out in the same
  // EncodeI420 call.
  Av().av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
  Av().av_opt_set_double(ctx_->priv_data, "crf", s.Crf, 0);
  // SPS and PPS before every key frame; key frames only on schedule.
  Av().av_opt_set(ctx_->priv_data, "x264-params", "repeat-headers=1:scenecut=0:annexb=1", 0);
  const int r = Av().avcodec_open2(ctx_, codec, nullptr);
  if (r < 0) {
    LogCodec("video encoder open", r);
    Close();
    return false;
  }
  // Only the description is set. The frame gets no buffer of its own; EncodeI420 points it at the
  // caller's planes for each picture.
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = s.Width;
  frame_->height = s.Height;
  const std::size_t px = static_cast<std::size_t>(s.Width) * s.Height;
  // One byte of brightness per pixel and two quarter-size colour planes: 320 x 240 takes 115200
  // bytes here and 230400 for the three-byte pixels below.
  i420_.resize(px * 3 / 2);
  topDown_.resize(px * 3);
  pts_ = 0;
  return true;
}

bool VideoEncoder::EncodeBgr(const std::uint8_t* bgr, bool forceKey, Bytes& unit, bool& key) {
  if (!ctx_ || bgr == nullptr) return false;
  // Rows are taken as packed, with no padding at their end. The input starts with the bottom row,
  // so row 0 of topDown_ is copied from row Height - 1.
  const std::size_t row = static_cast<std::size_t>(s_.Width) * 3;
  for (int y = 0; y < s_.Height; ++y)
    std::memcpy(topDown_.data() + row * y, bgr + row * (s_.Height - 1 - y), row);
  if (rgb24_i420(topDown_.data(), i420_.data(), s_.Width, s_.Height) != 0) return false;
  return EncodeI420(i420_.data(), forceKey, unit, key);
}

bool VideoEncoder::EncodeI420(const std::uint8_t* i420, bool forceKey, Bytes& unit, bool& key) {
  unit.clear();
  key = false;
  if (!ctx_ || i420 == nullptr) return false;
  const int px = s_.Width * s_.Height;
  // The three planes lie one behind the other: for 320 x 240 they start at 0, 76800 and 96000. The
  // const_cast is needed because AVFrame has no const pointers.
  frame_->data[0] = const_cast<std::uint8_t*>(i420);
  frame_->data[1] = const_cast<std::uint8_t*>(i420) + px;
  frame_->data[2] = const_cast<std::uint8_t*>(i420) + px + px / 4;
  frame_->linesize[0] = s_.Width;
  frame_->linesize[1] = frame_->linesize[2] = s_.Width / 2;
  // Counted in pictures, as the time base is 1/Fps. It also advances when the send below fails.
  frame_->pts = pts_++;
  // The frame object is used again for each picture, so the type has to be set back to NONE, or
  // one forced key frame would force all that follow.
  frame_->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  int r = Av().avcodec_send_frame(ctx_, frame_);
  // A frame without its own buffer is copied during the send, so the caller's memory is not needed
  // afterwards and no pointer to it is kept.
  frame_->data[0] = frame_->data[1] = frame_->data[2] = nullptr;
  if (r < 0) {
    LogCodec("video encode", r);
    return false;
  }
  while ((r = Av().avcodec_receive_packet(ctx_, pkt_)) == 0) {
    unit.insert(unit.end(), pkt_->data, pkt_->data + pkt_->size);
    key |= (pkt_->flags & AV_PKT_FLAG_KEY) != 0;
    Av().av_packet_unref(pkt_);
  }
  // EAGAIN is the normal end of the loop: the encoder wants the next picture. If no packet came
  // out, the result is true with an empty unit.
  if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
    LogCodec("video encode", r);
    return false;
  }
  return true;
}

// ---- Video decoder

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() { Close(); }

void VideoDecoder::Close() {
  FreeCodec(ctx_, frame_, pkt_);
}

bool VideoDecoder::Open(int width, int height) {
  Close();
  if (!OpenLibav()) return false;
  // The size is not handed to libavcodec, which reads it from the stream; Decode compares each
  // picture with it, and i420_ is sized by it.
  if (width <= 0 || height <= 0 || (width & 1) || (height & 1)) return false;
  const AVCodec* codec = Av().avcodec_find_decoder(AV_CODEC_ID_H264);
  if (codec == nullptr) return false;
  ctx_ = Av().avcodec_alloc_context3(codec);
  frame_ = Av().av_frame_alloc();
  pkt_ = Av().av_packet_alloc();
  if (!ctx_ || !frame_ || !pkt_) {
    Close();
    return false;
  }
  // With frame threads the decoder would hold back pictures until later units arrive; here each
  // unit should give its picture at once.
  ctx_->thread_count = 1;
  ctx_->flags |= AV_CODEC_FLAG_LOW_DELAY;
  const int r = Av().avcodec_open2(ctx_, codec, nullptr);
  if (r < 0) {
    LogCodec("video decoder open", r);
    Close();
    return false;
  }
  w_ = width;
  h_ = height;
  i420_.resize(static_cast<std::size_t>(width) * height * 3 / 2);
  needKey_ = true;
  return true;
}

// For a break in the stream: the flush drops the reference pictures, and Decode then refuses units
// until a key unit comes.
void VideoDecoder::Reset() {
  if (ctx_) Av().avcodec_flush_buffers(ctx_);
  needKey_ = true;
}

bool VideoDecoder::Decode(const std::uint8_t* unit, int len) {
  if (!ctx_ || !IsAnnexB(unit, len)) return false;
  if (needKey_) {
    // Waiting for a key unit is no error: errors_ stays as it is and nothing is logged.
    if (!IsKeyUnit(unit, len)) return false;
    // Pictures and errors left from before the break must not reach into the new group.
    Av().avcodec_flush_buffers(ctx_);
  }
  pkt_->data = const_cast<std::uint8_t*>(unit);
  pkt_->size = len;
  int r = Av().avcodec_send_packet(ctx_, pkt_);
  // The packet has no buffer of its own, so libavcodec took a copy; the caller's memory must not
  // stay referenced by an object that lives on.
  pkt_->data = nullptr;
  pkt_->size = 0;
  if (r < 0) {
    // Later pictures are predicted from earlier ones, so after a failed unit they would show
    // damage until the next key unit.
    ++errors_;
    needKey_ = true;
    LogCodec("video decode", r);
    return false;
  }
  bool got = false;
  while ((r = Av().avcodec_receive_frame(ctx_, frame_)) == 0) {
    // libavcodec can patch over damage and still return a picture without an error; only these
    // flags tell. Such a picture is not copied to i420_.
    const bool broken = (frame_->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame_->decode_error_flags != 0;
    if (broken || frame_->width != w_ || frame_->height != h_ ||
        frame_->format != AV_PIX_FMT_YUV420P) {
      ++errors_;
      needKey_ = true;
      LogCodec(broken ? "video picture broken" : "video picture of another size or format", 0);
      Av().av_frame_unref(frame_);
      continue;
    }
    // Packed planes, whatever the decoder's row padding.
    std::uint8_t* dst = i420_.data();
    for (int p = 0; p < 3; ++p) {
      // Plane 0 has full size, the other two half in each direction: 76800 + 2 * 19200 fills the
      // 115200 bytes for 320 x 240 exactly. The size check above is what keeps the copy inside
      // i420_.
      const int pw = p ? w_ / 2 : w_, ph = p ? h_ / 2 : h_;
      for (int y = 0; y < ph; ++y) {
        std::memcpy(dst, frame_->data[p] + static_cast<std::ptrdiff_t>(frame_->linesize[p]) * y,
                    static_cast<std::size_t>(pw));
        dst += pw;
      }
    }
    Av().av_frame_unref(frame_);
    needKey_ = false;
    // Should one unit give several pictures, each overwrites the one before and the last stays.
    got = true;
  }
  if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
    ++errors_;
    needKey_ = true;
    LogCodec("video decode", r);
    return false;
  }
  // False here means no usable picture came out, which need not be a failure of the decoder.
  return got;
}

// The picture is complete in i420_ before it is copied, so a failed decode leaves the caller's
// buffer untouched. That buffer must hold width * height * 3 / 2 bytes.
bool VideoDecoder::DecodeI420(const std::uint8_t* unit, int len, std::uint8_t* i420) {
  if (!Decode(unit, len)) return false;
  std::memcpy(i420, i420_.data(), i420_.size());
  return true;
}

bool VideoDecoder::DecodeBgr(const std::uint8_t* unit, int len, std::uint8_t* bgr) {
  if (!Decode(unit, len)) return false;
  return i420_rgb24(i420_.data(), bgr, w_, h_) == 0;
}

// ---- Audio encoder

AudioEncoder::AudioEncoder() = default;
AudioEncoder::~AudioEncoder() { Close(); }

void AudioEncoder::Close() {
  FreeCodec(ctx_, frame_, pkt_);
  // Samples short of a full frame are dropped, not encoded, so a new Open does not begin with old
  // sound.
  fifo_.clear();
}

bool AudioEncoder::Open(int bitRate) {
  Close();
  if (!OpenLibav()) return false;
  const AVCodec* codec = Av().avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (codec == nullptr) return false;
  ctx_ = Av().avcodec_alloc_context3(codec);
  frame_ = Av().av_frame_alloc();
  pkt_ = Av().av_packet_alloc();
  if (!ctx_ || !frame_ || !pkt_) {
    Close();
    return false;
  }
  // The encoder takes float samples with one plane per channel; Encode converts the 16-bit input
  // to it.
  ctx_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx_->sample_rate = kAudioRate;
  Av().av_channel_layout_default(&ctx_->ch_layout, 1);
  ctx_->bit_rate = bitRate;
  ctx_->profile = FF_PROFILE_AAC_LOW;
  ctx_->time_base = AVRational{1, kAudioRate};
  int r = Av().avcodec_open2(ctx_, codec, nullptr);
  // The frame size is known only after the open. Encode cuts its input into pieces of kAudioFrame,
  // so another size is refused; r is then not negative and the log line carries no error text.
  if (r < 0 || ctx_->frame_size != kAudioFrame) {
    LogCodec("audio encoder open", r);
    Close();
    return false;
  }
  frame_->format = AV_SAMPLE_FMT_FLTP;
  frame_->sample_rate = kAudioRate;
  frame_->nb_samples = kAudioFrame;
  Av().av_channel_layout_default(&frame_->ch_layout, 1);
  // Allocates by format, sample count and channel layout, so those fields have to be set first.
  r = Av().av_frame_get_buffer(frame_, 0);
  if (r < 0) {
    LogCodec("audio frame", r);
    Close();
    return false;
  }
  pts_ = 0;
  return true;
}

// Takes any number of samples and keeps the remainder for the next call. With frames of 1024, 1500
// samples give one frame and leave 476; 1500 more make 1976, one more frame, and leave 952.
// Finished units are appended to what units already holds.
bool AudioEncoder::Encode(const std::int16_t* pcm, int samples, std::vector<Bytes>& units) {
  if (!ctx_ || pcm == nullptr || samples < 0) return false;
  fifo_.insert(fifo_.end(), pcm, pcm + samples);
  std::size_t used = 0;
  bool ok = true;
  while (ok && fifo_.size() - used >= kAudioFrame) {
    // The encoder may still refer to the buffer of the last frame; this gives the frame a fresh
    // one in that case, so that sound already handed over is not overwritten.
    if (Av().av_frame_make_writable(frame_) < 0) return false;
    float* dst = reinterpret_cast<float*>(frame_->data[0]);
    // Maps -32768 to -1.0 and 32767 to just under 1.0.
    for (int i = 0; i < kAudioFrame; ++i) dst[i] = fifo_[used + i] * (1.0f / 32768.0f);
    // Counted before the encoding, so a frame that fails is removed below as well and not tried
    // again.
    used += kAudioFrame;
    ok = EncodeFrame(units);
  }
  // Removed once after the loop, which saves moving the remainder for every frame.
  fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(used));
  return ok;
}

bool AudioEncoder::EncodeFrame(std::vector<Bytes>& units) {
  // Counted in samples, as the time base is 1/kAudioRate.
  frame_->pts = pts_;
  pts_ += kAudioFrame;
  int r = Av().avcodec_send_frame(ctx_, frame_);
  if (r < 0) {
    LogCodec("audio encode", r);
    return false;
  }
  // The encoder may keep a frame back before its first packet, so a call can succeed and add no
  // unit.
  while ((r = Av().avcodec_receive_packet(ctx_, pkt_)) == 0) {
    const int length = pkt_->size + kAacHeader;
    // The header has 13 bits for the length; a longer packet could not be described and is left
    // out without an error.
    if (length < (1 << 13)) {
      Bytes u(static_cast<std::size_t>(length));
      // ADTS: MPEG-4, layer 0, no CRC, AAC-LC, 44.1 kHz (index 4), mono,
      // the frame's length, buffer fullness "variable", one raw block.
      u[0] = 0xFF;
      u[1] = 0xF1;
      u[2] = static_cast<std::uint8_t>((1 << 6) | (4 << 2) | 0);
      // The 1 is the channel count, next to the top two bits of the length. A length of 300 gives
      // 0x40 here, then 0x25 and 0x9F: the same bits that ReadAdts puts together again.
      u[3] = static_cast<std::uint8_t>((1 << 6) | (length >> 11));
      u[4] = static_cast<std::uint8_t>(length >> 3);
      // The five ones here and the six at the top of the next byte form the 11-bit fullness field;
      // the two zero bits at the end of that byte mean one raw block.
      u[5] = static_cast<std::uint8_t>(((length & 7) << 5) | 0x1F);
      u[6] = 0xFC;
      std::memcpy(u.data() + kAacHeader, pkt_->data, static_cast<std::size_t>(pkt_->size));
      units.push_back(std::move(u));
    }
    Av().av_packet_unref(pkt_);
  }
  if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
    LogCodec("audio encode", r);
    return false;
  }
  return true;
}

// ---- Audio decoder

AudioDecoder::AudioDecoder() = default;
AudioDecoder::~AudioDecoder() { Close(); }

void AudioDecoder::Close() {
  FreeCodec(ctx_, frame_, pkt_);
}

// No rate or channel count is set, because each unit brings both in its ADTS header.
bool AudioDecoder::Open() {
  Close();
  if (!OpenLibav()) return false;
  const AVCodec* codec = Av().avcodec_find_decoder(AV_CODEC_ID_AAC);
  if (codec == nullptr) return false;
  ctx_ = Av().avcodec_alloc_context3(codec);
  frame_ = Av().av_frame_alloc();
  pkt_ = Av().av_packet_alloc();
  if (!ctx_ || !frame_ || !pkt_) {
    Close();
    return false;
  }
  const int r = Av().avcodec_open2(ctx_, codec, nullptr);
  if (r < 0) {
    LogCodec("audio decoder open", r);
    Close();
    return false;
  }
  return true;
}

bool AudioDecoder::Decode(const std::uint8_t* unit, int len, std::vector<std::int16_t>& pcm) {
  AdtsInfo info;
  // The rate must match because nothing here resamples. Stereo units pass this check.
  if (!ctx_ || !ReadAdts(unit, len, info) || info.Rate != kAudioRate) return false;
  pkt_->data = const_cast<std::uint8_t*>(unit);
  pkt_->size = len;
  int r = Av().avcodec_send_packet(ctx_, pkt_);
  pkt_->data = nullptr;
  pkt_->size = 0;
  if (r < 0) {
    LogCodec("audio decode", r);
    return false;
  }
  bool got = false;
  while ((r = Av().avcodec_receive_frame(ctx_, frame_)) == 0) {
    // Frames of another rate or format are skipped without an error; if no other came, the result
    // is false.
    if (frame_->sample_rate == kAudioRate && frame_->format == AV_SAMPLE_FMT_FLTP &&
        frame_->ch_layout.nb_channels >= 1) {
      // Each channel has its own plane and only the first is read, so a stereo unit gives mono
      // sound.
      const float* src = reinterpret_cast<const float*>(frame_->data[0]);
      for (int i = 0; i < frame_->nb_samples; ++i) {
        // Decoded peaks can go beyond 1.0 and would not fit 16 bits, so they are limited first.
        // 1.0 becomes 32767, -1.0 becomes -32767 and 0.5 becomes 16384.
        const float v = std::clamp(src[i], -1.0f, 1.0f) * 32767.0f;
        pcm.push_back(static_cast<std::int16_t>(std::lrint(v)));
      }
      got = true;
    }
    Av().av_frame_unref(frame_);
  }
  // Samples appended before the error stay in pcm although the result is false.
  if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
    LogCodec("audio decode", r);
    return false;
  }
  return got;
}

}  // namespace medl
