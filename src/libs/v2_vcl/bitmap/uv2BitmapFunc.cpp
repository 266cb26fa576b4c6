/*
 * Loads pictures into drawing bitmaps, turns a mask picture into rectangles and stretches pictures
 * in slices. Loading decodes into a separate picture and moves it into the target only on success,
 * so the target's draw settings survive. The mask scan first builds the runs of one row, then
 * grows a band downwards while the next rows have equal runs. The slice functions cut source and
 * target at matching positions and leave the scaling of each piece to Draw.
 */
#include "uv2BitmapFunc.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <utility>

#include "gfx.h"
#include "path.h"
#include "text.h"
#include "vg_types.h"

namespace {

constexpr TColor32 kOpaqueWhite = 0xffffffffu;

// Two hexadecimal digits, nothing else.
Byte HexByte(std::string_view pair) {
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(pair.data(), pair.data() + pair.size(), v, 16);
  // from_chars stops at the first character it cannot use without reporting an error, so a pair
  // like "1G" is caught only by comparing end.
  if (ec != std::errc() || end != pair.data() + pair.size())
    throw EConvertError("'$" + std::string(pair) + "' is not a valid integer value");
  return Byte(v);
}

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && plat::EqualsNoCaseAscii(s.substr(s.size() - tail.size()), tail);
}

using Run = std::pair<int, int>;  // [left, right)

// Appends [l, r), joined to the last run when they touch.
void AddRun(std::vector<Run>& runs, int l, int r) {
  // Runs must arrive from left to right without overlap, since only the last one is looked at: [0,
  // 4) followed by [4, 9) becomes [0, 9).
  if (l >= r) return;
  if (!runs.empty() && runs.back().second == l) runs.back().second = r;
  else runs.emplace_back(l, r);
}

void PixelRuns(const std::uint32_t* row, int from, int to, std::vector<Run>& runs) {
  int x = from;
  while (x < to) {
    while (x < to && row[x] == kOpaqueWhite) ++x;
    if (x == to) break;
    const int start = x;
    while (x < to && row[x] != kOpaqueWhite) ++x;
    AddRun(runs, start, x);
  }
}

}  // namespace

TColor32 StrToColor32(std::string_view text) {
  if (text.size() != 9 || text[0] != '#') return kOpaqueWhite;
  const TColor32 r = HexByte(text.substr(1, 2)), g = HexByte(text.substr(3, 2)), b = HexByte(text.substr(5, 2)),
                 a = HexByte(text.substr(7, 2));
  // "#FF800040" gives 0x40FF8000: alpha comes last in the text but goes into the top byte.
  return (a << 24) | (r << 16) | (g << 8) | b;
}

bool LoadBitmap32FromFile(plat::TBitmap32& Dst, const UnicodeString& FileName) {
  const Utf8String path = plat::ResolvePath(FileName);
  std::error_code ec;
  if (FileName.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  std::vector<Byte> data;
  plat::Bitmap32 pic;
  bool ok = plat::ReadFileBytes(path, data);
  if (ok && EndsWithNoCase(path, ".gif")) {
    std::vector<plat::GifFrame> frames;
    // Only the first frame shows: the rest are not decoded.
    ok = plat::DecodeGif(data, frames, plat::PictureLimits::kMaxPixels, 1) && !frames.empty();
    if (ok) pic = std::move(frames.front().Picture);
  } else if (ok && EndsWithNoCase(path, ".png")) {
    ok = bool(plat::DecodePng(data, pic));
  } else if (ok) {
    ok = bool(plat::DecodePicture(data, pic));
  }
  if (!ok || pic.Empty()) {
    (void)Dst.SetSize(0, 0);
    return false;
  }
  // Only the picture part is assigned, which keeps Dst's draw mode and filter; the clip rectangle
  // belonged to the old size and has to be reset.
  static_cast<plat::Bitmap32&>(Dst) = std::move(pic);
  Dst.ResetClipRect();
  return true;
}

bool CreateBitmap32FromFile(std::unique_ptr<plat::TBitmap32>& Out, const UnicodeString& FileName) {
  Out = std::make_unique<plat::TBitmap32>();
  const bool ok = LoadBitmap32FromFile(*Out, FileName);
  Out->SetDrawMode(plat::DrawMode::Blend);
  return ok;
}

std::vector<plat::Rect> BitmapToRegion(const plat::TBitmap32& bmp) {
  std::vector<plat::Rect> out;
  if (bmp.Empty()) return out;
  const plat::Rect clip = bmp.ClipRect();
  const bool outerBelongs = bmp.OuterColor() != kOpaqueWhite;
  std::vector<Run> band, row;  // the runs of the rows joined so far, and of this row
  int bandTop = 0;
  const auto flush = [&](int bottom) {
    for (const Run& r : band) out.push_back({r.first, bandTop, r.second, bottom});
  };
  for (int y = 0; y < bmp.Height; ++y) {
    row.clear();
    if (y < clip.Top || y >= clip.Bottom || clip.IsEmpty()) {
      if (outerBelongs) AddRun(row, 0, bmp.Width);
    } else {
      if (outerBelongs) AddRun(row, 0, clip.Left);
      PixelRuns(bmp.Row(y), clip.Left, clip.Right, row);
      if (outerBelongs) AddRun(row, clip.Right, bmp.Width);
    }
    // A row equal to the band only makes it taller. With equal runs in rows 0 to 9 and others in
    // row 10, flush(10) emits the rectangles from 0 to 10 and row 10 starts the new band.
    if (y > 0 && row == band) continue;
    flush(y);
    band.swap(row);
    bandTop = y;
  }
  // The last band has no differing row after it that would emit it.
  flush(bmp.Height);
  return out;
}

void DrawNineSlice(const plat::TBitmap32& Src, plat::TBitmap32& Dst, Integer T, Integer B, Integer L, Integer R) {
  DrawNineSlice(Src, Dst, Dst.BoundsRect(), T, B, L, R);
}

void DrawNineSlice(const plat::TBitmap32& Src, plat::TBitmap32& Dst, const plat::Rect& DstRect, Integer T, Integer B,
                   Integer L, Integer R) {
  const int sW = Src.Width, sH = Src.Height;
  const int dL = DstRect.Left, dT = DstRect.Top, dR = DstRect.Right, dB = DstRect.Bottom;
  // Cut positions, used in neighbouring pairs: a source 20 wide with L = R = 5 is cut at 0, 5, 15,
  // 20 and a target 100 wide at 0, 5, 95, 100, so only the 10 middle columns stretch, to 90.
  const int srcCols[4] = {0, L, sW - R, sW}, srcRows[4] = {0, T, sH - B, sH};
  const int dstCols[4] = {dL, dL + L, dR - R, dR}, dstRows[4] = {dT, dT + T, dB - B, dB};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const plat::Rect s{srcCols[col], srcRows[row], srcCols[col + 1], srcRows[row + 1]};
      const plat::Rect d{dstCols[col], dstRows[row], dstCols[col + 1], dstRows[row + 1]};
      if (s.IsEmpty() || d.IsEmpty()) continue;
      Dst.Draw(d, s, Src);
    }
}

void DrawThreeSliceH(const plat::TBitmap32& Src, plat::TBitmap32& Dst, Integer M) {
  const int sW = Src.Width, sH = Src.Height, dW = Dst.Width;
  const int srcCols[4] = {0, M, sW - M, sW}, dstCols[4] = {0, M, dW - M, dW};
  for (int col = 0; col < 3; ++col) {
    const plat::Rect s{srcCols[col], 0, srcCols[col + 1], sH};
    const plat::Rect d{dstCols[col], 0, dstCols[col + 1], sH};
    if (s.IsEmpty() || d.IsEmpty()) continue;
    Dst.Draw(d, s, Src);
  }
}

void StretchBitmapDraft(plat::TBitmap32& Src, plat::TBitmap32& Dst) {
  Src.SetStretchFilter(plat::StretchFilter::Draft);
  Dst.SetStretchFilter(plat::StretchFilter::Draft);
  Dst.Draw(Dst.BoundsRect(), Src.BoundsRect(), Src);
}

void StretchFrameToImage32(const plat::Bitmap32& Picture, plat::ImageControl& Image) {
  plat::TBitmap32 frame;
  // The filter is set on this copy, so Picture itself stays as it was.
  static_cast<plat::Bitmap32&>(frame) = Picture;
  frame.SetStretchFilter(plat::StretchFilter::Nearest);
  plat::TBitmap32 scaled;
  // When the size cannot be set, the control keeps its former picture.
  if (!scaled.SetSize(Image.Width(), Image.Height())) return;
  scaled.Draw(scaled.BoundsRect(), frame.BoundsRect(), frame);
  static_cast<plat::Bitmap32&>(Image.Bitmap()) = std::move(scaled);
  Image.Bitmap().ResetClipRect();
  Image.Changed();
}
