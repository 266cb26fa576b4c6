// The codecs of the library, on libavcodec: H.264 through its libx264
// encoder and its own decoder, AAC-LC through its own encoder and decoder.
// Pictures enter and leave as bottom-up BGR rows (the frame block's
// layout), converted to and from I420 by yuvcast. Sound enters and leaves
// as 16-bit mono PCM.
//
// Video units are access units in Annex B form; a key frame carries its SPS
// and PPS in front. Audio units are one AAC frame (1,024 samples) behind a
// 7-byte ADTS header. Codec errors are logged (at most once a second) and
// never shown. Each object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace medl {

using Bytes = std::vector<std::uint8_t>;

// ---- Checks of received units, before a decoder or a file sees them

struct AdtsInfo {
  int Rate = 0;       // samples a second
  int Channels = 0;
  int Length = 0;     // bytes of the frame, header included
};
// A single ADTS frame of exactly `len` bytes, AAC-LC, no CRC.
bool ReadAdts(const std::uint8_t* buf, int len, AdtsInfo& info);
// Annex B: starts with a start code and holds at least one NAL unit.
bool IsAnnexB(const std::uint8_t* buf, int len);
// An Annex B unit that holds an IDR picture with its SPS and PPS in front.
bool IsKeyUnit(const std::uint8_t* buf, int len);

// ---- Video

class VideoEncoder {
 public:
  struct Settings {
    int Width = 320, Height = 240;
    int Fps = 10;        // 3..20 for the sender; any positive rate here
    int Crf = 30;        // the rate factor: higher is smaller and coarser
  };
  VideoEncoder();
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  bool Open(const Settings& s);
  void Close();
  bool IsOpen() const { return ctx_ != nullptr; }
  // One picture of bottom-up BGR rows in, one access unit out (empty when
  // the encoder had nothing to give). key tells a key frame; forceKey asks
  // for one now.
  bool EncodeBgr(const std::uint8_t* bgr, bool forceKey, Bytes& unit, bool& key);
  // The same from packed I420 planes.
  bool EncodeI420(const std::uint8_t* i420, bool forceKey, Bytes& unit, bool& key);

 private:
  Settings s_;
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* pkt_ = nullptr;
  std::int64_t pts_ = 0;
  Bytes topDown_, i420_;
};

class VideoDecoder {
 public:
  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Pictures of another size than this are dropped (and logged).
  bool Open(int width, int height);
  void Close();
  // Drops the references (a new sender): the next unit must be a key frame.
  void Reset();
  // One access unit in; when a picture comes out it is written as
  // bottom-up BGR rows to `bgr` (width * height * 3 bytes) and true is
  // returned. A unit the decoder refuses or a picture it marks broken
  // gives false, and units are then refused until the next key frame.
  bool DecodeBgr(const std::uint8_t* unit, int len, std::uint8_t* bgr);
  // The same, leaving the picture as packed I420 planes.
  bool DecodeI420(const std::uint8_t* unit, int len, std::uint8_t* i420);
  std::uint64_t Errors() const { return errors_; }

 private:
  bool Decode(const std::uint8_t* unit, int len);
  int w_ = 0, h_ = 0;
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* pkt_ = nullptr;
  bool needKey_ = true;
  std::uint64_t errors_ = 0;
  Bytes i420_;
};

// ---- Audio

constexpr int kAudioRate = 44100;
constexpr int kAudioFrame = 1024;  // samples of one AAC frame

class AudioEncoder {
 public:
  AudioEncoder();
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  bool Open(int bitRate);
  void Close();
  bool IsOpen() const { return ctx_ != nullptr; }
  // Any number of samples in; every AAC frame that completes comes out
  // as one ADTS unit appended to `units`.
  bool Encode(const std::int16_t* pcm, int samples, std::vector<Bytes>& units);

 private:
  bool EncodeFrame(std::vector<Bytes>& units);
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* pkt_ = nullptr;
  std::int64_t pts_ = 0;
  std::vector<std::int16_t> fifo_;
};

class AudioDecoder {
 public:
  AudioDecoder();
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  bool Open();
  void Close();
  // One ADTS unit in; its samples (mono, 44.1 kHz) are appended to `pcm`.
  // Units of another rate, or that fail the checks, are dropped.
  bool Decode(const std::uint8_t* unit, int len, std::vector<std::int16_t>& pcm);

 private:
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* pkt_ = nullptr;
};

// Rate-limited log line of the codec paths.
void LogCodec(const char* what, int err);

}  // namespace medl
