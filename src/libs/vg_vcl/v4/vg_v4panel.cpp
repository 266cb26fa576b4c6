/*
 * Fits skin pictures to panels while keeping their borders unstretched, and shapes, drags and
 * maximises a form through its background panel. In TvgPngPanel a changed setting or size goes
 * through PicChanged, which waits while loading and otherwise calls InitPic; Rebuild then
 * stretches the picture into FBitmap unless SameBuild finds the same inputs. TvgPngPanelW
 * stretches sideways only, and does so in Paint. TvgCutImage4 stretches to a background size of
 * its own and shows a window cut from it. TvgWindowBackground finds its form in Loaded, and its
 * shape, drag and maximise code depends on that.
 */
#include "vg_v4panel.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "gfx.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "vg_function.h"
#include "vg_sceneintf.h"
#include "window.h"

VG_CLASS_BEGIN(TvgPngPanel, TvgImage4Base)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
  P::Prop("si_Left", &Self::si_Left, &Self::Setsi_Left).Default(50),
  P::Prop("si_Top", &Self::si_Top, &Self::Setsi_Top).Default(50),
  P::Prop("si_Right", &Self::si_Right, &Self::Setsi_Right).Default(50),
  P::Prop("si_Bottom", &Self::si_Bottom, &Self::Setsi_Bottom).Default(50),
VG_CLASS_END

VG_CLASS_BEGIN(TvgPngPanelW, TvgImage4Base)
  P::Prop("v4ResName", &Self::v4ResName, &Self::Setv4ResName),
  P::Prop("si_Left", &Self::si_Left, &Self::Setsi_Left).Default(30),
  P::Prop("si_Right", &Self::si_Right, &Self::Setsi_Right).Default(30),
VG_CLASS_END

VG_CLASS_BEGIN(TvgCutImage4, TvgPngPanel)
  P::Prop("CutX", &Self::CutX, &Self::SetCutX).Default(0),
  P::Prop("CutY", &Self::CutY, &Self::SetCutY).Default(0),
  P::Prop("CutbgWidth", &Self::CutbgWidth, &Self::SetCutbgWidth).Default(100),
  P::Prop("CutbgHeight", &Self::CutbgHeight, &Self::SetCutbgHeight).Default(100),
VG_CLASS_END

VG_CLASS_BEGIN(TvgWindowBackground, TvgPngPanel)
  P::Prop("Hi_Left", &Self::Hi_Left, &Self::SetHi_Left).Default(30),
  P::Prop("Hi_Top", &Self::Hi_Top, &Self::SetHi_Top).Default(90),
  P::Prop("Hi_Right", &Self::Hi_Right, &Self::SetHi_Right).Default(100),
  P::Prop("xRadius", &Self::xRadius, &Self::SetxRadius).Default(5),
  P::Prop("yRadius", &Self::yRadius, &Self::SetyRadius).Default(5),
  P::Prop("v4FormWidth", &Self::v4FormWidth, &Self::Setv4FormWidth).Default(800),
  P::Prop("v4FormHeight", &Self::v4FormHeight, &Self::Setv4FormHeight).Default(600),
  P::Prop("v4Transparency", &Self::v4Transparency, &Self::Setv4Transparency).Default(false),
  P::Prop("v4Sizeable", &Self::v4Sizeable, &Self::Setv4Sizeable).Default(false),
VG_CLASS_END

// ---- Region of a rounded window ----------------------------------------------------------

std::vector<plat::Rect> vgRoundRectRows(int w, int h, int xRadius, int yRadius) {
  // Gives the rounded rectangle as a top-down list of half-open rectangles, with equal
  // neighbouring rows merged. For 10 by 10 with both radii 4 the result is {1,0,9,1}, {0,1,10,9}
  // and {1,9,9,10}.
  std::vector<plat::Rect> rows;
  if (w <= 0 || h <= 0) return rows;
  // The radii are the full width and height of the corner ellipse, so they are halved here.
  // Clamping them to the size keeps opposite corners from overlapping.
  const double a = std::clamp(xRadius, 0, w) / 2.0, b = std::clamp(yRadius, 0, h) / 2.0;
  const auto inset = [&](int y) {
    if (a <= 0 || b <= 0) return 0;
    // Rows are measured at their centre. In the 10 by 10 example a = b = 2: row 0 has dy 1.5,
    // which gives ceil(0.18) = 1 pixel cut off, while row 1 has dy 0.5 and loses none.
    const double cy = y + 0.5;
    double dy = 0;
    if (cy < b) dy = b - cy;
    else if (cy > h - b) dy = cy - (h - b);
    if (dy <= 0) return 0;
    const double t = std::max(0.0, 1.0 - (dy / b) * (dy / b));
    // a pixel counts when its centre lies on or inside the ellipse
    return int(std::ceil(a - a * std::sqrt(t) - 0.5));
  };
  for (int y = 0; y < h; ++y) {
    const int l = inset(y), r = w - l;
    if (l >= r) continue;
    if (!rows.empty() && rows.back().Bottom == y && rows.back().Left == l && rows.back().Right == r)
      rows.back().Bottom = y + 1;
    else
      rows.push_back({l, y, r, y + 1});
  }
  return rows;
}

// ---- TvgPngPanel -------------------------------------------------------------------------

TvgPngPanel::TvgPngPanel(TComponent* AOwner) : TvgImage4Base(AOwner) {}

// Not a plain test: a key that differs is stored at once, before the build has happened. A caller
// whose build then fails has to clear FHasLast, or the next try with the same inputs would be
// skipped. The picture's size is in the key along with its address, so a picture that changes size
// in place is noticed.
bool TvgPngPanel::SameBuild(const TvgBitmap* pic, Integer w, Integer h) {
  const TBuildKey key{pic, pic->Width(), pic->Height(), w, h, Fsi_Left, Fsi_Top, Fsi_Right, Fsi_Bottom};
  if (FHasLast && key == FLast) return true;
  FLast = key;
  FHasLast = true;
  return false;
}

void TvgPngPanel::BuildFailed(const char* what) {
  // The panel rebuilds on every resize and move: the box shows once, the
  // repeats only reach the log.
  if (!FErrorShown) {
    // Set before the message is shown, so that another failure arriving meanwhile goes to the log
    // and does not open a second box.
    FErrorShown = true;
    vgFunction().ShowMessage(plat::FromAnsi(Name()) + u">" + plat::FromAnsi(what));
  } else {
    vgV4Log(*this, what);
  }
}

// Leaves FBitmap as it is whenever there is no picture, no usable size or a failed build.
// FBuildCount rises only after a finished build.
void TvgPngPanel::Rebuild() {
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  if (!pic) return;
  const Integer w = vgV4Round(FWidth), h = vgV4Round(FHeight);
  if (w <= 0 || h <= 0) return;  // laid out later
  if (!vgV4SizeOk(w, h)) {
    FHasLast = false;
    BuildFailed("picture too large");
    return;
  }
  if (SameBuild(pic, w, h)) return;
  try {
    // Built aside and moved in, so that a failure keeps the old picture.
    TvgBitmap pane(w, h);
    // The borders are passed as top, bottom, left, right, which is not the order in the function's
    // name.
    vgFunction().ZoomPanel_LTRB(*pic, pane, Fsi_Top, Fsi_Bottom, Fsi_Left, Fsi_Right);
    FBitmap->AdoptBits(w, h, pane.TakeBits());
    FBitmap->BitmapChanged();
    ++FBuildCount;
  } catch (const std::exception& e) {
    // SameBuild has already stored this key; dropping it lets the next resize or move try again.
    FHasLast = false;
    BuildFailed(e.what());
  }
}

void TvgPngPanel::InitPic() { Rebuild(); }

// Each setter would otherwise stretch the picture while the properties are still being read.
// During loading only the wish is noted, and Loaded makes one build from the final values.
void TvgPngPanel::PicChanged() {
  if (ComponentState().Has(csLoading)) {
    FPicPending = true;
    return;
  }
  InitPic();
}

void TvgPngPanel::Loaded() {
  TvgImage4Base::Loaded();
  if (!FPicPending) return;
  FPicPending = false;
  InitPic();
  Repaint();
}

void TvgPngPanel::Setv4ResName(const UnicodeString& Value) {
  Fv4ResName = Value;
  PicChanged();
  Repaint();
}

void TvgPngPanel::Setsi_Left(Integer Value) {
  Fsi_Left = Value;
  PicChanged();
  Repaint();
}

void TvgPngPanel::Setsi_Top(Integer Value) {
  Fsi_Top = Value;
  PicChanged();
  Repaint();
}

void TvgPngPanel::Setsi_Right(Integer Value) {
  Fsi_Right = Value;
  PicChanged();
  Repaint();
}

void TvgPngPanel::Setsi_Bottom(Integer Value) {
  Fsi_Bottom = Value;
  PicChanged();
  Repaint();
}

void TvgPngPanel::Resized() {
  PicChanged();
  Repaint();
}

// The base stores the new size first, because the build that Resized starts reads FWidth and
// FHeight.
void TvgPngPanel::SetWidth(Single Value) {
  if (Value == FWidth) return;
  TvgImage4Base::SetWidth(Value);
  Resized();
}

void TvgPngPanel::SetHeight(Single Value) {
  if (Value == FHeight) return;
  TvgImage4Base::SetHeight(Value);
  Resized();
}

// Also runs for plain moves. SameBuild makes those cheap, since a move leaves the key unchanged.
void TvgPngPanel::RecalcLocalMatrix() {
  TvgImage4Base::RecalcLocalMatrix();
  PicChanged();
  Repaint();
}

// Copying through the setters keeps the picture in step with each value, at the price of up to
// five builds, of which the last one stands.
void TvgPngPanel::Assign2(TvgObject* Source) {
  TvgImage4Base::Assign2(Source);
  auto* s = dynamic_cast<TvgPngPanel*>(Source);
  if (!s || s == this) return;
  Setv4ResName(s->Fv4ResName);
  Setsi_Left(s->Fsi_Left);
  Setsi_Top(s->Fsi_Top);
  Setsi_Right(s->Fsi_Right);
  Setsi_Bottom(s->Fsi_Bottom);
}

// ---- TvgPngPanelW ------------------------------------------------------------------------

TvgPngPanelW::TvgPngPanelW(TComponent* AOwner) : TvgImage4Base(AOwner) {}

void TvgPngPanelW::Paint() {
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  TvgBitmap* pic = vgV4Picture(Fv4ResName);
  if (!pic) {
    DrawDesignFrame();
    return;
  }
  // The height follows the picture, so it is set before w and h are read. Once it matches, later
  // paints skip this step.
  if (Single(pic->Height()) != FHeight) SetHeight(Single(pic->Height()));
  const Integer w = vgV4Round(FWidth), h = vgV4Round(FHeight);
  if (!vgV4SizeOk(w, h)) return;
  // The stretch is kept and made again only when something it depends on
  // changed.
  if (!FBuffer || FBuffer->Width() != w || FBuffer->Height() != h || FBufferPic != pic || FBufferL != Fsi_Left ||
      FBufferR != Fsi_Right) {
    FBuffer = std::make_unique<TvgBitmap>(w, h);
    vgFunction().ZoomPanel_LR(*pic, *FBuffer, Fsi_Left, Fsi_Right);
    FBufferPic = pic;
    FBufferL = Fsi_Left;
    FBufferR = Fsi_Right;
  }
  vgFunction().DrawBitmap(*cv, *FBuffer, 0, 0, 1);
}

void TvgPngPanelW::Assign2(TvgObject* Source) {
  TvgImage4Base::Assign2(Source);
  auto* s = dynamic_cast<TvgPngPanelW*>(Source);
  if (!s || s == this) return;
  Setv4ResName(s->Fv4ResName);
  Setsi_Left(s->Fsi_Left);
  Setsi_Right(s->Fsi_Right);
}

// ---- TvgCutImage4 ------------------------------------------------------------------------

TvgCutImage4::TvgCutImage4(TComponent* AOwner) : TvgPngPanel(AOwner), Fbg(std::make_unique<TvgBitmap>(0, 0)) {
  SetWidth(200);
  SetHeight(150);
}

TvgCutImage4::~TvgCutImage4() = default;

// Works in two stages: the picture is stretched to the background size into Fbg, then a piece of
// the panel's size is cut from Fbg into FBitmap.
void TvgCutImage4::InitPic() {
  TvgBitmap* pic = vgV4Picture(v4ResName());
  if (!pic) return;
  if (!vgV4SizeOk(FCutbgWidth, FCutbgHeight)) {
    vgV4Log(*this, "background size out of range, nothing built");
    return;
  }
  const Integer w = vgV4Round(FWidth), h = vgV4Round(FHeight);
  if (!vgV4SizeOk(w, h)) {
    vgV4Log(*this, "size out of range, nothing built");
    return;
  }
  try {
    // The key holds the background size here, not the panel's. Once it is recorded, a change of
    // FCutX, FCutY or the panel's size only makes a new cut from the kept Fbg.
    if (Fbg->Width() != FCutbgWidth || Fbg->Height() != FCutbgHeight || !SameBuild(pic, FCutbgWidth, FCutbgHeight)) {
      TvgBitmap stretched(FCutbgWidth, FCutbgHeight);
      vgFunction().ZoomPanel_LTRB(*pic, stretched, si_Top(), si_Bottom(), si_Left(), si_Right());
      Fbg->Assign(&stretched);
      ++FBuildCount;
    }
    // The cut is clipped to the background: a cut that starts before it or
    // reaches past it shows only what the background has there.
    TvgBitmap cut(w, h);
    // With a background 100 wide and FCutX 80, a panel 200 wide gets 20 columns of picture at its
    // left edge.
    vgV4CopyRect(*Fbg, FCutX, FCutY, w, h, cut, 0, 0);
    cut.BitmapChanged();
    FBitmap->Assign(&cut);
  } catch (const std::exception& e) {
    BuildFailed(e.what());
  }
}

// Builds at once, even during loading, unlike PicChanged.
void TvgCutImage4::Changed() {
  InitPic();
  Repaint();
}

void TvgCutImage4::Setv4ResName(const UnicodeString& Value) { TvgPngPanel::Setv4ResName(Value); }

void TvgCutImage4::SetCutX(Integer Value) {
  FCutX = Value;
  Changed();
}

void TvgCutImage4::SetCutY(Integer Value) {
  FCutY = Value;
  Changed();
}

void TvgCutImage4::SetCutbgWidth(Integer Value) {
  FCutbgWidth = Value;
  Changed();
}

void TvgCutImage4::SetCutbgHeight(Integer Value) {
  FCutbgHeight = Value;
  Changed();
}

void TvgCutImage4::RecalcLocalMatrix() {
  // A move changes nothing of the cut; only the base's bookkeeping runs.
  TvgImage4Base::RecalcLocalMatrix();
}

// ---- TvgWindowBackground -----------------------------------------------------------------

TvgWindowBackground::TvgWindowBackground(TComponent* AOwner) : TvgPngPanel(AOwner) {
  SetName("bg");
  FIsAssert = true;
}

void TvgWindowBackground::Setv4FormWidth(Integer Value) {
  Fv4FormWidth = Value;
  // The form size is applied to the scene's control in the designer only; at run time the value is
  // just stored, and Loaded sizes the form from FWidth and FHeight. The 1 stands in for the
  // height, so that the width is checked alone.
  if (InDesign() && Scene() && Scene()->GetSceneControl() && vgV4SizeOk(Value, 1)) {
    plat::Control* c = Scene()->GetSceneControl();
    c->SetBounds(c->Left(), c->Top(), Value, c->Height());
  }
}

void TvgWindowBackground::Setv4FormHeight(Integer Value) {
  Fv4FormHeight = Value;
  if (InDesign() && Scene() && Scene()->GetSceneControl() && vgV4SizeOk(1, Value)) {
    plat::Control* c = Scene()->GetSceneControl();
    c->SetBounds(c->Left(), c->Top(), c->Width(), Value);
  }
}

void TvgWindowBackground::Setv4Sizeable(bool Value) {
  Fv4Sizeable = Value;
  if (Scene()) Scene()->Setv4Sizeable(Value);
}

void TvgWindowBackground::Loaded() {
  TvgPngPanel::Loaded();
  // With both radii 0 FForm stays null, and then MouseDown starts no drag and DoMax does nothing.
  if (FxRadius == 0 && FyRadius == 0) return;
  plat::Control* parent = Scene() ? Scene()->GetParentControl() : nullptr;
  // The IsForm test has to come before the static_cast below, which checks nothing itself.
  if (!parent || !parent->IsForm()) return;
  FForm = static_cast<plat::Form*>(parent);
  if (InDesign()) return;
  const Integer w = vgV4Round(FWidth), h = vgV4Round(FHeight);
  if (vgV4SizeOk(w, h)) FForm->SetBounds(FForm->Left(), FForm->Top(), w, h);
  else vgV4Log(*this, "form size out of range, form left as it is");
  SetFormRgn();
}

// Does nothing until Loaded has set FForm, so Resized may call it at any time. It must run again
// after each size change, since the region is made for one size.
void TvgWindowBackground::SetFormRgn() {
  if (!FForm || (FxRadius == 0 && FyRadius == 0) || Fv4Transparency) return;
  const Integer w = vgV4Round(double(FWidth) + 1), h = vgV4Round(double(FHeight) + 1);
  if (!vgV4SizeOk(w, h)) return;
  // A rounded region from (0, 0) to (w, h) leaves out its right and bottom
  // edges: it covers w - 1 by h - 1 pixels, the whole form, with all four
  // corners cut alike.
  FForm->GetWindow().SetShape(vgRoundRectRows(w - 1, h - 1, FxRadius, FyRadius));
  FForm->InvalidateAll();
}

void TvgWindowBackground::Resized() {
  TvgPngPanel::Resized();
  if (!InDesign()) SetFormRgn();
}

void TvgWindowBackground::RecalcLocalMatrix() {
  TvgPngPanel::RecalcLocalMatrix();
  // The background always sits at the scene's origin. Putting it back
  // moves it once more; that second change finds it in place.
  if (FResetting || (FPosition->X() == 0 && FPosition->Y() == 0)) return;
  // SetPoint can lead back into this method; the flag makes that inner call stop after the base's
  // work.
  FResetting = true;
  FPosition->SetPoint({0, 0});
  FResetting = false;
}

void TvgWindowBackground::MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  // A handler run by the base call may free this object, so no field is read until the check has
  // passed.
  const TvgLiveCheck live(this);
  TvgPngPanel::MouseDown(Button, Shift, X, Y);
  if (!live.Alive() || InDesign() || !FForm || FFormIsMaxed) return;
  // Only a band at the top drags the form. With a width of 800 and the default margins it spans X
  // from 30 to 700 and Y down to 90.
  if (X < Single(FHi_Left) || X > FWidth - Single(FHi_Right) || Y > Single(FHi_Top)) return;
  // The window system moves the form from here, as a press on a caption.
  if (Scene()) {
    // Both the scene and its control give up the mouse, because the window system takes over the
    // pointer for the move.
    Scene()->SetCaptured(nullptr);
    if (plat::Control* c = Scene()->GetSceneControl()) c->ReleaseCapture();
  }
  int sx = 0, sy = 0;
  plat::PointerPos(sx, sy);
  FForm->GetWindow().BeginSystemMove(sx, sy);
}

// Switches between the work area and the size the form had before. FFormIsMaxed changes only after
// OnFormResize, so the handler still sees the old state; if it frees this object, nothing more is
// touched.
void TvgWindowBackground::DoMax() {
  if (!FForm) return;
  const TvgLiveCheck live(this);
  if (FFormIsMaxed) {
    const plat::Rect screen = plat::ScreenRect();
    const int w = OldRect.Width(), h = OldRect.Height();
    // Only the size of OldRect is used, and the form is centred: 800 by 600 on a 1920 by 1080
    // screen goes to 560, 240.
    FForm->SetBounds((screen.Width() - w) / 2, (screen.Height() - h) / 2, w, h);
    if (OnFormResize) OnFormResize(this);
    if (!live.Alive()) return;
    FFormIsMaxed = false;
  } else {
    OldRect = FForm->BoundsRect();
    const plat::Rect work = plat::WorkArea();
    FForm->SetBounds(work.Left, work.Top, work.Width(), work.Height());
    if (OnFormResize) OnFormResize(this);
    if (!live.Alive()) return;
    FFormIsMaxed = true;
  }
  SetFormRgn();
}
