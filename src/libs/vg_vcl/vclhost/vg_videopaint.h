// The video picture objects of the room windows: a place where video
// frames show, with a back picture (a skin picture named by v4ResName)
// while no video runs.
//
//   TvgVideoPaint   a hosted picture view (TvgImage32): the back picture
//                   is copied into the view, which stretches it; the
//                   window's video code draws its frames into Obj.
//   TvgVideoPaint2  a scene rectangle that owns its bitmap: the back
//                   picture stretched to the object's size, drawn at the
//                   object's opacity; video frames are written to Bitmap.
//
// PaintType ptBack shows the back picture again at every resize; ptVideo
// leaves the picture to the video. Neither class draws anything else.
// GUI thread only.
#pragma once

#include <memory>

#include "vg_bitmap.h"
#include "vg_vclhosts.h"

enum TVideoPaintType { ptBack, ptVideo };

class TvgVideoPaint : public TvgImage32 {
  VG_CLASS(TvgVideoPaint)
 public:
  using TvgImage32::TvgImage32;

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  void Setv4ResName(const UnicodeString& Value);
  TVideoPaintType PaintType() const { return FPaintType; }
  void SetPaintType(TVideoPaintType Value);
  // Puts the back picture into the view (once the view exists).
  void ShowBackImage();

  void Resize() override;
  void Paint() override;

  bool HasInited = false;

 private:
  UnicodeString Fv4ResName;
  TVideoPaintType FPaintType = ptBack;
};

class TvgVideoPaint2 : public TvgRectangle {
  VG_CLASS(TvgVideoPaint2)
 public:
  explicit TvgVideoPaint2(TComponent* AOwner);
  ~TvgVideoPaint2() override;

  const UnicodeString& v4ResName() const { return Fv4ResName; }
  void Setv4ResName(const UnicodeString& Value);
  TVideoPaintType PaintType() const { return FPaintType; }
  void SetPaintType(TVideoPaintType Value);
  // The picture shown; video code draws into it and repaints.
  TvgBitmap* Bitmap() const { return FBitmap.get(); }
  // Makes Bitmap the back picture stretched to the object's size.
  void ShowBackImage();

  void Resize() override;
  void Paint() override;

  bool HasInited = false;

 private:
  UnicodeString Fv4ResName;
  std::unique_ptr<TvgBitmap> FBitmap;
  TVideoPaintType FPaintType = ptBack;
};
