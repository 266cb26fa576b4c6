/*
 * Cuts the skin's chip picture into colour-keyed cells on the first Chips or Find call, and
 * answers from that list afterwards; the mutable members let both const methods fill it.
 */
#include "uChipsMng.h"

#include <algorithm>

#include "ud2Layers.h"

TChipsMng::TChipsMng(const Utf8String& FileName) : file_(FileName) {}

const std::vector<TChipsMng::TChip>& TChipsMng::Chips() const {
  Load();
  return chips_;
}

void TChipsMng::Load() const {
  if (loaded_) return;
  // Set before the picture is read, so a picture that fails to load is not tried again and the
  // bank stays empty.
  loaded_ = true;
  plat::TBitmap32 pic;
  if (!LoadLayerPicture(file_, pic)) return;
  for (int i = 0; i < kColumns; ++i) {
    const int sx = kCellWidth * i;
    // Whole cells only: a picture 100 pixels wide gives columns 0 and 1.
    if (sx + kCellWidth > pic.Width || kCellHeight > pic.Height) break;
    const std::uint32_t key = pic.Row(1)[sx + 1] & 0x00FFFFFFu;
    for (int j = 0; j < kRows; ++j) {
      const int sy = kCellHeight * j;
      if (sy + kCellHeight > pic.Height) break;
      TChip c;
      c.Value = kValues[j];
      c.Frame = i;
      if (!c.Bitmap.SetSize(kCellWidth, kCellHeight)) continue;
      for (int y = 0; y < kCellHeight; ++y) {
        const std::uint32_t* src = pic.Row(sy + y) + sx;
        std::uint32_t* dst = c.Bitmap.Row(y);
        for (int x = 0; x < kCellWidth; ++x) dst[x] = (src[x] & 0x00FFFFFFu) == key ? 0u : src[x];
      }
      c.Bitmap.SetDrawMode(plat::DrawMode::Blend);
      chips_.push_back(std::move(c));
    }
  }
}

const TChipsMng::TChip* TChipsMng::Find(double Value, int Frame) const {
  Load();
  const auto it = std::find_if(chips_.begin(), chips_.end(),
                               [&](const TChip& c) { return c.Value == Value && c.Frame == Frame; });
  return it == chips_.end() ? nullptr : &*it;
}
