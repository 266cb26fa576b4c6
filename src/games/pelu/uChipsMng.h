// The chip picture bank: "jel_jetton.bmp" of the skin folder cut into 12
// rows (the chips of value 1 up to 500,000) of 18 frames of 40 x 32 pixels.
// In each column the colour of pixel (1, 1) of the value-1 cell is the
// transparent colour of all twelve cells. Kept for the program's lifetime;
// a missing or short picture leaves the cells it lacks out. The picture is
// read when a cell is first asked for: the table shows none at its start.
#pragma once

#include <vector>

#include "bitmap32.h"
#include "types.h"

class TChipsMng {
 public:
  static constexpr int kRows = 12;
  static constexpr int kColumns = 18;
  static constexpr int kCellWidth = 40;
  static constexpr int kCellHeight = 32;
  static constexpr double kValues[kRows] = {1, 5, 10, 50, 100, 500, 1000, 5000, 10000, 50000, 100000, 500000};

  struct TChip {
    double Value = 0;
    int Frame = 0;
    plat::TBitmap32 Bitmap;
  };

  explicit TChipsMng(const Utf8String& FileName);

  const std::vector<TChip>& Chips() const;
  // The cell of a value and frame; nullptr when it is not in the bank.
  const TChip* Find(double Value, int Frame) const;

 private:
  void Load() const;
  Utf8String file_;
  mutable bool loaded_ = false;
  mutable std::vector<TChip> chips_;
};
