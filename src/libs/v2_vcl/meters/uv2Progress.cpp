/*
 * Paints meters and controls from skin pictures: proportional bars, strip animations, a draggable
 * thumb and a two-layer level display. Setters store a value or load a skin, derive the geometry
 * from it, and in most cases call Changed(); painting then works from that stored state. The
 * sprite's step comes from an animation object it owns, so playing state, frame index and timer
 * move together. The track bar turns a percentage into a pixel offset when set by code, and the
 * pointer's pixel offset back into a percentage during a drag.
 */
#include "uv2Progress.h"

#include <algorithm>
#include <cmath>

#include "uv2CustMng.h"
#include "uv2Paint.h"

namespace {

constexpr Integer kVolPerPercent = 80;
constexpr Integer kTrackHeight = 20;

}  // namespace

// ---- progress bars ------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2ProgressH, Tv2Image)
  P::Prop("Postion", &Self::Postion, &Self::SetPostion),
VG_CLASS_END

VG_CLASS_BEGIN(Tv2ProgressV, Tv2ProgressH)
VG_CLASS_END

Tv2ProgressH::Tv2ProgressH(Tv2CustMng* AMng) : Tv2ProgressH(AMng, u"ProgressH.png") {}

Tv2ProgressH::Tv2ProgressH(Tv2CustMng* AMng, const UnicodeString& skin) : Tv2Image(AMng) {
  SetSkinFileName(skin);
  if (HasInited()) {
    // The object takes the picture's own size, so 100 percent shows the whole picture unscaled;
    // without a picture the size is left alone.
    SetWidth(Bitmap().Width);
    SetHeight(Bitmap().Height);
  }
  SetIsHitTest(false);
}

void Tv2ProgressH::DoPaint(plat::TBitmap32& Buffer) {
  if (!HasInited()) return;
  // Integer division rounds down: a width of 150 at 33 percent gives 49 columns.
  const Integer w = Width() * std::clamp<Integer>(FPostion, 0, 100) / 100;
  if (w <= 0) return;
  v2DrawPart(Buffer, Left(), Top(), Bitmap(), {0, 0, w, Height()});
}

void Tv2ProgressV::DoPaint(plat::TBitmap32& Buffer) {
  if (!HasInited()) return;
  const Integer H = Height(), h = H * std::clamp<Integer>(FPostion, 0, 100) / 100;
  if (h <= 0) return;
  // Source and target are both measured from the bottom, so the picture stays in place while more
  // of it is uncovered. With H 200 at 25 percent, h is 50 and rows 150 to 200 are drawn.
  v2DrawPart(Buffer, Left(), Bottom() - h, Bitmap(), {0, H - h, Width(), H});
}

// ---- sprites ------------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Sprite, Tv2Base)
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
  P::Prop("Count", &Self::Count, &Self::SetCount),
  P::Prop("IsPlaying", &Self::IsPlaying, &Self::SetIsPlaying),
  P::Prop("Interver", &Self::Interver, &Self::SetInterver),
  P::Prop("IsLoop", &Self::IsLoop, &Self::SetIsLoop),
VG_CLASS_END

VG_CLASS_BEGIN(Tv2SpriteV, Tv2Sprite)
VG_CLASS_END

Tv2Sprite::Tv2Sprite(Tv2CustMng* AMng) : Tv2Sprite(AMng, false) {}

Tv2Sprite::Tv2Sprite(Tv2CustMng* AMng, bool stacked)
    : Tv2Base(AMng), fStacked(stacked), _Ani(std::make_unique<Tv2AniBase>(AMng)) {
  _Ani->SetParent(this);
  _Ani->SetOnLoop([this](TPersistent*) { StepFrame(); });
  _Ani->SetActive(false);
  // Needs _Ani to exist already, because the setter passes the interval on to it.
  SetInterver(50);
  SetDispRect({0, 0, 100, 100});
}

Tv2Sprite::~Tv2Sprite() = default;

void Tv2Sprite::SetSkinFileName(const UnicodeString& v) {
  // The old frames go before the load, so a missing new file leaves nothing to paint rather than
  // the previous skin.
  _List.clear();
  FHasInited = false;
  FSkinFileName = v;
  Load();
}

void Tv2Sprite::Load() {
  plat::TBitmap32 strip;
  const Tv2Load got = v2LoadSkin(*this, FSkinFileName, strip);
  // A missing file returns before the list is touched; when SetCount calls, the frames already cut
  // remain.
  if (got == Tv2Load::Missing) return;
  _List.clear();
  if (got == Tv2Load::Loaded) _List = fStacked ? v2CutFrames(strip, 1, FCount) : v2CutFrames(strip, FCount, 1);
  FHasInited = !_List.empty();
  if (FHasInited) {
    SetWidth(_List[0].Width);
    SetHeight(_List[0].Height);
  }
  Changed();
}

void Tv2Sprite::SetCount(Integer v) {
  v2CheckFrameCount(v, "Count");
  FCount = v;
  // The old index could lie beyond the newly cut list, so playback goes back to the first frame.
  _PlayIndex = 0;
  Load();
}

void Tv2Sprite::SetInterver(Cardinal v) {
  FInterver = v;
  _Ani->SetInterver(v);
}

void Tv2Sprite::SetIsPlaying(bool v) {
  _IsPlaying = v;
  _Ani->SetActive(v);
  // Setting true while already playing also restarts from frame 0.
  if (v) _PlayIndex = 0;
  Changed();
}

void Tv2Sprite::StepFrame() {
  if (!_IsPlaying) return;
  ++_PlayIndex;
  // With four frames the index runs 0 to 3; reaching 4 either wraps to 0 or stops. After a stop it
  // stays at 4, which DoPaint covers by showing frame 0.
  if (_PlayIndex >= Integer(_List.size())) {
    if (FIsLoop) _PlayIndex = 0;
    else SetIsPlaying(false);
  }
  Changed();
  AniChanged();
}

void Tv2Sprite::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited || _List.empty()) return;
  const Integer i = _IsPlaying && _PlayIndex < Integer(_List.size()) ? _PlayIndex : 0;
  Buffer.Draw(Left(), Top(), _List[std::size_t(i)]);
}

// ---- track bar ------------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2TrackBar, Tv2Base)
  P::Prop("SkinBackFile", &Self::SkinBackFile, &Self::SetSkinBackFile),
  P::Prop("SkinOverFile", &Self::SkinOverFile, &Self::SetSkinOverFile),
  P::Prop("SkinDragFile", &Self::SkinDragFile, &Self::SetSkinDragFile),
  P::Prop("Postion", &Self::Postion, &Self::SetPostion),
  P::Listed("OnChange", TvgPropKind::Event),
VG_CLASS_END

Tv2TrackBar::Tv2TrackBar(Tv2CustMng* AMng) : Tv2Base(AMng) {
  SetIsHitTest2(true);
  SetSkinBackFile(u"tb_0.png");
  SetSkinOverFile(u"tb_1.png");
  SetSkinDragFile(u"tb_d.png");
  SetCaption(u"v2TrackBar");
  SetHeight(kTrackHeight);
  // Comes after the thumb skin and the height, since the offset depends on the thumb's width.
  SetPostion(50);
  SetIsHitTest(true);
}

void Tv2TrackBar::SetSkinBackFile(const UnicodeString& v) {
  FSkinBackFile = v;
  const Tv2Load got = v2LoadSkin(*this, v, fBack);
  // Missing leaves the flag as it was; any other result sets it by whether the load succeeded.
  if (got != Tv2Load::Missing) fHasInited = got == Tv2Load::Loaded;
  Changed();
}

void Tv2TrackBar::SetSkinOverFile(const UnicodeString& v) {
  FSkinOverFile = v;
  (void)v2LoadSkin(*this, v, fOver);
  Changed();
}

void Tv2TrackBar::SetSkinDragFile(const UnicodeString& v) {
  FSkinDragFile = v;
  (void)v2LoadSkin(*this, v, fDrag);
  // A new thumb may have another width, so the offset is worked out again; this also calls
  // Changed().
  SetPostion(FPostion);
}

void Tv2TrackBar::SetPostion(Integer v) {
  FPostion = v;
  // The thumb travels the bar's width less its own: 220 wide with a 20 wide thumb at 25 percent
  // gives offset 50. OnChange is not fired from here.
  fDragOffset = Integer(std::nearbyint(double(Width() - fDrag.Width) * v / 100.0));
  Changed();
}

void Tv2TrackBar::DoMouseDown(plat::MouseButton, unsigned, Integer X, Integer Y) {
  const Integer tl = ThumbLeft();
  // The right and bottom edges are exclusive. Only a press inside the thumb starts a drag; a press
  // elsewhere on the bar does not move it.
  fIsDraged = tl <= X && X < tl + fDrag.Width && Top() <= Y && Y < Top() + fDrag.Height;
}

void Tv2TrackBar::DoMouseMove(unsigned, Integer X, Integer) {
  const Integer span = Width() - fDrag.Width;
  // a bar no wider than its thumb has nowhere to drag it
  if (!fIsDraged || span <= 0 || X < Left() || X > Right() - fDrag.Width) return;
  // The thumb's left edge goes to the pointer itself, wherever the thumb was grabbed. The range
  // check above keeps this within 0 to span; with span 200, offset 50 becomes 25 percent.
  fDragOffset = X - Left();
  FPostion = Integer(std::nearbyint((X - Left()) / (span / 100.0)));
  // The handler may free this bar, so it is called through a local copy and the bar is touched
  // again only if the watch has not expired.
  const std::weak_ptr<const void> life = Watch();
  if (const Tv2NotifyEvent handler = OnChange) handler(this);
  if (!life.expired()) Changed();
}

void Tv2TrackBar::DoMouseUp(plat::MouseButton, unsigned, Integer, Integer) { fIsDraged = false; }

void Tv2TrackBar::DoPaint(plat::TBitmap32& Buffer) {
  if (!v2InDesign(*this) && !Visible()) return;
  // A negative position, or a thumb wider than the bar, can give a negative offset; the thumb is
  // then held at the left edge.
  if (fDragOffset < 0) fDragOffset = 0;
  const Integer tl = ThumbLeft();
  if (!fBack.Empty()) Buffer.Draw(Left(), Top(), fBack);
  if (!fOver.Empty() && tl > Left()) v2DrawPart(Buffer, Left(), Top(), fOver, {0, 0, tl - Left(), fDrag.Height});
  if (!fDrag.Empty()) Buffer.Draw(tl, Top(), fDrag);
}

// ---- level meter --------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2vol, Tv2Base)
  P::Prop("Vol", &Self::Vol, &Self::SetVol),
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
VG_CLASS_END

Tv2vol::Tv2vol(Tv2CustMng* AMng) : Tv2Base(AMng) {
  SetVol(20000);
  SetSkinFileName(u"vol.png");
}

void Tv2vol::SetVol(Integer v) {
  FVol = v;
  Changed();
}

void Tv2vol::SetSkinFileName(const UnicodeString& v) {
  // Setting the current name again does not reload the picture.
  if (v == FSkinFileName) return;
  FSkinFileName = v;
  plat::TBitmap32 pic;
  const Tv2Load got = v2LoadSkin(*this, v, pic);
  if (got == Tv2Load::Missing) return;
  FHasInited = false;
  if (got == Tv2Load::Loaded) {
    std::vector<plat::TBitmap32> halves = v2CutFrames(pic, 2, 1);
    if (halves.size() == 2) {
      fb1 = std::move(halves[0]);
      fb2 = std::move(halves[1]);
      SetHeight(pic.Height);
      // Outside design mode the width stays as the owner set it; only the height follows the
      // picture.
      if (v2InDesign(*this)) SetWidth(pic.Width / 2);
      FHasInited = true;
    }
  }
  Changed();
}

Integer Tv2vol::LevelWidth() const {
  // Whole percents, capped at 100: 4000 gives 50, so a 120 wide level picture shows 60 columns.
  // The initial 20000 gives 250, capped to full. A negative Vol can give a negative width, which
  // DoPaint skips.
  const Integer p = std::min<Integer>(FVol / kVolPerPercent, 100);
  return Integer(std::nearbyint(p / 100.0 * fb2.Width));
}

void Tv2vol::DoPaint(plat::TBitmap32& Buffer) {
  if (!FHasInited) return;
  Buffer.Draw(Left(), Top(), fb1);
  const Integer w = LevelWidth();
  if (w >= 1) Buffer.Draw({Left(), Top(), Left() + w, Bottom()}, {0, 0, w, fb2.Height}, fb2);
}
