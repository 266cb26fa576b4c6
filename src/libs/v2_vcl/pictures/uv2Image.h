// The picture objects of the skinned controls: a picture with transparency,
// rotation, skew, stretching and tiling; a picture always stretched; one
// filled by code; an animated GIF; a nine-slice panel; and pictures cut
// from strips and grids of frames of which one is shown (Tv2Poker takes its
// picture from a grid object of the same manager).
//
// A picture that is missing leaves an object unloaded; one that does not
// decode, or is empty, leaves it unloaded too: it paints nothing and is
// never hit. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "bitmap32.h"
#include "gfx.h"
#include "uv2Ani.h"
#include "uv2Base.h"

// Rotation, skew, master alpha and the alpha hit test that the picture
// objects share.
struct Tv2PictureLook {
  Integer Angle = 0;
  float SkewX = 0, SkewY = 0;
  bool AlphaHit = true;
  Integer MasterAlpha = 255;
};

// The picture, its rotation, skew and master alpha, and the alpha hit test
// of Tv2Image, Tv2StrechImage and Tv2ScreenImage; each publishes its own
// properties from these.
class Tv2PictureBase : public Tv2Base {
  VG_CLASS(Tv2PictureBase)
 public:
  using Tv2Base::Tv2Base;

  Integer MasterAlpha() const { return fLook.MasterAlpha; }
  void SetMasterAlpha(Integer v);
  Integer Angle() const { return fLook.Angle; }
  void SetAngle(Integer v);
  float SkewX() const { return fLook.SkewX; }
  void SetSkewX(float v);
  float SkewY() const { return fLook.SkewY; }
  void SetSkewY(float v);
  bool AlphaHit() const { return fLook.AlphaHit; }
  void SetAlphaHit(bool v) { fLook.AlphaHit = v; }

  plat::TBitmap32& Bitmap() { return fbitmap; }
  bool HasInited() const { return FHasInited; }

  bool DoHitTest(Integer X, Integer Y, bool AIsDesign) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 protected:
  plat::TBitmap32 fbitmap;
  bool FHasInited = false;
  Tv2PictureLook fLook;
};

class Tv2Image : public Tv2PictureBase {
  VG_CLASS(Tv2Image)
 public:
  explicit Tv2Image(Tv2CustMng* AMng);

  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);
  // Tiles the picture over the rectangle.
  bool IsTitleDraw() const { return FIsTitleDraw; }
  void SetIsTitleDraw(bool v) { FIsTitleDraw = v; }
  bool Strech() const { return FStrech; }
  void SetStrech(bool v) { FStrech = v; }

  void DoPaint(plat::TBitmap32& Buffer) override;

 protected:
  // For Tv2Poker, which takes its picture from a grid.
  void TakePicture(const plat::TBitmap32& pic);

 private:
  bool FIsTitleDraw = false;
  bool FStrech = false;
  UnicodeString FSkinFileName;
};

class Tv2StrechImage : public Tv2PictureBase {
  VG_CLASS(Tv2StrechImage)
 public:
  explicit Tv2StrechImage(Tv2CustMng* AMng);

  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);

  void DoPaint(plat::TBitmap32& Buffer) override;

 private:
  UnicodeString FSkinFileName;
};

// The owner fills Bitmap and sets HasInited.
class Tv2ScreenImage : public Tv2PictureBase {
  VG_CLASS(Tv2ScreenImage)
 public:
  explicit Tv2ScreenImage(Tv2CustMng* AMng);

  bool Strech() const { return FStrech; }
  void SetStrech(bool v) { FStrech = v; }

  void SetHasInited(bool v) { FHasInited = v; }

  void DoPaint(plat::TBitmap32& Buffer) override;

 private:
  bool FStrech = false;
};

// Shows the frame due at the time since the GIF was loaded, looping; a
// skin timer asks for a repaint every 300 ms while it is shown.
class Tv2GifImage : public Tv2Base {
  VG_CLASS(Tv2GifImage)
 public:
  explicit Tv2GifImage(Tv2CustMng* AMng);
  ~Tv2GifImage() override;

  // Fitted into the rectangle, proportions kept, centred.
  bool Strech() const { return FStrech; }
  void SetStrech(bool v) { FStrech = v; }
  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);
  bool IsTitleDraw() const { return FIsTitleDraw; }
  void SetIsTitleDraw(bool v) { FIsTitleDraw = v; }

  bool HasInited() const { return FHasInited; }
  Integer GifWidth() const;
  Integer GifHeight() const;
  Integer FrameCount() const { return Integer(fFrames.size()); }
  // The frame due now.
  Integer CurrentFrame() const;
  Tv2SkinTimer& Timer() { return *_Timer; }

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 private:
  void OnTimer();
  bool FStrech = false;
  std::vector<plat::TBitmap32> fFrames;
  std::vector<Cardinal> fDelays;  // ms, each at least the floor
  Cardinal fTotal = 0;
  Cardinal fLoadTick = 0;
  UnicodeString FSkinFileName;
  bool FHasInited = false;
  std::unique_ptr<Tv2SkinTimer> _Timer;
  bool FIsTitleDraw = false;
};

class Tv2PngPanel : public Tv2Base {
  VG_CLASS(Tv2PngPanel)
 public:
  explicit Tv2PngPanel(Tv2CustMng* AMng);

  Integer iTopHeight() const { return FiTopHeight; }
  void SetiTopHeight(Integer v) { FiTopHeight = v; }
  Integer iBottonHeight() const { return FiBottonHeight; }
  void SetiBottonHeight(Integer v) { FiBottonHeight = v; }
  Integer iLeftWidth() const { return FiLeftWidth; }
  void SetiLeftWidth(Integer v) { FiLeftWidth = v; }
  Integer iRightWidth() const { return FiRightWidth; }
  void SetiRightWidth(Integer v) { FiRightWidth = v; }
  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);
  Integer MasterAlpha = 255;  // stored only
  bool HasInited() const { return FHasInited; }

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 private:
  Integer FiTopHeight = 20, FiBottonHeight = 20, FiRightWidth = 20, FiLeftWidth = 20;
  plat::TBitmap32 fbitmap;
  UnicodeString FSkinFileName;
  bool FHasInited = false;
  plat::TBitmap32 fPanel;  // the last nine-slice at the object's size
  Integer fPanelKey[6] = {-1, -1, -1, -1, -1, -1};
};

// The frames of a strip or grid and the one shown. The picture is kept
// whole: a frame is drawn straight from its part of it, and copied out
// only when asked for (Frame), so a grid of any count costs the picture's
// own memory.
class Tv2FrameStrip : public Tv2Base {
  VG_CLASS(Tv2FrameStrip)
 public:
  enum class Cut { Across, Down, Grid };
  Tv2FrameStrip(Tv2CustMng* AMng, Cut cut, Integer count, Integer countV, const UnicodeString& skin);

  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);
  // Frames (columns of a grid), at least 1 and, once a picture is
  // loaded, at most its pixels in that direction (Ev2Error).
  Integer Count() const { return FCount; }
  void SetCount(Integer v);
  Integer ItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer v);

  bool HasInited() const { return FHasInited; }
  Integer FrameCount() const { return FFrameCount; }
  // The frame or cell of an index, cut from the picture; null outside the
  // list. Valid until the next call.
  const plat::TBitmap32* Frame(Integer index) const;

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 protected:
  void Reload();
  // Refuses a count the loaded picture cannot be cut into (Ev2Error).
  void CheckFits(Integer count, bool across, const char* what) const;
  Integer Columns() const { return fCut == Cut::Down ? 1 : FCount; }
  Integer Rows() const { return fCut == Cut::Across ? 1 : fCut == Cut::Down ? FCount : FCountV; }
  Integer FCountV = 1;
  Integer FMasterAlpha = 255;

 private:
  Cut fCut;
  plat::TBitmap32 fbitmap;  // the whole strip or grid; empty without frames
  Integer FFrameCount = 0;
  mutable plat::TBitmap32 fCell;  // the last frame handed out by Frame
  UnicodeString FSkinFileName;
  Integer FCount;
  Integer FItemIndex = 0;
  bool FHasInited = false;
};

class Tv2ImageList : public Tv2FrameStrip {
  VG_CLASS(Tv2ImageList)
 public:
  explicit Tv2ImageList(Tv2CustMng* AMng) : Tv2FrameStrip(AMng, Cut::Across, 10, 1, u"a_3.png") {}
};

class Tv2ImageListV : public Tv2FrameStrip {
  VG_CLASS(Tv2ImageListV)
 public:
  explicit Tv2ImageListV(Tv2CustMng* AMng) : Tv2FrameStrip(AMng, Cut::Down, 8, 1, u"SmallAnimal.png") {}
};

class Tv2ImageListVH : public Tv2FrameStrip {
  VG_CLASS(Tv2ImageListVH)
 public:
  explicit Tv2ImageListVH(Tv2CustMng* AMng) : Tv2FrameStrip(AMng, Cut::Grid, 13, 5, u"poker.png") {}

  // Rows of the grid, at least 1.
  Integer CountV() const { return FCountV; }
  void SetCountV(Integer v);
  Integer MasterAlpha() const { return FMasterAlpha; }
  void SetMasterAlpha(Integer v);
};

// A picture taken from a cell of a Tv2ImageListVH named by ImageListVH;
// the grid is not owned and is forgotten when freed.
class Tv2Poker : public Tv2Image {
  VG_CLASS(Tv2Poker)
 public:
  using Tv2Image::Tv2Image;

  const AnsiString& ImageListVH() const { return FImageListVH; }
  void SetImageListVH(const AnsiString& v);
  Integer ItemIndex() const { return FItemIndex; }
  // Outside the grid's cells: Ev2Error, the picture unchanged.
  void SetItemIndex(Integer v);
  Tv2ImageListVH* Grid() const { return _ListLife.expired() ? nullptr : _List; }

 private:
  Integer FItemIndex = 0;
  AnsiString FImageListVH;
  Tv2ImageListVH* _List = nullptr;
  std::weak_ptr<const void> _ListLife;
};
