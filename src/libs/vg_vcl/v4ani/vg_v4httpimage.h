// A picture of the control set fetched from a URL (user faces, banners the
// servers name) and kept in the cache folder below the program folder, so
// that it shows at once the next time. The loader (vg_v4http.h) does the
// fetching: a cached copy first, the download stopped when the server
// announces the cached copy's size, a finished download renamed over it.
//
// Ownership: the object owns its loader and through it the download object.
// GUI thread only; the loader keeps the download thread away from the object.
#pragma once

#include <memory>

#include "vg_v4.h"
#include "vg_v4http.h"

class TvgHttpImage4 : public TvgImage4Base {
  VG_CLASS(TvgHttpImage4)
 public:
  explicit TvgHttpImage4(TComponent* AOwner);
  ~TvgHttpImage4() override;

  const UnicodeString& v4Url() const { return Fv4Url; }
  // Stores the address and, outside design mode, shows the cached copy
  // and starts the download. A download still running ends first; the
  // latest address wins.
  virtual void Setv4Url(const UnicodeString& Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void Paint() override;
  void Assign2(TvgObject* Source) override;

  bool HasInited = false;
  // The cache file and the download file of the latest address (UTF-8).
  Utf8String FileName() const;
  Utf8String TempFileName() const;
  bool Downloading() const;

 private:
  void ShowFile(const Utf8String& File);
  void FitPicture();

  UnicodeString Fv4Url;
  bool FAutoSize = false;
  std::unique_ptr<vgweb::TWebPicLoader> Http;
};
