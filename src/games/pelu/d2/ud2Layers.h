// The table's layers: buttons cut from a strip of state pictures, plain
// and moving pictures, text labels and numbers drawn with digit pictures.
// Pictures are drawn blended at full master opacity; a missing picture
// file leaves its layer empty, without a word.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "uPathMng.h"
#include "ud2Base.h"

// Loads a picture file (a path in the program's form, case and separators
// as written) into a blended bitmap; false, and the bitmap left alone,
// when it is missing or unreadable.
bool LoadLayerPicture(const Utf8String& FileName, plat::TBitmap32& Bitmap);
// Decodes the picture files (paths as LoadLayerPicture takes them) for
// LoadLayerPicture to use while each file stays as it was read (its size
// and modification time): a program may run this on another thread while
// its window toolkit starts. Any thread.
void PreloadLayerPictures(const std::vector<Utf8String>& FileNames);
// Frees the pictures decoded ahead; later loads read their files again.
// Any thread.
void DropPreloadedPictures();
std::size_t PreloadedPictureCount();
// Cuts a strip of Frames equal frames (each Width div Frames wide) into
// blended bitmaps.
std::vector<plat::TBitmap32> CutStrip(const plat::TBitmap32& Strip, int Frames);

// Bitmap b with its top-left at layer point (x, y), clipped to the canvas.
void DrawLayerBitmap(TD2_Canvas& Canvas, int X, int Y, const plat::TBitmap32& B);

class TD2_Button : public TD2_Base {
 public:
  enum TState { bsNormal = 0, bsHover = 1, bsPressed = 2, bsDisabled = 3 };
  explicit TD2_Button(TD2_Manager& Owner);

  // Nothing when the file does not exist; else cuts it into Frames (1..4)
  // frames, takes the frame size as the layer's and sets Loaded.
  void LoadStrip(const Utf8String& FileName, int Frames);

  int State() const { return state_; }
  int FrameCount() const { return frames_; }
  int FrameWidth() const { return frameW_; }
  int FrameHeight() const { return frameH_; }
  plat::Font32 Font;
  const plat::TBitmap32& StateBitmap(int State) const { return bitmaps_[static_cast<std::size_t>(State & 3)]; }

  void SetEnabled(bool Value) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(plat::MouseButton Button, unsigned Shift, int X, int Y) override;
  void MouseUp(plat::MouseButton Button, unsigned Shift, int X, int Y) override;
  void Paint(TD2_Canvas& Canvas) override;

 protected:
  bool NeedsTick() const override { return false; }

 private:
  std::array<plat::TBitmap32, 4> bitmaps_;
  int frames_ = 0;
  int frameW_ = 0, frameH_ = 0;
  int state_ = bsNormal;
};

using TD2_MouseEvent = std::function<void(TD2_Base* Sender, plat::MouseButton, unsigned Shift, int X, int Y)>;
using TD2_MouseMoveEvent = std::function<void(TD2_Base* Sender, unsigned Shift, int X, int Y)>;

class TD2_Image : public TD2_Base {
 public:
  explicit TD2_Image(TD2_Manager& Owner);

  // The layer's own bitmap, to draw on: a shared picture (below) becomes
  // the layer's own copy first.
  plat::TBitmap32& Bitmap();
  // What the layer shows: its own bitmap or the shared picture.
  const plat::TBitmap32& Picture() const { return shared_ ? *shared_ : bitmap_; }
  // Shows a picture many layers show as it stands (its draw mode and master
  // alpha too), without a copy of its pixels; the picture must not change
  // while layers share it. Like a drawing on Bitmap(), it shows once the
  // layer is sized to it (FitToBitmap) or repainted.
  void SharePicture(std::shared_ptr<const plat::TBitmap32> Shared);
  // Loads the picture and sizes the layer to it; false when missing.
  bool LoadPicture(const Utf8String& FileName);
  // Sizes the layer to the bitmap (after the bitmap was drawn on).
  void FitToBitmap();

  TD2_MouseEvent OnImageMouseDown;
  TD2_MouseMoveEvent OnImageMouseMove;
  TD2_MouseEvent OnImageMouseUp;
  bool Pressed = false;

  void MouseDown(plat::MouseButton Button, unsigned Shift, int X, int Y) override;
  void MouseMove(unsigned Shift, int X, int Y) override;
  void MouseUp(plat::MouseButton Button, unsigned Shift, int X, int Y) override;
  void Paint(TD2_Canvas& Canvas) override;
  bool Covers(const plat::Rect& R) const override;

 protected:
  // Its location and the bitmap at its top-left: the bitmap is drawn
  // whole, whatever the location's size.
  plat::Rect PaintBounds() const override;
  bool NeedsTick() const override { return false; }
  bool PaintsInsideBounds() const override { return true; }
  plat::TBitmap32 bitmap_;
  std::shared_ptr<const plat::TBitmap32> shared_;
};

class TD2_Lable : public TD2_Base {
 public:
  enum TAlign { laLeft = 0, laRight = 1, laCenter = 2 };
  explicit TD2_Lable(TD2_Manager& Owner);

  plat::Font32 Font;
  int Align = laLeft;
  bool Pressed = false;
  // Sets the caption and repaints.
  void SetCaption(const AnsiString& Text);

  void MouseDown(plat::MouseButton Button, unsigned Shift, int X, int Y) override;
  void MouseUp(plat::MouseButton Button, unsigned Shift, int X, int Y) override;
  void Paint(TD2_Canvas& Canvas) override;

 protected:
  // Text of this size and above is drawn with its colour's alpha.
  static constexpr int kLargeText = 13;
  virtual std::uint8_t TextAlpha() const { return 255; }
  bool NeedsTick() const override { return false; }
  // Where its text goes (with a margin for the glyphs' ink), its location
  // while it has none: a repaint elsewhere leaves the text alone, and a
  // moved text repaints only where it was and where it goes.
  plat::Rect PaintBounds() const override;
  bool PaintsInsideBounds() const override { return true; }

 private:
  // The text's ink, laid out once: runs of covered pixels along rows, at
  // offsets from the text's top-left, with their coverage (0..255).
  struct TInkRun {
    int Y = 0, X0 = 0, X1 = 0;  // [X0, X1) on row Y
    std::size_t Offset = 0;     // its first coverage value
  };
  struct TInk {
    bool Valid = false;
    std::vector<TInkRun> Runs;
    std::vector<std::uint8_t> Coverage;
  };
  // The caption as text and its size, kept while caption and font stay;
  // its ink is made at the first paint.
  struct TMeasured {
    bool Valid = false;
    AnsiString Caption;
    plat::Font32 Font;
    UnicodeString Text;
    plat::TextSize Size;
    TInk Ink;
  };
  const TMeasured& Measured() const;
  void MakeInk(TMeasured& M) const;
  // The ink with the text's top-left at canvas point (X, Y), in Color at
  // the opacity Alpha, clipped to the canvas.
  static void BlendInk(TD2_Canvas& Canvas, int X, int Y, const TInk& Ink, std::uint32_t Color, std::uint8_t Alpha);
  // Where the text's top-left goes.
  void TextOrigin(const TMeasured& M, int& X, int& Y) const;
  mutable TMeasured measured_;
};

class TD2_Lable2 : public TD2_Lable {
 public:
  explicit TD2_Lable2(TD2_Manager& Owner);
  int Opacity = 255;  // 0..255, for large text

 protected:
  std::uint8_t TextAlpha() const override;
};

class Td2_10Num : public TD2_Base {
 public:
  explicit Td2_10Num(TD2_Manager& Owner);
  // Once only, when the file exists: the ten digit frames.
  void LoadDigits(const Utf8String& FileName);
  std::int32_t Value() const { return value_; }
  void SetValue(std::int32_t Value);
  int Align = 0;  // 0 left, 1 right, 2 centre
  bool DigitsLoaded() const { return !frames_.empty(); }
  void Paint(TD2_Canvas& Canvas) override;

 protected:
  plat::Rect PaintBounds() const override;
  bool NeedsTick() const override { return false; }

 private:
  int Shift() const;
  std::vector<plat::TBitmap32> frames_;
  std::int32_t value_ = 0;
};

// Money in digit pictures: the ten digits, then the ten-thousands sign
// (frame 10) and the hundred-millions sign (frame 11). The value is
// rounded to a whole number first; a value that is no number, infinite or
// beyond what money holds keeps the picture shown before.
class Td2_Num : public TD2_Base {
 public:
  static constexpr int kTenThousand = 10;
  static constexpr int kHundredMillion = 11;
  explicit Td2_Num(TD2_Manager& Owner);
  void LoadDigits(const Utf8String& FileName);
  double Value() const { return value_; }
  void SetValue(double Value);
  int Align = 0;  // 0 left, 1 right
  bool DigitsLoaded() const { return !frames_.empty(); }
  // The frames drawn for a value, left to right (empty when it cannot be
  // shown).
  static std::vector<int> Glyphs(double Value);
  void Paint(TD2_Canvas& Canvas) override;

 protected:
  plat::Rect PaintBounds() const override;
  bool NeedsTick() const override { return false; }

 private:
  std::vector<plat::TBitmap32> frames_;
  double value_ = 0;
  std::vector<int> glyphs_{0};
};

class TD2_PathImage : public TD2_Image {
 public:
  explicit TD2_PathImage(TD2_Manager& Owner);

  TPathMng Path;
  bool Running = false;
  bool Loop = false;
  int Index = 0;
  std::uint32_t LastTick = 0;
  int Delay = 0;

  void StartPath();
  void Tick() override;
  void Paint(TD2_Canvas& Canvas) override;
  // drawn where its path says, at the point's opacity
  bool Covers(const plat::Rect&) const override { return false; }

 protected:
  plat::Rect PaintBounds() const override;
  bool NeedsTick() const override { return true; }
  // its path and opacity may change between ticks without a word
  bool PaintsInsideBounds() const override { return false; }

 private:
  // Places the layer on the point it shows.
  void FollowPoint(const TPathPoint& P);
};
