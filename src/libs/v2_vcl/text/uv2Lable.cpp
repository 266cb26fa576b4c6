/*
 * Measures and draws captions for the skinned text objects, and moves a row of other objects for
 * the marquee. With AutoSize on, painting also does layout: DoPaint measures the caption, writes a
 * changed Width or Height back to the object, and only then reads the rectangle it draws in. Most
 * setters just store state for the next paint. The marquee is driven by its timer instead: Step
 * repositions the live objects and asks the manager to repaint.
 */
#include "uv2Lable.h"

#include <algorithm>
#include <limits>

#include "text.h"
#include "uv2CustMng.h"
#include "vector32.h"

namespace {

constexpr Integer kScrollStepPx = 5;
constexpr Cardinal kScrollMs = 30;
constexpr Integer kHotAutoGap = 5;

plat::Rect Intersect(const plat::Rect& a, const plat::Rect& b) {
  // Rectangles that do not overlap give Left past Right or Top past Bottom, which is why callers
  // test IsEmpty before drawing.
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

Integer LineHeight(const plat::Font32& f) { return plat::MeasureText(f, u"A").Height; }

// One line at the top-left of r, cut at a word with "..." when too long.
void TextLeftEllipsis(plat::TBitmap32& buf, const plat::Rect& r, const plat::Font32& font, const UnicodeString& s) {
  // The text is placed and shortened by r, not by clip, so a partly covered label keeps its
  // position and its cut point.
  const plat::Rect clip = Intersect(buf.ClipRect(), r);
  if (clip.IsEmpty()) return;
  plat::DrawText(buf, clip, r.Left, r.Top, font, plat::EllipsizeWord(font, s, r.Width()));
}

}  // namespace

// ---- Tv2Lable ---------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Lable, Tv2Base)
  P::Prop("AutoSize", &Self::AutoSize, &Self::SetAutoSize),
  P::Prop("Alignment", &Self::Alignment, &Self::SetAlignment),
VG_CLASS_END

Tv2Lable::Tv2Lable(Tv2CustMng* AMng) : Tv2Base(AMng) {
  SetCaption(u"Lable");
  SetFontSize(10);
  SetDispRect({0, 10, 100, 23});
}

void Tv2Lable::SetCaption(const UnicodeString& v) {
  Tv2Base::SetCaption(v);
  // Passes the flag back unchanged: with AutoSize on, this fits the width to the new caption at
  // once. The height waits for DoPaint.
  SetAutoSize(FAutoSize);
}

void Tv2Lable::SetAutoSize(bool v) {
  FAutoSize = v;
  if (!v) return;
  const Integer w = plat::MeasureText(Font(), Caption()).Width;
  if (w != Width()) SetWidth(w);
}

void Tv2Lable::DoPaint(plat::TBitmap32& Buffer) {
  if (Caption().empty()) return;
  const Integer w = plat::MeasureText(Font(), Caption()).Width, h = LineHeight(Font());
  if (FAutoSize) {
    // Resizes only on a difference, so a label that already fits leaves its rectangle alone on
    // every later paint.
    if (Width() != w) SetWidth(w);
    if (Height() != h) SetHeight(h);
  }
  const plat::Rect r = DispRect();
  const plat::Rect clip = Intersect(Buffer.ClipRect(), r);
  switch (FAlignment) {
    case taLeftJustify: TextLeftEllipsis(Buffer, r, Font(), Caption()); break;
    case taRightJustify:
      // A caption wider than the label starts left of it and is clipped: in a label from 0 to 100,
      // a width of 130 starts at -30 and shows its end.
      if (!clip.IsEmpty()) plat::DrawText(Buffer, clip, r.Right - w, r.Top, Font(), Caption());
      break;
    case taCenter:
      if (!clip.IsEmpty())
        plat::DrawText(Buffer, clip, r.Left + (r.Width() - w) / 2, r.Top + (r.Height() - h) / 2, Font(), Caption());
      break;
  }
}

// ---- Tv2LableV --------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2LableV, Tv2Base)
  P::Prop("AutoSize", &Self::AutoSize, &Self::SetAutoSize),
  P::Prop("Alignment", &Self::Alignment, &Self::SetAlignment),
VG_CLASS_END

Tv2LableV::Tv2LableV(Tv2CustMng* AMng) : Tv2Base(AMng) {
  SetCaption(u"Lable");
  SetFontSize(10);
  SetDispRect({0, 10, 20, 60});
}

void Tv2LableV::DoPaint(plat::TBitmap32& Buffer) {
  const UnicodeString& s = Caption();
  if (s.empty()) return;
  // Length of the character at i: a surrogate pair counts as one.
  const auto charLen = [&s](std::size_t i) -> std::size_t {
    // A lone surrogate counts as one, so the result is never zero and loops over the caption
    // always advance. The size test comes before s[i + 1] is read.
    return s[i] >= 0xD800 && s[i] < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000 ? 2 : 1;
  };
  Int64 count = 0;
  for (std::size_t i = 0; i < s.size(); i += charLen(i)) ++count;
  const Integer cw = plat::MeasureText(Font(), u"中").Width, lh = LineHeight(Font());
  // Multiplied in 64 bits, because a long caption can exceed Integer; only the height handed to
  // SetHeight is clamped.
  const Int64 total64 = Int64(lh) * count;
  const Integer total = Integer(std::clamp<Int64>(total64, 0, std::numeric_limits<Integer>::max()));
  if (FAutoSize) {
    if (Width() != cw) SetWidth(cw);
    if (Height() != total) SetHeight(total);
  }
  // A stack taller than the object starts above its top unless left-justified. With Top 10, Height
  // 60 and five lines of 13 (65 in all), y is 10 for left, 5 for right and 8 for centre.
  Int64 y = FAlignment == taLeftJustify    ? Int64(Top())
            : FAlignment == taRightJustify ? Int64(Top()) + Height() - total64
                                           : Int64(Top()) + (Int64(Height()) - total64) / 2;
  // Only the characters whose line can reach the surface's clip are drawn
  // (a line of margin either side for glyphs that overhang their line): a
  // long caption costs what its visible part costs.
  const plat::Rect clip = Buffer.ClipRect();
  // At least 1, since it divides below and advances the drawing loop.
  const Int64 step = std::max<Integer>(lh, 1);
  const Int64 from = Int64(clip.Top) - step, to = Int64(clip.Bottom) + step;
  std::size_t i = 0;
  // Jumps over whole lines above the margin. With step 16, clip.Top 100 and y -400, from is 84,
  // skip is 484 / 16 = 30 and y becomes 80. The characters must still be walked one by one because
  // their lengths differ; if they run out, nothing is drawn.
  if (y + step <= from) {
    Int64 skip = (from - y) / step;
    y += skip * step;
    for (; skip > 0 && i < s.size(); --skip) i += charLen(i);
  }
  for (; i < s.size() && y < to; y += step) {
    const std::size_t n = charLen(i);
    plat::DrawText(Buffer, clip, Left(), Integer(y), Font(), s.substr(i, n));
    i += n;
  }
}

// ---- Tv2HotLable ------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2HotLable, Tv2CustButton)
VG_CLASS_END

Tv2HotLable::Tv2HotLable(Tv2CustMng* AMng) : Tv2CustButton(AMng) {
  SetCaption(u"HotLable");
  SetFontColor("#2786E4FF");
  SetDispRect({10, 10, 100, 30});
}

void Tv2HotLable::DoPaint(plat::TBitmap32& Buffer) {
  if (Caption().empty()) return;
  if (FAutoSize) {
    const Integer w = plat::MeasureText(Font(), Caption()).Width + kHotAutoGap, h = LineHeight(Font());
    if (Width() != w) SetWidth(w);
    if (Height() != h) SetHeight(h);
  }
  // A copy, so the underline of the hot state does not stay in the object's own font.
  plat::Font32 font = Font();
  plat::Rect r = DispRect();
  if (fButtonStyle == v2bsHot || fButtonStyle == v2bsDown) font.Underline = true;
  // Moving only the left edge narrows the text area by 1. The auto-size gap absorbs that: a 60
  // pixel caption gets a width of 65 and keeps 64 when pressed, so it is not cut.
  if (fButtonStyle == v2bsDown) r = {r.Left + 1, r.Top + 1, r.Right, r.Bottom};
  TextLeftEllipsis(Buffer, r, font, Caption());
}

// ---- Tv2Text ----------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Text, Tv2Base)
  P::Prop("AutoSize", &Self::AutoSize, &Self::SetAutoSize),
  P::Prop("Alignment", &Self::Alignment, &Self::SetAlignment),
  P::Prop("MasterAlpha", &Self::MasterAlpha, &Self::SetMasterAlpha),
  P::Prop("shadow_Enable", &Self::shadow_Enable, &Self::Setshadow_Enable),
  P::Prop("shadow_dy", &Self::shadow_dy, &Self::Setshadow_dy),
  P::Prop("shadow_dx", &Self::shadow_dx, &Self::Setshadow_dx),
  P::Prop("shadow_Color_Str", &Self::shadow_Color_Str, &Self::Setshadow_Color_Str),
VG_CLASS_END

Tv2Text::Tv2Text(Tv2CustMng* AMng) : Tv2Base(AMng) {
  // Derives _Color from the font colour the base starts with; SetMasterAlpha below then replaces
  // its alpha byte.
  SetFontColor(FontColor());
  SetCaption(u"Text1");
  SetFontSize(48);
  SetMasterAlpha(255);
  SetDispRect({0, 10, 100, 40});
}

void Tv2Text::SetFontColor(const AnsiString& v) {
  Tv2Base::SetFontColor(v);
  _Color = StrToColor32(v);
  Changed();
}

void Tv2Text::SetMasterAlpha(Integer v) {
  FMasterAlpha = v;
  // Only the alpha byte is clamped; FMasterAlpha keeps the value as given. Setting 300 reads back
  // as 300 but draws with 255.
  _Color = (_Color & 0xFFFFFFu) | (TColor32(std::clamp<Integer>(v, 0, 255)) << 24);
  Changed();
}

void Tv2Text::Setshadow_Color_Str(const AnsiString& v) {
  Fshadow_Color_Str = v;
  fshadow_Color = StrToColor32(v);
}

void Tv2Text::DoPaint(plat::TBitmap32& Buffer) {
  if (Caption().empty()) return;
  const plat::TextSize ts = plat::MeasureText(Font(), Caption());
  if (FAutoSize) {
    if (Width() != ts.Width) SetWidth(ts.Width);
    if (Height() != ts.Height) SetHeight(ts.Height);
  }
  const TColor32 alpha = TColor32(std::clamp<Integer>(FMasterAlpha, 0, 255)) << 24;
  // SetFontColor may have put the colour string's own alpha into _Color, so MasterAlpha is applied
  // again here.
  _Color = (_Color & 0xFFFFFFu) | alpha;
  // Comes after the auto-size step, so a fully transparent text still takes its size.
  if (alpha == 0) return;
  const Integer x = FAlignment == taLeftJustify    ? Left()
                    : FAlignment == taRightJustify ? Right() - ts.Width
                                                   : Left() + (Width() - ts.Width) / 2;
  plat::TextShadow shadow{double(Fshadow_dx), double(Fshadow_dy), (fshadow_Color & 0xFFFFFFu) | alpha};
  plat::DrawTextPath(Buffer, Buffer.ClipRect(), x, Top(), Font(), Caption(), _Color,
                     Fshadow_Enable ? &shadow : nullptr);
}

// ---- Tv2RichTextPanel -----------------------------------------------------------------

VG_CLASS_BEGIN(Tv2RichTextPanel, Tv2Base)
  P::Prop("HasInited", &Self::HasInited, &Self::SetHasInited),
  P::Prop("Active", &Self::Active, &Self::SetActive),
VG_CLASS_END

Tv2RichTextPanel::Tv2RichTextPanel(Tv2CustMng* AMng) : Tv2Base(AMng), _Timer(std::make_unique<TsTimer>()) {
  _Timer->SetEnabled(false);
  _Timer->SetInterval(kScrollMs);
  // Capturing this is enough because the panel owns the timer.
  _Timer->SetOnTimer([this](TsTimer*) { Step(); });
}

Tv2RichTextPanel::~Tv2RichTextPanel() = default;

void Tv2RichTextPanel::SetActive(bool v) {
  FActive = v;
  _Timer->SetEnabled(v);
}

void Tv2RichTextPanel::Add(Tv2Base* obj) {
  // The panel itself is refused, as Step would otherwise move it along with its row. Duplicates
  // are kept: the object ends up at its last place and its width counts each time.
  if (obj && obj != this) fList.push_back({obj, obj->Watch()});
}

std::vector<Tv2Base*> Tv2RichTextPanel::Items() const {
  std::vector<Tv2Base*> out;
  for (const TItem& i : fList)
    if (!i.Life.expired()) out.push_back(i.Obj);
  return out;
}

void Tv2RichTextPanel::Step() {
  // Must come first: Obj is a raw pointer, and the loop below uses it without checking Life.
  std::erase_if(fList, [](const TItem& i) { return i.Life.expired(); });
  if (!fList.empty()) {
    Integer x = _NowLeft;
    for (const TItem& i : fList) {
      i.Obj->SetLeft(x);
      x += i.Obj->Width();
    }
    _Width = x - _NowLeft;
    _NowRight = x;
  }
  // Tests the row as just placed. Objects 40 and 60 wide with _NowLeft -100 end at 0, so in a
  // panel 300 wide the next step starts them at 300 - 5 = 295.
  if (_NowRight <= 0) _NowLeft = Width();
  _NowLeft -= kScrollStepPx;
  Changed();
  if (Mng()) Mng()->InvalidateWithObj();
}

void Tv2RichTextPanel::DoDesignPaint(plat::TBitmap32& Buffer) {
  if (FHasInited) return;
  v2DrawDesignFrame(Buffer, DispRect(), Name());
  Log(u"Left " + plat::FromUtf8(std::to_string(Left())));
}
