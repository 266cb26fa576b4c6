/*
 * Holds margins, points and a transform as streamable objects that report when a value changes.
 * The single-coordinate setters drop a write of the value already held and otherwise raise
 * OnChange through Changed. For streaming, bounds and positions offer one combined text property,
 * Rect or Point, while their separate coordinates are marked NotStored. TvgTransform listens to
 * the OnChange of its four positions, rebuilds its matrix each time and then raises OnChanged.
 */
#include "vg_geometry.h"

#include "text.h"

namespace {
TvgValue TextValue(const AnsiString& s) { return TvgValue::OfString(plat::FromAnsi(s)); }
// Refuses a value that is not a string and leaves out untouched, so the readers below can return
// false without changing the object.
bool ValueText(const TvgValue& v, AnsiString& out) {
  if (v.Kind != TvgValue::vString) return false;
  out = plat::ToAnsi(v.Str);
  return true;
}
}  // namespace

// ---- TvgBounds ---------------------------------------------------------------------

VG_CLASS_BEGIN(TvgBounds, TPersistent)
  P::Prop("Left", &Self::Left, &Self::SetLeft).NotStored(),
  P::Prop("Top", &Self::Top, &Self::SetTop).NotStored(),
  P::Prop("Right", &Self::Right, &Self::SetRight).NotStored(),
  P::Prop("Bottom", &Self::Bottom, &Self::SetBottom).NotStored(),
VG_CLASS_END

TvgBounds::TvgBounds(const TvgRect& ADefaultValue) : FDefaultValue(ADefaultValue) {
  FLeft = ADefaultValue.Left;
  FTop = ADefaultValue.Top;
  FRight = ADefaultValue.Right;
  FBottom = ADefaultValue.Bottom;
}

void TvgBounds::Changed() {
  if (OnChange) OnChange(this);
}

void TvgBounds::SetLeft(Single v) {
  if (FLeft == v) return;
  FLeft = v;
  Changed();
}
void TvgBounds::SetTop(Single v) {
  if (FTop == v) return;
  FTop = v;
  Changed();
}
void TvgBounds::SetRight(Single v) {
  if (FRight == v) return;
  FRight = v;
  Changed();
}
void TvgBounds::SetBottom(Single v) {
  if (FBottom == v) return;
  FBottom = v;
  Changed();
}

// Stores the four sides before reporting, so a listener sees the finished rectangle and is called
// once instead of up to four times.
void TvgBounds::SetRect(const TvgRect& r) {
  if (r == Rect()) return;
  FLeft = r.Left;
  FTop = r.Top;
  FRight = r.Right;
  FBottom = r.Bottom;
  Changed();
}

// Insets R by the margins: 10, 5, 10, 5 on {0, 0, 100, 50} gives {10, 5, 90, 45}. A negative
// margin moves its side outwards.
TvgRect TvgBounds::MarginRect(const TvgRect& R) const {
  return {R.Left + FLeft, R.Top + FTop, R.Right - FRight, R.Bottom - FBottom};
}

// Copies the four margins but not FDefaultValue; equal margins raise no event.
void TvgBounds::Assign(const TPersistent* Source) {
  if (auto* b = dynamic_cast<const TvgBounds*>(Source)) {
    SetRect(b->Rect());
    return;
  }
  TPersistent::Assign(Source);
}

// Rect is flagged for storing only while it differs from FDefaultValue, so margins still at their
// default need no entry.
void TvgBounds::DefineProperties(TvgDefinedProps& props) {
  props.push_back({"Rect",
                   [this](const TvgValue& v) {
                     AnsiString s;
                     if (!ValueText(v, s)) return false;
                     SetRect(vgRectFromText(s));
                     return true;
                   },
                   [this] { return TextValue(vgRectText(Rect())); }, !(Rect() == FDefaultValue)});
}

// ---- TvgPosition -------------------------------------------------------------------

VG_CLASS_BEGIN(TvgPosition, TPersistent)
  P::Prop("X", &Self::X, &Self::SetX).NotStored(),
  P::Prop("Y", &Self::Y, &Self::SetY).NotStored(),
VG_CLASS_END

TvgPosition::TvgPosition(const TvgPoint& ADefaultValue)
    : FY(ADefaultValue.Y), FX(ADefaultValue.X), FDefaultValue(ADefaultValue) {}

void TvgPosition::Changed() {
  if (OnChange) OnChange(this);
}

void TvgPosition::SetX(Single v) {
  if (FX == v) return;
  FX = v;
  Changed();
}

void TvgPosition::SetY(Single v) {
  if (FY == v) return;
  FY = v;
  Changed();
}

// Has no equality test, unlike SetX and SetY. Inside a TvgTransform, setting the same point again
// therefore still rebuilds the matrix.
void TvgPosition::SetPoint(const TvgPoint& p) {
  FX = p.X;
  FY = p.Y;
  Changed();
}

void TvgPosition::Assign(const TPersistent* Source) {
  if (auto* p = dynamic_cast<const TvgPosition*>(Source)) {
    SetPoint(p->Point());
    return;
  }
  TPersistent::Assign(Source);
}

void TvgPosition::DefineProperties(TvgDefinedProps& props) {
  props.push_back({"Point",
                   [this](const TvgValue& v) {
                     AnsiString s;
                     if (!ValueText(v, s)) return false;
                     SetPoint(vgPointFromText(s));
                     return true;
                   },
                   [this] { return TextValue(vgPointText(Point())); }, !(Point() == FDefaultValue)});
}

// ---- TvgTransform ------------------------------------------------------------------

VG_CLASS_BEGIN(TvgTransform, TPersistent)
  P::Object("Position", &Self::Position),
  P::Object("Scale", &Self::Scale),
  P::Prop("RotateAngle", &Self::RotateAngle, &Self::SetRotateAngle),
  P::Object("RotateCenter", &Self::RotateCenter),
VG_CLASS_END

TvgTransform::TvgTransform()
    : FMatrix(vgIdentityMatrix),
      FPosition(std::make_unique<TvgPosition>(TvgPoint{0, 0})),
      FScale(std::make_unique<TvgPosition>(TvgPoint{1, 1})),
      FSkew(std::make_unique<TvgPosition>(TvgPoint{0, 0})),
      FRotateCenter(std::make_unique<TvgPosition>(TvgPoint{0.5f, 0.5f})) {
  // The handlers capture this, and they replace whatever OnChange held. Code that sets OnChange on
  // one of these parts later cuts it off from the matrix.
  auto changed = [this](TPersistent*) { MatrixChanged(); };
  FPosition->OnChange = changed;
  FScale->OnChange = changed;
  FSkew->OnChange = changed;
  FRotateCenter->OnChange = changed;
}

void TvgTransform::SetRotateAngle(Single v) {
  if (FRotateAngle != v) FRotateAngle = v;
}

// Starts from the identity each time, so nothing accumulates between rebuilds. Without skew or
// rotation, scale (2, 3) and position (10, 20) give m11 = 2, m22 = 3, m31 = 10, m32 = 20.
void TvgTransform::MatrixChanged() {
  FMatrix = vgIdentityMatrix;
  FMatrix.m31 = FPosition->X();
  FMatrix.m32 = FPosition->Y();
  FMatrix.m13 = FSkew->X();
  FMatrix.m23 = FSkew->Y();
  FMatrix.m11 = FScale->X();
  FMatrix.m22 = FScale->Y();
  if (FRotateAngle != 0) FMatrix = vgMatrixProduct(vgRotation(vgToRadians(FRotateAngle)), FMatrix);
  if (OnChanged) OnChanged(this);
}

void TvgTransform::Assign(const TPersistent* Source) {
  auto* t = dynamic_cast<const TvgTransform*>(Source);
  if (!t) {
    TPersistent::Assign(Source);
    return;
  }
  // Writes the fields past the setters, so the matrix is rebuilt and OnChanged raised once at the
  // end, not once per part.
  auto copy = [](TvgPosition& to, const TvgPosition& from) {
    to.FX = from.FX;
    to.FY = from.FY;
  };
  copy(*FPosition, *t->FPosition);
  copy(*FScale, *t->FScale);
  copy(*FSkew, *t->FSkew);
  copy(*FRotateCenter, *t->FRotateCenter);
  MatrixChanged();
}
