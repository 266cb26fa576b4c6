// The picture control set of the skinned windows: scene objects that draw
// skin pictures (named by a path below the program folder and fetched from
// the skin resource manager) instead of styles. This unit holds the common
// picture base, the simple picture classes (a picture, a frame of a strip, a
// cell of a grid, a progress bar, a level meter), the helpers they share and
// the registration of the whole set.
//
// Conventions of the set: in design mode a class with nothing to show draws
// the design frame; counts read from skins below 1 build nothing (the old
// picture stays, one log line); a size that is not a positive number or is
// beyond the picture cap builds nothing. Each picture object owns its
// bitmaps; pictures from the resource manager stay the manager's.
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "vg_bitmap.h"
#include "vg_geometry.h"
#include "vg_visual.h"

enum TvgImageWrap { vgImageOriginal, vgImageFit, vgImageStretch, vgImageTile };
VG_DECLARE_ENUM(TvgImageWrap);

// A visual object that owns one bitmap and paints it by its wrap mode, or
// in nine pieces when margins are set.
class TvgImage4Base : public TvgVisualObject {
  VG_CLASS(TvgImage4Base)
 public:
  explicit TvgImage4Base(TComponent* AOwner);
  ~TvgImage4Base() override;

  // The writer copies the given bitmap and repaints.
  TvgBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(const TvgBitmap* Value);
  TvgBounds* BitmapMargins() const { return FBitmapMargins.get(); }
  TvgImageWrap WrapMode() const { return FWrapMode; }
  void SetWrapMode(TvgImageWrap Value);
  bool DisableInterpolation() const { return FDisableInterpolation; }
  void SetDisableInterpolation(bool Value) { FDisableInterpolation = Value; }
  TNotifyEvent OnBitmapLoaded;

  // The bitmap's change handler: effects follow, the object repaints.
  virtual void PictureChanged();

  void Paint() override;
  // Text loads the bitmap from that file.
  void SetData(const TvgVariant& Value) override;

 protected:
  // The design frame of the drawing helpers over the local rectangle.
  void DrawDesignFrame();
  // Whether the object may paint now: a scene canvas to paint on.
  bool InDesignMode() const { return InDesign(); }
  std::unique_ptr<TvgBitmap> FBitmap;
  std::unique_ptr<TvgBitmap> FBuffer;  // spare bitmap of the descendants

 private:
  void PaintNine(TvgCanvas& cv, TvgBitmap& b, Single opacity);
  std::unique_ptr<TvgBounds> FBitmapMargins;
  TvgImageWrap FWrapMode = vgImageOriginal;
  bool FDisableInterpolation = false;
};

// A picture named by v4ResName.
class TvgImage4 : public TvgImage4Base {
  VG_CLASS(TvgImage4)
 public:
  using TvgImage4Base::TvgImage4Base;

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  virtual void Setv4ResName(const UnicodeString& Value);
  void Paint() override;
  void Assign2(TvgObject* Source) override;

  bool HasInited = false;

 protected:
  UnicodeString Fv4ResName;
};

// Frame v4Index of a strip of v4PicCount frames side by side.
class TvgMultipleImage4 : public TvgImage4Base {
  VG_CLASS(TvgMultipleImage4)
 public:
  using TvgImage4Base::TvgImage4Base;

  Integer v4PicCount() const { return Fv4PicCount; }
  virtual void Setv4PicCount(Integer Value);
  const UnicodeString& v4ResName() const { return Fv4ResName; }
  virtual void Setv4ResName(const UnicodeString& Value);
  Integer v4Index() const { return Fv4Index; }
  virtual void Setv4Index(Integer Value);
  void Paint() override;
  void Assign2(TvgObject* Source) override;

 private:
  void Rebuild();
  Integer Fv4PicCount = 4;
  UnicodeString Fv4ResName;
  Integer Fv4Index = 0;
};

// Cell (v4xIndex, v4yIndex) of a v4xCount x v4yCount grid; v4Index counts
// the cells row by row.
class TvgMultipleImageVH4 : public TvgImage4Base {
  VG_CLASS(TvgMultipleImageVH4)
 public:
  using TvgImage4Base::TvgImage4Base;

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  virtual void Setv4ResName(const UnicodeString& Value);
  Integer v4xIndex() const { return Fv4xIndex; }
  virtual void Setv4xIndex(Integer Value);
  Integer v4yIndex() const { return Fv4yIndex; }
  void Setv4yIndex(Integer Value);
  Integer v4xCount() const { return Fv4xCount; }
  void Setv4xCount(Integer Value);
  Integer v4yCount() const { return Fv4yCount; }
  void Setv4yCount(Integer Value);
  Integer v4Index() const { return Fv4Index; }
  void Setv4Index(Integer Value);
  void Paint() override;
  void Assign2(TvgObject* Source) override;

 private:
  void Rebuild();
  UnicodeString Fv4ResName;
  Integer Fv4xIndex = 0, Fv4xCount = 13, Fv4yCount = 5, Fv4yIndex = 0, Fv4Index = 0;
};

// A two-frame bar: the left half of the picture empty, the right half full;
// Value is the filled percentage.
class TvgProgress4 : public TvgImage4Base {
  VG_CLASS(TvgProgress4)
 public:
  using TvgImage4Base::TvgImage4Base;

  Integer Value() const { return FValue; }
  void SetValue(Integer Value);
  const UnicodeString& v4ResName() const { return Fv4ResName; }
  void Setv4ResName(const UnicodeString& Value);

 private:
  Integer FValue = 0;
  UnicodeString Fv4ResName;
};

// A level meter: Vol is a raw level, 80 units a percent; the left part of
// the picture shows.
class Tvgvol : public TvgImage4 {
  VG_CLASS(Tvgvol)
 public:
  using TvgImage4::TvgImage4;

  Integer Vol() const { return FVol; }
  void SetVol(Integer Value);
  void Assign2(TvgObject* Source) override;

  static constexpr Integer kUnitsPerPercent = 80;

 private:
  Integer FVol = -1;
};

// ---- Object lists of the game table ------------------------------------------------------

class TsTimer;

// An owning list of scene objects: Clear and the destructor free them
// (taking each off its parent). An object freed elsewhere first, with its
// parent say, leaves the list by itself.
class TvgObjectList : public TComponent {
  VG_CLASS(TvgObjectList)
 public:
  explicit TvgObjectList(TComponent* AOwner);
  ~TvgObjectList() override;
  void Add(TvgObject* AObject);
  void Clear();
  int Count() const { return static_cast<int>(FList.size()); }
  TvgObject* Items(int Index) const;  // nullptr outside the list
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Frees the object at Index and takes it off the list.
  void FreeAt(std::size_t Index);
  std::vector<TvgObject*> FList;  // owned
};

// The floating numbers of the game table: an owning list that frees, every
// 10 ms, each object that has faded out completely (Opacity exactly 0).
class TvgAniNumManager : public TvgObjectList {
  VG_CLASS(TvgAniNumManager)
 public:
  explicit TvgAniNumManager(TComponent* AOwner);
  ~TvgAniNumManager() override;
  static constexpr Cardinal kInterval = 10;  // ms between looks

 private:
  void DoTimer(TsTimer* Sender);
  std::unique_ptr<TsTimer> FTimer;
};

// ---- Helpers of the set ------------------------------------------------------------------

// The skin picture of that name, or nullptr when there is none (or the
// name is empty).
TvgBitmap* vgV4Picture(const UnicodeString& name);
// Whether a w x h picture may be built: both positive and within the cap.
bool vgV4SizeOk(Integer w, Integer h);
// Round half to even to an Integer, saturating; NaN gives 0.
Integer vgV4Round(double v);
// Copies the part (sx, sy, w, h) of Src into Dst at (dx, dy), clipped to
// both; the pixels replace what was there.
void vgV4CopyRect(const TvgBitmap& Src, Integer sx, Integer sy, Integer w, Integer h, TvgBitmap& Dst, Integer dx,
                  Integer dy);
// One log line of the set: class name, object name and the text.
void vgV4Log(const TvgObject& o, const char* text);

// Registers the control set under its categories, in the set's order, so
// that object text and the designer find the classes by name. Idempotent.
void vgRegisterV4Classes();
