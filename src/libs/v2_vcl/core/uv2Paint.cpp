/*
 * Loads skin pictures, divides them into frames and draws them, or draws a substitute look, into a
 * buffer the caller supplies. Frames come in two ways: v2CutFrames copies each into its own
 * bitmap, while v2FrameRect only computes a rectangle, which v2DrawPart can take as its source.
 * Both divide with integers, so leftover pixels at the right and bottom belong to no frame. No
 * state is kept between calls.
 */
#include "uv2Paint.h"

#include <algorithm>
#include <filesystem>

#include "text.h"
#include "uv2Base.h"
#include "uv2CustMng.h"
#include "uv2BitmapFunc.h"

namespace {

constexpr std::uint32_t kPlaceholderFill = 0xFFFFFFFFu;
constexpr std::uint32_t kPlaceholderEdge = 0xFF0000FFu;
// red 128, green 128, blue 0 at half alpha
constexpr std::uint32_t kDesignFill = 0x80808000u;
constexpr int kDesignTextInset = 5;

}  // namespace

bool v2InDesign(const Tv2Base& obj) { return obj.Mng() && obj.Mng()->IsDesignMode(); }

void v2CheckFrameCount(Integer count, const char* what) {
  if (count < 1) throw Ev2Error(std::string(what) + " must be at least 1");
}

Tv2Load v2LoadSkin(const Tv2Base& obj, const UnicodeString& name, plat::TBitmap32& dst) {
  if (name.empty()) return Tv2Load::Missing;
  const Utf8String path = obj.SkinFilePath(name);
  // With an error code the file check does not throw; a path that cannot be examined counts as
  // Missing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return Tv2Load::Missing;
  dst.SetDrawMode(plat::DrawMode::Blend);
  if (!LoadBitmap32FromFile(dst, plat::FromUtf8(path)) || dst.Empty()) {
    (void)dst.SetSize(0, 0);
    return Tv2Load::Failed;
  }
  return Tv2Load::Loaded;
}

void v2CheckFrameFits(Integer count, int pixels, const char* what) {
  if (count > pixels)
    throw Ev2Error(std::string(what) + " must be at most " + std::to_string(pixels) + ", the picture's pixels");
}

plat::Rect v2FrameRect(const plat::TBitmap32& pic, Integer cols, Integer rows, Integer index) {
  if (cols < 1 || rows < 1 || index < 0) return {};
  const int w = pic.Width / cols, h = pic.Height / rows;
  // For 3 columns and 2 rows of a 100 x 40 picture, frames are 33 x 20; index 4 gives row 1,
  // column 1, so {33, 20, 66, 40}, and index 6 is refused.
  if (w <= 0 || h <= 0 || index / cols >= rows) return {};
  const int r = index / cols, c = index % cols;
  return {c * w, r * h, c * w + w, r * h + h};
}

std::vector<plat::TBitmap32> v2CutFrames(const plat::TBitmap32& pic, Integer cols, Integer rows) {
  v2CheckFrameCount(cols, "Count");
  v2CheckFrameCount(rows, "CountV");
  std::vector<plat::TBitmap32> out;
  const int w = pic.Width / cols, h = pic.Height / rows;
  if (w <= 0 || h <= 0) return out;
  out.resize(std::size_t(cols) * std::size_t(rows));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      plat::TBitmap32& f = out[std::size_t(r) * std::size_t(cols) + std::size_t(c)];
      // One failed allocation discards the frames already cut, so the caller gets a full set or an
      // empty one.
      if (!f.SetSize(w, h)) return {};
      for (int y = 0; y < h; ++y) std::copy_n(pic.Row(r * h + y) + c * w, w, f.Row(y));
      f.SetDrawMode(plat::DrawMode::Blend);
    }
  return out;
}

void v2DrawPlaceholder(plat::TBitmap32& buf, const plat::Rect& r) {
  buf.FillRect(r, kPlaceholderFill);
  buf.FrameRect(r, kPlaceholderEdge);
}

void v2DrawDesignFrame(plat::TBitmap32& buf, const plat::Rect& r, const AnsiString& name) {
  const plat::Rect c{std::max(r.Left, 0), std::max(r.Top, 0), std::max(r.Right, 0), std::max(r.Bottom, 0)};
  plat::TBitmap32 fill;
  // A single pixel stretched over the rectangle lets the blend mode apply the half alpha.
  if (!c.IsEmpty() && fill.SetSize(1, 1)) {
    fill.Pixels[0] = kDesignFill;
    fill.SetDrawMode(plat::DrawMode::Blend);
    buf.Draw(c, fill.BoundsRect(), fill);
  }
  if (name.empty()) return;
  // The font belongs to the buffer, so it is put back for whatever draws text next.
  plat::Font32 font = buf.Font();
  buf.Font().Color = 0;
  buf.Textout(r.Left + kDesignTextInset, r.Top + kDesignTextInset, plat::FromAnsi(name));
  buf.Font() = font;
}

void v2DrawPart(plat::TBitmap32& buf, int x, int y, const plat::TBitmap32& pic, plat::Rect src) {
  const plat::Rect inside{std::max(src.Left, 0), std::max(src.Top, 0), std::min(src.Right, pic.Width),
                          std::min(src.Bottom, pic.Height)};
  if (inside.IsEmpty()) return;
  // Shifts the target by what was clipped: src.Left of -4 with x of 10 draws from 14.
  const int dx = x + (inside.Left - src.Left), dy = y + (inside.Top - src.Top);
  buf.Draw({dx, dy, dx + inside.Width(), dy + inside.Height()}, inside, pic);
}
