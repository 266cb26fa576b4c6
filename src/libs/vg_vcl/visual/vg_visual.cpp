/*
 * Keeps a tree of visual objects placed, laid out, painted and supplied with mouse, key, focus and
 * drag input. Absolute matrix, opacity, enabled state and update rectangle are cached per object
 * behind stale flags: writers set the flags, mostly down the subtree, and the getters recompute on
 * demand from the parent. A change usually runs Repaint before and after it, so that the scene
 * receives the old and the new area. Realign shares out the object's area among its aligned
 * children, and PaintChildren later draws those that meet the scene's update rectangles. PaintTo
 * borrows the same painting path for bitmaps by changing the object's place in the tree for a
 * while and restoring it.
 */
#include "vg_visual.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "log.h"
#include "vg_eval.h"

VG_DEFINE_ENUM(TvgAlign, "vaNone", "vaTopLeft", "vaTopRight", "vaBottomLeft", "vaBottomRight", "vaTop", "vaLeft",
               "vaRight", "vaBottom", "vaMostTop", "vaMostBottom", "vaMostLeft", "vaMostRight", "vaClient",
               "vaContents", "vaCenter", "vaVertCenter", "vaHorzCenter", "vaHorizontal", "vaVertical", "vaScale",
               "vaFit", "vaFitLeft", "vaFitRight")
VG_DEFINE_ENUM(Tv4Align, "cpLT", "cpRT", "cpLB", "cpRB", "cpLTR", "cpTLB", "cpLBR", "cpTRB", "cpLTRB")
VG_DEFINE_ENUM(TvgDragMode, "vgDragManual", "vgDragAutomatic")

VG_CLASS_BEGIN(TvgVisualObject, TvgObject)
  P::Prop("IsMouseOver", &Self::IsMouseOver),
  P::Prop("IsDragOver", &Self::IsDragOver),
  P::Prop("IsFocused", &Self::IsFocused),
  P::Prop("IsVisible", &Self::IsVisible),
  P::Prop("Align", &Self::Align, &Self::SetAlign).Default(vaNone),
  P::Prop("Cursor", &Self::Cursor, &Self::SetCursor).Default(0),
  P::Prop("DragMode", &Self::DragMode, &Self::SetDragMode).Default(vgDragManual),
  P::Prop("DragDisableHighlight", &Self::DragDisableHighlight, &Self::SetDragDisableHighlight).Default(false),
  P::Prop("Enabled", &Self::Enabled, &Self::SetEnabled).Default(true),
  P::Object("Position", &Self::Position),
  P::Prop("RotateAngle", &Self::RotateAngle, &Self::SetRotateAngle),
  P::Object("RotateCenter", &Self::RotateCenter),
  P::Prop("Locked", &Self::Locked, &Self::SetLocked).Default(false),
  P::Prop("Width", &Self::Width, &Self::SetWidth),
  P::Prop("Height", &Self::Height, &Self::SetHeight),
  P::Object("Margins", &Self::Margins),
  P::Object("Padding", &Self::Padding),
  P::Prop("Opacity", &Self::Opacity, &Self::SetOpacity).StoredIf(&Self::OpacityNotOne).Default(1),
  P::Prop("ClipChildren", &Self::ClipChildren, &Self::SetClipChildren).Default(false),
  P::Prop("ClipParent", &Self::ClipParent, &Self::SetClipParent).Default(false),
  P::Prop("HitTest", &Self::HitTest, &Self::SetHitTest).Default(true),
  P::Prop("Hint", &Self::Hint, &Self::SetHint),
  P::Prop("ShowHint", &Self::ShowHint, &Self::SetShowHint).Default(false),
  P::Prop("CanClipped", &Self::CanClipped, &Self::SetCanClipped).Default(true),
  P::Object("Scale", &Self::Scale),
  P::Prop("Visible", &Self::Visible, &Self::SetVisible).Default(true),
  P::Prop("DesignHide", &Self::DesignHide, &Self::SetDesignHide).Default(false),
  P::Prop("Left", &Self::Left, &Self::SetLeft),
  P::Prop("AbsLeft", &Self::AbsLeftC),
  P::Prop("Top", &Self::Top, &Self::SetTop),
  P::Prop("AbsTop", &Self::AbsTopC),
  P::Prop("sLeft", &Self::sLeft, &Self::SetsLeft),
  P::Prop("sTop", &Self::sTop, &Self::SetsTop),
  P::Prop("sRight", &Self::sRight, &Self::SetsRight),
  P::Prop("sBottom", &Self::sBottom, &Self::SetsBottom),
  P::Prop("sPositionActive", &Self::sPositionActive, &Self::SetsPositionActive),
  P::Prop("v4Align", &Self::v4Align, &Self::Setv4Align),
  P::Prop("Locked2", &Self::Locked2, &Self::SetLocked2),
  P::Prop("IsAssert", &Self::IsAssert, &Self::SetIsAssert),
  P::Prop("Wav_MouseEnter", &Self::Wav_MouseEnter, &Self::SetWav_MouseEnter),
  P::Prop("Wav_Click", &Self::Wav_Click, &Self::SetWav_Click),
VG_CLASS_END

namespace {
// Shared rounding for the integer views below, so that position and size are turned into integers
// by one rule.
Integer RoundI(Single v) { return vgRoundInt(v); }
// Sums of integer views saturate: a position near the end of the int range
// plus a width must not wrap.
Integer AddI(Integer a, Integer b) { return vgTruncInt(static_cast<double>(a) + b); }
// The difference is formed in double, which holds any 32-bit int exactly, and is brought back into
// the int range afterwards.
Integer SubI(Integer a, Integer b) { return vgTruncInt(static_cast<double>(a) - b); }

// All four corners go through the matrix because a rotation can make any of them the outermost
// one. The result is the upright box around the turned rectangle, so it can be larger than the
// rectangle itself.
TvgRect TransformedBox(const TvgRect& r, const TvgMatrix& m) {
  TvgPoint pts[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  for (auto& p : pts) p = vgPointOfVector(vgVectorThrough(vgVectorOfPoint(p), m));
  return vgRectOfPoints(pts, 3);
}

// Points are row vectors here: the offset sits in the third row, and in a product the left matrix
// acts first. Every matrix product in this code depends on that order.
TvgMatrix Translation(Single x, Single y) {
  TvgMatrix m = vgIdentityMatrix;
  m.m31 = x;
  m.m32 = y;
  return m;
}
}  // namespace

// ---- Life cycle --------------------------------------------------------------------------

TvgVisualObject::TvgVisualObject(TComponent* AOwner)
    : TvgObject(AOwner),
      FPosition(std::make_unique<TvgPosition>(TvgPoint{0, 0})),
      FScale(std::make_unique<TvgPosition>(TvgPoint{1, 1})),
      FSkew(std::make_unique<TvgPosition>(TvgPoint{0, 0})),
      FRotateCenter(std::make_unique<TvgPosition>(TvgPoint{0.5f, 0.5f})),
      FMargins(std::make_unique<TvgBounds>(TvgRect{0, 0, 0, 0})),
      FPadding(std::make_unique<TvgBounds>(TvgRect{0, 0, 0, 0})) {
  SetVisualSelf(this);
  // The handlers capture this without owning it; that holds because the position, scale and bounds
  // objects are members and die with the object. They are attached after construction, so the
  // initial values trigger no recalculation.
  auto matrixChanged = [this](TPersistent*) { RecalcLocalMatrix(); };
  FPosition->OnChange = matrixChanged;
  FScale->OnChange = matrixChanged;
  FSkew->OnChange = matrixChanged;
  FRotateCenter->OnChange = matrixChanged;
  FMargins->OnChange = [this](TPersistent*) { MarginsChanged(); };
  FPadding->OnChange = [this](TPersistent*) { PaddingChanged(); };
}

// The mark comes first because the parent's RemoveObject looks at the destroying state: for such
// an object it skips the repaint and the unbinding from the scene and only drops its own
// references.
TvgVisualObject::~TvgVisualObject() {
  MarkDestroying();
  // Leave the parent while this object is still whole, so the parent's tab
  // list never holds a dangling entry; then the children go.
  if (TvgObject* p = Parent()) p->RemoveObject(this);
  DeleteChildren();
}

// ---- Tree --------------------------------------------------------------------------------

void TvgVisualObject::AddObject(TvgObject* AObject) {
  // The base class may decline the object, for example one that is already a child. An unchanged
  // count or a different parent afterwards means nothing was added, and the tab list must then not
  // gain an entry.
  const int before = ChildrenCount();
  TvgObject::AddObject(AObject);
  if (!AObject || ChildrenCount() == before || AObject->Parent() != this) return;
  if (TvgVisualObject* v = AObject->Visual()) {
    FTabList.push_back(v);
    if (v->FAlign != vaNone) FNeedAlign = true;
    // A child added while this object paints to a borrowed canvas must draw on that canvas too,
    // and so must its subtree.
    if (FTempCanvas) v->SetTempCanvasTree(FTempCanvas);
    v->MarkUpdateRectsStale();
    if (!Loading() && !v->Loading() && v->FAlign != vaNone) Realign();
    v->Repaint();
  }
  // An effect is not in the tab list, but it changes how this object is painted and how large its
  // update rectangle is.
  if (AObject->AsEffect()) RecalcHasEffect();
}

// Takes a child out in two stages: first the references and the repaint that need it still
// attached, then the base removal and the unbinding. An object that is not a child leaves
// everything as it was.
void TvgVisualObject::RemoveObject(TvgObject* AObject) {
  bool found = false;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (Children(i) == AObject) found = true;
  if (!found) return;
  TvgVisualObject* v = AObject->Visual();
  if (v && v == FCaret) FCaret = nullptr;
  // Whole means that the child will live on after the removal. A child under destruction gets no
  // repaint and no scene change, since its descendant parts are already gone.
  const bool whole = v && !AObject->ComponentState().Has(csDestroying);
  if (v) {
    auto it = std::find(FTabList.begin(), FTabList.end(), v);
    if (it != FTabList.end()) FTabList.erase(it);
    if (whole) {
      // An open BeginUpdate would make Repaint return early. The count is reset so that the area
      // the child leaves is reported, and this must happen while the child still has its scene and
      // parent.
      v->FUpdating = 0;
      v->Repaint();
    }
  }
  TvgObject::RemoveObject(AObject);
  if (whole) {
    AObject->BindScene(nullptr);
    if (v->FTempCanvas) v->SetTempCanvasTree(nullptr);
  }
  // Recounted from the remaining children, so that Realign can return early again once the last
  // aligned child has gone.
  FNeedAlign = false;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual(); c && c->FAlign != vaNone) FNeedAlign = true;
  RecalcHasEffect();
}

// The tab list and the caret pointer are emptied before the base frees the children, so neither
// refers to a freed object while the deletion runs.
void TvgVisualObject::DeleteChildren() {
  FTabList.clear();
  FCaret = nullptr;
  TvgObject::DeleteChildren();
  FNeedAlign = false;
  FHasEffect = false;
}

void TvgVisualObject::BindScene(IvgScene* AScene) {
  // The scene's focus writer tells this object through KillFocus.
  if (!AScene && Scene() && Scene()->GetFocused() == this) Scene()->SetFocused(nullptr);
  TvgObject::BindScene(AScene);
}

void TvgVisualObject::Loaded() {
  TvgObject::Loaded();
  // The loaded size becomes the reference size. Without this, the first layout would see a growth
  // from the earlier reference and would move or scale the children that follow size differences.
  FLastWidth = FWidth;
  FLastHeight = FHeight;
  RecalcLocalMatrix();
  if (ChildrenCount() > 0) Realign();
  // Reorder the tab list from the stored tab orders.
  const std::size_t n = FTabList.size();
  // Slot i receives the child whose stored order is i. Orders outside 0 to n-1 are ignored, and of
  // two children with the same order the later one in the list takes the slot.
  std::vector<TvgVisualObject*> slots(n, nullptr);
  for (TvgVisualObject* e : FTabList)
    if (e->FTabOrder >= 0 && static_cast<std::size_t>(e->FTabOrder) < n) slots[static_cast<std::size_t>(e->FTabOrder)] = e;
  // Moves each slotted child to its index, in rising order. With the list A, B, C and the stored
  // orders 2, 0, 1 the slots are B, C, A; the list goes from A, B, C to B, A, C and then to B, C,
  // A. Children without a slot fill the places left over.
  for (std::size_t i = 0; i < n; ++i) {
    if (!slots[i]) continue;
    auto it = std::find(FTabList.begin(), FTabList.end(), slots[i]);
    if (it == FTabList.end()) continue;
    FTabList.erase(it);
    FTabList.insert(FTabList.begin() + static_cast<std::ptrdiff_t>(std::min(i, FTabList.size())), slots[i]);
  }
}

// ---- Matrices, opacity, enabled ----------------------------------------------------------

void TvgVisualObject::RecalcLocalMatrix() {
  // Reports the area under the old matrix. The call at the end reports the new one; without the
  // first, the object would leave its old picture behind.
  Repaint();
  TvgMatrix m = vgIdentityMatrix;
  m.m11 = FScale->X();
  m.m22 = FScale->Y();
  m.m31 = FPosition->X();
  m.m32 = FPosition->Y();
  if (FRotateAngle != 0) {
    // The rotation centre is a fraction of the size: 0.5, 0.5 on an object of 100 by 40 gives the
    // point 50, 20. The product moves that point to the origin, turns, moves it back, and only
    // then applies scale and position.
    const Single cx = FRotateCenter->X() * FWidth, cy = FRotateCenter->Y() * FHeight;
    TvgMatrix r = vgMatrixProduct(Translation(-cx, -cy), vgRotation(vgToRadians(FRotateAngle)));
    r = vgMatrixProduct(r, Translation(cx, cy));
    m = vgMatrixProduct(r, m);
  }
  FLocalMatrix = m;
  InvalidateAbsoluteMatrix();
  MarkUpdateRectsStale();
  UpdateEffects();
  Repaint();
}

// Chains the local matrix, the parent's child transform and the parent's absolute matrix,
// recursing up until a cached one is found. The result stays valid until InvalidateAbsoluteMatrix
// reaches this object, so whatever changes a matrix must call that on the changed object.
TvgMatrix TvgVisualObject::GetAbsoluteMatrix() {
  if (!FRecalcAbsolute) return FAbsoluteMatrix;
  if (TvgVisualObject* p = VisualParent())
    FAbsoluteMatrix = vgMatrixProduct(vgMatrixProduct(FLocalMatrix, p->GetChildTransform()), p->GetAbsoluteMatrix());
  else
    FAbsoluteMatrix = FLocalMatrix;
  FRecalcAbsolute = false;
  return FAbsoluteMatrix;
}

// Works on a copy, so the cached absolute matrix is not inverted with it.
TvgMatrix TvgVisualObject::InvertAbsoluteMatrix() {
  TvgMatrix m = GetAbsoluteMatrix();
  vgMatrixInverse(m);
  return m;
}

// Runs through the whole subtree, because every descendant's absolute matrix contains this one.
// The same reasoning holds for the opacity and enabled versions below.
void TvgVisualObject::InvalidateAbsoluteMatrix() {
  FRecalcAbsolute = true;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual()) c->InvalidateAbsoluteMatrix();
}

void TvgVisualObject::InvalidateOpacity() {
  FRecalcOpacity = true;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual()) c->InvalidateOpacity();
}

void TvgVisualObject::InvalidateEnabled() {
  FRecalcEnabled = true;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual()) c->InvalidateEnabled();
}

// Multiplies the opacities down from the root and dims disabled objects by 0.8 at each level. With
// all opacities at 1, a disabled panel below the top level has 0.8, and a child in it has 0.8 *
// 0.8 = 0.64, since it counts as disabled through its parent.
Single TvgVisualObject::GetAbsoluteOpacity() {
  if (!FRecalcOpacity) return FAbsoluteOpacity;
  TvgVisualObject* p = VisualParent();
  FAbsoluteOpacity = p ? p->GetAbsoluteOpacity() * FOpacity : FOpacity;
  if (!GetAbsoluteEnabled()) {
    // The scene's root and its direct children are never dimmed.
    TvgObject* root = Scene() ? Scene()->GetRoot() : nullptr;
    const bool isRootOrTop = Parent() == nullptr || this == root || Parent() == root;
    if (!isRootOrTop) FAbsoluteOpacity *= 0.8f;
  }
  FRecalcOpacity = false;
  return FAbsoluteOpacity;
}

// A disabled ancestor overrides the object's own flag. Asking has a side effect: a focused object
// found to be disabled gives up the scene's focus.
bool TvgVisualObject::GetAbsoluteEnabled() {
  if (!FRecalcEnabled) return FAbsoluteEnabled;
  TvgVisualObject* p = VisualParent();
  FAbsoluteEnabled = (p && !p->GetAbsoluteEnabled()) ? false : FEnabled;
  // Cleared before the focus is changed, so that code called from the focus writer reads the
  // cached answer instead of computing it again.
  FRecalcEnabled = false;
  if (!FAbsoluteEnabled && Scene() && Scene()->GetFocused() == this) Scene()->SetFocused(nullptr);
  return FAbsoluteEnabled;
}

// Multiplies only the scale factors up the parent chain and leaves rotation out. ApplyEffect uses
// it to size its bitmap.
TvgPoint TvgVisualObject::GetAbsoluteScale() {
  TvgPoint s{FScale->X(), FScale->Y()};
  for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent()) {
    s.X *= p->FScale->X();
    s.Y *= p->FScale->Y();
  }
  return s;
}

TvgRect TvgVisualObject::GetAbsoluteRect() { return TransformedBox(GetLocalRect(), GetAbsoluteMatrix()); }

// The unscaled and unrotated rectangle in the parent's coordinates; GetAbsoluteRect is the one
// that follows the full matrix.
TvgRect TvgVisualObject::GetParentedRect() {
  return vgRectShift({0, 0, FWidth, FHeight}, FPosition->X(), FPosition->Y());
}

TvgPoint TvgVisualObject::AbsoluteToLocal(const TvgPoint& P) {
  return vgPointOfVector(vgVectorThrough(vgVectorOfPoint(P), InvertAbsoluteMatrix()));
}
TvgPoint TvgVisualObject::LocalToAbsolute(const TvgPoint& P) {
  return vgPointOfVector(vgVectorThrough(vgVectorOfPoint(P), GetAbsoluteMatrix()));
}
// The third component is 0, so the offset row of the matrix drops out: a vector is scaled and
// turned but not moved, unlike a point.
TvgVector TvgVisualObject::AbsoluteToLocalVector(const TvgVector& V) {
  return vgVectorThrough({V.X, V.Y, 0}, InvertAbsoluteMatrix());
}
TvgVector TvgVisualObject::LocalToAbsoluteVector(const TvgVector& V) {
  return vgVectorThrough({V.X, V.Y, 0}, GetAbsoluteMatrix());
}
// Sends the diagonal through the matrix and takes one component. Without rotation this is the
// width times the scales on the way up, so 100 at scale 2 gives 200.
Single TvgVisualObject::AbsoluteWidth() { return LocalToAbsoluteVector({FWidth, FHeight, 0}).X; }
Single TvgVisualObject::AbsoluteHeight() { return LocalToAbsoluteVector({FWidth, FHeight, 0}).Y; }

// ---- Integer views -----------------------------------------------------------------------

Integer TvgVisualObject::Left() const { return RoundI(FPosition->X()); }
Integer TvgVisualObject::Top() const { return RoundI(FPosition->Y()); }
Integer TvgVisualObject::Width2() const { return RoundI(FWidth); }
Integer TvgVisualObject::Height2() const { return RoundI(FHeight); }
// The W that the position formulas receive; 0 when there is no visual parent.
Integer TvgVisualObject::OwnerWidth() const {
  const TvgVisualObject* p = VisualParent();
  return p ? RoundI(p->FWidth) : 0;
}
Integer TvgVisualObject::OwnerHeight() const {
  const TvgVisualObject* p = VisualParent();
  return p ? RoundI(p->FHeight) : 0;
}

// The right and bottom edges are the rounded position plus the rounded size, not the rounded edge.
// With X 0.6 and width 10.6 the left is 1 and the right is 1 + 11 = 12, although the true edge
// 11.2 would round to 11. The width therefore does not vary with the position.
TRect TvgVisualObject::DispRect() const {
  const Integer x = Left(), y = Top();
  return {x, y, AddI(x, Width2()), AddI(y, Height2())};
}

// The position goes through the position object, whose handler rebuilds the matrix, and the sizes
// go through their writers. The subtraction is done in double because Right - Left can exceed the
// int range.
void TvgVisualObject::SetDispRect(const TRect& R) {
  FPosition->SetX(static_cast<Single>(R.Left));
  FPosition->SetY(static_cast<Single>(R.Top));
  SetWidth(static_cast<Single>(static_cast<double>(R.Right) - R.Left));
  SetHeight(static_cast<Single>(static_cast<double>(R.Bottom) - R.Top));
}

// The display rectangle moved in by the padding, each side rounded by itself.
TRect TvgVisualObject::DispRect2() const {
  TRect r = DispRect();
  r.Left = AddI(r.Left, RoundI(FPadding->Left()));
  r.Top = AddI(r.Top, RoundI(FPadding->Top()));
  r.Right = SubI(r.Right, RoundI(FPadding->Right()));
  r.Bottom = SubI(r.Bottom, RoundI(FPadding->Bottom()));
  return r;
}

// Unlike DispRect2 this is in the object's own coordinates, and the padding is subtracted before
// the rounding.
TRect TvgVisualObject::InnerRect2() const {
  return {RoundI(FPadding->Left()), RoundI(FPadding->Top()), RoundI(FWidth - FPadding->Right()),
          RoundI(FHeight - FPadding->Bottom())};
}

// Here the transformed edges are rounded one by one, so the width can differ by one from the
// rounded width.
TRect TvgVisualObject::AbsDispRect() {
  const TvgRect r = GetAbsoluteRect();
  return {RoundI(r.Left), RoundI(r.Top), RoundI(r.Right), RoundI(r.Bottom)};
}

// The padding is taken off as it stands; it is not multiplied by the absolute scale.
TRect TvgVisualObject::AbsDispRect2() {
  TRect r = AbsDispRect();
  r.Left = AddI(r.Left, RoundI(FPadding->Left()));
  r.Top = AddI(r.Top, RoundI(FPadding->Top()));
  r.Right = SubI(r.Right, RoundI(FPadding->Right()));
  r.Bottom = SubI(r.Bottom, RoundI(FPadding->Bottom()));
  return r;
}

// ---- Writers -----------------------------------------------------------------------------

namespace {
// Tells every visual descendant that the showing state above it changed.
void NotifyTreeVisible(TvgObject& o) {
  // Non-visual children receive no call themselves but are still walked through, since visual
  // objects may sit below them.
  for (int i = 0; i < o.ChildrenCount(); ++i)
    if (TvgObject* c = o.Children(i)) {
      if (TvgVisualObject* v = c->Visual()) v->TreeVisibleChanged();
      NotifyTreeVisible(*c);
    }
}
}  // namespace

void TvgVisualObject::SetVisible(bool Value) {
  if (FVisible == Value) return;
  // The area has to be reported while the object still counts as visible; once the flag has
  // changed, Repaint would return early at run time.
  if (FVisible && Scene()) Scene()->AddUpdateRect(GetUpdateRect());
  FVisible = Value;
  // The parent's layout skips hidden children, so the siblings take over the space of a hidden one
  // and give it back when it is shown.
  if (!Loading())
    if (TvgVisualObject* p = VisualParent(); p && FAlign != vaNone) p->Realign();
  if (FVisible) {
    MarkUpdateRectsStale();
    if (Scene() && !Scene()->GetDisableUpdate()) Scene()->AddUpdateRect(GetUpdateRect());
    StartTriggerAnimation(this, "IsVisible");
  } else if (Scene() && Scene()->GetFocused() == this) {
    Scene()->SetFocused(nullptr);  // the writer calls KillFocus
  }
  NotifyTreeVisible(*this);
}

void TvgVisualObject::SetWidth(Single Value) {
  if (FWidth == Value) return;
  Repaint();
  // In the designer a size dragged past the opposite edge turns into a mirrored object: -40
  // becomes width 40 with the X scale changing its sign. Outside the designer a negative value is
  // stored as given.
  if (Value < 0 && InDesign()) {
    Value = -Value;
    FScale->SetX(-FScale->X());
  }
  FWidth = Value;
  SizeChanged();
}

void TvgVisualObject::SetHeight(Single Value) {
  if (FHeight == Value) return;
  Repaint();
  if (Value < 0 && InDesign()) {
    Value = -Value;
    FScale->SetY(-FScale->Y());
  }
  FHeight = Value;
  SizeChanged();
}

// Follows a change of width or height: effects, update rectangles, the
// parent's and our own layout, and the repaint of the new area.
void TvgVisualObject::SizeChanged() {
  // While loading, or without a scene, only the field is written. Loaded runs the layout later,
  // when all properties have arrived.
  if (Loading() || !Scene()) return;
  UpdateEffects();
  MarkUpdateRectsStale();
  if (TvgVisualObject* p = VisualParent(); p && FAlign != vaNone) p->Realign();
  if (ChildrenCount() > 0) Realign();
  Repaint();
}

// Changing to vaNone also realigns the parent, because the space this child took is then free for
// its siblings.
void TvgVisualObject::SetAlign(TvgAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  if (TvgVisualObject* p = VisualParent()) {
    // Set even while loading, since the Realign that runs after loading returns early without it.
    if (Value != vaNone) p->FNeedAlign = true;
    if (!Loading()) p->Realign();
  }
}

// The opacity cache is dropped together with the enabled cache because the disabled state enters
// the absolute opacity as the 0.8 dimming.
void TvgVisualObject::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  InvalidateEnabled();
  InvalidateOpacity();
  Repaint();
}

void TvgVisualObject::SetOpacity(Single Value) {
  // The range is enforced before the comparison, so writing 1.5 to an object that is already at 1
  // changes nothing and repaints nothing.
  Value = std::clamp(Value, 0.0f, 1.0f);
  if (FOpacity == Value) return;
  FOpacity = Value;
  InvalidateOpacity();
  Repaint();
}

void TvgVisualObject::SetRotateAngle(Single Value) {
  // The wrapped angle is compared, so a value that wraps to the present angle causes no
  // recalculation.
  Value = vgWrapAngle(Value);
  if (FRotateAngle == Value) return;
  FRotateAngle = Value;
  RecalcLocalMatrix();
}

void TvgVisualObject::SetClipChildren(bool Value) {
  if (FClipChildren == Value) return;
  FClipChildren = Value;
  // Clipping decides whether the children's rectangles count towards this object's update
  // rectangle, so the cached one no longer holds.
  MarkUpdateRectsStale();
  Repaint();
}

void TvgVisualObject::SetDesignHide(bool v) {
  if (FDesignHide == v) return;
  FDesignHide = v;
  if (InDesign())
    if (TvgVisualObject* p = VisualParent()) p->Repaint();
}

// The padding lies outside the object, in the slot that the parent's AlignOne cuts for it. It is
// therefore the parent that has to lay out again.
void TvgVisualObject::PaddingChanged() {
  if (TvgVisualObject* p = VisualParent()) p->Realign();
}

// Writes position and size together, so that the parent and the children are laid out once instead
// of once per value. The first Repaint reports the old area, the last one the new.
void TvgVisualObject::SetBounds(Single X, Single Y, Single AWidth, Single AHeight) {
  Repaint();
  bool sized = false;
  auto fix = [&](Single& v, TvgPosition& scale, bool xAxis) {
    if (v < 0 && InDesign()) {
      v = -v;
      xAxis ? scale.SetX(-scale.X()) : scale.SetY(-scale.Y());
    }
  };
  if (AWidth != FWidth) {
    fix(AWidth, *FScale, true);
    FWidth = AWidth;
    sized = true;
  }
  if (AHeight != FHeight) {
    fix(AHeight, *FScale, false);
    FHeight = AHeight;
    sized = true;
  }
  if (X != FPosition->X() || Y != FPosition->Y()) {
    // The handler is taken off while the point is written, as RecalcLocalMatrix follows anyway
    // once the size is in place too.
    const auto saved = FPosition->OnChange;
    FPosition->OnChange = nullptr;
    FPosition->SetPoint({X, Y});
    FPosition->OnChange = saved;
  }
  RecalcLocalMatrix();
  if (!Loading() && sized) {
    if (TvgVisualObject* p = VisualParent(); p && FAlign != vaNone) p->Realign();
    if (ChildrenCount() > 0) Realign();
  }
  MarkUpdateRectsStale();
  Repaint();
}

// R is given in the object's present local coordinates. The cached matrix is still the old one, so
// the new rotation centre can be carried to the parent's coordinates, and the position is then
// solved from it. Unrotated at 10, 10 with scale 1, R from 5, 0 to 25, 20 has its centre at 15,
// 10, which is 25, 20 in the parent; minus half the size this gives the position 15, 10.
void TvgVisualObject::SetBoundsRect(const TvgRect& R) {
  Repaint();
  FWidth = R.Right - R.Left;
  FHeight = R.Bottom - R.Top;
  TvgPoint p{R.Left + FRotateCenter->X() * FWidth, R.Top + FRotateCenter->Y() * FHeight};
  p = LocalToAbsolute(p);
  if (TvgVisualObject* vp = VisualParent()) p = vp->AbsoluteToLocal(p);
  const auto saved = FPosition->OnChange;
  FPosition->OnChange = nullptr;
  FPosition->SetPoint({p.X - FScale->X() * FRotateCenter->X() * FWidth,
                       p.Y - FScale->Y() * FRotateCenter->Y() * FHeight});
  FPosition->OnChange = saved;
  const auto savedS = FScale->OnChange;
  FScale->OnChange = nullptr;
  // Size and scale change sign together. Their product stays the same, so the position computed
  // just above still holds.
  if (FWidth < 0) {
    FWidth = -FWidth;
    FScale->SetX(-FScale->X());
  }
  if (FHeight < 0) {
    FHeight = -FHeight;
    FScale->SetY(-FScale->Y());
  }
  FScale->OnChange = savedS;
  RecalcLocalMatrix();
  Realign();
}

// The reference sizes follow at once, so the next Realign sees no growth, and no layout or repaint
// is started from here.
void TvgVisualObject::SetSizeWithoutChange(Single AWidth, Single AHeight) {
  FWidth = FLastWidth = AWidth;
  FHeight = FLastHeight = AHeight;
}

// The walk starts with the object itself, so its own flag counts as well. Non-visual ancestors are
// passed over.
bool TvgVisualObject::CheckParentVisible() const {
  for (const TvgObject* o = this; o; o = o->Parent())
    if (const TvgVisualObject* v = o->Visual(); v && !v->FVisible) return false;
  return true;
}

// The calls nest by counting, and the whole subtree is counted along. While the count is above
// zero, neither Realign nor Repaint does anything for the object.
void TvgVisualObject::BeginUpdate() {
  ++FUpdating;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual()) c->BeginUpdate();
}

// The children are released before this object, so their pending layouts run first and this
// object's Realign then comes last.
void TvgVisualObject::EndUpdate() {
  --FUpdating;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual()) c->EndUpdate();
  if (FUpdating == 0) Realign();
}

void TvgVisualObject::Lock() {
  SetLocked(true);
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual()) c->Lock();
}

// ---- Tab order ---------------------------------------------------------------------------

int TvgVisualObject::TabOrder() const {
  // The order is not a stored number but the place in the parent's tab list; -1 means no visual
  // parent or no entry there.
  const TvgVisualObject* p = VisualParent();
  if (!p) return -1;
  auto it = std::find(p->FTabList.begin(), p->FTabList.end(), this);
  return it == p->FTabList.end() ? -1 : static_cast<int>(it - p->FTabList.begin());
}

// While loading, the number is only stored, because siblings may still be absent; the parent's
// Loaded sorts by it. Afterwards the entry is moved within the parent's list directly.
void TvgVisualObject::SetTabOrder(int Value) {
  if (Loading()) {
    FTabOrder = static_cast<std::int16_t>(std::clamp(Value, -32768, 32767));
    return;
  }
  TvgVisualObject* p = VisualParent();
  if (!p) return;
  auto& list = p->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  // The upper bound is the last index of the full list. After the erase below, that index equals
  // the list's size, so inserting there appends.
  Value = std::clamp(Value, 0, static_cast<int>(list.size()) - 1);
  list.erase(it);
  list.insert(list.begin() + Value, this);
}

// Each entry is followed directly by its own subtree, so Tab goes through a container's contents
// before it reaches the container's next sibling.
void TvgVisualObject::GetTabOrderList(std::vector<TvgVisualObject*>& List, bool AChildren) {
  for (TvgVisualObject* e : FTabList) {
    List.push_back(e);
    if (AChildren) e->GetTabOrderList(List, true);
  }
}

// Flattens the tab lists below root and searches from the focused entry for the next one that is
// visible through all its parents, focusable and enabled. Returns null when there is none or when
// the focused object is the only candidate.
TvgVisualObject* vgNextTabStop(TvgVisualObject* root, TvgVisualObject* focused, bool backwards) {
  if (!root) return nullptr;
  std::vector<TvgVisualObject*> list;
  root->GetTabOrderList(list, true);
  auto eligible = [](TvgVisualObject* e) {
    return e->CheckParentVisible() && e->CanFocused() && e->AbsoluteEnabled();
  };
  const int n = static_cast<int>(list.size());
  int f = -1;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<std::size_t>(i)] == focused) f = i;
  // Walk the list once round, starting next to the focused entry (or at an
  // end when nothing is focused), so every count of entries behaves alike.
  for (int k = 1; k <= n; ++k) {
    // With four entries and the last one focused, forwards gives (3 + 1) % 4 = 0. Backwards from
    // the first, (0 - 1) % 4 is -1 in C++, and the added n makes it 3. At k = n the walk is back
    // at the focused entry, which is why that case returns null below.
    int i;
    if (!backwards) i = f < 0 ? k - 1 : (f + k) % n;
    else i = f < 0 ? n - k : ((f - k) % n + n) % n;
    TvgVisualObject* e = list[static_cast<std::size_t>(i)];
    if (eligible(e)) return e == focused ? nullptr : e;
  }
  return nullptr;
}

// ---- Alignment ---------------------------------------------------------------------------

void TvgVisualObject::Realign() {
  if (Destroying()) return;
  // An object collapsed to almost nothing is not laid out, and its reference size stays as it was.
  // A width going from 100 to 0 and then to 200 thus still scales vaScale children by 200 / 100 =
  // 2, where 0 as reference would have lost the ratio.
  if ((FWidth > -2 && FWidth < 2) || (FHeight > -2 && FHeight < 2)) return;
  if (FDisableDefaultAlign || FDisableAlign || FUpdating > 0) return;
  // Children may not be complete yet, so only the size is noted; growth is measured from here on.
  if (Loading()) {
    FLastWidth = FWidth;
    FLastHeight = FHeight;
    return;
  }
  if ((FWidth != FLastWidth || FHeight != FLastHeight) && FHasEffect) UpdateEffects();
  if (!FNeedAlign || ChildrenCount() == 0) return;
  // Resizing a child can call its parent's Realign again. The flag stops that recursion, and the
  // guard clears it on every way out, exceptions included.
  FDisableAlign = true;
  struct Guard {
    TvgVisualObject* self;
    ~Guard() { self->FDisableAlign = false; }
  } guard{this};
  // The area still free, starting as the object less its margins. AlignOne cuts a piece off for
  // each edge-aligned child.
  TvgRect AR = FMargins->MarginRect({0, 0, FWidth, FHeight});
  // The order of the passes decides who gets the corners, since earlier kinds cut from the larger
  // area. In 100 by 100, a vaMostLeft child 20 wide comes first, so a vaTop child spans only 20 to
  // 100; a vaLeft child comes after vaTop and starts below it. vaNone and vaTopLeft are missing
  // because such children stay where they are.
  static constexpr TvgAlign kOrder[] = {vaMostTop,   vaMostBottom, vaMostLeft, vaMostRight,  vaTop,
                                        vaBottom,    vaLeft,       vaRight,    vaClient,     vaHorizontal,
                                        vaVertical,  vaContents,   vaCenter,   vaHorzCenter, vaVertCenter,
                                        vaScale,     vaFit,        vaFitLeft,  vaFitRight,   vaTopRight,
                                        vaBottomLeft, vaBottomRight};
  std::vector<TvgVisualObject*> sorted;
  for (TvgAlign K : kOrder) {
    sorted.clear();
    for (int i = 0; i < ChildrenCount(); ++i) {
      TvgVisualObject* c = Children(i)->Visual();
      if (!c || !c->FVisible || c->FAlign != K) continue;
      // Tells whether c goes in front of E, nearer to the shared edge. For right and bottom the
      // far edges are compared, so with right edges at 100 and 80 the child at 100 is placed
      // first. On a tie, top and left keep the child order, while right and bottom put the later
      // child in front.
      auto before = [&](TvgVisualObject* E) {
        switch (K) {
          case vaTop:
          case vaMostTop: return c->FPosition->Y() < E->FPosition->Y();
          case vaLeft:
          case vaMostLeft: return c->FPosition->X() < E->FPosition->X();
          case vaRight:
          case vaMostRight: return E->FPosition->X() + E->FWidth <= c->FPosition->X() + c->FWidth;
          case vaBottom:
          case vaMostBottom: return E->FPosition->Y() + E->FHeight <= c->FPosition->Y() + c->FHeight;
          default: return false;
        }
      };
      auto at = std::find_if(sorted.begin(), sorted.end(), before);
      sorted.insert(at, c);
    }
    for (TvgVisualObject* c : sorted) AlignOne(c, K, AR);
  }
  // Updated only after all children are placed, because the anchored and the scaled kinds compare
  // the present size with the last one.
  FLastWidth = FWidth;
  FLastHeight = FHeight;
  Repaint();
}

// Places one child in a slot of W by H that includes its padding, and cuts that slot from AR. A
// vaTop child 20 high with padding 5 above and below takes H = 30: AR.Top moves down by 30, the
// child sits 5 below the old top and keeps 30 - 10 = 20 as its height.
void TvgVisualObject::AlignOne(TvgVisualObject* C, TvgAlign K, TvgRect& AR) {
  TvgBounds& P = *C->FPadding;
  const bool corner = K == vaTopLeft || K == vaTopRight || K == vaBottomLeft || K == vaBottomRight;
  Single W = AR.Right - AR.Left;
  // Kinds that keep their own width use it plus the padding, the others span the free area. The
  // own width also serves when earlier children have used up more than there was and W is
  // negative.
  if (W < 0 || corner || K == vaLeft || K == vaRight || K == vaMostLeft || K == vaMostRight || K == vaVertical)
    W = C->FWidth + P.Left() + P.Right();
  Single H = AR.Bottom - AR.Top;
  if (H < 0 || corner || K == vaTop || K == vaBottom || K == vaMostTop || K == vaMostBottom || K == vaHorizontal)
    H = C->FHeight + P.Top() + P.Bottom();
  Single X = AR.Left, Y = AR.Top;
  if (K == vaVertical) X = C->FPosition->X() + P.Left();
  if (K == vaHorizontal) Y = C->FPosition->Y() + P.Top();

  // Moves the child with its change handler taken off. Callers follow with RecalcLocalMatrix when
  // the size is set as well, so the matrix is built once and from final values.
  auto setPos = [C](Single x, Single y) {
    const auto saved = C->FPosition->OnChange;
    C->FPosition->OnChange = nullptr;
    C->FPosition->SetPoint({x, y});
    C->FPosition->OnChange = saved;
  };
  switch (K) {
    case vaTopRight:
      // The child keeps its distance from the right edge: when the object grows from 100 to 130, X
      // rises by 30. The position handler is active here and rebuilds the matrix, so the case can
      // return directly.
      C->FPosition->SetX(C->FPosition->X() + FWidth - FLastWidth);
      return;
    case vaBottomLeft:
      C->FPosition->SetY(C->FPosition->Y() + FHeight - FLastHeight);
      return;
    case vaBottomRight:
      C->FPosition->SetPoint({C->FPosition->X() + FWidth - FLastWidth, C->FPosition->Y() + FHeight - FLastHeight});
      return;
    case vaTop:
    case vaMostTop: AR.Top += H; break;
    case vaLeft:
    case vaMostLeft: AR.Left += W; break;
    case vaRight:
    case vaMostRight:
      AR.Right -= W;
      X = AR.Right;
      break;
    case vaBottom:
    case vaMostBottom:
      AR.Bottom -= H;
      Y = AR.Bottom;
      break;
    case vaContents:
      // Fills the whole object less the child's padding. It ignores both the margins and the space
      // other children have taken, and leaves AR alone.
      setPos(P.Left(), P.Top());
      C->FWidth = FWidth - P.Left() - P.Right();
      C->FHeight = FHeight - P.Top() - P.Bottom();
      C->RecalcLocalMatrix();
      C->Realign();
      return;
    case vaCenter:
    case vaHorzCenter:
    case vaVertCenter:
      // vaCenter passes through both blocks and keeps its size. vaHorzCenter takes only the first,
      // so it spans the free height, and vaVertCenter only the second, so it spans the free width.
      // The offset is cut to a whole number: 101 free and a width of 20 give 81 * 0.5 = 40.5,
      // hence 40.
      if (K != vaVertCenter) {
        X = AR.Left + std::trunc((W - (C->FWidth + P.Left() + P.Right())) * 0.5f);
        W = C->FWidth + P.Left() + P.Right();
      }
      if (K != vaHorzCenter) {
        Y = AR.Top + std::trunc((H - (C->FHeight + P.Top() + P.Bottom())) * 0.5f);
        H = C->FHeight + P.Top() + P.Bottom();
      }
      break;
    case vaFit:
    case vaFitLeft:
    case vaFitRight: {
      // The frame is the object less its margins, not what is left in AR, so children placed
      // earlier do not shrink it. R is the child together with its padding.
      const TvgRect B{FMargins->Left(), FMargins->Top(), FWidth - FMargins->Right(), FHeight - FMargins->Bottom()};
      TvgRect R{C->FPosition->X() - P.Left(), C->FPosition->Y() - P.Top(),
                C->FPosition->X() + C->FWidth + P.Right(), C->FPosition->Y() + C->FHeight + P.Bottom()};
      const Single ratio = vgRectFitIn(R, B);
      // Dividing by a ratio below 1 enlarges the rectangle: 0.5 doubles every edge. This moves the
      // rectangle as well, so it is centred in the frame again afterwards.
      if (ratio < 1) {
        R = {R.Left / ratio, R.Top / ratio, R.Right / ratio, R.Bottom / ratio};
        R = vgRectCenterIn(R, B);
      }
      if (K == vaFitLeft) R = vgRectShift(R, B.Left - R.Left, 0);
      if (K == vaFitRight) R = vgRectShift(R, B.Right - R.Right, 0);
      setPos(R.Left + P.Left(), R.Top + P.Top());
      C->FWidth = vgRectWidthOf(R) - P.Left() - P.Right();
      C->FHeight = vgRectHeightOf(R) - P.Top() - P.Bottom();
      C->RecalcLocalMatrix();
      C->Realign();
      return;
    }
    case vaScale:
      // Position and size follow the object's growth: from 100 to 150 wide, a child at X 10 with
      // width 20 goes to 15 and 30. The check keeps zero out of the divisor and out of the factor,
      // which would collapse the child for good.
      if (FLastWidth > 0 && FLastHeight > 0 && FWidth > 0 && FHeight > 0) {
        const Single sx = FWidth / FLastWidth, sy = FHeight / FLastHeight;
        setPos(C->FPosition->X() * sx, C->FPosition->Y() * sy);
        C->FWidth *= sx;
        C->FHeight *= sy;
        C->RecalcLocalMatrix();
        C->Realign();
      }
      return;
    default: break;
  }
  setPos(X + P.Left(), Y + P.Top());
  const Single nw = W - P.Left() - P.Right(), nh = H - P.Top() - P.Bottom();
  // An unchanged size needs no new layout inside the child, which spares the walk through its
  // subtree.
  if (nw != C->FWidth || nh != C->FHeight) {
    C->FWidth = nw;
    C->FHeight = nh;
    C->Realign();
  }
  C->RecalcLocalMatrix();
  // A child that kept its own size gives the difference back.
  const Single dw = W - (C->FWidth + P.Left() + P.Right());
  // Computed after the child's own Realign, which may have changed its size again. Any difference
  // here means that the slot and the child no longer match.
  const Single dh = H - (C->FHeight + P.Top() + P.Bottom());
  if (dw == 0 && dh == 0) return;
  switch (K) {
    case vaTop: AR.Top -= dh; break;
    case vaLeft: AR.Left -= dw; break;
    case vaRight: AR.Right += dw; break;
    case vaBottom: AR.Bottom += dh; break;
    case vaClient:
      AR.Right += dw;
      AR.Bottom += dh;
      break;
    default: break;
  }
}

// ---- Position formulas -------------------------------------------------------------------

void TvgVisualObject::Resize() {
  // The formulas move the object at run time only; in the designer CalcRect takes this part.
  if (FsPositionActive && Scene() && !InDesign()) {
    const Integer W = OwnerWidth(), H = OwnerHeight();
    // All four edges first: a fault in any formula leaves the geometry as it was.
    const Integer L = GetFormulValue(FsLeft, W, H);
    const Integer T = GetFormulValue(FsTop, W, H);
    const Integer R = GetFormulValue(FsRight, W, H);
    const Integer B = GetFormulValue(FsBottom, W, H);
    SetDispRect({L, T, R, B});
  }
  // Runs after this object's own geometry is set, because the children's formulas read their
  // parent's new width and height. Children without a name are left out together with their
  // subtrees.
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual(); c && !c->Name().empty()) c->Resize();
}

// The designer's counterpart of Resize. After applying the formulas it writes them anew from the
// resulting geometry.
void TvgVisualObject::CalcRect() {
  if (FsPositionActive && Scene() && InDesign()) {
    const Integer W = OwnerWidth(), H = OwnerHeight();
    const Integer L = GetFormulValue(FsLeft, W, H);
    const Integer T = GetFormulValue(FsTop, W, H);
    const Integer R = GetFormulValue(FsRight, W, H);
    const Integer B = GetFormulValue(FsBottom, W, H);
    SetDispRect({L, T, R, B});
    Makev4AlignStr();
  }
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual(); c && !c->Name().empty()) c->CalcRect();
}

// Turns the present geometry into formulas for the chosen anchoring. It does nothing at run time
// or while a design loads, where it would overwrite the formulas just read.
void TvgVisualObject::Makev4AlignStr() {
  if (!Scene() || !Scene()->GetDesignTime() || Scene()->GetIsDesignLoading() || !FsPositionActive) return;
  const Integer L = Left(), T = Top(), R = Right(), B = Bottom();
  const Integer OW = OwnerWidth(), OH = OwnerHeight();
  const Integer Wd = Width2(), Ht = Height2();
  auto d = [](Integer v) { return std::to_string(v); };
  // Formats with up to two numbers. A format with a single %d ignores the second argument, which
  // is why callers pass 0 there. Two ints of at most 11 characters plus the few fixed ones fit the
  // buffer.
  auto f = [](const char* fmt, Integer a, Integer b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return AnsiString(buf);
  };
  // W and H stand for the parent's size, so an edge written with them follows the far side. With a
  // parent 300 wide, cpLTR and a right edge at 280 give "W-20": at 400 the right edge is at 380
  // while the left stays, so the object stretches. Under cpRB, left 200 and width 50 give "W-100"
  // and "W-100+50", which at 400 are 300 and 350, so it moves and keeps its width.
  switch (Fv4Align) {
    case cpLT: FsLeft = d(L), FsTop = d(T), FsRight = d(R), FsBottom = d(B); break;
    case cpRT:
      FsLeft = f("W-%d", OW - L, 0), FsTop = d(T), FsRight = f("W-(%d)+(%d)", OW - L, Wd), FsBottom = d(B);
      break;
    case cpLB:
      FsLeft = d(L), FsTop = f("H-%d", OH - T, 0), FsRight = d(R), FsBottom = f("H-%d+%d", OH - T, Ht);
      break;
    case cpRB:
      FsLeft = f("W-%d", OW - L, 0), FsTop = f("H-%d", OH - T, 0), FsRight = f("W-%d+%d", OW - L, Wd),
      FsBottom = f("H-%d+%d", OH - T, Ht);
      break;
    case cpLTR: FsLeft = d(L), FsTop = d(T), FsRight = f("W-%d", OW - R, 0), FsBottom = d(B); break;
    case cpTLB: FsLeft = d(L), FsTop = d(T), FsRight = d(R), FsBottom = f("H-%d+%d", OH - T, Ht); break;
    case cpLBR:
      FsLeft = d(L), FsTop = f("H-%d", OH - T, 0), FsRight = f("W-%d", OW - R, 0),
      FsBottom = f("H-%d+%d", OH - T, Ht);
      break;
    case cpTRB:
      FsLeft = f("W-%d", OW - L, 0), FsTop = d(T), FsRight = f("W-%d", OW - R, 0),
      FsBottom = f("H-%d+%d", OH - T, Ht);
      break;
    case cpLTRB:
      FsLeft = d(L), FsTop = d(T), FsRight = f("W-%d", OW - R, 0), FsBottom = f("H-%d+%d", OH - T, Ht);
      break;
  }
}

// Takes a snapshot of geometry and formulas. The slide animation below reads its end values from
// it, so it has to be taken while the object has its final size.
void TvgVisualObject::InitTags() {
  TagLeft = Left();
  TagTop = Top();
  TagWidth = Width2();
  TagHeight = Height2();
  TagRight = Right();
  TagBottom = Bottom();
  TagsLeft = FsLeft;
  TagsTop = FsTop;
  TagsRight = FsRight;
  TagsBottom = FsBottom;
}

// Grows the object from nothing to the noted size while Top runs from the noted bottom up to the
// noted top. Height and Top change at the same linear rate, so the lower edge stays in place.
void TvgVisualObject::Animate2_Slide_LB_RT(Single Duration, Single ADelay) {
  Animate2_Float("Width", 0, static_cast<Single>(TagWidth), Duration, ADelay, vgAnimationIn, vgInterpolationLinear);
  Animate2_Float("Height", 0, static_cast<Single>(TagHeight), Duration, ADelay, vgAnimationIn,
                 vgInterpolationLinear);
  Animate2_Int("Top", TagBottom, TagTop, Duration, ADelay, vgAnimationIn, vgInterpolationLinear);
}

void TvgVisualObject::Assign2(TvgObject* Source) {
  TvgVisualObject* s = Source ? Source->Visual() : nullptr;
  if (!s || s == this) return;
  SetDispRect(s->DispRect());
  if (s->Parent() != Parent()) SetParent(s->Parent());
  SetsLeft(s->FsLeft);
  SetsTop(s->FsTop);
  SetsRight(s->FsRight);
  SetsBottom(s->FsBottom);
  SetsPositionActive(s->FsPositionActive);
  Setv4Align(s->Fv4Align);
  SetVisible(s->FVisible);
  SetEnabled(s->FEnabled);
  SetRotateAngle(s->FRotateAngle);
  SetLocked(s->FLocked);
  SetOpacity(s->FOpacity);
}

// ---- Update rectangles and repaint -------------------------------------------------------

void TvgVisualObject::MarkUpdateRectsStale() {
  // The children are marked too because their rectangles are cut by clipping ancestors and move
  // along with this object.
  FRecalcUpdateRect = true;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual()) c->MarkUpdateRectsStale();
  // A parent that does not clip grows with a child that reaches outside it.
  TvgVisualObject* p = VisualParent();
  // Ancestors up to and including the first clipping one are marked; further up nothing changes,
  // since that one hides whatever reaches outside it. A child at X 90 with width 20 in a parent
  // 100 wide ends at 110 and so marks the parent.
  if (p && !p->FClipChildren) {
    const Single x = FPosition->X(), y = FPosition->Y();
    if (x < 0 || y < 0 || x + FWidth > p->FWidth || y + FHeight > p->FHeight) {
      for (TvgVisualObject* a = p; a; a = a->VisualParent()) {
        a->FRecalcUpdateRect = true;
        if (a->FClipChildren) break;
      }
    }
  }
}

void TvgVisualObject::RecalcUpdateRect() { MarkUpdateRectsStale(); }

// Gives the absolute area that must be repainted for this object, with its focus margin, effects
// and visible children, and caches it until it is marked stale.
TvgRect TvgVisualObject::GetUpdateRect() {
  if (!FRecalcUpdateRect) return FUpdateRect;
  // Keeps Repaint and Realign quiet while the rectangle is being built; the guard takes the count
  // back on every way out.
  ++FUpdating;
  struct Guard {
    int& n;
    ~Guard() { --n; }
  } guard{FUpdating};
  TvgRect R = GetAbsoluteRect();
  if (Scene() && !Scene()->GetDisableUpdate() && !Loading()) {
    // Cut by every clipping ancestor, since nothing outside them can be seen. The children united
    // further down need no extra cut, as their own rectangles went through the same loop.
    for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent()) {
      if (!p->FClipChildren) continue;
      TvgRect o;
      vgRectOverlap(o, R, p->GetUpdateRect());
      R = o;
    }
    if (FCanFocused && FIsFocused) R = vgRectGrow(R, 5, 5);
    if (FHasEffect && !FClipChildren) R = vgRectUnite(R, TransformedBox(GetEffectsRect(), GetAbsoluteMatrix()));
    if (!FClipChildren) {
      for (int i = 0; i < ChildrenCount(); ++i) {
        TvgVisualObject* c = Children(i)->Visual();
        if (c && c->FVisible) R = vgRectUnite(R, c->GetUpdateRect());
      }
    }
  }
  FUpdateRect = R;
  FRecalcUpdateRect = false;
  return R;
}

// Reports the update rectangle to the scene unless the object cannot be seen or updates are held
// back. In the designer hidden objects still report, except those with DesignHide.
void TvgVisualObject::Repaint() {
  if (!Scene()) return;
  const bool design = InDesign();
  if (!FVisible && !design) return;
  if (design && FDesignHide) return;
  if (Scene()->GetDisableUpdate()) return;
  if (!design && !CheckParentVisible()) return;
  if (FUpdating > 0 || Destroying()) return;
  // Such an effect shows the object through its bitmap instead of Paint, so a repaint has an
  // effect on the screen only if the bitmap is made anew.
  if (HasDisablePaintEffect()) FUpdateEffects = true;
  Scene()->AddUpdateRect(GetUpdateRect());
}

// Ancestors with effects are marked as well, because their bitmaps contain a picture of this
// object.
void TvgVisualObject::UpdateEffects() {
  if (FHasEffect) FUpdateEffects = true;
  for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent())
    if (p->FHasEffect) p->FUpdateEffects = true;
}

// Keeps FHasEffect true while at least one enabled effect is a child, unless effects are switched
// off for this object.
void TvgVisualObject::RecalcHasEffect() {
  FHasEffect = false;
  if (FDisableEffect) return;
  // Asked after every child that leaves, so the few effects among
  // thousands of children are picked out without a cast for each.
  for (int i = 0; i < ChildrenCount() && !FHasEffect; ++i)
    if (TvgObject* c = Children(i); c->AsEffect())
      if (auto* e = dynamic_cast<TvgEffect*>(c); e && e->Enabled()) FHasEffect = true;
  if (FHasEffect) {
    UpdateEffects();
    MarkUpdateRectsStale();
    Repaint();
  }
}

// The local rectangle joined with the area of every enabled effect, so that a shadow-like effect
// reaching outside the object is repainted too.
TvgRect TvgVisualObject::GetEffectsRect() {
  TvgRect r = GetLocalRect();
  for (int i = 0; i < ChildrenCount(); ++i)
    if (auto* e = dynamic_cast<TvgEffect*>(Children(i)); e && e->Enabled()) r = vgRectUnite(r, e->GetRect(GetLocalRect()));
  return r;
}

// Effects are never visual objects: the cheap flag skips the cast for the
// visual children (a list's thousands of items).
bool TvgVisualObject::HasDisablePaintEffect() const {
  for (int i = 0; i < ChildrenCount(); ++i) {
    if (Children(i)->IsVisual()) continue;
    if (auto* e = dynamic_cast<TvgEffect*>(Children(i)); e && e->Enabled() && e->DisablePaint) return true;
  }
  return false;
}

bool TvgVisualObject::HasAfterPaintEffect() const {
  for (int i = 0; i < ChildrenCount(); ++i) {
    if (Children(i)->IsVisual()) continue;
    if (auto* e = dynamic_cast<TvgEffect*>(Children(i)); e && e->Enabled() && e->AfterPaint) return true;
  }
  return false;
}

// Computed afresh on each call and without regard to clipping ancestors, unlike GetUpdateRect. It
// visits the whole visible subtree down to clipping objects, so it is costly for large trees.
TvgRect TvgVisualObject::SubtreeBounds() {
  TvgRect r = GetAbsoluteRect();
  if (FClipChildren) return r;
  for (int i = 0; i < ChildrenCount(); ++i) {
    TvgVisualObject* c = Children(i)->Visual();
    if (c && c->FVisible) r = vgRectUnite(r, c->SubtreeBounds());
  }
  return r;
}

// The borrowed canvas wins, which is how PaintTo redirects a subtree without the scene knowing.
TvgCanvas* TvgVisualObject::Canvas() const {
  if (FTempCanvas) return FTempCanvas;
  return Scene() ? Scene()->GetCanvas() : nullptr;
}

void TvgVisualObject::SetTempCanvasTree(TvgCanvas* c) {
  FTempCanvas = c;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* v = Children(i)->Visual()) v->SetTempCanvasTree(c);
}

void TvgVisualObject::SetInPaintToTree(bool v) {
  FInPaintTo = v;
  for (int i = 0; i < ChildrenCount(); ++i)
    if (TvgVisualObject* c = Children(i)->Visual()) c->SetInPaintToTree(v);
}

// ---- Painting ----------------------------------------------------------------------------

void TvgVisualObject::PaintChildren() {
  if (!Scene() || ChildrenCount() == 0) return;
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  const bool design = InDesign();
  for (int i = 0; i < ChildrenCount(); ++i) {
    PrefetchChildren(i);
    PaintChildAt(i, cv, design);
  }
}

void TvgVisualObject::PrefetchChildren(int Index) const {
  // Two stages: the object's head is fetched four children ahead, so that reading it two children
  // ahead does not wait for memory. Both rely on Children giving null past the end.
  if (const TvgObject* o = Children(Index + 4)) o->PrefetchHead();
  if (const TvgObject* o = Children(Index + 2))
    if (const TvgVisualObject* v = o->Visual()) v->PrefetchPaintState();
}

void TvgVisualObject::PrefetchPaintState() const {
  // The painting state leads the object's fields: from its matrix to its
  // paint handlers.
  __builtin_prefetch(&FAbsoluteMatrix);
  __builtin_prefetch(&FPlainChildrenAt);
  __builtin_prefetch(&OnBeforePaint);
}

// One pass over the children answers both questions the painting asks of
// them: whether an enabled effect forbids painting this object
// (HasDisablePaintEffect), and which visual child, the first one, clips
// itself out of it. A chip layer holds thousands of children, so a second
// pass over them costs a cache miss per chip.
TvgVisualObject* TvgVisualObject::PaintClipChild(bool& PaintDisabled) {
  PaintDisabled = false;
  // The last pass found neither an effect nor a clipping child, and none has been added since, so
  // the answer still holds. Removing a child cannot make it wrong.
  if (ChildrenCount() == 0 || (FPlainChildren && FPlainChildrenAt == ChildrenAdded())) return nullptr;
  TvgVisualObject* Q = nullptr;
  bool plain = true;
  for (int k = 0; k < ChildrenCount(); ++k) {
    if (const TvgObject* ahead = Children(k + 8)) ahead->PrefetchHead();
    if (const TvgObject* ahead = Children(k + 4))
      if (const TvgVisualObject* v = ahead->Visual()) __builtin_prefetch(&v->FClipParent);
    TvgObject* o = Children(k);
    if (TvgVisualObject* q = o->Visual()) {
      if (!Q && q->FClipParent) Q = q;
      continue;
    }
    // A non-visual child may be an effect that is enabled later, so its mere presence keeps the
    // result from being remembered.
    plain = false;
    if (auto* e = dynamic_cast<TvgEffect*>(o); e && e->Enabled() && e->DisablePaint) {
      PaintDisabled = true;
      break;
    }
  }
  FPlainChildren = plain && !Q;
  FPlainChildrenAt = ChildrenAdded();
  return Q;
}

void TvgVisualObject::SetClipParent(bool v) {
  FClipParent = v;
  // Changing the flag does not alter the count of added children, so the parent's remembered
  // answer has to be dropped by hand.
  if (TvgVisualObject* p = VisualParent(); v && p) p->FPlainChildren = false;
}

// Draws one child in a fixed order: clip, BeforePaint, effect below, own painting, its children,
// OnPaint, AfterPaint, drag highlight, and last an effect above. Children without area, or outside
// every part to be painted, are passed over.
void TvgVisualObject::PaintChildAt(int Index, TvgCanvas* cv, bool design) {
  TvgVisualObject* C = Children(Index)->Visual();
  if (!C) return;
  // In the designer hidden children are drawn as well, so that they can be worked on, except
  // locked ones.
  if (!C->FVisible && !(design && !C->FLocked)) return;
  if (design && C->FDesignHide) return;
  const TvgRect ur = C->GetUpdateRect();
  if (vgRectWidthOf(ur) == 0 || vgRectHeightOf(ur) == 0) return;
  if (C->Scene() != Scene()) C->BindScene(Scene());
  if (FClipChildren && !vgRectsTouch(ur, GetUpdateRect())) return;

  bool paint = design || FInPaintTo;
  if (!paint) {
    // The child's own update rectangle first: when it meets a part to
    // paint, so does anything that holds it, and the walk of the child's
    // subtree (a table holds thousands of chips) is not needed.
    const int n = Scene()->GetUpdateRectsCount();
    for (int k = 0; k < n && !paint; ++k) paint = vgRectsTouch(Scene()->GetUpdateRect(k), ur);
    if (!paint) {
      // The second test covers descendants that reach outside the child's own update rectangle; it
      // runs only when the cheap test has failed.
      const TvgRect area = vgRectUnite(ur, C->SubtreeBounds());
      for (int k = 0; k < n && !paint; ++k) paint = vgRectsTouch(Scene()->GetUpdateRect(k), area);
    }
  }
  if (paint) {
    std::uint32_t clipState = 0;
    const bool clipped = FClipChildren && C->FCanClipped;
    if (clipped) {
      clipState = cv->SaveCanvas();
      // Clip rectangles are given in the current matrix's coordinates, so this object's matrix
      // must be set before its clip, and the child's matrix comes after.
      cv->SetMatrix(GetAbsoluteMatrix());
      cv->IntersectClipRect(GetClipRect());
    }
    cv->SetMatrix(C->GetAbsoluteMatrix());
    C->BeforePaint();
    if (C->FHasEffect && !C->HasAfterPaintEffect()) {
      C->ApplyEffect();
      // ApplyEffect works with matrices of its own, so the child's is set again before it paints.
      cv->SetMatrix(C->GetAbsoluteMatrix());
    }
    bool paintDisabled = false;
    TvgVisualObject* Q = C->PaintClipChild(paintDisabled);
    if (!paintDisabled) {
      std::uint32_t qState = 0;
      if (Q) {
        // Cuts Q's rectangle out of the child's own painting, so the child leaves a hole where Q
        // will be drawn. The state is restored before PaintChildren, otherwise Q itself would be
        // cut away.
        qState = cv->SaveCanvas();
        cv->SetMatrix(Q->GetAbsoluteMatrix());
        cv->ExcludeClipRect(Q->GetLocalRect());
        cv->SetMatrix(C->GetAbsoluteMatrix());
      }
      if (C->FClipChildren) {
        // This clip covers only the child's own Paint. Its children are clipped one by one in
        // their own PaintChildAt, where CanClipped can exempt them.
        const std::uint32_t s = cv->SaveCanvas();
        cv->IntersectClipRect(C->GetClipRect());
        if (C->OnBeforePaint) {
          C->OnBeforePaint(C, cv, C->GetLocalRect());
          // The handler may have changed the canvas matrix, so it is set again before Paint.
          cv->SetMatrix(C->GetAbsoluteMatrix());
        }
        C->Paint();
        cv->RestoreCanvas(s);
      } else {
        if (C->OnBeforePaint) {
          C->OnBeforePaint(C, cv, C->GetLocalRect());
          cv->SetMatrix(C->GetAbsoluteMatrix());
        }
        C->Paint();
      }
      if (Q) cv->RestoreCanvas(qState);
      C->PaintChildren();
      if (C->OnPaint) {
        cv->SetMatrix(C->GetAbsoluteMatrix());
        C->OnPaint(C, cv, C->GetLocalRect());
      }
    }
    C->AfterPaint();
    if (C->FIsDragOver && !C->FDragDisableHighlight) {
      cv->SetMatrix(C->GetAbsoluteMatrix());
      cv->Stroke()->SetStyle(vgBrushSolid);
      cv->Stroke()->SetSolidColor(0xB2005ACCu);
      cv->SetStrokeThickness(3);
      cv->SetStrokeCap(vgCapFlat);
      cv->SetStrokeJoin(vgJoinMiter);
      cv->SetStrokeDash(vgDashSolid);
      const TvgRect lr = C->GetLocalRect();
      cv->DrawRect(vgRectGrow(lr, -1, -1), 0, 0, TvgCorners{}, 1);
    }
    if (clipped) cv->RestoreCanvas(clipState);
  }
  // Drawn after the clip of the parent has been lifted and on top of the child and its whole
  // subtree.
  if (C->FHasEffect && C->HasAfterPaintEffect()) {
    cv->SetMatrix(C->GetAbsoluteMatrix());
    C->ApplyEffect();
  }
}

// Renders the object into a cached bitmap, lets the effect work on it and draws the result. While
// nothing has marked the bitmap stale, it is only drawn again.
void TvgVisualObject::ApplyEffect() {
  if (ChildrenCount() == 0 || !Scene() || FDisableEffect || !FHasEffect) return;
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  const std::uint32_t state = cv->SaveCanvas();
  // The bitmap is made in the absolute scale so that it is not stretched when drawn: an effect
  // area of 120 by 60 at scale 2 needs a bitmap of 240 by 120.
  const TvgPoint sc = GetAbsoluteScale();
  auto drawBitmap = [&](const TvgRect& E) {
    cv->SetMatrix(GetAbsoluteMatrix());
    cv->DrawBitmap(FEffectBitmap.get(), {0, 0, static_cast<Single>(FEffectBitmap->Width()),
                                         static_cast<Single>(FEffectBitmap->Height())},
                   E, GetAbsoluteOpacity(), FRotateAngle == 0);
  };
  try {
    for (int i = 0; i < ChildrenCount(); ++i) {
      auto* e = dynamic_cast<TvgEffect*>(Children(i));
      if (!e || !e->Enabled()) continue;
      TvgRect E = e->GetRect(GetLocalRect());
      if (FUpdateEffects || !FEffectBitmap) {
        E = vgRectScale(E, sc.X, sc.Y);
        const int bw = vgTruncInt(vgRectWidthOf(E));
        const int bh = vgTruncInt(vgRectHeightOf(E));
        if (bw <= 0 || bh <= 0) continue;
        if (!FEffectBitmap) FEffectBitmap = std::make_unique<TvgBitmap>(bw, bh);
        else if (FEffectBitmap->Width() != bw || FEffectBitmap->Height() != bh) FEffectBitmap->SetSize(bw, bh);
        TvgCanvas* bc = FEffectBitmap->Canvas();
        const std::uint32_t bs = bc->SaveCanvas();
        if (bc->BeginScene()) {
          bc->Clear(0);
          bc->SetMatrix(vgIdentityMatrix);
          const TvgPoint off = e->GetOffset();
          // The offset is where the object lies inside the effect's area. PaintTo draws the object
          // without its own effects, so this does not call itself again.
          PaintTo(bc, vgRectScale({off.X, off.Y, off.X + FWidth, off.Y + FHeight}, sc.X, sc.Y), Parent());
          bc->EndScene();
        }
        bc->RestoreCanvas(bs);
        e->ProcessEffect(bc, FEffectBitmap.get(), sc.X);
        // Back to local units, because drawBitmap draws under the absolute matrix, which applies
        // the scale once more.
        E = vgRectScale(E, 1 / sc.X, 1 / sc.Y);
        drawBitmap(E);
        // Cleared only after PaintTo, whose RecalcLocalMatrix calls set the flag again through
        // UpdateEffects.
        FUpdateEffects = false;
      } else {
        drawBitmap(E);
      }
    }
  } catch (...) {
    // The canvas state is given back on a failure as well, and the exception goes on to the
    // caller.
    cv->RestoreCanvas(state);
    throw;
  }
  cv->RestoreCanvas(state);
}

// Paints the object and its subtree to another canvas, fitted into ARect. It really moves the
// object: parent, position, scale and angle are changed for the time of the painting, and restore
// puts them back, also after an exception.
void TvgVisualObject::PaintTo(TvgCanvas* ACanvas, const TvgRect& ARect, TvgObject* AParent) {
  // A zero width or height would be a divisor in the scale computed below.
  if (!Scene() || !ACanvas || FWidth * FHeight == 0) return;
  IvgScene* scene = Scene();
  const bool savedDisable = scene->GetDisableUpdate();
  // The moves below would otherwise report areas to the scene although nothing changes on the
  // screen.
  scene->SetDisableUpdate(true);
  const bool savedAlign = FDisableAlign;
  FDisableAlign = true;
  SetInPaintToTree(true);
  TvgCanvas* savedTemp = FTempCanvas;
  SetTempCanvasTree(ACanvas);
  const std::uint32_t cs = ACanvas->SaveCanvas();

  const TvgPoint savedPos = FPosition->Point(), savedScale{FScale->X(), FScale->Y()};
  TvgObject* savedParent = Parent();
  // The index is kept because the children's order is the drawing order; adding the object back
  // would leave it on top of its siblings.
  const int savedIndex = Index();
  const Single savedAngle = FRotateAngle;
  // Changes the parent only if it differs. An index below 0 leaves the object at the place
  // AddObject gives it.
  auto moveTo = [this](TvgObject* p, int index) {
    if (Parent() == p) return;
    // Moved between parents without realigning or repainting either.
    if (Parent()) TvgObject::Parent()->RemoveObject(this);
    if (p) {
      p->AddObject(this);
      if (index >= 0) SetIndex(index);
    }
  };
  auto restore = [&] {
    FRotateAngle = savedAngle;
    // Both handlers are off so that the matrix is not rebuilt from half-restored values;
    // RecalcLocalMatrix follows once everything is back.
    FPosition->OnChange = nullptr;
    FScale->OnChange = nullptr;
    FPosition->SetPoint(savedPos);
    FScale->SetPoint(savedScale);
    auto matrixChanged = [this](TPersistent*) { RecalcLocalMatrix(); };
    FPosition->OnChange = matrixChanged;
    FScale->OnChange = matrixChanged;
    moveTo(savedParent, savedIndex);
    // RemoveObject unbinds what it removes, so after moving back the scene may have to be set
    // again.
    if (Scene() != scene) BindScene(scene);
    RecalcLocalMatrix();
    MarkUpdateRectsStale();
    InvalidateAbsoluteMatrix();
    InvalidateOpacity();
    InvalidateEnabled();
    SetInPaintToTree(false);
    FDisableAlign = savedAlign;
    ACanvas->RestoreCanvas(cs);
    SetTempCanvasTree(savedTemp);
    // Last, so that none of the steps above reports an update.
    scene->SetDisableUpdate(savedDisable);
  };
  try {
    moveTo(AParent, -1);
    if (Scene() != scene) BindScene(scene);
    // Set a second time because leaving the old parent through RemoveObject clears the borrowed
    // canvas from the subtree.
    SetTempCanvasTree(ACanvas);
    FPosition->OnChange = nullptr;
    FScale->OnChange = nullptr;
    FPosition->SetPoint({ARect.Left, ARect.Top});
    // An object of 100 by 50 drawn into 200 by 100 gets the scale 2, 2, whatever its own scale
    // was; with the angle at 0 it then fills ARect exactly.
    FScale->SetPoint({vgRectWidthOf(ARect) / FWidth, vgRectHeightOf(ARect) / FHeight});
    FRotateAngle = 0;
    RecalcLocalMatrix();
    ACanvas->SetMatrix(GetAbsoluteMatrix());
    BeforePaint();
    Paint();
    AfterPaint();
    PaintChildren();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Paints the object without a parent, so the ancestors' matrix and opacity do not enter the
// picture. With no size the result is an empty bitmap, not null.
std::unique_ptr<TvgBitmap> TvgVisualObject::MakeScreenshot() {
  auto bmp = std::make_unique<TvgBitmap>(RoundI(FWidth), RoundI(FHeight));
  if (bmp->IsEmpty()) return bmp;
  bmp->Clear(0);
  TvgCanvas* c = bmp->Canvas();
  if (c->BeginScene()) {
    PaintTo(c, {0, 0, static_cast<Single>(bmp->Width()), static_cast<Single>(bmp->Height())}, nullptr);
    c->EndScene();
  }
  return bmp;
}

// ---- Caret -------------------------------------------------------------------------------

namespace {
// The caret: a solid rectangle without stroke.
class TvgCaretRect : public TvgVisualObject {
 public:
  using TvgVisualObject::TvgVisualObject;
  void Paint() override {
    TvgCanvas* cv = Canvas();
    if (!cv) return;
    cv->Fill()->SetSolidColor(Color);
    cv->FillRect(LocalRect(), 0, 0, TvgCorners{}, AbsoluteOpacity());
  }
  TvgColor Color = 0xFF0000FFu;
};

// Finds the blinking by the binding name that MakeCaret gives it; null when the caret was made
// without animation.
TvgObject* CaretAnimation(TvgObject* caret) {
  for (int i = 0; i < caret->ChildrenCount(); ++i) {
    TvgObject* c = caret->Children(i);
    if (c->AsAnimation() && c->BindingName() == "caret") return c;
  }
  return nullptr;
}
}  // namespace

// Makes the caret on first use; further calls do nothing. It starts hidden and takes no hits, so
// clicks on it reach the object behind.
void TvgVisualObject::MakeCaret() {
  if (FCaret) return;
  auto* c = new TvgCaretRect(this);
  c->SetStored(false);
  c->SetHitTest(false);
  c->SetLocked(true);
  // The fields are written directly because the caret has no scene or parent yet and needs no
  // repaint or layout.
  c->FVisible = false;
  c->FWidth = 3;
  c->FHeight = 20;
  AddObject(c);
  FCaret = c;
  if (Scene() && Scene()->GetAnimatedCaret()) {
    // The blinking: opacity 1 to 0 in 0.1 s, reversing and looping.
    const TvgClassInfo* info = vgFindClass("TvgFloatAnimation");
    // Owned here until it proves to be an animation, so anything else that was created is freed on
    // the way out. After release the caret is its parent.
    std::unique_ptr<TComponent> made(info ? info->Create(c) : nullptr);
    auto* a = dynamic_cast<TvgObject*>(made.get());
    if (a && a->AsAnimation()) {
      made.release();
      c->AddObject(a);
      a->SetBindingName("caret");
      vgSetPropValue(*a, "PropertyName", TvgValue::OfString(u"Opacity"));
      vgSetPropValue(*a, "StartValue", TvgValue::OfFloat(1));
      vgSetPropValue(*a, "StopValue", TvgValue::OfFloat(0));
      vgSetPropValue(*a, "Duration", TvgValue::OfFloat(0.1));
      vgSetPropValue(*a, "AutoReverse", TvgValue::OfIdent("True"));
      vgSetPropValue(*a, "Loop", TvgValue::OfIdent("True"));
    }
  }
}

void TvgVisualObject::ShowCaretProc() {
  MakeCaret();
  FCaret->SetVisible(true);
  // A running animation is left alone, so repeated calls do not restart the blinking.
  if (TvgObject* a = CaretAnimation(FCaret); a && !a->AsAnimation()->Running()) a->AsAnimation()->Start();
}

// Does not create a caret just to hide it.
void TvgVisualObject::HideCaret() {
  if (FCaret) FCaret->SetVisible(false);
}

void TvgVisualObject::SetCaretPos(const TvgPoint& P) {
  MakeCaret();
  // Rounded to whole units, so 10.6 becomes 11.
  FCaret->Position()->SetPoint({static_cast<Single>(RoundI(P.X)), static_cast<Single>(RoundI(P.Y))});
}

void TvgVisualObject::SetCaretSize(const TvgPoint& S) {
  MakeCaret();
  FCaret->SetWidth(S.X);
  FCaret->SetHeight(S.Y);
}

void TvgVisualObject::SetCaretColor(TvgColor C) {
  MakeCaret();
  // The cast holds because MakeCaret creates the caret as a TvgCaretRect.
  static_cast<TvgCaretRect*>(FCaret)->Color = C;
  FCaret->Repaint();
}

// ---- Input -------------------------------------------------------------------------------

namespace {
// The wave files of clicks and mouse-enter play at full volume, at once,
// once.
void PlayWave(IvgScene* scene, const AnsiString& file) {
  if (scene && !file.empty()) scene->Sound_Play(file, 0, 0, false);
}
}  // namespace

// Order matters: focus first, then the handler, then menu or capture and the press marks. The
// focus change and the handler may free the object, so it is checked before its fields are used
// again.
void TvgVisualObject::MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  const TvgLiveCheck live(this);
  if (FCanFocused && !FIsFocused && Scene() && Scene()->GetFocused() != this) SetFocus();
  if (live.Alive() && OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (!live.Alive()) return;
  // The right button ends here with the menu: it neither captures the mouse nor sets the press
  // mark, so its release makes no click.
  if (Button == mbRight) {
    TvgPoint p = LocalToAbsolute({X, Y});
    if (Scene()) p = Scene()->LocalToScreen(p);
    ContextMenu(p);
    return;
  }
  if (FAutoCapture && Scene()) Scene()->SetCaptured(this);
  if (Shift.Has(ssDouble)) {
    FDoubleClick = true;  // marked first: the handler may free the object
    DblClick();
  } else if (Button == mbLeft) {
    FPressed = true;
  }
}

void TvgVisualObject::MouseMove(TShiftState Shift, Single X, Single Y, Single Dx, Single Dy) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y, Dx, Dy);
}

void TvgVisualObject::MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  const TvgLiveCheck live(this);
  // The capture is given up before the handler runs, so it ends even if the handler frees the
  // object.
  if (Scene() && Scene()->GetCaptured() == this) Scene()->SetCaptured(nullptr);
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  if (!live.Alive()) return;
  // A click needs the press and the release in the object; the release
  // counts on the edges too. The marks are cleared before Click, which may
  // free the object.
  const TvgRect r = GetLocalRect();
  const bool click = FPressed && !FDoubleClick && vgPointWithin({X, Y}, r);
  FPressed = false;
  FDoubleClick = false;
  if (click) Click();
}

void TvgVisualObject::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  if (!OnMouseWheel) return;
  const TvgPoint pos = Scene() ? Scene()->GetMousePos() : TvgPoint{0, 0};
  OnMouseWheel(this, Shift, WheelDelta, pos, Handled);
}

// The handler may free the object; the sound is then left out, since both scene and file name are
// read from it.
void TvgVisualObject::Click() {
  const TvgLiveCheck live(this);
  if (OnClick) OnClick(this);
  if (live.Alive()) PlayWave(Scene(), FWav_Click);
}

void TvgVisualObject::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// The state and its triggers come before the handler, so the handler already sees the new state.
void TvgVisualObject::MouseEnter() {
  const TvgLiveCheck live(this);
  FIsMouseOver = true;
  RunStateTriggers("IsMouseOver");
  if (OnMouseEnter) OnMouseEnter(this);
  if (live.Alive()) PlayWave(Scene(), FWav_MouseEnter);
}

void TvgVisualObject::MouseLeave() {
  FIsMouseOver = false;
  RunStateTriggers("IsMouseOver");
  if (OnMouseLeave) OnMouseLeave(this);
}

void TvgVisualObject::KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  constexpr Word kContextMenuKey = 93;
  if (Key == kContextMenuKey) {
    // A key has no mouse position, so the menu opens at the object's centre. The key is used up
    // here and does not reach OnKeyDown.
    TvgPoint p = LocalToAbsolute({FWidth / 2, FHeight / 2});
    if (Scene()) p = Scene()->LocalToScreen(p);
    ContextMenu(p);
    return;
  }
  if (OnKeyDown) OnKeyDown(this, Key, KeyChar, Shift);
}

void TvgVisualObject::KeyUp(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, KeyChar, Shift);
}

// Offers the key down the visible and enabled children in order; a handler takes it by setting it
// to 0, which ends the walk.
void TvgVisualObject::DialogKey(Word& Key, TShiftState Shift) {
  // Children may come and go while the key is offered; the index is checked
  // against the list each time.
  for (int i = 0; i < ChildrenCount(); ++i) {
    TvgObject* o = Children(i);
    TvgVisualObject* c = o ? o->Visual() : nullptr;
    if (!c || !c->FVisible || !c->FEnabled) continue;
    c->DialogKey(Key, Shift);
    if (Key == 0) break;
  }
}

// The class-library popup menu and the scene popup are not part of this
// object set; a descendant that carries a menu shows it here.
void TvgVisualObject::ContextMenu(const TvgPoint&) {}

bool TvgVisualObject::ChildGotFocus(TvgVisualObject*) { return false; }

void TvgVisualObject::SetFocus() {
  if (!FCanFocused) return;
  bool can = true;
  // The handler can only refuse: can starts as true and is handed over for change.
  if (OnCanFocused) OnCanFocused(this, can);
  if (can && Scene()) Scene()->SetFocused(this);
}

void TvgVisualObject::EnterFocus() {
  if (!FCanFocused) return;
  // Tells the ancestors from the inside out until one returns true and so claims the notice.
  for (TvgVisualObject* p = VisualParent(); p; p = p->VisualParent())
    if (p->ChildGotFocus(this)) break;
  FIsFocused = true;
  // The update rectangle now holds the focus margin.
  MarkUpdateRectsStale();
  Repaint();
  const TvgLiveCheck live(this);
  if (OnEnterFocus) OnEnterFocus(this);
  // The triggers are skipped if the handler freed the object or focus effects are switched off.
  if (!live.Alive() || FDisableFocusEffect) return;
  RunStateTriggers("IsFocused");
}

void TvgVisualObject::KillFocus() {
  if (!FCanFocused) return;
  // Repaint while the focus margin is still part of the area, then drop it.
  MarkUpdateRectsStale();
  Repaint();
  FIsFocused = false;
  MarkUpdateRectsStale();
  const TvgLiveCheck live(this);
  if (OnKillFocus) OnKillFocus(this);
  // Reached with the focus flag already cleared, so the triggers run for the unfocused state.
  if (!live.Alive() || FDisableFocusEffect) return;
  RunStateTriggers("IsFocused");
}

// A drag hovering or leaving changes the look: repaint and run the
// "IsDragOver" triggers.
void TvgVisualObject::SetDragOverState(bool Value) {
  FIsDragOver = Value;
  Repaint();
  RunStateTriggers("IsDragOver");
}

// Trigger animations and trigger effects of a state property that changed.
void TvgVisualObject::RunStateTriggers(const char* ATrigger) {
  StartTriggerAnimation(this, ATrigger);
  ApplyTriggerEffect(this, ATrigger);
}

void TvgVisualObject::DragEnter(const TvgDragObject& Data, const TvgPoint& Point) {
  SetDragOverState(true);
  if (OnDragEnter) OnDragEnter(this, Data, Point);
}

void TvgVisualObject::DragOver(const TvgDragObject& Data, const TvgPoint& Point, bool& Accept) {
  if (OnDragOver) OnDragOver(this, Data, Point, Accept);
}

void TvgVisualObject::DragDrop(const TvgDragObject& Data, const TvgPoint& Point) {
  // The hover state ends before the handler runs, so the highlight is gone whatever the handler
  // does.
  SetDragOverState(false);
  if (OnDragDrop) OnDragDrop(this, Data, Point);
}

void TvgVisualObject::DragLeave() {
  SetDragOverState(false);
  if (OnDragLeave) OnDragLeave(this);
}

void TvgVisualObject::DragEnd() {
  const TvgLiveCheck live(this);
  // An automatic drag began with a press: release it far outside, so the
  // press ends without a click.
  if (FDragMode == vgDragAutomatic) MouseUp(mbLeft, TShiftState{}, 65535, 65535);
  if (live.Alive() && OnDragEnd) OnDragEnd(this);
}

void TvgVisualObject::BeginAutoDrag() {
  if (!Scene()) return;
  // The picture is only lent for the call.
  std::unique_ptr<TvgBitmap> shot = MakeScreenshot();
  Scene()->BeginVCLDrag(this, shot.get());
}

// Takes absolute coordinates and leaves the edges out, while MouseUp counts them in. At width 100
// the local X 100 is outside here.
bool TvgVisualObject::PointInObject(Single X, Single Y) {
  const TvgPoint p = AbsoluteToLocal({X, Y});
  return p.X > 0 && p.X < FWidth && p.Y > 0 && p.Y < FHeight;
}

// Searches children before the object itself, so a child lying outside a parent that does not clip
// can still be hit. An object with HitTest off passes the point on, but its children stay
// reachable.
TvgVisualObject* TvgVisualObject::ObjectByPoint(Single X, Single Y) {
  if (!FVisible) return nullptr;
  if (IsControl() && !AbsoluteEnabled()) return nullptr;  // hides the whole subtree
  if (FClipChildren && !PointInObject(X, Y)) return nullptr;
  // The topmost drawn child first.
  for (int i = ChildrenCount() - 1; i >= 0; --i) {
    TvgVisualObject* c = Children(i)->Visual();
    if (!c || !c->FVisible) continue;
    if (TvgVisualObject* hit = c->ObjectByPoint(X, Y)) return hit;
  }
  return FHitTest && PointInObject(X, Y) ? this : nullptr;
}

// The same walk as ObjectByPoint for a drag, except that an object also has to accept the data.
TvgVisualObject* TvgVisualObject::FindTarget(const TvgPoint& APoint, const TvgDragObject& Data) {
  if (!FVisible) return nullptr;
  if (IsControl() && !AbsoluteEnabled()) return nullptr;
  const bool inside = PointInObject(APoint.X, APoint.Y);
  if (!FClipChildren || inside) {
    for (int i = ChildrenCount() - 1; i >= 0; --i) {
      TvgObject* o = Children(i);
      TvgVisualObject* c = o ? o->Visual() : nullptr;
      if (!c || !c->FVisible) continue;
      if (TvgVisualObject* t = c->FindTarget(APoint, Data)) return t;
    }
  }
  // Starts as false, so an object whose DragOver leaves it untouched, such as one without a
  // handler, is no target.
  bool accept = false;
  DragOver(Data, APoint, accept);
  return inside && FHitTest && accept ? this : nullptr;
}
