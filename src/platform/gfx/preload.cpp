#include "preload.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace plat {

namespace {

// When a file was last written and how long it was: a preloaded picture
// stands for the file only while both are unchanged.
struct TFileStamp {
  std::uintmax_t Size = 0;
  std::filesystem::file_time_type Written{};
  bool operator==(const TFileStamp&) const = default;
};

bool StampOf(const std::string& Path, TFileStamp& Stamp) {
  std::error_code ec;
  const std::filesystem::path p(Path);
  Stamp.Size = std::filesystem::file_size(p, ec);
  if (ec) return false;
  Stamp.Written = std::filesystem::last_write_time(p, ec);
  return !ec;
}

struct TPreloaded {
  TFileStamp Stamp;
  Bitmap32 Picture;
  PictureFormat Format = PictureFormat::Unknown;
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

void PreloadPictures(const std::vector<std::string>& Paths, const std::atomic<bool>* Stop) {
  for (const std::string& path : Paths) {
    if (Stop && Stop->load()) return;
    if (path.empty()) continue;
    TPreloaded p;
    std::vector<Byte> data;
    // the stamp first: a file written meanwhile does not match it later
    if (!StampOf(path, p.Stamp) || !ReadFileBytes(path, data) || !DecodePicture(data, p.Picture)) continue;
    p.Format = SniffFormat(data);
    std::lock_guard<std::mutex> g(PreloadLock());
    Preloaded()[path] = std::move(p);
  }
}

bool TakePreloadedPicture(const std::string& Path, Bitmap32& Picture, PictureFormat* Format) {
  {
    std::lock_guard<std::mutex> g(PreloadLock());
    if (Preloaded().empty()) return false;
  }
  TFileStamp now;
  if (!StampOf(Path, now)) return false;
  std::lock_guard<std::mutex> g(PreloadLock());
  const auto it = Preloaded().find(Path);
  if (it == Preloaded().end() || !(it->second.Stamp == now)) return false;
  if (Format) *Format = it->second.Format;
  // A large picture (a frame, a table) is shown once: it is handed over
  // rather than copied, and a second load reads its file again.
  constexpr std::size_t kHandedOver = 64 * 1024;  // pixels
  if (it->second.Picture.Pixels.size() >= kHandedOver) {
    Picture = std::move(it->second.Picture);
    Preloaded().erase(it);
  } else {
    Picture = it->second.Picture;
  }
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
