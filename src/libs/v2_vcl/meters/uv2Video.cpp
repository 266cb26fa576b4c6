#include "uv2Video.h"

#include <utility>
#include <vector>

#include "clock.h"
#include "uQuillet_Intf.h"
#include "uv2BitmapFunc.h"
#include "uv2Paint.h"

namespace {

// The codec's native width: such frames are shown without scaling.
constexpr Integer kNativeWidth = 320;
// A failing scale fails for every frame of a stream: one log line per
// this many ms is enough.
constexpr Cardinal kDropLogEveryMs = 5000;

}  // namespace

VG_CLASS_BEGIN(Tv2Video, Tv2Base)
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
VG_CLASS_END

Tv2Video::Tv2Video(Tv2CustMng* AMng) : Tv2Base(AMng) {
  fbitmap.SetDrawMode(plat::DrawMode::Opaque);
  SetIsHitTest(false);
}

Tv2Video::~Tv2Video() = default;

void Tv2Video::SetSkinFileName(const UnicodeString& v) {
  FSkinFileName = v;
  FHasInited = false;
  if (v2LoadSkin(*this, v, fBack) != Tv2Load::Loaded) return;
  ShowBackImage();
  FHasInited = true;
  Changed();
}

void Tv2Video::ShowBackImage() {
  plat::TBitmap32 frame;
  if (!frame.SetSize(std::max(Width(), 0), std::max(Height(), 0))) return;
  if (!fBack.Empty() && !frame.Empty()) StretchBitmapDraft(fBack, frame);
  frame.SetDrawMode(plat::DrawMode::Opaque);
  std::lock_guard lock(FCS);
  std::swap(fbitmap, frame);
}

void Tv2Video::Dropped(const char* why, Integer w, Integer h) {
  fDropped.fetch_add(1, std::memory_order_relaxed);
  const Cardinal now = plat::GetTickCount();
  const Cardinal last = fLastDropLog.load(std::memory_order_relaxed);
  if (fLoggedOnce.load(std::memory_order_relaxed) && now - last < kDropLogEveryMs) return;
  fLoggedOnce.store(true, std::memory_order_relaxed);
  fLastDropLog.store(now, std::memory_order_relaxed);
  v4Func.Log("Tv2Video %s: frame %dx%d dropped", why, int(w), int(h));
}

bool Tv2Video::DrawFrame(const Tv2Frame24& Adib, Integer AWidth, Integer AHeight) {
  try {
    if (!Adib.Bits || Adib.Width <= 0 || Adib.Height <= 0 || Adib.Pitch / 3 < Adib.Width ||
        !plat::SizeAllowed(Adib.Width, Adib.Height)) {
      Dropped("bad frame", Adib.Width, Adib.Height);
      return false;
    }
    const bool asIs = AWidth == kNativeWidth;
    const Integer w = asIs ? Adib.Width : AWidth, h = asIs ? Adib.Height : AHeight;
    if (w <= 0 || h <= 0 || !plat::SizeAllowed(w, h)) {
      Dropped("SmoothResizeDBI Error", AWidth, AHeight);
      return false;
    }
    // rows without padding, the scaler's input
    std::vector<Byte> packed;
    const Byte* src = Adib.Bits;
    const std::size_t row = std::size_t(Adib.Width) * 3;
    if (std::size_t(Adib.Pitch) != row) {
      packed.resize(row * std::size_t(Adib.Height));
      for (Integer y = 0; y < Adib.Height; ++y)
        std::copy_n(Adib.Bits + std::size_t(y) * std::size_t(Adib.Pitch), row, packed.data() + row * std::size_t(y));
      src = packed.data();
    }
    std::vector<Byte> scaled;
    if (!asIs) {
      scaled.resize(std::size_t(w) * 3 * std::size_t(h));
      if (!v4Func.SmoothResizeDBI(src, Adib.Width, Adib.Height, scaled.data(), w, h)) {
        Dropped("SmoothResizeDBI Error", AWidth, AHeight);
        return false;
      }
      src = scaled.data();
    }
    plat::TBitmap32 frame;
    if (!frame.SetSize(w, h)) {
      Dropped("out of memory", w, h);
      return false;
    }
    for (Integer y = 0; y < h; ++y) {
      const Byte* s = src + std::size_t(y) * std::size_t(w) * 3;
      std::uint32_t* d = frame.Row(y);
      for (Integer x = 0; x < w; ++x, s += 3) d[x] = 0xFF000000u | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[1]) << 8) | s[0];
    }
    frame.SetDrawMode(plat::DrawMode::Opaque);
    {
      std::lock_guard lock(FCS);
      std::swap(fbitmap, frame);
    }
    return true;  // the old frame goes outside the lock
  } catch (const std::exception&) {
    Dropped("error", AWidth, AHeight);
    return false;
  }
}

plat::TBitmap32 Tv2Video::Bitmap() const {
  plat::TBitmap32 copy;
  std::lock_guard lock(FCS);
  if (copy.SetSize(fbitmap.Width, fbitmap.Height)) copy.Pixels = fbitmap.Pixels;
  return copy;
}

void Tv2Video::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited) return;
  try {
    std::lock_guard lock(FCS);
    if (fbitmap.Empty()) return;
    // the frame's centre; a smaller frame lands centred
    const Integer sx = (fbitmap.Width - Width()) / 2, sy = (fbitmap.Height - Height()) / 2;
    v2DrawPart(Buffer, Left(), Top(), fbitmap, {sx, sy, sx + Width(), sy + Height()});
  } catch (...) {
    // a paint of this object gives up quietly
  }
}
