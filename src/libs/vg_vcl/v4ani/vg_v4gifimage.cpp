/*
 * Plays a GIF by the clock rather than by counting ticks. Setting the name reads and decodes the
 * whole file, notes the load time and shows a first frame. After that each timer tick asks
 * vggif::FrameAt which frame is due, so a late tick skips frames instead of slowing the animation.
 */
#include "vg_v4gifimage.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "clock.h"
#include "path.h"
#include "vg_function.h"
#include "vg_v4gif.h"

VG_CLASS_BEGIN(TvgImageGif4, TvgImage4Base)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
VG_CLASS_END

TvgImageGif4::TvgImageGif4(TComponent* AOwner) : TvgImage4Base(AOwner) {
  Timer.SetEnabled(false);
  Timer.SetInterval(kSampleMs);
  Timer.SetOnTimer(plat::Method(this, &TvgImageGif4::Tick));
}

TvgImageGif4::~TvgImageGif4() { Timer.SetEnabled(false); }

void TvgImageGif4::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  const Utf8String file = plat::ResolvePath(v4Func.AppPath + Value);
  std::error_code ec;
  // An empty name or a missing file ends here without a message; the new name is stored, but
  // frames loaded earlier play on.
  if (Value.empty() || !std::filesystem::is_regular_file(file, ec)) return;
  std::vector<Byte> data;
  std::vector<plat::GifFrame> frames;
  // Frames of a scene document spend from its picture budget.
  plat::PictureBudget* budget = plat::PictureBudgetScope::Current();
  const std::int64_t cap = budget ? budget->PixelsLeft() : plat::PictureLimits::kMaxPixels;
  if (!plat::ReadFileBytes(file, data) || plat::SniffFormat(data) != plat::PictureFormat::Gif ||
      !plat::DecodeGif(data, frames, cap) || frames.empty()) {
    vgFunction().ShowMessage(u"载入Gif失败," + Value);
    return;
  }
  // Charged by the first frame's size: 10 frames of 100 x 50 spend 50000 pixels.
  if (budget) budget->Spend(std::int64_t(frames.size()) * frames[0].Picture.Width * frames[0].Picture.Height);
  Frames = std::move(frames);
  Delays.clear();
  for (const plat::GifFrame& f : Frames) Delays.push_back(f.DelayMs);
  LoadTick = plat::GetTickCount64();
  // No frame has index -1, so the TakeFrame below always replaces the old picture, even when both
  // are at frame 0.
  Shown = -1;
  if (!InDesign()) Timer.SetEnabled(true);
  HasInited = true;
  TakeFrame();
}

void TvgImageGif4::Tick(TsTimer*) { TakeFrame(); }

void TvgImageGif4::TakeFrame() {
  if (Frames.empty()) return;
  const int frame = vggif::FrameAt(Delays, plat::GetTickCount64() - LoadTick);
  // Counts samples, including those that find the same frame still showing.
  Fidx = Fidx == std::numeric_limits<Integer>::max() ? 0 : Fidx + 1;
  if (frame == Shown) return;  // the same picture: nothing to redraw
  Shown = frame;
  // The scene draws premultiplied pixels; the frame keeps its own.
  plat::Bitmap32 pic = Frames[std::size_t(frame)].Picture;
  plat::PremultiplyRow(pic.Pixels.data(), pic.Pixels.data(), pic.Pixels.size());
  FBitmap->AdoptBits(pic.Width, pic.Height, std::move(pic.Pixels));
  FBitmap->BitmapChanged();
}

void TvgImageGif4::Paint() {
  if (InDesign() && !HasInited) {
    DrawDesignFrame();
    return;
  }
  TvgImage4Base::Paint();
}

void TvgImageGif4::Assign2(TvgObject* Source) {
  TvgImage4Base::Assign2(Source);
  // The copy loads the file again by name, so it runs from its own load time, not in step with the
  // source.
  if (auto* s = dynamic_cast<TvgImageGif4*>(Source); s && s != this) Setv4ResName(s->Fv4ResName);
}
