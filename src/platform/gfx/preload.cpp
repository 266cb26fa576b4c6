#include "preload.h"

#include <sys/stat.h>

#include <ctime>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace plat {

namespace {

// When a file was last written and how long it was: a preloaded picture
// stands for the file only while both are unchanged.
struct TFileStamp {
  off_t Size = 0;
  timespec Written{};
  bool operator==(const TFileStamp& o) const {
    return Size == o.Size && Written.tv_sec == o.Written.tv_sec && Written.tv_nsec == o.Written.tv_nsec;
  }
};

// One look at the file gives both.
bool StampOf(const std::string& Path, TFileStamp& Stamp) {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Stamp.Size = st.st_size;
  Stamp.Written = st.st_mtim;
  return true;
}

struct TPreloaded {
  TFileStamp Stamp;
  Bitmap32 Picture;
  PictureFormat Format = PictureFormat::Unknown;
  PixelForm Form = PixelForm::Straight;
};

std::mutex& PreloadLock() {
  static std::mutex m;
  return m;
}

// by path
std::unordered_map<std::string, TPreloaded>& Preloaded() {
  static std::unordered_map<std::string, TPreloaded> m;
  return m;
}

}  // namespace

void PreloadPictures(const std::vector<std::string>& Paths, const std::atomic<bool>* Stop, PixelForm Form) {
  for (const std::string& path : Paths) {
    if (Stop && Stop->load()) return;
    if (path.empty()) continue;
    TPreloaded p;
    std::vector<Byte> data;
    // the stamp first: a file written meanwhile does not match it later
    if (!StampOf(path, p.Stamp) || !ReadFileBytes(path, data) || !DecodePicture(data, p.Picture)) continue;
    p.Format = SniffFormat(data);
    // JPEG pictures are opaque: the pass would change nothing
    if (Form == PixelForm::Premultiplied && p.Format != PictureFormat::Jpeg)
      PremultiplyRow(p.Picture.Pixels.data(), p.Picture.Pixels.data(), p.Picture.Pixels.size());
    p.Form = Form;
    std::lock_guard<std::mutex> g(PreloadLock());
    Preloaded()[path] = std::move(p);
  }
}

bool TakePreloadedPicture(const std::string& Path, Bitmap32& Picture, PictureFormat* Format, PixelForm Form) {
  {
    std::lock_guard<std::mutex> g(PreloadLock());
    if (Preloaded().empty()) return false;
  }
  TFileStamp now;
  if (!StampOf(Path, now)) return false;
  bool premultiply = false;
  {
    std::lock_guard<std::mutex> g(PreloadLock());
    const auto it = Preloaded().find(Path);
    if (it == Preloaded().end() || !(it->second.Stamp == now)) return false;
    const TPreloaded& kept = it->second;
    // JPEG pictures are opaque: one form is the other
    if (kept.Format != PictureFormat::Jpeg && kept.Form != Form) {
      if (kept.Form == PixelForm::Premultiplied) return false;
      premultiply = true;
    }
    if (Format) *Format = kept.Format;
    // A large picture (a frame, a table) is shown once: it is handed over
    // rather than copied, and a second load reads its file again.
    constexpr std::size_t kHandedOver = 64 * 1024;  // pixels
    if (kept.Picture.Pixels.size() >= kHandedOver) {
      Picture = std::move(it->second.Picture);
      Preloaded().erase(it);
    } else {
      Picture = kept.Picture;
    }
  }
  if (premultiply) PremultiplyRow(Picture.Pixels.data(), Picture.Pixels.data(), Picture.Pixels.size());
  return true;
}

void DropPreloadedPictures() {
  std::unordered_map<std::string, TPreloaded> gone;
  {
    std::lock_guard<std::mutex> g(PreloadLock());
    gone.swap(Preloaded());
  }
}

std::size_t PreloadedPictureCount() {
  std::lock_guard<std::mutex> g(PreloadLock());
  return Preloaded().size();
}

}  // namespace plat
