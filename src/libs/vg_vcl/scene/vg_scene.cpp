/*
 * Hosts a tree of drawn objects in one platform control: it owns the canvas buffer they paint on,
 * gathers the areas to redraw and passes pointer, key and drag events to the object concerned. An
 * invalid area ends in DrawUpdateRects, either through the window's Paint or through a drawing
 * queued on the loop, and the finished buffer goes to the window, the layered form or the flush
 * handler. The hovered, focused, captured and active objects are plain pointers; their setters ask
 * for free notifications and Notification clears them. Handlers may delete objects, so live checks
 * stand around many of the calls into them.
 */
#include "vg_scene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "log.h"
#include "path.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "vg_control.h"
#include "vg_frame.h"
#include "vg_resources.h"

extern "C" void __Get_DSound_Class(Iv4DSound** Intf);

namespace {

int& SceneCount() {
  static int n = 0;
  return n;
}

// Pixels of a rectangle, widened to whole pixels and kept in int range.
int TruncClamp(Single v) {
  // NaN is the one value unequal to itself and becomes 0. The clamp comes before the cast because
  // a value outside int's range has no defined conversion. 12.9 gives 12, -0.5 gives 0.
  if (!(v == v)) return 0;
  return static_cast<int>(std::trunc(std::clamp<double>(v, -1e9, 1e9)));
}

// Whatever is neither right nor middle counts as left.
TShiftStateItem ButtonShift(TMouseButton b) {
  return b == mbRight ? ssRight : b == mbMiddle ? ssMiddle : ssLeft;
}

}  // namespace

// Only the modifier keys are set here; the mouse handlers add the button and the double click
// themselves.
TShiftState vgShiftOf(unsigned mods) {
  TShiftState s;
  if (mods & plat::kModShift) s.Include(ssShift);
  if (mods & plat::kModCtrl) s.Include(ssCtrl);
  if (mods & plat::kModAlt) s.Include(ssAlt);
  return s;
}

TMouseButton vgButtonOf(plat::MouseButton b) {
  switch (b) {
    case plat::MouseButton::Right: return mbRight;
    case plat::MouseButton::Middle: return mbMiddle;
    default: return mbLeft;
  }
}

plat::Cursor CursorOf(int c) {
  switch (c) {
    case -4: return plat::Cursor::IBeam;
    case -6: return plat::Cursor::SizeNESW;
    case -7: return plat::Cursor::SizeNS;
    case -8: return plat::Cursor::SizeNWSE;
    case -9: return plat::Cursor::SizeWE;
    case -11:
    case -19: return plat::Cursor::Wait;
    case -21: return plat::Cursor::Hand;
    case -22: return plat::Cursor::SizeAll;
    default:
      // The program's own cursors, loaded from files under their numbers.
      if (c > 0 && plat::FindCursorPicture(c)) return plat::NumberedCursor(c);
      return plat::Cursor::Arrow;
  }
}

namespace {

// These keys go to the root's DialogKey before the focused object sees them; RouteKeyDown stops
// when that call sets the key to 0.
bool IsDialogKey(Word k) {
  switch (k) {
    case 27: case 13: case 37: case 38: case 39: case 40: case 36: case 35: case 107: case 109:
      return true;
    default:
      return false;
  }
}

}  // namespace

// One slot for all scenes: when a drag passes from one scene to another, the second one finds the
// first one's target here and tells it that the drag left.
TvgVisualObject*& vgDragTarget() {
  static TvgVisualObject* target = nullptr;
  return target;
}

// The hidden 0 x 0 control a scene object's drag starts from; its end tells
// the object.
class TvgDragSourceControl final : public plat::Control {
 public:
  void EndDrag(plat::Control*, int, int) override {
    TvgObject* o = Tagged;
    // Emptied before the call, so a drag started from within DragEnd keeps the object it tagged.
    Tagged = nullptr;
    if (o && o->IsVisual()) o->Visual()->DragEnd();
  }
  TvgObject* Tagged = nullptr;
};

// ---- Class tables ------------------------------------------------------------------------

VG_CLASS_BEGIN(TvgCustomScene, TComponent)
VG_CLASS_END

VG_CLASS_BEGIN(TvgScene, TvgCustomScene)
  P::Prop("AnimatedCaret", &Self::AnimatedCaret, &Self::SetAnimatedCaret).Default(true),
  P::Prop("Transparency", &Self::Transparency, &Self::SetTransparency).Default(false),
  P::Object("Fill", &Self::Fill),
VG_CLASS_END

// ---- Life cycle ----------------------------------------------------------------------------

TvgCustomScene::TvgCustomScene(TComponent* AOwner) : TComponent(AOwner) {
  _EventMng = std::make_unique<TsTimerEvent>();
  vgRegisterScene(this);
  FAnimatedCaret = true;
  FDesignTime = ComponentState().Has(csDesigning);
  FSnapToLines = true;
  // The buffer starts at the same 100 x 100 as the bounds set below; it follows the real size once
  // there is a window or a flush handler.
  FCanvas = vgCreateBufferedCanvas(100, 100);
  FCanvas->SetScene(this);
  FFill = std::make_unique<TvgBrush>(vgBrushNone, 0xFF000000u);
  FFill->OnChanged = [this](TPersistent*) {
    // A new fill touches every pixel, so the single rectangle of the whole scene replaces whatever
    // was pending.
    FUpdateRects.clear();
    AddUpdateRect({0, 0, static_cast<Single>(Width()), static_cast<Single>(Height())});
  };
  // The base version is called by name: the override would look at the buffer and realign a root,
  // and there is none yet.
  plat::Control::SetBounds(0, 0, 100, 100);
  ++SceneCount();
  __Get_DSound_Class(_Mix.put());
}

TvgCustomScene::~TvgCustomScene() {
  // Set first: from here on AddUpdateRect ignores requests and AddObject stores an object without
  // repainting it.
  _IsDestroying = true;
  MarkDestroying();
  *FAlive = false;
  // A queued drawing or timer call that still comes finds the alive flag cleared and returns.
  if (FShowTimer) plat::GuiLoop().StopTimer(FShowTimer);
  FShowTimer = 0;
  _EventMng.reset();
  // Withdrawn while the objects still exist; DeleteChildren below may free them.
  if (FHovered) FHovered->RemoveFreeNotify(this);
  if (FFocused) FFocused->RemoveFreeNotify(this);
  if (FCaptured) FCaptured->RemoveFreeNotify(this);
  if (FActiveControl) FActiveControl->RemoveFreeNotify(this);
  FActiveControl = nullptr;
  if (FStyle) FStyle->RemoveSceneUpdater(this);
  FStyle = nullptr;
  --SceneCount();
  // Frames that show this scene's root, or wait to, let it go.
  TvgFrame::SceneDestroying(this);
  // Comes after the frames let go: a root lent to a frame is back in FChildren by now and is freed
  // with the rest.
  DeleteChildren();
  if (vgDragTarget() && !vgDragTarget()->Scene()) vgDragTarget() = nullptr;
  FDragSource.reset();
  FFill.reset();
  FCanvas.reset();
  vgUnregisterScene(this);
  _Mix = TIntf<Iv4DSound>();
}

std::int32_t TvgCustomScene::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IID_IvgScene) {
    *obj = static_cast<IvgScene*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

// ---- Tree ------------------------------------------------------------------------------------

TvgVisualObject* TvgCustomScene::Root2() const {
  TvgObject* r = Root();
  return r ? r->Visual() : nullptr;
}

// Takes the object into the scene's list. It leaves its former parent or scene first, so it never
// stands in two lists, and adding one that is already here changes nothing. The scene deletes what
// is still in the list when it is destroyed.
void TvgCustomScene::AddObject(TvgObject* AObject) {
  if (!AObject) return;
  if (AObject->Parent()) AObject->Parent()->RemoveObject(AObject);
  else if (AObject->Scene() && AObject->Scene() != this) AObject->Scene()->RemoveObject(AObject);
  if (std::find(FChildren.begin(), FChildren.end(), AObject) != FChildren.end()) return;
  FChildren.push_back(AObject);
  AObject->BindScene(this);
  // While the scene is being destroyed a root handed back by a frame is only stored for deletion;
  // laying it out or painting it would use parts that are going away.
  if (AObject->IsVisual() && !_IsDestroying) {
    TvgVisualObject* v = AObject->Visual();
    v->RecalcUpdateRect();
    v->InvalidateAbsoluteMatrix();
    v->Repaint();
    RealignRoot();
  }
}

void TvgCustomScene::RemoveObject(TvgObject* AObject) {
  auto it = std::find(FChildren.begin(), FChildren.end(), AObject);
  if (it == FChildren.end()) return;
  // The whole scene is marked, since the place the object leaves has to be drawn again.
  InvalidateAll();
  AObject->BindScene(nullptr);
  Notification(AObject, opRemove);
  // Looked up a second time because the notification can change the list, which would leave the
  // first iterator invalid. The object is not deleted: whoever removed it has it now.
  it = std::find(FChildren.begin(), FChildren.end(), AObject);
  if (it != FChildren.end()) FChildren.erase(it);
}

void TvgCustomScene::DeleteChildren() {
  std::vector<TvgObject*> list;
  // The member list is empty before the first delete, so an object that reaches back to the scene
  // while it dies finds no entry for itself or its siblings.
  list.swap(FChildren);
  for (TvgObject* o : list) {
    o->BindScene(nullptr);
    delete o;
  }
}

// Gives the root the bounds that fill the scene once its own scale is applied: at scale 2 in a 400
// x 300 scene it gets 200 x 150. A scale of 0 counts as 1, which keeps the divisions defined.
void TvgCustomScene::RealignRoot() {
  TvgVisualObject* r = Root2();
  if (!r) return;
  const Single w = static_cast<Single>(Width()), h = static_cast<Single>(Height());
  const Single sx = r->Scale()->X() != 0 ? r->Scale()->X() : 1;
  const Single sy = r->Scale()->Y() != 0 ? r->Scale()->Y() : 1;
  const Single a = r->RotateAngle();
  if (a != 90 && a != -90 && a != 270 && a != -270) {
    r->SetBounds(0, 0, w / sx, h / sy);
  } else {
    // For a quarter turn width and height change places and the bounds are shifted to keep the
    // centre. In a 400 x 300 scene at scale 1, d is 100 and the bounds are 50, -50 with size 300 x
    // 400, whose centre (200, 150) is the scene's own.
    const Single d = w - h;
    r->SetBounds(d / 2, -d / 2, h / sy, w / sx);
  }
}

TvgObject* TvgCustomScene::FindChildObj(const AnsiString& sName) {
  TvgObject* r = Root();
  return r ? r->FindChildObj(sName) : nullptr;
}

void TvgCustomScene::SetObjDefName(TvgObject* AObject) {
  if (!AObject) return;
  // The class name without "Tvg", in any case.
  AnsiString base(AObject->ClassName());
  // After an erase i stays where it is, so a match that moved up into the gap is found as well.
  for (std::size_t i = 0; i + 3 <= base.size();) {
    if (plat::AsciiLower(base.substr(i, 3)) == "tvg") base.erase(i, 3);
    else ++i;
  }
  // The first free number wins: with Frame0 taken, the next TvgFrame becomes Frame1. Without a
  // root nothing can clash and 0 is used. When 0 to 5000 are all taken the object keeps the name
  // it has.
  for (int n = 0; n <= 5000; ++n) {
    AnsiString name = base + std::to_string(n);
    if (!Root() || !Root()->FindChildObj(name)) {
      AObject->SetName(name);
      return;
    }
  }
}

// ---- Invalidation and drawing ----------------------------------------------------------------

bool TvgCustomScene::ParentIsForm() const {
  const plat::Control* p = plat::Control::Parent();
  return p && p->IsForm();
}

// The form then shows the buffer with its alpha. Such a scene skips Paint and sends its picture
// through UpdateLayeredWindow.
bool TvgCustomScene::Layered() const { return FTransparency && ParentIsForm() && !FDesignTime; }

void TvgCustomScene::AddUpdateRect(const TvgRect& R) {
  // Requests are dropped, not saved up, while updates are off, the scene loads or it is being
  // destroyed; the full repaints after loading and on window creation make up for those lost
  // before.
  if (FDisableUpdate || ComponentState().Has(csLoading) || _IsDestroying) return;
  // With neither a window nor a flush handler there is nobody to show a drawing to.
  if (!FOnFlush && !HandleAllocated()) return;
  if (FCanvas->Buffered() && !FCanvas->BufferBits()) return;
  if (R.Right - R.Left == 0 || R.Bottom - R.Top == 0) return;
  // Right and bottom go one pixel further so that a partly covered pixel is included: 10.2 to 20.7
  // becomes 10 to 21.
  TvgRect r{static_cast<Single>(TruncClamp(R.Left)), static_cast<Single>(TruncClamp(R.Top)),
            static_cast<Single>(TruncClamp(R.Right) + 1), static_cast<Single>(TruncClamp(R.Bottom) + 1)};
  if (!vgRectsTouch(r, {0, 0, static_cast<Single>(Width()), static_cast<Single>(Height())})) return;
  // A flush handler or a layered form gets no paint request from the window, so the scene keeps
  // the rectangle and queues its own drawing. Otherwise the window is told and comes back through
  // Paint.
  if (FOnFlush || Layered()) {
    FUpdateRects.push_back(r);
    PostCoalescedDraw();
  } else {
    Invalidate({static_cast<int>(r.Left), static_cast<int>(r.Top), static_cast<int>(r.Right),
                static_cast<int>(r.Bottom)});
  }
}

void TvgCustomScene::PostCoalescedDraw() {
  // One queued drawing serves every invalidation until it runs.
  if (FDrawQueued) return;
  FDrawQueued = true;
  std::weak_ptr<bool> alive = FAlive;
  plat::GuiLoop().Post([this, alive] {
    auto a = alive.lock();
    if (!a || !*a) return;
    // Reset before the drawing, so that rectangles added during it can queue the next one.
    FDrawQueued = false;
    DrawUpdateRects();
  });
}

// Tells whether the running pass repaints all of R. One single rectangle has to contain it: two
// halves that cover it together still give false. Outside a pass the answer is false.
bool TvgCustomScene::PaintsWhole(const TvgRect& R) const {
  if (!FDrawing) return false;
  return std::any_of(FPassRects.begin(), FPassRects.end(), [&](const TvgRect& p) {
    return R.Left >= p.Left && R.Top >= p.Top && R.Right <= p.Right && R.Bottom <= p.Bottom;
  });
}

TvgRect TvgCustomScene::GetUpdateRect(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FUpdateRects.size())) return {};
  return FUpdateRects[static_cast<std::size_t>(Index)];
}

void TvgCustomScene::Paint(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) {
  if (FDrawing || Layered()) return;
  // The window's dirty area replaces the pending list, as it names everything the window wants
  // painted now.
  FUpdateRects.clear();
  FUpdateRects.push_back({static_cast<Single>(dirty.Left), static_cast<Single>(dirty.Top),
                          static_cast<Single>(dirty.Right), static_cast<Single>(dirty.Bottom)});
  // Set only for the length of this call. FlushToWindow copies nothing while it is null, so a
  // drawing that does not come from Paint cannot write to an old surface.
  FDC = &surface;
  FDCX = ox;
  FDCY = oy;
  DrawUpdateRects();
  FDC = nullptr;
  // Child controls of the scene paint over it.
  PaintChildren(surface, ox, oy, dirty);
}

// A scene of its own colour gives every pixel it paints (the window shows
// its buffer without the alpha), so what lies under it is not painted
// first. A scene that shows what is under it, lives in a frame or has no
// buffer of its size yet is not.
bool TvgCustomScene::PaintsOpaque() const {
  return !FTransparency && (FDesignTime || !FOpenInFrame) && FCanvas && FCanvas->BufferBits() &&
         FCanvas->Width() >= plat::Control::Width() && FCanvas->Height() >= plat::Control::Height();
}

void TvgCustomScene::DrawUpdateRects() {
  // A scene whose root is shown in a frame is drawn by that frame's scene. FDrawing keeps a
  // handler that asks for a drawing from starting a second pass inside the first.
  if (!(FDesignTime || !FOpenInFrame) || FDrawing || FUpdateRects.empty()) return;
  FDrawing = true;
  std::size_t drawn = FUpdateRects.size();
  try {
    // Above 20 rectangles, one that encloses them all takes their place: more pixels, but far
    // fewer clip and overlap tests.
    if (FUpdateRects.size() > 20) {
      TvgRect u = FUpdateRects[0];
      for (std::size_t i = 1; i < FUpdateRects.size(); ++i) u = vgRectUnite(u, FUpdateRects[i]);
      FUpdateRects.assign(1, u);
    }
    // Counted after the merge. Entries from this index on were added during the pass and are kept
    // for the next.
    drawn = FUpdateRects.size();
    // The pass works on a copy, because painting can add to FUpdateRects and move its storage.
    FPassRects = FUpdateRects;
    const std::vector<TvgRect>& rects = FPassRects;
    TvgCanvas* cv = FCanvas.get();
    const Single w = static_cast<Single>(Width()), h = static_cast<Single>(Height());
    if (cv->BeginScene()) {
      ++FDrawCount;
      cv->ResetClipRect();
      cv->SetMatrix(vgIdentityMatrix);
      cv->SetClipRects(rects);
      const TvgCorners all{vgCornerTopLeft, vgCornerTopRight, vgCornerBottomLeft, vgCornerBottomRight};
      // On a parent that is no form the transparency is imitated: the fill is painted or, without
      // one, the parent's look is drawn into the buffer first.
      if (FTransparency && !ParentIsForm()) {
        if (FFill->Style() != vgBrushNone) {
          cv->Fill()->Assign(FFill.get());
          cv->FillRect({-1, -1, w + 1, h + 1}, 0, 0, all, 1);
        } else {
          PaintParentBackground();
        }
      } else if (FFill->Style() == vgBrushNone ||
                 (FFill->Style() == vgBrushSolid && (FFill->SolidColor() >> 24) == 0)) {
        // No fill, or a solid one of alpha 0, clears the areas. A transparent scene clears to 0;
        // any other keeps the fill's colour bits, which the window shows since it ignores alpha.
        const TvgColor c = FTransparency ? 0 : (FFill->SolidColor() & 0x00FFFFFFu);
        for (const TvgRect& r : rects) cv->ClearRect(r, c);
      } else {
        cv->Fill()->Assign(FFill.get());
        cv->FillRect({-1, -1, w + 1, h + 1}, 0, 0, all, 1);
      }
      // Pen and brush get fixed starting values, so the first object does not inherit what the
      // last drawing left on the canvas.
      cv->SetStrokeThickness(1);
      cv->SetStrokeCap(vgCapFlat);
      cv->SetStrokeJoin(vgJoinMiter);
      cv->SetStrokeDash(vgDashSolid);
      cv->Stroke()->SetStyle(vgBrushSolid);
      cv->Fill()->SetStyle(vgBrushSolid);
      // Only the top-level objects whose update rectangle touches a pending
      // rectangle are painted.
      const std::vector<TvgObject*> top = FChildren;
      for (TvgObject* o : top) {
        // A paint handler may have removed an object from the scene, and perhaps freed it, since
        // the copy was taken; the pointer is used only while it is still in the list.
        if (std::find(FChildren.begin(), FChildren.end(), o) == FChildren.end()) continue;
        if (!o->IsVisual()) continue;
        TvgVisualObject* v = o->Visual();
        if (!v->Visible()) continue;
        const TvgRect ur = v->UpdateRect();
        if (std::none_of(rects.begin(), rects.end(), [&](const TvgRect& r) { return vgRectsTouch(r, ur); }))
          continue;
        cv->SetMatrix(v->AbsoluteMatrix());
        v->BeforePaint();
        v->Paint();
        v->AfterPaint();
        v->PaintChildren();
        if (v->OnPaint) {
          // The children have set matrices of their own by now, so the object's is put back for
          // its handler.
          cv->SetMatrix(v->AbsoluteMatrix());
          v->OnPaint(v, cv, v->LocalRect());
        }
      }
      if (FShowUpdateRects) {
        cv->SetMatrix(vgIdentityMatrix);
        cv->Stroke()->SetStyle(vgBrushSolid);
        cv->Stroke()->SetSolidColor(vgParseColor("#9000FF00"));
        for (const TvgRect& r : rects) cv->DrawRect(r, 0, 0, all, 0.5f);
      }
      cv->EndScene();
      // Has to run while FDrawing and FPassRects are still set, as PaintsWhole reads both.
      // ShowTimerTick skips its full repaint when the flag is set.
      if (PaintsWhole({0, 0, w, h})) FDrawnWhole = true;
    }
    // A flush handler takes the buffer in place of the window. Otherwise a transparent scene on a
    // form goes to the layered window and other scenes are copied to the surface of the running
    // Paint.
    if (FOnFlush) {
      FOnFlush(this);
    } else {
      if (!FTransparency || !ParentIsForm() || FDesignTime) FlushToWindow();
      if (FTransparency && ParentIsForm()) UpdateLayeredWindow();
    }
  } catch (const std::exception& e) {
    // The error stops here so that the clean-up below still runs: FDrawing would otherwise stay
    // set and block later drawings, and the failed rectangles would come back again.
    plat::LogLine(std::string("scene drawing failed: ") + e.what());
  }
  // Rectangles added while drawing (by a handler or an animation step)
  // stay for the next drawing.
  drawn = std::min(drawn, FUpdateRects.size());
  // The count was capped above because a change of the fill during the pass empties the list and
  // can leave fewer entries than were drawn.
  FUpdateRects.erase(FUpdateRects.begin(), FUpdateRects.begin() + static_cast<std::ptrdiff_t>(drawn));
  FDrawing = false;
  FPassRects.clear();
  // Only these two modes keep rectangles of their own; in the others AddUpdateRect has already
  // told the window.
  if (!FUpdateRects.empty() && (FOnFlush || Layered())) PostCoalescedDraw();
}

void TvgCustomScene::FlushToWindow() {
  // The window shows the buffer without its alpha, as a plain window does.
  if (!FDC) return;
  for (const TvgRect& r : FUpdateRects)
    vgCopyBufferRect(FCanvas->BufferBits(), FCanvas->Width(), FCanvas->Height(), FDCX, FDCY, *FDC, r,
                     TvgFlushMode::Opaque);
}

void TvgCustomScene::UpdateLayeredWindow() {
  if (FDesignTime || !ParentIsForm()) return;
  auto* form = static_cast<plat::Form*>(plat::Control::Parent());
  // The form is switched to layered here if it is not yet, so a scene made transparent later works
  // as well.
  if (!form->Layered()) form->SetLayered(true);
  // The picture the window shows is painted over and shown again when the
  // buffer, of its size, gives every pixel of it: a new one would be
  // fetched from the system and cleared only to be written over.
  plat::Bitmap32 pic;
  const plat::Bitmap32& shown = form->GetWindow().Surface();
  if (shown.Width == Width() && shown.Height == Height() && FCanvas->Width() == Width() &&
      FCanvas->Height() == Height() && FCanvas->BufferBits() && !shown.Empty())
    pic = form->TakeLayeredPicture();
  // Without memory for the picture the window keeps what it shows.
  if (pic.Empty() && !pic.Resize(Width(), Height())) return;
  FCanvas->FlushBuffer(0, 0, reinterpret_cast<std::intptr_t>(&pic));
  if (!Controls().empty()) {
    // Child controls draw without alpha: they keep the transparency of the
    // scene under them. They draw only inside their bounds, so only the
    // alpha there is kept aside.
    plat::Rect area{};
    for (const plat::Control* c : Controls()) {
      if (!c->Visible()) continue;
      const plat::Rect b = c->BoundsRect();
      // Grows to the box around the visible child controls; the gaps between them are saved and
      // restored too, which does not alter them.
      area = area.IsEmpty() ? b
                            : plat::Rect{std::min(area.Left, b.Left), std::min(area.Top, b.Top),
                                         std::max(area.Right, b.Right), std::max(area.Bottom, b.Bottom)};
    }
    // A child may reach past the scene, and the rows below are indexed without further checks.
    area = plat::IntersectRect(area, {0, 0, pic.Width, pic.Height});
    if (!area.IsEmpty()) {
      const std::size_t w = static_cast<std::size_t>(area.Width());
      std::vector<Byte> alpha(w * static_cast<std::size_t>(area.Height()));
      for (int y = area.Top; y < area.Bottom; ++y) {
        const std::uint32_t* row = pic.Row(y) + area.Left;
        Byte* a = alpha.data() + static_cast<std::size_t>(y - area.Top) * w;
        for (std::size_t x = 0; x < w; ++x) a[x] = static_cast<Byte>(row[x] >> 24);
      }
      PaintChildren(pic, 0, 0, area);
      for (int y = area.Top; y < area.Bottom; ++y) {
        std::uint32_t* row = pic.Row(y) + area.Left;
        const Byte* a = alpha.data() + static_cast<std::size_t>(y - area.Top) * w;
        // The colour is the child's, the alpha the scene's: a pixel 0x80112233 that a child
        // painted as 0xFF445566 ends as 0x80445566.
        for (std::size_t x = 0; x < w; ++x) row[x] = (row[x] & 0x00FFFFFFu) | (std::uint32_t(a[x]) << 24);
      }
    }
  }
  // The target is in screen coordinates, the form's corner plus the scene's place on it. The
  // picture is moved into the form, so pic must not be used after this.
  form->UpdateLayered(std::move(pic), {form->Left() + Left(), form->Top() + Top(), form->Left() + Left() + Width(),
                            form->Top() + Top() + Height()});
}

void TvgCustomScene::PaintParentBackground() {
  // The parent's own look and the controls before the scene, drawn at the
  // scene's offset and copied into the pending rectangles. The two pictures
  // stay from one drawing to the next (a banner on a panel redraws small
  // parts of itself many times a second): only the pending rectangles of
  // them are cleared, drawn and used, the canvas being clipped to those.
  plat::Control* p = plat::Control::Parent();
  if (!p || !FCanvas->BufferBits()) return;
  const int w = Width(), h = Height();
  // Reallocated only when the scene's size changed.
  if ((FParentBack.Width != w || FParentBack.Height != h) && !FParentBack.Resize(w, h)) return;
  if (!FParentBackPm || FParentBackPm->Width() != w || FParentBackPm->Height() != h)
    FParentBackPm = std::make_unique<TvgBitmap>(w, h);
  if (!FParentBackPm->StartLine()) return;
  const plat::Rect mine = BoundsRect();
  for (const TvgRect& r : FUpdateRects) {
    // Shifted into the parent's coordinates, cut to the scene, then shifted back: with the scene
    // at 50, a span of 10 to 20 is 60 to 70 for the parent and 10 to 20 again in own.
    plat::Rect pr{TruncClamp(r.Left) + Left(), TruncClamp(r.Top) + Top(), TruncClamp(r.Right) + Left(),
                  TruncClamp(r.Bottom) + Top()};
    pr = plat::IntersectRect(pr, mine);
    if (pr.IsEmpty()) continue;
    const plat::Rect own{pr.Left - Left(), pr.Top - Top(), pr.Right - Left(), pr.Bottom - Top()};
    for (int y = own.Top; y < own.Bottom; ++y)
      std::fill(FParentBack.Row(y) + own.Left, FParentBack.Row(y) + own.Right, 0u);
    p->PaintBackground(FParentBack, -Left(), -Top(), pr);
    for (plat::Control* sib : p->Controls()) {
      // Controls further on in the list lie above the scene and do not belong to its background.
      if (sib == this) break;
      if (!sib->Visible()) continue;
      plat::Rect part = plat::IntersectRect(pr, sib->BoundsRect());
      if (part.IsEmpty()) continue;
      // The sibling paints at its offset from the scene and takes its dirty area in its own
      // coordinates.
      sib->Paint(FParentBack, sib->Left() - Left(), sib->Top() - Top(),
                 {part.Left - sib->Left(), part.Top - sib->Top(), part.Right - sib->Left(), part.Bottom - sib->Top()});
    }
    // The controls paint plain colours, the canvas draws bitmaps with premultiplied ones, so the
    // finished rows are converted into the second picture.
    std::uint32_t* pm = FParentBackPm->StartLine();
    for (int y = own.Top; y < own.Bottom; ++y)
      plat::PremultiplyRow(FParentBack.Row(y) + own.Left, pm + std::size_t(y) * std::size_t(w) + std::size_t(own.Left),
                           std::size_t(own.Width()));
  }
  const Single sw = static_cast<Single>(w), sh = static_cast<Single>(h);
  // The whole picture is drawn, yet the canvas clip lets only the pending rectangles through;
  // older content outside them does not show.
  FCanvas->DrawBitmap(FParentBackPm.get(), {0, 0, sw, sh}, {0, 0, sw, sh}, 1, true);
}

// ---- Geometry and window ------------------------------------------------------------------

void TvgCustomScene::SetBounds(int left, int top, int width, int height) {
  plat::Control::SetBounds(left, top, width, height);
  // A scene that hands its drawing to a handler has no window to wait for.
  if (HandleAllocated() || FOnFlush) {
    // The buffer is resized before the root, so that what the new layout invalidates refers to a
    // buffer of the new size.
    if (FCanvas->Width() != Width() || FCanvas->Height() != Height()) FCanvas->ResizeBuffer(Width(), Height());
    RealignRoot();
  }
}

void TvgCustomScene::SetOnFlush(std::function<void(TvgCustomScene*)> handler) {
  FOnFlush = std::move(handler);
  // Bounds set before the handler was there did not touch the buffer, so it catches up here.
  if (FOnFlush && (FCanvas->Width() != Width() || FCanvas->Height() != Height()))
    FCanvas->ResizeBuffer(Width(), Height());
}

void TvgCustomScene::Resize() {
  if (OnResize) OnResize(this);
  if (TvgVisualObject* r = Root2()) r->Resize();
}

void TvgCustomScene::HandleCreated() {
  // The first point at which a window scene gets a buffer of its real size; earlier SetBounds
  // calls changed the bounds alone.
  FCanvas->ResizeBuffer(Width(), Height());
  RealignRoot();
  AddUpdateRect({0, 0, static_cast<Single>(Width()), static_cast<Single>(Height())});
  if (FTransparency && !FDesignTime && ParentIsForm()) {
    static_cast<plat::Form*>(plat::Control::Parent())->SetLayered(true);
    UpdateLayeredWindow();
    // Far larger than a scene, so it covers everything without asking for the size; the canvas
    // draws only what lies inside its buffer.
    AddUpdateRect({0, 0, 65535, 65535});
  }
}

void TvgCustomScene::SetTransparency(bool Value) {
  if (Value == FTransparency) return;
  FTransparency = Value;
  AddUpdateRect({0, 0, 10000, 10000});
}

void TvgCustomScene::SetFill(const TvgBrush* Value) { FFill->Assign(Value); }

void TvgCustomScene::SetCloneFrame(std::unique_ptr<plat::Form> f) { FCloneFrame = std::move(f); }

// Moving the pointer out leaves the scene without the form, so the caller alone decides when the
// form, and this scene on it, is destroyed.
std::unique_ptr<plat::Form> TvgCustomScene::TakeCloneFrame() { return std::move(FCloneFrame); }

void TvgCustomScene::Loaded() {
  TComponent::Loaded();
  // MouseMove starts from this shape, so it returns wherever no object names another.
  FLoadCursor = CursorShape();
  // Snapping to lines wins when a layout switches both on.
  if (FSnapToLines) FSnapToGrid = false;
  // The first full repaint comes from the loop, once everything is placed.
  FDrawnWhole = false;
  // A second load would otherwise leave the first timer running with its number lost.
  if (FShowTimer) plat::GuiLoop().StopTimer(FShowTimer);
  std::weak_ptr<bool> alive = FAlive;
  FShowTimer = plat::GuiLoop().StartTimer(1, [this, alive] {
    auto a = alive.lock();
    if (!a || !*a) return;
    ShowTimerTick();
  });
}

void TvgCustomScene::ShowTimerTick() {
  // The timer is meant to fire once, so it stops itself on the first tick.
  plat::GuiLoop().StopTimer(FShowTimer);
  FShowTimer = 0;
  // A drawing from the loop since then has painted it all already (a window
  // shown at once draws before the tick): painting it again would only
  // hold back the window's first frame.
  if (FDrawnWhole) return;
  AddUpdateRect({0, 0, 65535, 65535});
}

void TvgCustomScene::UpdateResource() {
  if (TvgObject* r = Root()) r->UpdateResource();
}

// The style is not owned: the scene leaves the old one's list of updaters and enters the new
// one's, and the objects then look up their resources again, also when the style was set to null.
void TvgCustomScene::SetStyle(TvgResources* Value) {
  if (Value == FStyle) return;
  if (FStyle) FStyle->RemoveSceneUpdater(this);
  FStyle = Value;
  if (FStyle) FStyle->AddSceneUpdater(this);
  if (TvgObject* r = Root()) r->UpdateResource();
}

TvgVisualObject* TvgCustomScene::ActiveVisual() const { return FActiveControl; }

void TvgCustomScene::SetActiveControl(TvgControl* Value) {
  if (Value == FActiveControl) return;
  // One notification serves all four roles, so it is withdrawn only when the object is not
  // hovered, focused or captured as well.
  if (FActiveControl && FActiveControl != FHovered && FActiveControl != FFocused && FActiveControl != FCaptured)
    FActiveControl->RemoveFreeNotify(this);
  FActiveControl = Value;
  if (Value) {
    Value->AddFreeNotify(this);
    // An object still loading is recorded as active but not focused yet.
    if (!Value->ComponentState().Has(csLoading)) Value->SetFocus();
  }
}

// Called when a component is freed or leaves the scene: each pointer that names it is cleared, so
// no later event reaches it. One object can hold several roles, hence separate tests and no early
// return.
void TvgCustomScene::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  auto is = [&](TvgObject* o) { return o && static_cast<TComponent*>(o) == AComponent; };
  if (is(FCaptured)) {
    FCaptured = nullptr;
    // With a flush handler SetCaptured never took the window's capture, so there is none to
    // release.
    if (!FOnFlush) ReleaseCapture();
  }
  if (is(FHovered)) FHovered = nullptr;
  if (is(FFocused)) FFocused = nullptr;
  if (FActiveControl && static_cast<TComponent*>(FActiveControl) == AComponent) FActiveControl = nullptr;
  if (is(FDropTarget)) FDropTarget = nullptr;
  if (is(vgDragTarget())) vgDragTarget() = nullptr;
  if (FDragSource && is(FDragSource->Tagged)) FDragSource->Tagged = nullptr;
  if (FOpenInFrame && static_cast<TComponent*>(FOpenInFrame) == AComponent) FOpenInFrame = nullptr;
  // Nothing here refers to it any more: an object that only left the scene
  // (it lives on elsewhere) must not tell this scene of its end later.
  if (auto* o = dynamic_cast<TvgObject*>(AComponent)) o->RemoveFreeNotify(this);
}

void TvgCustomScene::GetChildren(const std::function<void(TComponent*)>& proc) {
  // Runs over a copy, as proc may change the list; objects not marked as stored are left out.
  for (TvgObject* o : std::vector<TvgObject*>(FChildren))
    if (o->Stored()) proc(o);
}

// Reads and writes the three design settings straight from their fields. The closures hold
// pointers into this scene and must not outlive it. A value that is no boolean is refused and
// leaves the field as it was.
void TvgCustomScene::DefineProperties(TvgDefinedProps& props) {
  auto boolProp = [&](const char* name, bool* field, bool keepHiddenOutsideDesign) {
    TvgDefinedProp p;
    p.Name = name;
    p.HasData = true;
    p.Write = [field] { return TvgValue::OfIdent(*field ? "True" : "False"); };
    p.Read = [this, field, keepHiddenOutsideDesign](const TvgValue& v) {
      bool b = false;
      if (!vg_detail::ToBool(v, b)) return false;
      // Outside design mode the grid stays hidden whatever the layout says.
      if (keepHiddenOutsideDesign && !FDesignTime) b = false;
      *field = b;
      return true;
    };
    props.push_back(std::move(p));
  };
  boolProp("DesignSnapGridShow", &FSnapGridShow, true);
  boolProp("DesignSnapToGrid", &FSnapToGrid, false);
  boolProp("DesignSnapToLines", &FSnapToLines, false);
}

// ---- Sounds ----------------------------------------------------------------------------------

void TvgCustomScene::Sound_Play(const AnsiString& sWavFileName, int AVol, Single ADelay, bool AIsLoop) {
  // Goes through the root, so a scene without one plays nothing. The root takes the loop flag
  // before the delay, the reverse of the order here.
  if (TvgObject* r = Root()) r->Sound_Play(sWavFileName, AVol, AIsLoop, ADelay);
}

void TvgCustomScene::sound_Stop(const AnsiString& sWavFileName, Single) {
  if (TvgObject* r = Root()) r->Sound_Stop(sWavFileName, 0);
}

AnsiString TvgCustomScene::ResolveSoundName(const AnsiString& file) const {
  // As given when that file exists, else under the program folder; empty
  // when neither exists.
  std::error_code ec;
  auto exists = [&](const AnsiString& name) {
    const Utf8String p = plat::ResolvePath(std::u16string_view(plat::FromAnsi(name)));
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
  };
  // An empty name must stop here: joined to the program folder it would name the folder itself.
  if (file.empty()) return {};
  if (exists(file)) return file;
  const AnsiString app = plat::Utf8ToAnsi(plat::AppPath());
  if (exists(app + file)) return app + file;
  return {};
}

void TvgCustomScene::PlaySoundNow(const AnsiString& sWavFileName, int AVol, bool AIsLoop) {
  const AnsiString name = ResolveSoundName(sWavFileName);
  if (!name.empty() && _Mix) _Mix->Play(name.c_str(), AVol, AIsLoop);
}

void TvgCustomScene::StopSoundNow(const AnsiString& sWavFileName) {
  // Resolved in the same way as for playing, so that the mixer is given the same name to stop.
  const AnsiString name = ResolveSoundName(sWavFileName);
  if (!name.empty() && _Mix) _Mix->Stop(name.c_str());
}

void TvgCustomScene::Sound_StopAll() {
  if (_Mix) _Mix->StopAll();
}

// ---- Capture, focus, hover ----------------------------------------------------------------------

void TvgCustomScene::SetCaptured(TvgVisualObject* Value) {
  // The former object keeps its notification while it is still hovered, focused or active;
  // otherwise Notification would miss its end.
  if (FCaptured && FCaptured != Value && FCaptured != FHovered && FCaptured != FFocused &&
      FCaptured != ActiveVisual())
    FCaptured->RemoveFreeNotify(this);
  FCaptured = Value;
  if (Value) Value->AddFreeNotify(this);
  // With a flush handler the pointer events come from the host, and the window's capture is left
  // alone.
  if (!FOnFlush) {
    if (Value) SetCapture();
    else ReleaseCapture();
  }
}

void TvgCustomScene::SetFocused(TvgVisualObject* Value) {
  if (Value == FFocused) return;
  if (TvgVisualObject* old = FFocused) {
    // KillFocus runs handlers that may delete the object, so whether it still lives is checked
    // before it is used again. FFocused names the old object until that call is over.
    const TvgLiveCheck live(old);
    old->KillFocus();
    if (live.Alive() && old != FHovered && old != FCaptured && old != ActiveVisual()) old->RemoveFreeNotify(this);
  }
  FFocused = Value;
  if (Value) {
    // Asked for before EnterFocus, so that an object deleted by its own handler is cleared from
    // FFocused.
    Value->AddFreeNotify(this);
    Value->EnterFocus();
    PlaceImeWindow();
  }
}

void TvgCustomScene::PlaceImeWindow() {
  // The input method's composition window follows the focused object: its
  // origin, or its caret when it shows one.
  plat::Form* f = ParentForm();
  if (!f || !FFocused) return;
  // Starts with the object's origin and height; a visible caret replaces both.
  TvgPoint p = FFocused->LocalToAbsolute({0, 0});
  Single h = FFocused->AbsoluteHeight();
  if (TvgVisualObject* caret = FFocused->Caret(); caret && caret->Visible()) {
    p = caret->LocalToAbsolute({0, 0});
    h = caret->AbsoluteHeight();
  }
  int x = TruncClamp(p.X), y = TruncClamp(p.Y);
  int ox, oy;
  OriginInForm(ox, oy);
  x += ox;
  y += oy;
  // One pixel wide and at least one high, since an object of height 0 would give an empty
  // rectangle.
  f->GetWindow().SetImeCursor({x, y, x + 1, y + std::max(1, TruncClamp(h))});
}

void TvgCustomScene::SetHovered(TvgVisualObject* o) {
  if (TvgVisualObject* old = FHovered) {
    // Cleared before the handlers run, so a handler that sets the hovered object itself does not
    // send the old one a second leave.
    FHovered = nullptr;
    const TvgLiveCheck live(old);
    old->SetMouseInObject(false);
    old->MouseLeave();
    if (live.Alive() && old != FFocused && old != FCaptured && old != ActiveVisual()) old->RemoveFreeNotify(this);
  }
  if (!o) return;
  // Recorded before MouseEnter, for the same reason.
  FHovered = o;
  o->AddFreeNotify(this);
  o->SetMouseInObject(true);
  o->MouseEnter();
}

TvgPoint TvgCustomScene::LocalToScreen(const TvgPoint& P) {
  int x = TruncClamp(P.X), y = TruncClamp(P.Y);
  ClientToScreen(x, y);
  return {static_cast<Single>(x), static_cast<Single>(y)};
}

// ---- Pointer ------------------------------------------------------------------------------------

TvgVisualObject* TvgCustomScene::ObjectByPoint(Single X, Single Y) {
  // The last child is painted last and lies on top, so it is asked first.
  for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) {
    TvgObject* o = *it;
    if (!o->IsVisual()) break;
    TvgVisualObject* v = o->Visual();
    if (!v->Visible()) continue;
    if (TvgVisualObject* hit = v->ObjectByPoint(X, Y)) return hit;
  }
  return nullptr;
}

// The pointer's position in the owner form's client area.
TvgPoint TvgCustomScene::PointerInForm(const plat::Form& f) const {
  int x = TruncClamp(FMousePos.X), y = TruncClamp(FMousePos.Y);
  ClientToScreen(x, y);
  return {static_cast<Single>(x - f.Left()), static_cast<Single>(y - f.Top())};
}

void TvgCustomScene::BeginDrag() {
  // A parent tagged 65535 cannot be moved by dragging its scene.
  if (plat::Control* p = plat::Control::Parent(); p && p->Tag() == 65535) return;
  plat::Form* f = ParentForm();
  if (!f) return;
  FDragging = true;
  // In the form's coordinates, unlike the scene coordinates MouseDown stores in the same field;
  // MouseMove compares in the form's while a drag runs.
  FDownPos = PointerInForm(*f);
}

void TvgCustomScene::BeginResize() {
  plat::Form* f = ParentForm();
  if (!f) return;
  FResizing = true;
  FDownPos = PointerInForm(*f);
  // The size is tracked in fields from here, and MouseMove adds each step to them.
  FResizeWidth = f->Width();
  FResizeHeight = f->Height();
}

void TvgCustomScene::MouseDown(plat::MouseButton b, int x, int y, unsigned mods, plat::ClickKind k) {
  const TMouseButton btn = vgButtonOf(b);
  TShiftState shift = vgShiftOf(mods);
  shift.Include(ButtonShift(btn));
  if (k == plat::ClickKind::Double) shift.Include(ssDouble);
  if (OnMouseDown) OnMouseDown(this, btn, shift, x, y);
  if (!FOnFlush) SetFocus();
  // Recorded before the hit test because BeginDrag and BeginResize work out their start from
  // FMousePos.
  FMousePos = FDownPos = {static_cast<Single>(x), static_cast<Single>(y)};
  if (TvgVisualObject* o = ObjectByPoint(FMousePos.X, FMousePos.Y)) {
    if (o->IsSizeGrip()) {
      BeginResize();
    } else {
      const TvgLiveCheck live(o);
      const TvgPoint p = o->AbsoluteToLocal(FMousePos);
      o->MouseDown(btn, shift, p.X, p.Y);
      // The press handler may have deleted the object, so its drag mode is read only if it is
      // still alive.
      if (live.Alive() && o->DragMode() == vgDragAutomatic) o->BeginAutoDrag();
    }
  } else {
    // A press that hits no object moves the whole form.
    BeginDrag();
  }
  if (Fv4Sizeable && ParentIsForm()) {
    const plat::Control* p = plat::Control::Parent();
    // Within 10 pixels of the parent's edge the press may start a resize; EdgeResize decides by
    // the cursor shape the last MouseMove set.
    if (x <= 10 || x >= p->Width() - 10 || y <= 10 || y >= p->Height() - 10) EdgeResize(x, y);
  }
}

// Takes the edge from the cursor shape, which MouseMove sets near the border; with any other shape
// nothing happens.
void TvgCustomScene::EdgeResize(int x, int y) {
  plat::ResizeEdge edge;
  switch (CursorShape()) {
    case plat::Cursor::SizeNWSE: edge = plat::ResizeEdge::BottomRight; break;
    case plat::Cursor::SizeNESW: edge = plat::ResizeEdge::BottomLeft; break;
    case plat::Cursor::SizeWE:
      // Left and right share one shape, so x decides: at a width of 400, x from 396 to 402 means
      // the right edge.
      edge = (Width() - 5 < x && x < Width() + 3) ? plat::ResizeEdge::Right : plat::ResizeEdge::Left;
      break;
    case plat::Cursor::SizeNS: edge = plat::ResizeEdge::Bottom; break;
    default: return;
  }
  // The window system runs the resizing from here on.
  FDragging = FResizing = false;
  ReleaseCapture();
  int sx = x, sy = y;
  ClientToScreen(sx, sy);
  if (plat::Form* f = ParentForm()) f->GetWindow().BeginSystemResize(edge, sx, sy);
}

void TvgCustomScene::MouseMove(int x, int y, unsigned mods) {
  const TShiftState shift = vgShiftOf(mods);
  plat::Cursor cursor = FLoadCursor;
  if (FDragging || FResizing) {
    plat::Form* f = ParentForm();
    if (!f) return;
    int fx = x, fy = y;
    ClientToScreen(fx, fy);
    fx -= f->Left();
    fy -= f->Top();
    if (FDragging) {
      // The form moves by the pointer's distance from the point where it was grabbed: grabbed at
      // 30 and now at 45, it goes 15 to the right, which puts the pointer at 30 again. That is why
      // FDownPos is not changed here.
      f->SetBounds(vgRoundInt(fx - FDownPos.X + f->Left()), vgRoundInt(fy - FDownPos.Y + f->Top()), f->Width(),
                   f->Height());
    } else {
      FResizeWidth = vgRoundInt(static_cast<double>(FResizeWidth) + vgRoundInt(fx - FDownPos.X));
      FResizeHeight = vgRoundInt(static_cast<double>(FResizeHeight) + vgRoundInt(fy - FDownPos.Y));
      f->SetBounds(f->Left(), f->Top(), FResizeWidth, FResizeHeight);
      SetCursorShape(plat::Cursor::SizeNWSE);
      // The form's corner stays put while it is resized, so the start point has to follow the
      // pointer; otherwise each move would add the whole distance again.
      FDownPos = {static_cast<Single>(fx), static_cast<Single>(fy)};
    }
    return;
  }
  FMousePos = {static_cast<Single>(x), static_cast<Single>(y)};
  // The captured object gets the moves even when the pointer is outside it, and hover, hint and
  // cursor stay as they are.
  if (FCaptured) {
    const TvgPoint p = FCaptured->AbsoluteToLocal(FMousePos);
    FCaptured->MouseMove(shift, p.X, p.Y, 0, 0);
    return;
  }
  if (TvgVisualObject* o = ObjectByPoint(FMousePos.X, FMousePos.Y)) {
    SetHint(o->ShowHint() ? o->Hint() : UnicodeString());
    // Read before the hover handlers below get a chance to delete the object.
    cursor = o->IsSizeGrip() ? plat::Cursor::SizeNWSE : CursorOf(o->Cursor());
    const TvgLiveCheck live(o);
    if (o != FHovered) SetHovered(o);
    if (live.Alive()) {
      const TvgPoint p = o->AbsoluteToLocal(FMousePos);
      o->MouseMove(shift, p.X, p.Y, 0, 0);
    }
  } else {
    SetHint(UnicodeString());
    if (FHovered) SetHovered(nullptr);
  }
  SetCursorShape(cursor);
  FDownPos = FMousePos;
  // Skipped for a scene as wide as the screen, whose edges have nowhere to go.
  if (Fv4Sizeable && !FDesignTime && Width() < plat::ScreenRect().Width()) {
    const int W = Width(), H = Height();
    // The bands reach a little past the scene: at a width of 400, x from -4 to 2 is the left edge
    // and 396 to 402 the right one.
    const bool nearLeft = -4 <= x && x <= 2, nearRight = W - 5 < x && x < W + 3, nearBottom = H - 5 < y && y < H + 3;
    // Corners are tested first, since a point in a corner also meets the tests for the single
    // edges.
    if (nearLeft && nearBottom) SetCursorShape(plat::Cursor::SizeNESW);
    else if (nearRight && nearBottom) SetCursorShape(plat::Cursor::SizeNWSE);
    else if (nearRight) SetCursorShape(plat::Cursor::SizeWE);
    else if (nearBottom) SetCursorShape(plat::Cursor::SizeNS);
    else if (nearLeft) SetCursorShape(plat::Cursor::SizeWE);
  }
}

void TvgCustomScene::MouseUp(plat::MouseButton b, int x, int y, unsigned mods) {
  const TMouseButton btn = vgButtonOf(b);
  TShiftState shift = vgShiftOf(mods);
  shift.Include(ButtonShift(btn));
  if (OnMouseUp) OnMouseUp(this, btn, shift, x, y);
  FDragging = FResizing = false;
  // The captured object gets the release wherever the pointer is, so a press that captured is also
  // ended there.
  TvgVisualObject* o = FCaptured ? FCaptured : ObjectByPoint(FMousePos.X, FMousePos.Y);
  if (o) {
    const TvgPoint p = o->AbsoluteToLocal(FMousePos);
    o->MouseUp(btn, shift, p.X, p.Y);
  }
}

void TvgCustomScene::MouseLeave() {
  if (FHovered) SetHovered(nullptr);
}

bool TvgCustomScene::MouseWheel(int delta, int, int, unsigned mods) {
  bool handled = false;
  const TShiftState shift = vgShiftOf(mods);
  if (FCaptured) {
    FCaptured->MouseWheel(shift, delta, handled);
    return handled;
  }
  // Without a capture the object under the pointer is asked first, then its parents one by one
  // until one handles the turn.
  TvgVisualObject* o = ObjectByPoint(FMousePos.X, FMousePos.Y);
  while (o && !handled) {
    const TvgLiveCheck live(o);
    o->MouseWheel(shift, delta, handled);
    // The parent is read from the object, so the climb ends if the handler deleted it.
    if (!live.Alive()) break;
    TvgObject* p = o->Parent();
    o = p ? p->Visual() : nullptr;
  }
  return handled;
}

// ---- Keyboard ----------------------------------------------------------------------------------

void TvgCustomScene::RouteKeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  // This handler runs before all others and gets key and character by reference, so it can change
  // or consume them.
  if (v4KeyDown) v4KeyDown(this, Key, KeyChar, Shift);
  if (IsDialogKey(Key)) {
    if (TvgVisualObject* r = Root2()) r->DialogKey(Key, Shift);
    if (Key == 0) return;
  }
  if (Key == 27) {
    // Climbs from the scene's form through its owners to the nearest modal one and cancels it; the
    // key is then used up. With no modal form it goes on to the focused object.
    for (plat::Form* f = ParentForm(); f; f = f->OwnerForm()) {
      if (f->IsModal()) {
        f->SetModalResult(plat::mrCancel);
        Key = 0;
        return;
      }
    }
  }
  // Characters come with key 0 and so go straight to the focused object, as do all keys but 9 in a
  // scene with a root.
  if (Key != 9 || !Root()) {
    if (FFocused) FFocused->KeyDown(Key, KeyChar, Shift);
    return;
  }
  // This key is used up even when no next stop is found. It moves the focus along the tab order,
  // backwards with Shift.
  Key = 0;
  if (TvgVisualObject* next = vgNextTabStop(Root2(), FFocused, Shift.Has(ssShift))) next->SetFocus();
}

void TvgCustomScene::RouteKeyUp(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  if (FFocused) FFocused->KeyUp(Key, KeyChar, Shift);
}

void TvgCustomScene::KeyDown(int vk, unsigned mods) {
  // The caret may have moved since the last key, so the composition window is placed anew each
  // time.
  PlaceImeWindow();
  Word key = static_cast<Word>(vk);
  // No character yet: typed characters arrive separately through KeyChar.
  WideChar ch = 0;
  RouteKeyDown(key, ch, vgShiftOf(mods));
}

void TvgCustomScene::KeyUp(int vk, unsigned mods) {
  Word key = static_cast<Word>(vk);
  WideChar ch = 0;
  RouteKeyUp(key, ch, vgShiftOf(mods));
}

void TvgCustomScene::KeyChar(char32_t c) {
  // Ctrl+A, C, V, X and Z arrive as control characters: the objects see
  // the letters, as a press and a release, with Ctrl held, so that a text
  // control tells them from the typed letters.
  char16_t letter = 0;
  switch (c) {
    case 1: letter = u'a'; break;
    case 3: letter = u'c'; break;
    case 22: letter = u'v'; break;
    case 24: letter = u'x'; break;
    case 26: letter = u'z'; break;
    default: break;
  }
  if (letter) {
    const TShiftState ctrl{ssCtrl};
    Word key = 0;
    WideChar ch = letter;
    RouteKeyDown(key, ch, ctrl);
    // Both are set again, since the key-down handlers get them by reference and may have changed
    // them.
    key = 0;
    ch = letter;
    RouteKeyUp(key, ch, ctrl);
    return;
  }
  if (c == 13) return;  // Enter reaches the scene as a key
  // Characters beyond 16 bits arrive as their two halves.
  char16_t units[2];
  int n = 1;
  if (c >= 0x10000 && c <= 0x10FFFF) {
    // The halves carry the upper and lower 10 bits of the value less 0x10000: U+1F600 leaves
    // 0xF600, which gives 0xD83D and 0xDE00.
    units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    n = 2;
  } else {
    units[0] = static_cast<char16_t>(c);
  }
  for (int i = 0; i < n; ++i) {
    Word key = 0;
    WideChar ch = units[i];
    RouteKeyDown(key, ch, {});
  }
}

void TvgCustomScene::ImeResult(const UnicodeString& text) {
  // The text is UTF-16 already, so a character beyond 16 bits goes out as its two halves, just as
  // in KeyChar.
  for (char16_t u : text) {
    Word key = 0;
    WideChar ch = u;
    RouteKeyDown(key, ch, {});
  }
}

// ---- Drags -------------------------------------------------------------------------------------

TvgDragObject TvgCustomScene::MakeDragData(const plat::DropData* d, plat::Control* source) {
  TvgDragObject data;
  if (d) {
    if (d->HasFiles()) {
      data.Files = d->Files;
      data.Data = d->Files.front();
    } else if (d->HasText()) {
      data.Data = d->Text;
    }
  }
  if (source) {
    if (FDragSource && source == FDragSource.get()) data.Source = FDragSource->Tagged;
    else data.ControlSource = source;
  }
  return data;
}

void TvgCustomScene::BeginVCLDrag(TvgObject* Source, TvgBitmap*) {
  // Made on the first drag and kept for later ones.
  if (!FDragSource) {
    FDragSource = std::make_unique<TvgDragSourceControl>();
    FDragSource->SetVisible(false);
  }
  FDragSource->SetParent(this);
  FDragSource->SetBounds(0, 0, 0, 0);
  // Set before the drag begins, because DragOver and EndDrag read the source object from it.
  FDragSource->Tagged = Source;
  FDragSource->BeginDrag();
}

bool TvgCustomScene::DragOver(plat::Control* source, int x, int y) {
  const TvgDragObject data = MakeDragData(nullptr, source);
  const TvgPoint pt{static_cast<Single>(x), static_cast<Single>(y)};
  TvgVisualObject* root = Root2();
  TvgVisualObject* target = root ? root->FindTarget(pt, data) : nullptr;
  TvgVisualObject*& current = vgDragTarget();
  // An object is no target for itself: the previous target is told that the drag left, and the
  // drop is refused.
  if (target && static_cast<TvgObject*>(target) == data.Source) {
    if (TvgVisualObject* prev = current) {
      current = nullptr;
      prev->DragLeave();
    }
    current = nullptr;
    return false;
  }
  // The target of the previous call is the one asked. Coming from no target, accept stays false
  // for this call, and the new target answers at the next move.
  bool accept = false;
  if (current) current->DragOver(data, pt, accept);
  if (target != current) {
    if (TvgVisualObject* prev = current) {
      // The shared slot is emptied before the handler runs, so a handler that looks at it, or
      // deletes the object, finds no stale target.
      current = nullptr;
      prev->DragLeave();
    }
    current = target;
    if (target) target->DragEnter(data, pt);
  }
  if (!current) return false;
  return accept;
}

void TvgCustomScene::DragLeave(plat::Control*) {
  if (TvgVisualObject* prev = vgDragTarget()) {
    vgDragTarget() = nullptr;
    prev->DragLeave();
  }
}

void TvgCustomScene::DragDrop(plat::Control* source, int x, int y) {
  const TvgDragObject data = MakeDragData(nullptr, source);
  if (TvgVisualObject* t = vgDragTarget()) {
    // Emptied first: the drag is over for the scene even if the drop handler starts something new.
    vgDragTarget() = nullptr;
    t->DragDrop(data, {static_cast<Single>(x), static_cast<Single>(y)});
  }
}

bool TvgCustomScene::DropEnter(const plat::DropData& d, int, int) {
  // Without a visual root there is nothing to drop on, and the whole drag is refused.
  if (!Root2()) return false;
  FDropData = d;
  FDropTarget = nullptr;
  return true;
}

plat::DropEffect TvgCustomScene::DropMove(const plat::DropData& d, int x, int y) {
  try {
    TvgVisualObject* root = Root2();
    if (!root) return plat::DropEffect::None;
    FDropData = d;
    const TvgPoint pt{static_cast<Single>(x), static_cast<Single>(y)};
    TvgDragObject data = MakeDragData(&FDropData, nullptr);
    TvgVisualObject* target = root->FindTarget(pt, data);
    // Enter and leave are sent only when the target changes, not at each move.
    if (target != FDropTarget) {
      if (TvgVisualObject* prev = FDropTarget) {
        FDropTarget = nullptr;
        prev->DragLeave();
      }
      FDropTarget = target;
      if (target) {
        data = MakeDragData(&FDropData, nullptr);
        target->DragEnter(data, pt);
      }
    }
    // Having a target is enough for Link; FindTarget has already chosen among the objects.
    return FDropTarget ? plat::DropEffect::Link : plat::DropEffect::None;
  } catch (const std::exception& e) {
    plat::LogLine(std::string("drop over the scene failed: ") + e.what());
    // A handler's exception is logged and answered with a refusal instead of being passed to the
    // caller.
    return plat::DropEffect::None;
  }
}

void TvgCustomScene::DropLeave() {
  if (TvgVisualObject* prev = FDropTarget) {
    FDropTarget = nullptr;
    prev->DragLeave();
  }
  // Lets go of the copied files and text, which nobody needs once the drag has left.
  FDropData = {};
}

void TvgCustomScene::DropDrop(const plat::DropData& d, int x, int y) {
  if (TvgVisualObject* t = FDropTarget) {
    FDropTarget = nullptr;
    // Built from the data of the drop itself, not from the copy kept during the moves.
    t->DragDrop(MakeDragData(&d, nullptr), {static_cast<Single>(x), static_cast<Single>(y)});
  }
  FDropData = {};
}
