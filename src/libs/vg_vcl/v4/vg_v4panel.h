// Pictures stretched to any size without distorting their borders: the
// nine-slice panel, the three-slice panel, the cut of a window-sized
// stretch (a panel showing the part of the window background behind it)
// and the window background "bg", which sizes and shapes its borderless
// form, lets the user drag it by a band at the top and maximises it.
//
// Ownership: each object owns its bitmaps; the window background refers to
// its form (the scene's parent form, which outlives the scene's objects) and
// never frees it. GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "forms.h"
#include "vg_v4.h"

// The rows of a rounded rectangle from (0, 0) to (w, h) whose corner ellipse
// is xRadius wide and yRadius high, as window-shape rectangles (a row joined
// with the equal rows below it). A pixel belongs to it when its centre lies
// inside. Radii are clamped to the size; with either radius 0 the whole
// rectangle. Empty for a size that is not positive.
std::vector<plat::Rect> vgRoundRectRows(int w, int h, int xRadius, int yRadius);

// A picture stretched nine-slice to the object's size; rebuilt after every
// write of the name or a margin, every resize and every move.
class TvgPngPanel : public TvgImage4Base {
  VG_CLASS(TvgPngPanel)
 public:
  explicit TvgPngPanel(TComponent* AOwner);

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  virtual void Setv4ResName(const UnicodeString& Value);
  // Rebuilds the stretched picture.
  virtual void InitPic();

  Integer si_Left() const { return Fsi_Left; }
  void Setsi_Left(Integer Value);
  Integer si_Top() const { return Fsi_Top; }
  void Setsi_Top(Integer Value);
  Integer si_Right() const { return Fsi_Right; }
  void Setsi_Right(Integer Value);
  Integer si_Bottom() const { return Fsi_Bottom; }
  void Setsi_Bottom(Integer Value);

  void SetWidth(Single Value) override;
  void SetHeight(Single Value) override;
  void RecalcLocalMatrix() override;
  void Assign2(TvgObject* Source) override;
  // The picture asked for while the object was read is built once, here.
  void Loaded() override;

  // Number of stretches actually built (a rebuild with the same result is
  // skipped), for tests and benchmarks.
  std::uint64_t BuildCount() const { return FBuildCount; }

 protected:
  // What follows a change of size: the rebuild and a repaint.
  virtual void Resized();
  // InitPic, or once the object is loaded when it is being read (its
  // name, slices and size come one after another).
  void PicChanged();
  // Reports a failed build: a message box the first time, a log line after.
  void BuildFailed(const char* what);
  // Whether a build from pic at w x h would give what is there already;
  // remembers the new inputs when not.
  bool SameBuild(const TvgBitmap* pic, Integer w, Integer h);
  std::uint64_t FBuildCount = 0;

 private:
  void Rebuild();
  UnicodeString Fv4ResName;
  Integer Fsi_Top = 50, Fsi_Left = 50, Fsi_Right = 50, Fsi_Bottom = 50;
  bool FErrorShown = false;
  bool FPicPending = false;  // asked for while loading
  // The inputs of the last build.
  struct TBuildKey {
    const TvgBitmap* pic = nullptr;
    Integer picW = 0, picH = 0, w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
    friend bool operator==(const TBuildKey&, const TBuildKey&) = default;
  } FLast;
  bool FHasLast = false;
};

// A picture stretched three-slice across, built while painting; the object
// takes the picture's height.
class TvgPngPanelW : public TvgImage4Base {
  VG_CLASS(TvgPngPanelW)
 public:
  explicit TvgPngPanelW(TComponent* AOwner);

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  void Setv4ResName(const UnicodeString& Value) { Fv4ResName = Value; }
  Integer si_Left() const { return Fsi_Left; }
  void Setsi_Left(Integer Value) { Fsi_Left = Value; }
  Integer si_Right() const { return Fsi_Right; }
  void Setsi_Right(Integer Value) { Fsi_Right = Value; }

  void Paint() override;
  void Assign2(TvgObject* Source) override;

 private:
  UnicodeString Fv4ResName;
  Integer Fsi_Left = 30, Fsi_Right = 30;
  // The stretch last painted and what it was made from.
  const TvgBitmap* FBufferPic = nullptr;
  Integer FBufferL = 0, FBufferR = 0;
};

// The part of a CutbgWidth x CutbgHeight nine-slice stretch of the picture
// that starts at (CutX, CutY).
class TvgCutImage4 : public TvgPngPanel {
  VG_CLASS(TvgCutImage4)
 public:
  explicit TvgCutImage4(TComponent* AOwner);
  ~TvgCutImage4() override;

  void InitPic() override;
  void Setv4ResName(const UnicodeString& Value) override;

  Integer CutX() const { return FCutX; }
  void SetCutX(Integer Value);
  Integer CutY() const { return FCutY; }
  void SetCutY(Integer Value);
  Integer CutbgWidth() const { return FCutbgWidth; }
  void SetCutbgWidth(Integer Value);
  Integer CutbgHeight() const { return FCutbgHeight; }
  void SetCutbgHeight(Integer Value);
  // The stretched background the cut is taken from.
  TvgBitmap* bg() const { return Fbg.get(); }

  void RecalcLocalMatrix() override;

 private:
  void Changed();
  Integer FCutX = 0, FCutY = 0;
  std::unique_ptr<TvgBitmap> Fbg;
  Integer FCutbgHeight = 100, FCutbgWidth = 100;
};

// The root picture "bg" of a borderless window.
class TvgWindowBackground : public TvgPngPanel {
  VG_CLASS(TvgWindowBackground)
 public:
  explicit TvgWindowBackground(TComponent* AOwner);

  Integer Hi_Left() const { return FHi_Left; }
  void SetHi_Left(Integer v) { FHi_Left = v; }
  Integer Hi_Top() const { return FHi_Top; }
  void SetHi_Top(Integer v) { FHi_Top = v; }
  Integer Hi_Right() const { return FHi_Right; }
  void SetHi_Right(Integer v) { FHi_Right = v; }
  Integer xRadius() const { return FxRadius; }
  void SetxRadius(Integer v) { FxRadius = v; }
  Integer yRadius() const { return FyRadius; }
  void SetyRadius(Integer v) { FyRadius = v; }
  Integer v4FormWidth() const { return Fv4FormWidth; }
  void Setv4FormWidth(Integer Value);
  Integer v4FormHeight() const { return Fv4FormHeight; }
  void Setv4FormHeight(Integer Value);
  bool v4Transparency() const { return Fv4Transparency; }
  void Setv4Transparency(bool v) { Fv4Transparency = v; }
  bool v4Sizeable() const { return Fv4Sizeable; }
  void Setv4Sizeable(bool Value);

  plat::Form* Form() const { return FForm; }
  bool FormIsMaxed() const { return FFormIsMaxed; }
  TvgNotifyEvent OnFormResize;

  // Gives the form its rounded region (with a form, a radius and no
  // transparency).
  void SetFormRgn();
  // Toggles the form between the work area and its former bounds.
  void DoMax();

  void Loaded() override;
  void RecalcLocalMatrix() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;

 protected:
  void Resized() override;

 private:
  Integer FHi_Left = 30, FHi_Top = 90, FHi_Right = 100;
  plat::Form* FForm = nullptr;
  Integer FxRadius = 5, FyRadius = 5;
  Integer Fv4FormWidth = 800, Fv4FormHeight = 600;
  bool Fv4Transparency = false, Fv4Sizeable = false, FFormIsMaxed = false;
  plat::Rect OldRect;
  bool FResetting = false;  // putting the object back at (0, 0)
};
