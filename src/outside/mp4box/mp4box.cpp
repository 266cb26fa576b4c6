// The muxer the client runs after a video recording: joins the recorded
// H.264 (Annex B) and AAC (ADTS) parts into one MP4 file, copying the coded
// units as they are.
//
//   mp4box.exe -fps F -add VIDEO.264 -add AUDIO.aac OUT.mp4
//
// F is the picture rate with '.' as the decimal point, whatever the locale.
// The pictures carry no times of their own, so picture n is shown at n / F
// seconds; the sound keeps the times of its frames. An audio part that is
// empty gives a file with the pictures alone; a missing or unreadable part
// is an error. The file is written under a temporary name beside OUT and
// renamed only when complete, so exit status 0 always means a whole file at
// OUT and any other status leaves nothing there.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Fail(const char* what, const std::string& detail, int err = 0) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  if (err != 0) av_strerror(err, text, sizeof text);
  std::fprintf(stderr, "mp4box: %s %s%s%s\n", what, detail.c_str(), err != 0 ? ": " : "", text);
}

bool ParseFps(const char* s, double& fps) {
  const char* end = s + std::strlen(s);
  auto [p, ec] = std::from_chars(s, end, fps);
  return ec == std::errc() && p == end && std::isfinite(fps) && fps > 0.0 && fps <= 1000.0;
}

off_t FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

// One input part: its demuxer and the one stream taken from it.
struct Input {
  AVFormatContext* fmt = nullptr;
  int stream = -1;
  int out_stream = -1;
  AVPacket* pkt = nullptr;
  bool done = false;
  int64_t next_ts = 0;  // in the output stream's time base, for interleaving
  ~Input() {
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
  }
};

bool OpenInput(Input& in, const std::string& path, const char* format, AVMediaType type, const char* rate) {
  const AVInputFormat* ifmt = av_find_input_format(format);
  AVDictionary* opts = nullptr;
  if (rate != nullptr) av_dict_set(&opts, "framerate", rate, 0);
  int err = avformat_open_input(&in.fmt, path.c_str(), ifmt, &opts);
  av_dict_free(&opts);
  if (err < 0) {
    Fail("cannot open", path, err);
    return false;
  }
  if ((err = avformat_find_stream_info(in.fmt, nullptr)) < 0) {
    Fail("cannot read", path, err);
    return false;
  }
  for (unsigned i = 0; i < in.fmt->nb_streams; ++i)
    if (in.fmt->streams[i]->codecpar->codec_type == type) {
      in.stream = static_cast<int>(i);
      break;
    }
  if (in.stream < 0) {
    Fail("no stream of the expected kind in", path);
    return false;
  }
  in.pkt = av_packet_alloc();
  return in.pkt != nullptr;
}

// Reads the next packet of the input's stream; false at the end.
bool ReadNext(Input& in, bool& error) {
  for (;;) {
    av_packet_unref(in.pkt);
    int err = av_read_frame(in.fmt, in.pkt);
    if (err == AVERROR_EOF) return false;
    if (err < 0) {
      Fail("read error in", in.fmt->url, err);
      error = true;
      return false;
    }
    if (in.pkt->stream_index == in.stream) return true;
  }
}

int Run(double fps, const std::string& video, const std::string& audio, const std::string& out) {
  const off_t audio_size = FileSize(audio);
  if (FileSize(video) <= 0) {
    Fail("missing or empty video part", video);
    return 1;
  }
  if (audio_size < 0) {
    Fail("missing audio part", audio);
    return 1;
  }
  const AVRational frame_rate = av_d2q(fps, 100000);
  char rate[64];
  std::snprintf(rate, sizeof rate, "%d/%d", frame_rate.num, frame_rate.den);

  Input v, a;
  if (!OpenInput(v, video, "h264", AVMEDIA_TYPE_VIDEO, rate)) return 1;
  const bool with_audio = audio_size > 0;
  if (with_audio && !OpenInput(a, audio, "aac", AVMEDIA_TYPE_AUDIO, nullptr)) return 1;

  const std::string part = out + ".part";
  AVFormatContext* o = nullptr;
  int err = avformat_alloc_output_context2(&o, nullptr, "mp4", part.c_str());
  if (err < 0 || o == nullptr) {
    Fail("cannot make an MP4 writer for", out, err);
    return 1;
  }
  int status = 1;
  bool opened = false;
  bool error = false;
  int64_t video_index = 0;
  AVStream* vs = avformat_new_stream(o, nullptr);
  AVStream* as = with_audio ? avformat_new_stream(o, nullptr) : nullptr;
  if (vs == nullptr || (with_audio && as == nullptr)) goto done;
  if (avcodec_parameters_copy(vs->codecpar, v.fmt->streams[v.stream]->codecpar) < 0) goto done;
  vs->codecpar->codec_tag = 0;
  vs->time_base = av_inv_q(frame_rate);
  vs->avg_frame_rate = frame_rate;
  v.out_stream = vs->index;
  if (with_audio) {
    if (avcodec_parameters_copy(as->codecpar, a.fmt->streams[a.stream]->codecpar) < 0) goto done;
    as->codecpar->codec_tag = 0;
    as->time_base = AVRational{1, as->codecpar->sample_rate > 0 ? as->codecpar->sample_rate : 44100};
    a.out_stream = as->index;
  }
  if ((err = avio_open(&o->pb, part.c_str(), AVIO_FLAG_WRITE)) < 0) {
    Fail("cannot write", part, err);
    goto done;
  }
  opened = true;
  if ((err = avformat_write_header(o, nullptr)) < 0) {
    Fail("cannot start", part, err);
    goto done;
  }
  // Time bases may change in write_header.
  v.done = !ReadNext(v, error);
  if (v.done && !error) {
    Fail("no pictures in", video);
    error = true;
  }
  a.done = !with_audio || !ReadNext(a, error);
  while (!error && (!v.done || !a.done)) {
    // Whichever part is behind goes next, so the file is interleaved.
    bool take_video = a.done || (!v.done && av_compare_ts(video_index, av_inv_q(frame_rate), a.next_ts,
                                                           a.fmt->streams[a.stream]->time_base) <= 0);
    if (take_video) {
      v.pkt->pts = v.pkt->dts = video_index++;
      v.pkt->duration = 1;
      v.pkt->pos = -1;
      v.pkt->stream_index = v.out_stream;
      av_packet_rescale_ts(v.pkt, av_inv_q(frame_rate), o->streams[v.out_stream]->time_base);
      if ((err = av_interleaved_write_frame(o, v.pkt)) < 0) {
        Fail("cannot write pictures to", part, err);
        error = true;
        break;
      }
      v.done = !ReadNext(v, error);
    } else {
      AVRational tb = a.fmt->streams[a.stream]->time_base;
      if (a.pkt->pts == AV_NOPTS_VALUE) a.pkt->pts = a.next_ts;
      if (a.pkt->dts == AV_NOPTS_VALUE) a.pkt->dts = a.pkt->pts;
      a.next_ts = a.pkt->pts + (a.pkt->duration > 0 ? a.pkt->duration : 0);
      a.pkt->pos = -1;
      a.pkt->stream_index = a.out_stream;
      av_packet_rescale_ts(a.pkt, tb, o->streams[a.out_stream]->time_base);
      if ((err = av_interleaved_write_frame(o, a.pkt)) < 0) {
        Fail("cannot write sound to", part, err);
        error = true;
        break;
      }
      a.done = !ReadNext(a, error);
    }
  }
  if (error) goto done;
  if ((err = av_write_trailer(o)) < 0) {
    Fail("cannot finish", part, err);
    goto done;
  }
  status = 0;
done:
  if (opened && avio_closep(&o->pb) < 0) status = 1;
  avformat_free_context(o);
  if (status == 0 && (FileSize(part) <= 0 || std::rename(part.c_str(), out.c_str()) != 0)) {
    Fail("cannot put the file in place:", out);
    status = 1;
  }
  if (status != 0) std::remove(part.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  double fps = 0;
  if (argc != 8 || std::strcmp(argv[1], "-fps") != 0 || std::strcmp(argv[3], "-add") != 0 ||
      std::strcmp(argv[5], "-add") != 0 || !ParseFps(argv[2], fps)) {
    std::fprintf(stderr, "usage: mp4box -fps RATE -add VIDEO.264 -add AUDIO.aac OUT.mp4\n");
    return 2;
  }
  av_log_set_level(AV_LOG_ERROR);
  return Run(fps, argv[4], argv[6], argv[7]);
}
