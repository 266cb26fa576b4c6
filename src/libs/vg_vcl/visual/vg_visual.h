// The node of the scene tree that occupies space: position, size, scale,
// rotation, opacity, visibility, alignment inside the parent, and the
// system's own layout layer on top of it: position formulas over the
// parent's width W and height H (sLeft, sTop, sRight, sBottom), evaluated
// by Resize, the design-time formula writer behind v4Align, and the
// geometry snapshot taken by InitTags.
//
// Painting: a parent paints its children in list order with clipping,
// opacity and effects; descendants draw themselves in Paint with the
// canvas matrix set to their absolute matrix.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_effect.h"
#include "vg_geometry.h"
#include "vg_input.h"
#include "vg_object.h"

enum TvgAlign {
  vaNone, vaTopLeft, vaTopRight, vaBottomLeft, vaBottomRight, vaTop, vaLeft, vaRight, vaBottom, vaMostTop,
  vaMostBottom, vaMostLeft, vaMostRight, vaClient, vaContents, vaCenter, vaVertCenter, vaHorzCenter,
  vaHorizontal, vaVertical, vaScale, vaFit, vaFitLeft, vaFitRight
};
enum Tv4Align { cpLT, cpRT, cpLB, cpRB, cpLTR, cpTLB, cpLBR, cpTRB, cpLTRB };
enum TvgDragMode { vgDragManual, vgDragAutomatic };
VG_DECLARE_ENUM(TvgAlign);
VG_DECLARE_ENUM(Tv4Align);
VG_DECLARE_ENUM(TvgDragMode);

class TvgVisualObject;
using TOnPaintEvent = std::function<void(TvgObject* Sender, TvgCanvas* Canvas, const TvgRect& ARect)>;

// ---- Input ---------------------------------------------------------------------------------

namespace plat { class Control; }

// What a drag carries, from inside the scene or from another program.
struct TvgDragObject {
  TvgObject* Source = nullptr;              // the dragged scene object
  plat::Control* ControlSource = nullptr;   // or a window control being dragged
  std::vector<UnicodeString> Files;         // dropped file names
  TvgVariant Data;                          // the first file name or the dropped text
};

using TvgMouseEvent = std::function<void(TvgObject* Sender, TMouseButton Button, TShiftState Shift, Single X, Single Y)>;
using TvgMouseMoveEvent =
    std::function<void(TvgObject* Sender, TShiftState Shift, Single X, Single Y, Single Dx, Single Dy)>;
using TvgMouseWheelEvent =
    std::function<void(TvgObject* Sender, TShiftState Shift, int WheelDelta, const TvgPoint& MousePos, bool& Handled)>;
using TvgKeyEvent = std::function<void(TComponent* Sender, Word& Key, WideChar& KeyChar, TShiftState Shift)>;
using TvgCanFocusedEvent = std::function<void(TvgObject* Sender, bool& ACanFocused)>;
using TvgDragEnterEvent = std::function<void(TvgObject* Sender, const TvgDragObject& Data, const TvgPoint& Point)>;
using TvgDragOverEvent =
    std::function<void(TvgObject* Sender, const TvgDragObject& Data, const TvgPoint& Point, bool& Accept)>;
using TvgDragDropEvent = TvgDragEnterEvent;

class TvgVisualObject : public TvgObject, public IvgEffectHost {
  VG_CLASS(TvgVisualObject)

 protected:
  // What painting reads of every object comes first, in a few cache lines
  // next to the object's tree links: a layer of thousands of children (a
  // table's chips) is walked at each frame, and each line more is a wait
  // on memory per child.
  TvgMatrix FAbsoluteMatrix = vgIdentityMatrix;
  TvgRect FUpdateRect;
  Single FWidth = 50, FHeight = 50;
  Single FAbsoluteOpacity = 1;
  int FUpdating = 0;
  TvgCanvas* FTempCanvas = nullptr;
  bool FVisible = true, FDesignHide = false, FLocked = false;
  bool FCanClipped = true, FClipChildren = false, FClipParent = false;
  bool FHasEffect = false, FDisableEffect = false, FIsDragOver = false, FDragDisableHighlight = false;
  bool FRecalcAbsolute = true, FRecalcOpacity = true, FRecalcUpdateRect = true, FInPaintTo = false;
  bool FRecalcEnabled = true, FAbsoluteEnabled = true, FIsMouseOver = false;
  // PaintClipChild found only visual children, none of them a clip parent,
  // among the children as they were after FPlainChildrenAt adds: until a
  // child comes or is made a clip parent it need not look again.
  bool FPlainChildren = false;
  std::uint64_t FPlainChildrenAt = 0;

 public:
  TOnPaintEvent OnPaint, OnBeforePaint;

  explicit TvgVisualObject(TComponent* AOwner);
  ~TvgVisualObject() override;

  // ---- Tree hooks ----
  void AddObject(TvgObject* AObject) override;
  void RemoveObject(TvgObject* AObject) override;
  void DeleteChildren() override;
  void BindScene(IvgScene* AScene) override;
  void Loaded() override;

  // ---- Geometry writers (virtual, as descendants keep their own size) ----
  virtual void SetVisible(bool Value);
  virtual void SetHeight(Single Value);
  virtual void SetWidth(Single Value);
  virtual void SetAlign(TvgAlign Value);
  virtual TvgRect GetAbsoluteRect();
  virtual TvgMatrix GetAbsoluteMatrix();
  virtual TvgMatrix GetChildTransform() { return vgIdentityMatrix; }
  virtual TvgPoint GetAbsoluteScale();
  virtual TvgRect GetLocalRect() { return {0, 0, FWidth, FHeight}; }
  virtual TvgRect GetUpdateRect();
  virtual TvgRect GetBoundsRect() { return {0, 0, FWidth, FHeight}; }
  virtual TvgRect GetParentedRect();
  virtual TvgRect GetClipRect() { return {0, 0, FWidth, FHeight}; }
  virtual TvgRect GetEffectsRect();
  virtual bool GetAbsoluteEnabled();
  virtual void SetBoundsRect(const TvgRect& R);
  virtual void InvalidateOpacity();
  virtual void InvalidateAbsoluteMatrix();
  virtual void InvalidateEnabled();
  virtual Single GetAbsoluteOpacity();
  virtual void BeforePaint() {}
  virtual void Paint() {}
  virtual void AfterPaint() {}
  virtual void PaintChildren();
  virtual void MarginsChanged() { Realign(); }
  virtual void PaddingChanged();
  virtual void RecalcLocalMatrix();
  virtual void Realign();
  virtual void Resize();
  virtual void CalcRect();
  virtual void Assign2(TvgObject* Source);
  // An ancestor was shown or hidden (objects that mirror their showing
  // state elsewhere, such as hosted window controls, follow it).
  virtual void TreeVisibleChanged() {}

  // ---- Input: what the scene calls (X, Y local unless said) ----
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y);
  virtual void MouseMove(TShiftState Shift, Single X, Single Y, Single Dx, Single Dy);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y);
  virtual void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift);
  virtual void KeyUp(Word& Key, WideChar& KeyChar, TShiftState Shift);
  virtual void DialogKey(Word& Key, TShiftState Shift);
  virtual void ContextMenu(const TvgPoint& ScreenPosition);
  virtual void EnterFocus();
  virtual void KillFocus();
  // Told on each visual ancestor, nearest first, when a descendant gets the
  // focus; true stops the walk.
  virtual bool ChildGotFocus(TvgVisualObject* AObject);
  virtual void DragEnter(const TvgDragObject& Data, const TvgPoint& Point);
  virtual void DragOver(const TvgDragObject& Data, const TvgPoint& Point, bool& Accept);
  virtual void DragDrop(const TvgDragObject& Data, const TvgPoint& Point);
  virtual void DragLeave();
  virtual void DragEnd();
  virtual void BeginAutoDrag();
  // Hit-testing and drop-target search, in scene coordinates.
  virtual TvgVisualObject* ObjectByPoint(Single X, Single Y);
  virtual bool PointInObject(Single X, Single Y);
  virtual TvgVisualObject* FindTarget(const TvgPoint& APoint, const TvgDragObject& Data);
  virtual void SetFocus();
  // A locked object that takes no clicks (a style's parts) hands trigger
  // calls on to its children.
  bool PassesTriggers() const override { return FLocked && !FHitTest; }
  // Pressing a size grip resizes the form instead of reaching the object.
  virtual bool IsSizeGrip() const { return false; }

  // ---- Coordinates ----
  TvgPoint AbsoluteToLocal(const TvgPoint& P);
  TvgPoint LocalToAbsolute(const TvgPoint& P);
  TvgVector AbsoluteToLocalVector(const TvgVector& V);
  TvgVector LocalToAbsoluteVector(const TvgVector& V);
  TvgMatrix InvertAbsoluteMatrix();
  const TvgMatrix& LocalMatrix() const { return FLocalMatrix; }

  void SetBounds(Single X, Single Y, Single AWidth, Single AHeight);
  void SetSizeWithoutChange(Single AWidth, Single AHeight);
  bool CheckParentVisible() const;
  void BeginUpdate();
  void EndUpdate();
  int Updating() const { return FUpdating; }
  void GetTabOrderList(std::vector<TvgVisualObject*>& List, bool AChildren);
  void Lock();
  void Makev4AlignStr();
  void InitTags();
  // Slides the object open from its left bottom to the tag snapshot: width
  // and height from 0 to TagWidth and TagHeight, top from TagBottom to
  // TagTop, linear.
  void Animate2_Slide_LB_RT(Single Duration, Single ADelay) override;

  // ---- Painting ----
  void Repaint() override;
  void UpdateEffects() override;
  void RecalcUpdateRect() override;
  void RecalcHasEffect() override;
  void ApplyEffect();
  void PaintTo(TvgCanvas* ACanvas, const TvgRect& ARect, TvgObject* AParent = nullptr);
  std::unique_ptr<TvgBitmap> MakeScreenshot();
  TvgCanvas* Canvas() const;
  bool HasEffect() const { return FHasEffect; }

  // ---- Text caret of editing descendants ----
  void ShowCaretProc();
  void HideCaret();
  void SetCaretPos(const TvgPoint& P);
  void SetCaretSize(const TvgPoint& S);
  void SetCaretColor(TvgColor C);
  TvgVisualObject* Caret() const { return FCaret; }

  // ---- Properties ----
  TvgPosition* Position() const { return FPosition.get(); }
  TvgPosition* Scale() const { return FScale.get(); }
  TvgPosition* Skew() const { return FSkew.get(); }
  TvgPosition* RotateCenter() const { return FRotateCenter.get(); }
  TvgBounds* Margins() const { return FMargins.get(); }
  TvgBounds* Padding() const { return FPadding.get(); }
  Single Width() const { return FWidth; }
  Single Height() const { return FHeight; }
  bool Visible() const { return FVisible; }
  // Sets the visible flag alone, with no repaint or trigger: for a parent
  // that leaves a child out of one paint.
  void SetVisibleQuiet(bool Value) { FVisible = Value; }
  TvgAlign Align() const { return FAlign; }
  Single RotateAngle() const { return FRotateAngle; }
  void SetRotateAngle(Single Value);
  Single Opacity() const { return FOpacity; }
  void SetOpacity(Single Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool ClipChildren() const { return FClipChildren; }
  void SetClipChildren(bool Value);
  bool ClipParent() const { return FClipParent; }
  virtual void SetClipParent(bool v);
  bool HitTest() const { return FHitTest; }
  void SetHitTest(bool v) { FHitTest = v; }
  bool CanClipped() const { return FCanClipped; }
  void SetCanClipped(bool v) { FCanClipped = v; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool v) { FLocked = v; }
  bool DesignHide() const { return FDesignHide; }
  void SetDesignHide(bool v);
  Integer Cursor() const { return FCursor; }
  void SetCursor(Integer v) { FCursor = static_cast<std::int16_t>(v); }
  TvgDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TvgDragMode v) { FDragMode = v; }
  bool DragDisableHighlight() const { return FDragDisableHighlight; }
  void SetDragDisableHighlight(bool v) { FDragDisableHighlight = v; }
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& v) { FHint = v; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v) { FShowHint = v; }
  bool IsMouseOver() const { return FIsMouseOver; }
  void SetIsMouseOver(bool v) { FIsMouseOver = v; }
  bool IsDragOver() const { return FIsDragOver; }
  void SetIsDragOver(bool v) { FIsDragOver = v; }
  bool IsFocused() const { return FIsFocused; }
  void SetIsFocused(bool v) { FIsFocused = v; }
  bool IsVisible() const { return FVisible; }
  bool CanFocused() const { return FCanFocused; }
  void SetCanFocused(bool v) { FCanFocused = v; }
  bool DisableDefaultAlign() const { return FDisableDefaultAlign; }
  void SetDisableDefaultAlign(bool v) { FDisableDefaultAlign = v; }
  bool DisableEffect() const { return FDisableEffect; }
  void SetDisableEffect(bool v) { FDisableEffect = v; }
  bool MouseInObject() const { return FMouseInObject; }
  void SetMouseInObject(bool v) { FMouseInObject = v; }
  bool AutoCapture() const { return FAutoCapture; }
  void SetAutoCapture(bool v) { FAutoCapture = v; }
  bool DisableFocusEffect() const { return FDisableFocusEffect; }
  void SetDisableFocusEffect(bool v) { FDisableFocusEffect = v; }
  bool Pressed() const { return FPressed; }
  bool DoubleClicked() const { return FDoubleClick; }

  Integer Left() const;
  void SetLeft(Integer v) { FPosition->SetX(static_cast<Single>(v)); }
  Integer Top() const;
  void SetTop(Integer v) { FPosition->SetY(static_cast<Single>(v)); }
  Integer AbsLeft() { return AbsDispRect().Left; }
  Integer AbsLeftC() const { return const_cast<TvgVisualObject*>(this)->AbsLeft(); }
  Integer AbsTopC() const { return const_cast<TvgVisualObject*>(this)->AbsTop(); }
  bool OpacityNotOne() const { return FOpacity != 1; }
  Integer AbsTop() { return AbsDispRect().Top; }
  Integer Right() const { return DispRect().Right; }
  void SetRight(Integer v) { SetWidth(static_cast<Single>(static_cast<double>(v) - Left())); }
  Integer Bottom() const { return DispRect().Bottom; }
  void SetBottom(Integer v) { SetHeight(static_cast<Single>(static_cast<double>(v) - Top())); }
  Integer Width2() const;
  void SetWidth2(Integer v) { SetWidth(static_cast<Single>(v)); }
  Integer Height2() const;
  void SetHeight2(Integer v) { SetHeight(static_cast<Single>(v)); }
  Integer OwnerWidth() const;
  Integer OwnerHeight() const;
  TRect DispRect() const;
  void SetDispRect(const TRect& R);
  TRect DispRect2() const;
  TRect InnerRect2() const;
  TRect AbsDispRect();
  TRect AbsDispRect2();
  TvgMatrix AbsoluteMatrix() { return GetAbsoluteMatrix(); }
  Single AbsoluteOpacity() { return GetAbsoluteOpacity(); }
  bool AbsoluteEnabled() { return GetAbsoluteEnabled(); }
  TvgRect AbsoluteRect() { return GetAbsoluteRect(); }
  TvgRect LocalRect() { return GetLocalRect(); }
  TvgRect ClipRect() { return GetClipRect(); }
  TvgRect UpdateRect() { return GetUpdateRect(); }
  Single AbsoluteWidth();
  Single AbsoluteHeight();

  int TabOrder() const;
  void SetTabOrder(int Value);

  const AnsiString& sLeft() const { return FsLeft; }
  void SetsLeft(const AnsiString& v) { FsLeft = v; }
  const AnsiString& sTop() const { return FsTop; }
  void SetsTop(const AnsiString& v) { FsTop = v; }
  const AnsiString& sRight() const { return FsRight; }
  void SetsRight(const AnsiString& v) { FsRight = v; }
  const AnsiString& sBottom() const { return FsBottom; }
  void SetsBottom(const AnsiString& v) { FsBottom = v; }
  bool sPositionActive() const { return FsPositionActive; }
  void SetsPositionActive(bool v) { FsPositionActive = v; }
  Tv4Align v4Align() const { return Fv4Align; }
  void Setv4Align(Tv4Align v) { Fv4Align = v; }
  bool Locked2() const { return FLocked2; }
  void SetLocked2(bool v) { FLocked2 = v; }
  bool IsAssert() const { return FIsAssert; }
  void SetIsAssert(bool v) { FIsAssert = v; }
  const AnsiString& Wav_Click() const { return FWav_Click; }
  void SetWav_Click(const AnsiString& v) { FWav_Click = v; }
  const AnsiString& Wav_MouseEnter() const { return FWav_MouseEnter; }
  void SetWav_MouseEnter(const AnsiString& v) { FWav_MouseEnter = v; }

  Integer TagLeft = 0, TagTop = 0, TagWidth = 0, TagHeight = 0, TagRight = 0, TagBottom = 0;
  AnsiString TagsLeft, TagsTop, TagsRight, TagsBottom;
  bool DisableDesignResize = false;

  TvgMouseEvent OnMouseDown, OnMouseUp;
  TvgMouseMoveEvent OnMouseMove;
  TvgMouseWheelEvent OnMouseWheel;
  TvgNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnEnterFocus, OnKillFocus, OnDragLeave, OnDragEnd;
  TvgKeyEvent OnKeyDown, OnKeyUp;
  TvgCanFocusedEvent OnCanFocused;
  TvgDragEnterEvent OnDragEnter;
  TvgDragOverEvent OnDragOver;
  TvgDragDropEvent OnDragDrop;

 protected:
  bool Loading() const { return ComponentState().Has(csLoading); }
  bool Destroying() const { return ComponentState().Has(csDestroying); }
  bool InDesign() const { return Scene() && Scene()->GetDesignTime(); }
  TvgVisualObject* VisualParent() const { return Parent() ? Parent()->Visual() : nullptr; }
  void AlignOne(TvgVisualObject* C, TvgAlign K, TvgRect& AR);
  void MarkUpdateRectsStale();
  void RunStateTriggers(const char* ATrigger);
  void SetDragOverState(bool Value);
  void SizeChanged();
  bool HasDisablePaintEffect() const;
  bool HasAfterPaintEffect() const;
  // Paints the child at Index as PaintChildren does each of them; an object
  // that knows which of its many children can show paints only those.
  void PaintChildAt(int Index, TvgCanvas* cv, bool Design);
  // The first visual child that clips itself out of this object, and
  // whether an enabled effect child forbids painting it.
  virtual TvgVisualObject* PaintClipChild(bool& PaintDisabled);
  // Children lie wherever the heap put them, and a layer of thousands (a
  // table's chips) waits on memory at each one it walks. A walk at Index
  // asks ahead: for the head of the child four on, and for the painting
  // state of the child two on, whose head was asked for two steps before.
  void PrefetchChildren(int Index) const;
  // The painting state of this object that PrefetchChildren asks for;
  // classes add what their own painting reads first.
  virtual void PrefetchPaintState() const;
  TvgRect SubtreeBounds();
  void SetTempCanvasTree(TvgCanvas* c);
  void SetInPaintToTree(bool v);

  std::unique_ptr<TvgPosition> FPosition, FScale, FSkew, FRotateCenter;
  std::unique_ptr<TvgBounds> FMargins, FPadding;
  Single FLastWidth = 50, FLastHeight = 50;
  Single FRotateAngle = 0;
  Single FOpacity = 1;
  TvgMatrix FLocalMatrix = vgIdentityMatrix;
  TvgAlign FAlign = vaNone;
  bool FEnabled = true;
  bool FHitTest = true;
  bool FCanFocused = false, FIsFocused = false;
  bool FDisableDefaultAlign = false;
  bool FLocked2 = false, FIsAssert = false;
  bool FShowHint = false;
  bool FMouseInObject = false, FAutoCapture = false, FDisableFocusEffect = false;
  bool FPressed = false, FDoubleClick = false;  // mouse-press state for Click
  bool FUpdateEffects = true;
  bool FDisableAlign = false, FNeedAlign = false;
  std::int16_t FCursor = 0;
  std::int16_t FTabOrder = -1;
  TvgDragMode FDragMode = vgDragManual;
  UnicodeString FHint;
  std::unique_ptr<TvgBitmap> FEffectBitmap;
  TvgVisualObject* FCaret = nullptr;  // a child, owned through the tree
  void MakeCaret();
  std::vector<TvgVisualObject*> FTabList;  // visual children in tab order, not owned
  AnsiString FsLeft, FsTop, FsRight, FsBottom;
  bool FsPositionActive = false;
  Tv4Align Fv4Align = cpLT;
  AnsiString FWav_Click, FWav_MouseEnter;
};

// The object Tab (or Shift+Tab) moves the focus to from `focused` among the
// eligible entries of the root's tab list (visual, visible up the whole
// chain, focusable, effectively enabled); nullptr when there is none.
TvgVisualObject* vgNextTabStop(TvgVisualObject* root, TvgVisualObject* focused, bool backwards);
