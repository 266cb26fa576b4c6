// Pictures from the web: where a picture downloaded from a URL is kept.
//
// The cache file of a URL is named by a digest of the whole URL, so that
// two URLs ending in the same file name keep pictures of their own and no
// URL ("", ".", "..", a name with separators) can name a file outside the
// cache folder. The extension of the URL's last segment is kept when it is
// letters and digits only, so the picture loader still sees the kind.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "intf.h"
#include "types.h"
#include "uQuillet_Intf.h"

namespace vgweb {

// A download larger than this is stopped: a picture is never this large.
constexpr std::int64_t kMaxPictureBytes = std::int64_t{8} << 20;

// The last segment of a URL: the text after its last "/", "\" or ":".
std::string_view LastSegment(std::string_view url);
// The segment's extension with its dot (".png"), or "" when the segment has
// none or it holds anything but ASCII letters and digits or is over 8
// characters long.
std::string SafeExtension(std::string_view url);
// The cache file name of a URL (no folder): 32 lower-case hexadecimal
// digits of the URL's MD5, then SafeExtension.
std::string CacheFileName(std::string_view url);

// Fetches the picture of a URL into the cache folder AppPath +
// "temp\Cache\" through a download file in AppPath + "temp\dl\", for a
// picture object that shows it. GUI thread only, but for the download
// object's progress calls.
// - A cached copy shows at once; when the server announces exactly its size
//   the download stops at the first progress report.
// - A finished download is renamed over the cache file, then shown; the
//   download file goes after that, after a failure, and at destruction.
// - A body over kMaxPictureBytes (announced or received) stops the download.
// - A new URL while a download runs waits for its end step and starts from
//   there; the latest URL wins.
// - Destruction clears the handlers (waiting for a progress call running on
//   the download thread) and stops the download before releasing it, so no
//   end step reaches a freed loader.
class TWebPicLoader {
 public:
  // Called on the GUI thread with the cache file to show (UTF-8 path).
  using TOnPicture = std::function<void(const Utf8String& file)>;

  TWebPicLoader(const Utf8String& AppPath, TOnPicture OnPicture);
  ~TWebPicLoader();
  TWebPicLoader(const TWebPicLoader&) = delete;
  TWebPicLoader& operator=(const TWebPicLoader&) = delete;

  void SetUrl(const std::string& Url);
  const Utf8String& FileName() const { return FileName_; }          // the cache file
  const Utf8String& TempFileName() const { return TempFileName_; }  // the download file
  bool Downloading() const { return running_; }

 private:
  static void Progress(void* self, void* sender, Integer Total, Integer Received);
  static void Done(void* self, void* sender, const char* File, Integer Size);
  static void Error(void* self, void* sender, Integer Code);
  void Start(const std::string& Url);
  void EndStep();
  void RemoveTempFile();

  Utf8String app_;
  TOnPicture onPicture_;
  TIntf<Iv4HttpDownload> http_;
  Utf8String FileName_, TempFileName_;
  std::atomic<std::int64_t> cacheSize_{-1};  // the cached copy's size at the start; -1: none
  bool running_ = false;
  bool hasPending_ = false;
  std::string pending_;
};

}  // namespace vgweb
