#include "uPicMng.h"

#include <filesystem>
#include <string>
#include <unordered_set>

#include "gfx.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uv2BitmapFunc.h"

extern "C" void __Get_List_Class(Iv4List** out);
extern "C" void __Get_MemList_Class(Iv4MemList** out);
extern "C" void __Get_MemHash_Class(Iv4MemHash** out);

namespace {

bool FileExists(const UnicodeString& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(plat::ResolvePath(name), ec);
}

UnicodeString Num(Integer n) { return plat::FromUtf8(std::to_string(n)); }

// The names in a folder of the program, read once: most numbers of each
// family have no picture, and a name the folder does not hold is known
// without asking the disk (which looks for it in every letter case, a walk
// of several looks). A folder that cannot be read leaves every name to the
// disk.
class TFolderNames {
 public:
  explicit TFolderNames(const UnicodeString& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(plat::ResolvePath(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) names_.insert(plat::AsciiLower(it->path().filename().string()));
    listed_ = !ec;
  }
  // False only when the folder surely holds no such name, in any letter case.
  bool MayHave(const UnicodeString& name) const {
    return !listed_ || names_.count(plat::AsciiLower(plat::ToUtf8(name))) > 0;
  }

 private:
  std::unordered_set<std::string> names_;
  bool listed_ = false;
};

// Draws the opaque pixels of a stored GIF frame at its place.
void DrawFramePixels(plat::Bitmap32& dst, const plat::GifRawFrame& f) {
  for (int y = 0; y < f.Picture.Height; ++y) {
    const std::uint32_t* in = f.Picture.Row(y);
    std::uint32_t* out = dst.Row(f.Top + y) + f.Left;
    for (int x = 0; x < f.Picture.Width; ++x)
      if (in[x] >> 24) out[x] = in[x];
  }
}

}  // namespace

// ---- TGifs -------------------------------------------------------------------

TGifs::TGifs(Integer Aid, const UnicodeString& FileName) : id(Aid) {
  __Get_MemList_Class(frames.put());
  const Utf8String path = plat::ResolvePath(FileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  std::vector<Byte> data;
  if (!plat::ReadFileBytes(path, data)) {
    error_ = "cannot read the file";
    return;
  }
  // Every frame is a whole picture: white, frame 0 over it, the frame
  // itself over that. Frames are composed as they are read; only frame 0
  // is kept for the ones after it.
  plat::GifRawFrame first;
  int W = 0, H = 0;
  const plat::DecodeResult r = plat::VisitGifRaw(data, W, H, [&](const plat::GifRawFrame& f) {
    plat::Bitmap32 pic;
    pic.Width = W;
    pic.Height = H;
    pic.Pixels.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0xFFFFFFFFu);
    if (bitmaps_.empty()) first = f;
    DrawFramePixels(pic, first);
    if (!bitmaps_.empty()) DrawFramePixels(pic, f);
    auto bmp = std::make_unique<plat::TBitmap32>();
    static_cast<plat::Bitmap32&>(*bmp) = std::move(pic);
    const TPicRec rec{static_cast<Integer>(bitmaps_.size()), bmp.get()};
    frames->Add(static_cast<Cardinal>(bitmaps_.size()), &rec, sizeof rec);
    bitmaps_.push_back(std::move(bmp));
  });
  if (!r) {
    // Frames read before a refusal are dropped with it.
    error_ = r.Error;
    frames->Clear();
    bitmaps_.clear();
  }
}

Boolean TGifs::GetFrame(Integer n, plat::TBitmap32*& Bmp) {
  if (bitmaps_.empty()) return false;
  if (n < 0 || n >= FrameCount()) n = 0;
  void* p = nullptr;
  if (!frames->GetValue(static_cast<Cardinal>(n), p) || !p) return false;
  Bmp = static_cast<TPicRec*>(p)->Bitmap;
  return true;
}

// ---- TPicMng -----------------------------------------------------------------

UnicodeString TPicMng::Path(std::u16string_view relative) const { return app_ + UnicodeString(relative); }

plat::TBitmap32* TPicMng::NewBlendBitmap() {
  auto bmp = std::make_unique<plat::TBitmap32>();
  bmp->SetDrawMode(plat::DrawMode::Blend);
  hashBitmaps_.push_back(std::move(bmp));
  return hashBitmaps_.back().get();
}

void TPicMng::LoadGifFamily(Iv4List& list, std::u16string_view prefix, Integer id) {
  const UnicodeString name = Path(u"icon\\") + UnicodeString(prefix) + Num(id) + u".gif";
  if (!FileExists(name)) return;
  auto gif = std::make_unique<TGifs>(id, name);
  // A picture that does not decode counts as missing: one broken icon must
  // not keep the client from starting.
  if (!gif->LoadError().empty() || gif->FrameCount() == 0) {
    plat::LogLine("PicMng: " + plat::ResolvePath(name) + ": " +
                  (gif->LoadError().empty() ? std::string("no frames") : gif->LoadError()));
    return;
  }
  list.Add(static_cast<Cardinal>(id), gif.get());
  gifs_.push_back(std::move(gif));
}

TPicMng* PicMng = nullptr;

TPicMng::TPicMng(const Utf8String& AppPath) : app_(plat::FromUtf8(AppPath)) {
  __Get_List_Class(MemberGifs.put());
  __Get_List_Class(UGifs.put());
  __Get_List_Class(U3Gifs.put());
  __Get_List_Class(SGifs.put());
  __Get_MemHash_Class(Faces.put());
  __Get_MemHash_Class(Spare.put());
  __Get_MemHash_Class(OpIcons.put());
  for (auto* mic : {&Mic1, &Mic2, &Mic3}) {
    *mic = std::make_unique<plat::TBitmap32>();
    (*mic)->SetDrawMode(plat::DrawMode::Blend);
  }

  const TFolderNames icons(Path(u"icon")), seals(Path(u"Seal"));
  const auto gifs = [&](Iv4List& list, std::u16string_view prefix, Integer id) {
    if (icons.MayHave(UnicodeString(prefix) + Num(id) + u".gif")) LoadGifFamily(list, prefix, id);
  };
  for (Integer i = 0; i <= 100; ++i) {
    gifs(*UGifs, u"u_", i);
    gifs(*U3Gifs, u"u3_", i);
    gifs(*SGifs, u"s_", i);
  }
  for (Integer j = 0; j <= 4; ++j) gifs(*MemberGifs, u"um_", j);

  // Every operator key is present, empty when its file is missing.
  for (Integer i = 0; i <= 20; ++i) {
    plat::TBitmap32* bmp = NewBlendBitmap();
    if (icons.MayHave(u"op_" + Num(i) + u".png"))
      (void)LoadBitmap32FromFile(*bmp, Path(u"icon\\op_") + Num(i) + u".png");
    const TPicRec rec{i, bmp};
    OpIcons->Add(static_cast<Cardinal>(i), &rec, sizeof rec);
  }

  // Each microphone icon only after the one before it.
  if (FileExists(Path(u"icon\\p_mic.png")) && LoadBitmap32FromFile(*Mic1, Path(u"icon\\p_mic.png")) &&
      FileExists(Path(u"icon\\p_mic2.png")) && LoadBitmap32FromFile(*Mic2, Path(u"icon\\p_mic2.png")) &&
      FileExists(Path(u"icon\\p_mic3.png")))
    (void)LoadBitmap32FromFile(*Mic3, Path(u"icon\\p_mic3.png"));

  for (Integer i = 1; i <= kSeals; ++i) {
    auto& bmp = SealBmps[static_cast<std::size_t>(i - 1)];
    bmp = std::make_unique<plat::TBitmap32>();
    if (seals.MayHave(Num(i) + u".bmp")) (void)LoadBitmap32FromFile(*bmp, Path(u"Seal\\") + Num(i) + u".bmp");
    auto& overlay = SealOverlays[static_cast<std::size_t>(i - 1)];
    overlay = std::make_unique<plat::TBitmap32>();
    overlay->SetDrawMode(plat::DrawMode::Blend);
    overlay->SetMasterAlpha(180);
    if (seals.MayHave(Num(i) + u"_2.png"))
      (void)LoadBitmap32FromFile(*overlay, Path(u"Seal\\") + Num(i) + u"_2.png");
  }

  (void)CreateBitmap32FromFile(Group0, Path(u"Skin\\IMMainForm\\Group0.png"));
  (void)CreateBitmap32FromFile(Group1, Path(u"Skin\\IMMainForm\\Group1.png"));
}

// The lists and hashes hold pointers only; the pictures go with their
// owners below.
TPicMng::~TPicMng() = default;

Boolean TPicMng::GetGif(Iv4List& list, Integer id, Integer frame, plat::TBitmap32*& Bmp) {
  void* p = nullptr;
  if (!list.GetValue(static_cast<Cardinal>(id), p) || !p) return false;
  return static_cast<TGifs*>(p)->GetFrame(frame, Bmp);
}

Boolean TPicMng::GetUGif(Integer id, Integer frame, plat::TBitmap32*& Bmp) { return GetGif(*UGifs, id, frame, Bmp); }
Boolean TPicMng::GetU3Gif(Integer id, Integer frame, plat::TBitmap32*& Bmp) {
  return GetGif(*U3Gifs, id, frame, Bmp);
}
Boolean TPicMng::GetSGif(Integer id, Integer frame, plat::TBitmap32*& Bmp) { return GetGif(*SGifs, id, frame, Bmp); }

Boolean TPicMng::GetFace(Integer n, plat::TBitmap32*& Bmp) {
  if (!Faces->HasKey(static_cast<Cardinal>(n))) {
    const UnicodeString name = Path(u"face\\") + Num(n) + u"_2.PNG";
    if (FileExists(name)) {
      plat::TBitmap32* bmp = NewBlendBitmap();
      (void)LoadBitmap32FromFile(*bmp, name);
      const TPicRec rec{n, bmp};
      Faces->Add(static_cast<Cardinal>(n), &rec, sizeof rec);
    }
  }
  void* p = nullptr;
  if (!Faces->GetValue(static_cast<Cardinal>(n), p) || !p) return false;
  Bmp = static_cast<TPicRec*>(p)->Bitmap;
  return true;
}

Boolean TPicMng::GetSeal(Integer n, plat::TBitmap32*& Bmp) {
  if (n < 1 || n > kSeals) return false;
  Bmp = SealOverlays[static_cast<std::size_t>(n - 1)].get();
  return true;
}
