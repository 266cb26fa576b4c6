#include "vg_v4httpimage.h"

#include "text.h"
#include "uQuillet_Intf.h"

VG_CLASS_BEGIN(TvgHttpImage4, TvgImage4Base)
  P::Prop("v4Url", &Self::v4Url, &Self::Setv4Url),
  P::Prop("AutoSize", &Self::AutoSize, &Self::SetAutoSize).Default(false),
VG_CLASS_END

TvgHttpImage4::TvgHttpImage4(TComponent* AOwner)
    : TvgImage4Base(AOwner),
      Http(std::make_unique<vgweb::TWebPicLoader>(plat::ToUtf8(v4Func.AppPath),
                                                  [this](const Utf8String& f) { ShowFile(f); })) {}

// The loader clears its handlers and stops the download before it goes, so
// no end step reaches this object afterwards; the cache file stays.
TvgHttpImage4::~TvgHttpImage4() { Http.reset(); }

void TvgHttpImage4::Setv4Url(const UnicodeString& Value) {
  Fv4Url = Value;
  if (InDesign()) return;
  // The download object takes 8-bit text in the system code page.
  Http->SetUrl(plat::ToAnsi(Value));
}

void TvgHttpImage4::ShowFile(const Utf8String& File) {
  TvgBitmap pic;
  pic.LoadFromFile(plat::Utf8ToAnsi(File));
  if (pic.IsEmpty()) return;  // not a picture: the old one stays
  FBitmap->Assign(&pic);
  FitPicture();
  HasInited = true;
  Repaint();
}

void TvgHttpImage4::FitPicture() {
  if (!FAutoSize || FBitmap->IsEmpty()) return;
  SetWidth(Single(FBitmap->Width()));
  SetHeight(Single(FBitmap->Height()));
}

void TvgHttpImage4::SetAutoSize(bool Value) {
  FAutoSize = Value;
  FitPicture();
}

Utf8String TvgHttpImage4::FileName() const { return Http->FileName(); }
Utf8String TvgHttpImage4::TempFileName() const { return Http->TempFileName(); }
bool TvgHttpImage4::Downloading() const { return Http->Downloading(); }

void TvgHttpImage4::Paint() {
  if (InDesign() && !HasInited) {
    DrawDesignFrame();
    return;
  }
  TvgImage4Base::Paint();
}

void TvgHttpImage4::Assign2(TvgObject* Source) {
  TvgImage4Base::Assign2(Source);
  if (auto* s = dynamic_cast<TvgHttpImage4*>(Source); s && s != this) Setv4Url(s->Fv4Url);
}
