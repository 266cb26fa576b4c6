/*
 * Implements the object that sits on a manager's surface: its published property table, its
 * rectangle with the four text formulas that can produce it, the basic hit test and the default
 * mouse events. At run time the formulas write the rectangle; in design mode it is the other way
 * round, and writing an edge or the alignment rewrites the formulas. The constructor enters the
 * object in its manager's list and the destructor takes it out. Size, mode, repaint counters and
 * log are reached through that one pointer, which may be null.
 */
#include "uv2Base.h"

#include <filesystem>
#include <string>

#include "path.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uv2BitmapFunc.h"
#include "uv2CustMng.h"
#include "vg_eval.h"

VG_DEFINE_ENUM(Tv2Align, "cpLT", "cpRT", "cpLB", "cpRB", "cpLTR", "cpTLB", "cpLBR", "cpTRB", "cpLTRB")
VG_DEFINE_ENUM(Tv2ButtonState, "v2bsUp", "v2bsHot", "v2bsDown", "v2bsDisable")
VG_DEFINE_ENUM(Tv2BrushStyle, "v2BrushNone", "v2BrushSolid", "v2BrushBitmap", "v2BrushGradient", "v2BrushRadial")

// The order is the order a layout file's attributes are applied in.
VG_CLASS_BEGIN(Tv2Base, TPersistent)
  P::Prop("Name", &Self::Name, &Self::SetName),
  P::Prop("Caption", &Self::Caption, &Self::SetCaption),
  P::Prop("Visible", &Self::Visible, &Self::SetVisible),
  P::Prop("IsLocked", &Self::IsLocked, &Self::SetIsLocked),
  P::Prop("Left", &Self::Left, &Self::SetLeft),
  P::Prop("Top", &Self::Top, &Self::SetTop),
  P::Prop("Right", &Self::Right, &Self::SetRight),
  P::Prop("Bottom", &Self::Bottom, &Self::SetBottom),
  P::Prop("sLeft", &Self::sLeft, &Self::SetsLeft),
  P::Prop("sTop", &Self::sTop, &Self::SetsTop),
  P::Prop("sRight", &Self::sRight, &Self::SetsRight),
  P::Prop("sBottom", &Self::sBottom, &Self::SetsBottom),
  P::Prop("Align", &Self::Align, &Self::SetAlign),
  P::Prop("FontSize", &Self::FontSize, &Self::SetFontSize),
  P::Prop("FontName", &Self::FontName, &Self::SetFontName),
  P::Prop("FontColor", &Self::FontColor, &Self::SetFontColor),
  P::Prop("FontIsBold", &Self::FontIsBold, &Self::SetFontIsBold),
  P::Prop("IsHitTest", &Self::IsHitTest, &Self::SetIsHitTest),
  P::Prop("IsHitTest2", &Self::IsHitTest2, &Self::SetIsHitTest2),
  P::Prop("Cursor", &Self::Cursor, &Self::SetCursor),
  P::Prop("Tag", &Self::Tag, &Self::SetTag),
  P::Prop("Hint", &Self::Hint, &Self::SetHint),
  P::Prop("ShowHint", &Self::ShowHint, &Self::SetShowHint),
  P::Prop("IsNeed", &Self::IsNeed, &Self::SetIsNeed),
VG_CLASS_END

Tv2Base::Tv2Base(Tv2CustMng* AMng) : fMng(AMng) {
  SetFontName(u"宋体");
  SetFontSize(10);
  // The object is listed while its name is still empty, which the manager's name filter ignores;
  // SetName adds the name later.
  if (fMng) fMng->AddObj(this);
  FCursor = 0;
  SetVisible(true);
  SetFontColor("#000000FF");
  // Virtual calls made in a constructor reach this class's own versions, so a derived
  // DoSetDispRect, SetVisible or SetFontSize is not told of these defaults.
  SetDispRect({0, 0, 100, 100});
  Changed();
}

Tv2Base::~Tv2Base() {
  // RemoveObj reads the object's name, so it has to run here, before the members are destroyed.
  if (fMng) fMng->RemoveObj(this);
}

bool Tv2Base::DesignMode() const { return fMng && fMng->IsDesignMode(); }
Integer Tv2Base::OwnerWidth() const { return fMng ? fMng->Width() : 0; }
Integer Tv2Base::OwnerHeight() const { return fMng ? fMng->Height() : 0; }

// The manager keeps a filter of the names its objects carry.
void Tv2Base::SetName(const AnsiString& v) {
  FName = v;
  if (fMng) fMng->NoteObjName(v);
}

void Tv2Base::SetCaption(const UnicodeString& v) { FCaption = v; }
void Tv2Base::SetVisible(bool v) { FVisible = v; }
void Tv2Base::SetFontSize(Integer v) { fFont.Size = v; }
void Tv2Base::SetFontName(const UnicodeString& v) { fFont.Name = v; }
void Tv2Base::SetFontIsBold(bool v) { fFont.Bold = v; }

void Tv2Base::SetFontColor(const AnsiString& v) {
  FFontColor = v;
  // The mask keeps the low 24 bits, so the top byte of the parsed colour does not reach the font.
  fFont.Color = StrToColor32(v) & 0xffffffu;
}

// ---- position ------------------------------------------------------------------

void Tv2Base::PositionWritten() {
  // At run time the formulas stay as they are, so the next ReInitPostion or manager layout
  // replaces an edge written by number wherever its formula is not empty.
  if (DesignMode()) ConvertTosPostion(FAlign);
}

// Moves the object and keeps its width: with edges 10 and 60, SetLeft(30) gives 30 and 80. SetTop
// does the same for the height, while SetRight and SetBottom leave the opposite edge alone and so
// change the size.
void Tv2Base::SetLeft(Integer v) {
  const plat::Rect r = FDispRect;
  SetDispRect({v, r.Top, v + r.Width(), r.Bottom});
  PositionWritten();
}

void Tv2Base::SetTop(Integer v) {
  const plat::Rect r = FDispRect;
  SetDispRect({r.Left, v, r.Right, v + r.Height()});
  PositionWritten();
}

void Tv2Base::SetRight(Integer v) {
  const plat::Rect r = FDispRect;
  SetDispRect({r.Left, r.Top, v, r.Bottom});
  PositionWritten();
}

void Tv2Base::SetBottom(Integer v) {
  const plat::Rect r = FDispRect;
  SetDispRect({r.Left, r.Top, r.Right, v});
  PositionWritten();
}

void Tv2Base::SetWidth(Integer v) {
  const plat::Rect r = FDispRect;
  SetDispRect({r.Left, r.Top, r.Left + v, r.Bottom});
  PositionWritten();
}

void Tv2Base::SetHeight(Integer v) {
  const plat::Rect r = FDispRect;
  SetDispRect({r.Left, r.Top, r.Right, r.Top + v});
  PositionWritten();
}

Integer Tv2Base::Formula(const AnsiString& text) const { return GetFormulValue(text, OwnerWidth(), OwnerHeight()); }

// Left, top and right are written straight into the rectangle; the bottom
// goes through its writer, so the object hears of its new rectangle once,
// when the last edge is known.
void Tv2Base::SetsLeft(const AnsiString& v) {
  // The text is stored before it is evaluated, so it survives a formula that raises. v may be
  // FsLeft itself, as ReInitPostion passes it; the assignment then changes nothing.
  FsLeft = v;
  // An empty formula leaves the edge at its present value, so edges given by number and by formula
  // can be mixed. In design mode the text is only kept.
  if (!v.empty() && !DesignMode()) FDispRect.Left = Formula(v);
}

void Tv2Base::SetsTop(const AnsiString& v) {
  FsTop = v;
  if (!v.empty() && !DesignMode()) FDispRect.Top = Formula(v);
}

void Tv2Base::SetsRight(const AnsiString& v) {
  FsRight = v;
  if (!v.empty() && !DesignMode()) FDispRect.Right = Formula(v);
}

void Tv2Base::SetsBottom(const AnsiString& v) {
  FsBottom = v;
  if (!v.empty() && !DesignMode()) SetBottom(Formula(v));
}

// A formula that raises ends the run here and leaves the later edges old; the manager's LayOut
// guards each edge separately instead.
void Tv2Base::ReInitPostion() {
  SetsLeft(FsLeft);
  SetsTop(FsTop);
  SetsRight(FsRight);
  SetsBottom(FsBottom);
}

void Tv2Base::SetAlign(Tv2Align v) {
  FAlign = v;
  // At run time the alignment is only stored. In design mode this also replaces formulas a layout
  // has just set, since Align stands after them in the property table.
  if (DesignMode()) ConvertTosPostion(v);
}

void Tv2Base::ConvertTosPostion(Tv2Align Amod) {
  // Take a manager 800 wide and an object from 700 to 780. fromRight is "W-100", rightKeepsWidth
  // "W-100+80" and rightAnchored "W-20". At a width of 1000, cpRT then gives 900 to 980, whereas
  // cpLTR keeps the left at 700 and stretches to 980.
  const Integer OW = OwnerWidth(), OH = OwnerHeight();
  const plat::Rect r = FDispRect;
  const auto num = [](Integer v) { return std::to_string(v); };
  // distances kept to the right and bottom edges
  const AnsiString fromRight = "W-" + num(OW - r.Left);
  const AnsiString fromBottom = "H-" + num(OH - r.Top);
  const AnsiString rightKeepsWidth = fromRight + "+" + num(r.Width());
  const AnsiString bottomKeepsHeight = fromBottom + "+" + num(r.Height());
  const AnsiString rightAnchored = "W-" + num(OW - r.Right);

  AnsiString l = num(r.Left), t = num(r.Top), rr = num(r.Right), b = num(r.Bottom);
  switch (Amod) {
    case cpLT: break;
    case cpRT: l = fromRight, rr = rightKeepsWidth; break;
    case cpLB: t = fromBottom, b = bottomKeepsHeight; break;
    case cpRB: l = fromRight, t = fromBottom, rr = rightKeepsWidth, b = bottomKeepsHeight; break;
    case cpLTR: rr = rightAnchored; break;
    // With a plain top this bottom formula stretches the object: on a manager 600 high, 100 to 150
    // gives "H-500+50", which is 250 at a height of 700.
    case cpTLB: b = bottomKeepsHeight; break;
    case cpLBR: t = fromBottom, rr = rightAnchored, b = bottomKeepsHeight; break;
    case cpTRB: l = fromRight, rr = rightAnchored, b = bottomKeepsHeight; break;
    case cpLTRB: rr = rightAnchored, b = bottomKeepsHeight; break;
  }
  // The fields are written directly, because the rectangle is the source here and must not be
  // evaluated again from the new texts.
  FsLeft = l;
  FsTop = t;
  FsRight = rr;
  FsBottom = b;
}

// ---- input -----------------------------------------------------------------------

// Outside design mode the bottom edge's row counts as inside; the right
// edge's column never does.
bool Tv2Base::DoHitTest(Integer X, Integer Y, bool AIsDesign) {
  const plat::Rect& r = FDispRect;
  // The design test ignores FVisible and FIsHitTest, so hidden objects can still be picked.
  if (AIsDesign) return r.Left <= X && X < r.Right && r.Top <= Y && Y < r.Bottom;
  return FIsHitTest && FVisible && r.Left <= X && X < r.Right && r.Top <= Y && Y <= r.Bottom;
}

// Handlers get a copy to run: they may free the object.
void Tv2Base::DoMouseEnter() {
  // The flag is set before the handler runs, since the object may be gone afterwards.
  FIsMouseEnter = true;
  if (const Tv2NotifyEvent handler = OnMouseEnter) handler(this);
}

void Tv2Base::DoMouseLeave() {
  FIsMouseEnter = false;
  if (const Tv2NotifyEvent handler = OnMouseLeave) handler(this);
}

void Tv2Base::DoClick() {
  if (const Tv2NotifyEvent handler = OnClick) handler(this);
}

// ---- manager services ----------------------------------------------------------

void Tv2Base::Changed() {
  if (fMng) fMng->SetChangedCount(fMng->ChangedCount() + 1);
}

// The manager's DoTimer repaints once this counter reaches 1; the one Changed raises is read by
// the input handlers and Invalidate2.
void Tv2Base::AniChanged() {
  if (fMng) fMng->SetAniChangedCount(fMng->AniChangedCount() + 1);
}

void Tv2Base::Log(const UnicodeString& s) {
  const UnicodeString line = u"obj:" + plat::FromAnsi(FName) + u" Message:" + s;
  if (fMng) fMng->Log(line);
  else v4Func.Log(line);
}

Utf8String v2SkinFile(const UnicodeString& name, const UnicodeString& skinPath) {
  std::error_code ec;
  const Utf8String given = plat::ToUtf8(name);
  if (!given.empty()) {
    const Utf8String asGiven =
        given[0] == '/' ? plat::ResolvePath(given)
                        : plat::ResolvePath(std::filesystem::current_path(ec).string() + "/" + given);
    // A failed current_path leaves ec set, which skips the test and falls through to the skin
    // folder.
    if (!ec && std::filesystem::is_regular_file(asGiven, ec)) return asGiven;
  }
  return plat::ResolvePath(v4Func.AppPath + skinPath + name);
}

Utf8String Tv2Base::SkinFilePath(const UnicodeString& name) const {
  return v2SkinFile(name, fMng ? fMng->SkinPath() : UnicodeString(u"skin\\"));
}
