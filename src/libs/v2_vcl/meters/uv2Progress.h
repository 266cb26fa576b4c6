// Progress bars, frame animations over a strip (sprites), a track bar with
// a draggable thumb, and a level meter. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "bitmap32.h"
#include "uv2Ani.h"
#include "uv2Base.h"
#include "uv2Image.h"

// Fills from the left (H) or from the bottom (V) by Postion percent of the
// object's size, showing that part of the picture. Values outside 0..100
// show nothing or all.
class Tv2ProgressH : public Tv2Image {
  VG_CLASS(Tv2ProgressH)
 public:
  explicit Tv2ProgressH(Tv2CustMng* AMng);
  Integer Postion() const { return FPostion; }
  void SetPostion(Integer v) { FPostion = v; }
  void DoPaint(plat::TBitmap32& Buffer) override;

 protected:
  Tv2ProgressH(Tv2CustMng* AMng, const UnicodeString& skin);
  Integer FPostion = 100;
};

class Tv2ProgressV : public Tv2ProgressH {
  VG_CLASS(Tv2ProgressV)
 public:
  explicit Tv2ProgressV(Tv2CustMng* AMng) : Tv2ProgressH(AMng, u"ProgressV.png") {}
  void DoPaint(plat::TBitmap32& Buffer) override;
};

// Plays Count frames of a strip, one every Interver ms; the first frame
// shows while it is not playing.
class Tv2Sprite : public Tv2Base {
  VG_CLASS(Tv2Sprite)
 public:
  explicit Tv2Sprite(Tv2CustMng* AMng);
  ~Tv2Sprite() override;

  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);
  // Frames in the strip, at least 1.
  Integer Count() const { return FCount; }
  void SetCount(Integer v);
  bool IsPlaying() const { return _IsPlaying; }
  void SetIsPlaying(bool v);
  Cardinal Interver() const { return FInterver; }
  void SetInterver(Cardinal v);
  bool IsLoop() const { return FIsLoop; }
  void SetIsLoop(bool v) { FIsLoop = v; }

  bool HasInited() const { return FHasInited; }
  Integer PlayIndex() const { return _PlayIndex; }
  // The animation's step.
  void StepFrame();

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 protected:
  Tv2Sprite(Tv2CustMng* AMng, bool stacked);

 private:
  void Load();
  bool fStacked;
  std::vector<plat::TBitmap32> _List;
  UnicodeString FSkinFileName;
  Integer FCount = 4;
  Cardinal FInterver = 50;
  bool FIsLoop = false;
  std::unique_ptr<Tv2AniBase> _Ani;
  Integer _PlayIndex = 0;
  bool _IsPlaying = false;
  bool FHasInited = false;
};

// Frames stacked top to bottom.
class Tv2SpriteV : public Tv2Sprite {
  VG_CLASS(Tv2SpriteV)
 public:
  explicit Tv2SpriteV(Tv2CustMng* AMng) : Tv2Sprite(AMng, true) {}
};

// A back picture, the filled part up to the thumb, and the thumb, which
// the user drags. A bar not wider than its thumb ignores drags.
class Tv2TrackBar : public Tv2Base {
  VG_CLASS(Tv2TrackBar)
 public:
  explicit Tv2TrackBar(Tv2CustMng* AMng);

  const UnicodeString& SkinBackFile() const { return FSkinBackFile; }
  void SetSkinBackFile(const UnicodeString& v);
  const UnicodeString& SkinOverFile() const { return FSkinOverFile; }
  void SetSkinOverFile(const UnicodeString& v);
  const UnicodeString& SkinDragFile() const { return FSkinDragFile; }
  void SetSkinDragFile(const UnicodeString& v);
  Integer Postion() const { return FPostion; }
  void SetPostion(Integer v);
  // Fired while the user drags the thumb.
  Tv2NotifyEvent OnChange;

  bool HasInited() const { return fHasInited; }
  bool Dragging() const { return fIsDraged; }
  // The thumb's left edge on the surface.
  Integer ThumbLeft() const { return Left() + fDragOffset; }

  void DoMouseDown(plat::MouseButton b, unsigned Shift, Integer X, Integer Y) override;
  void DoMouseMove(unsigned Shift, Integer X, Integer Y) override;
  void DoMouseUp(plat::MouseButton b, unsigned Shift, Integer X, Integer Y) override;
  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 private:
  plat::TBitmap32 fBack, fOver, fDrag;
  UnicodeString FSkinDragFile, FSkinBackFile, FSkinOverFile;
  Integer FPostion = 50;
  bool fHasInited = false;
  bool fIsDraged = false;
  // The thumb's distance from the bar's left edge: it moves with the bar.
  Integer fDragOffset = 0;
};

// A level meter: the picture's left half is the background, its right half
// the level, shown Vol / 80 percent wide (8000 or more: all).
class Tv2vol : public Tv2Base {
  VG_CLASS(Tv2vol)
 public:
  explicit Tv2vol(Tv2CustMng* AMng);

  Integer Vol() const { return FVol; }
  void SetVol(Integer v);
  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v);
  bool HasInited() const { return FHasInited; }
  // Columns of the level picture shown at the current Vol.
  Integer LevelWidth() const;

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 private:
  plat::TBitmap32 fb1, fb2;
  Integer FVol = 20000;
  UnicodeString FSkinFileName;
  bool FHasInited = false;
};
