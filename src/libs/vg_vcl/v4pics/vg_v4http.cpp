#include "vg_v4http.h"

#include "uv4Md5.h"

namespace vgweb {

std::string_view LastSegment(std::string_view url) {
  const std::size_t cut = url.find_last_of("/\\:");
  return cut == std::string_view::npos ? url : url.substr(cut + 1);
}

std::string SafeExtension(std::string_view url) {
  const std::string_view seg = LastSegment(url);
  const std::size_t dot = seg.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view ext = seg.substr(dot + 1);
  if (ext.empty() || ext.size() > 8) return {};
  for (char c : ext) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return {};
  }
  return "." + std::string(ext);
}

std::string CacheFileName(std::string_view url) { return quillet::Md5Hex(url) + SafeExtension(url); }

}  // namespace vgweb

// ---- TWebPicLoader -----------------------------------------------------------

#include <filesystem>
#include <system_error>

#include "loop.h"
#include "path.h"
#include "text.h"

extern "C" void __Get_Http_DownLoad_Class(Iv4HttpDownload** out);

namespace vgweb {

namespace {
std::int64_t SizeOf(const Utf8String& file) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(file, ec);
  return ec ? -1 : static_cast<std::int64_t>(n);
}
}  // namespace

TWebPicLoader::TWebPicLoader(const Utf8String& AppPath, TOnPicture OnPicture)
    : app_(AppPath), onPicture_(std::move(OnPicture)) {
  __Get_Http_DownLoad_Class(http_.put());
  http_->SetOnProgress({&TWebPicLoader::Progress, this});
  http_->SetOnDone({&TWebPicLoader::Done, this});
  http_->SetOnError({&TWebPicLoader::Error, this});
}

TWebPicLoader::~TWebPicLoader() {
  // Handlers first (a progress call running on the download thread is
  // waited for), then the stop: the end step then finds nothing to call.
  http_->SetOnProgress({});
  http_->SetOnDone({});
  http_->SetOnError({});
  http_->Stop();
  http_ = nullptr;
  RemoveTempFile();
}

void TWebPicLoader::RemoveTempFile() {
  if (TempFileName_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(TempFileName_, ec);
}

void TWebPicLoader::SetUrl(const std::string& Url) {
  if (running_) {
    // The running download ends first; its end step starts the latest URL.
    pending_ = Url;
    hasPending_ = true;
    http_->Stop();
    return;
  }
  Start(Url);
}

void TWebPicLoader::Start(const std::string& Url) {
  std::error_code ec;
  for (const char16_t* dir : {u"temp\\", u"temp\\Cache\\", u"temp\\dl\\"})
    std::filesystem::create_directories(plat::ResolvePath(plat::FromUtf8(app_) + dir), ec);
  FileName_ = plat::ResolvePath(plat::FromUtf8(app_) + u"temp\\Cache\\" + plat::FromUtf8(CacheFileName(Url)));
  cacheSize_ = SizeOf(FileName_);
  if (cacheSize_ >= 0 && onPicture_) onPicture_(FileName_);
  const UnicodeString guid = v4Func.GetGuidFileName(plat::FromUtf8(SafeExtension(Url)));
  TempFileName_ = plat::ResolvePath(plat::FromUtf8(app_) + u"temp\\dl\\" + guid);
  // The download object takes 8-bit texts in the system code page.
  (void)http_->Download(Url.c_str(), plat::Utf8ToAnsi(TempFileName_).c_str(), 0);
  running_ = true;
}

void TWebPicLoader::Progress(void* self, void*, Integer Total, Integer Received) {
  auto* me = static_cast<TWebPicLoader*>(self);
  // The download thread: only the stored size is read here.
  const std::int64_t cached = me->cacheSize_.load();
  if ((cached >= 0 && Total == cached) || Total > kMaxPictureBytes || Received > kMaxPictureBytes) me->http_->Stop();
}

void TWebPicLoader::Done(void* self, void*, const char*, Integer) {
  // The first call comes from the download thread and changes nothing; the
  // end step on the GUI loop does the work.
  if (!plat::GuiLoop().InLoopThread()) return;
  auto* me = static_cast<TWebPicLoader*>(self);
  std::error_code ec;
  std::filesystem::rename(me->TempFileName_, me->FileName_, ec);
  if (!ec && me->onPicture_) me->onPicture_(me->FileName_);
  me->EndStep();
}

void TWebPicLoader::Error(void* self, void*, Integer) { static_cast<TWebPicLoader*>(self)->EndStep(); }

void TWebPicLoader::EndStep() {
  running_ = false;
  RemoveTempFile();
  if (hasPending_) {
    hasPending_ = false;
    Start(std::string(std::move(pending_)));
  }
}

}  // namespace vgweb
