/*
 * Shows a control above the rest of the interface, either in a window with a scene of its own or
 * inside an existing scene, under a click catcher. Popup notes where the control came from, moves
 * it and positions it; DoClose undoes this and ReturnHome puts the control back. PopupModal adds a
 * loop that waits for a modal result. Popups that do not stay open share one list in opening
 * order, used to close them when activation moves away. Handlers can free a popup midway, so
 * liveness is checked after steps that may run them.
 */
#include "vg_popup.h"

#include <algorithm>
#include <cmath>

#include "log.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "window.h"

VG_DEFINE_ENUM(TvgPlacement, "vgPlacementBottom", "vgPlacementTop", "vgPlacementLeft", "vgPlacementRight",
               "vgPlacementCenter", "vgPlacementBottomCenter", "vgPlacementTopCenter", "vgPlacementLeftCenter",
               "vgPlacementRightCenter", "vgPlacementAbsolute", "vgPlacementMouse", "vgPlacementMouseCenter")
VG_DEFINE_ENUM(TvgPlacementScene, "vgPlacementSceneNew", "vgPlacementSceneTarget")

VG_CLASS_BEGIN(TvgPopup, TvgControl)
  P::Prop("IsOpen", &Self::IsOpen, &Self::SetIsOpen).Default(false),
  P::Prop("HorizontalOffset", &Self::HorizontalOffset, &Self::SetHorizontalOffset),
  P::Prop("VerticalOffset", &Self::VerticalOffset, &Self::SetVerticalOffset),
  P::Prop("Placement", &Self::Placement, &Self::SetPlacement).Default(vgPlacementBottom),
  P::Object("PlacementRectangle", &Self::PlacementRectangle),
  P::Prop("StaysOpen", &Self::StaysOpen, &Self::SetStaysOpen).Default(false),
  P::Prop("DragWithParent", &Self::DragWithParent, &Self::SetDragWithParent).Default(false),
VG_CLASS_END

VG_CLASS_BEGIN(TvgMessagePopup, TvgPopup)
  P::Prop("StaysOpen", &Self::StaysOpen, &Self::SetStaysOpen).Default(true),
  P::Prop("DragWithParent", &Self::DragWithParent, &Self::SetDragWithParent).Default(true),
  P::Prop("DisableScene", &Self::DisableScene, &Self::SetDisableScene).Default(true),
VG_CLASS_END

namespace {
// Open popups that close by themselves, oldest first. ActivationChanged reads "opened later" from
// the positions, so entries are appended and not reordered.
std::vector<TvgPopup*>& OpenList() {
  static std::vector<TvgPopup*> list;
  return list;
}

// Compares addresses only, so it works for a popup already freed, and does nothing for one not
// listed.
void Unlist(TvgPopup* p) {
  auto& l = OpenList();
  l.erase(std::remove(l.begin(), l.end(), p), l.end());
}

// Clamping first keeps the cast within the range of int. In the default rounding mode halves go to
// the even number: 2.5 gives 2 and 3.5 gives 4.
int RoundI(double v) { return static_cast<int>(std::nearbyint(std::clamp(v, -1e9, 1e9))); }

// The scene control's form, when it sits on one.
plat::Form* FormOf(IvgScene* s) {
  plat::Control* c = s ? s->GetSceneControl() : nullptr;
  return c ? c->ParentForm() : nullptr;
}
}  // namespace

// ---- Popup window ----------------------------------------------------------------------------

TvgPopupForm::TvgPopupForm(plat::Form* AOwnerForm, TvgPopup* APopup) : FOwnerForm(AOwnerForm), FPopup(APopup) {
  SetTag(kPopupTag);
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  SetOwnerForm(AOwnerForm);
  // A click on the popup leaves activation where it is; a popup of nobody
  // takes it as any window does.
  if (AOwnerForm) GetWindow().SetNoActivate(true);
}

// FPopup is cleared before CloseNow. DoClose then sees that the form no longer points back and
// does not queue a second delete of it. The popup leaves the scene there, before the scene is
// destroyed.
TvgPopupForm::~TvgPopupForm() {
  if (TvgPopup* p = FPopup) {
    FPopup = nullptr;
    p->CloseNow();
  }
  FScene.reset();
}

void TvgPopupForm::Close() {
  // Closed by the window system: the window goes, and so does the popup.
  FNoFree = true;
  if (TvgPopup* p = FPopup) {
    FPopup = nullptr;
    p->CloseNow();
  }
  Hide();
  // Freed from the loop, once this call has returned.
  plat::Form* self = this;
  plat::GuiLoop().Post([self] { delete self; });
}

// Acts only when this window loses activation. With A opened before B, going from A to B leaves A
// open, while going from B back to A closes B. A popup window that stays open, or has lost its
// popup, closes nothing; another kind of window, or none, closes the whole list.
void TvgPopupForm::ActivationChanged(bool active, plat::Form* other) {
  if (active || !FPopup || FPopup->StaysOpen()) return;
  const auto& list = OpenList();
  auto* otherPopup = dynamic_cast<TvgPopupForm*>(other);
  if (otherPopup && otherPopup->FPopup && !otherPopup->FPopup->StaysOpen()) {
    const auto mine = std::find(list.begin(), list.end(), FPopup);
    const auto theirs = std::find(list.begin(), list.end(), otherPopup->FPopup);
    if (theirs == list.end()) return;  // an unlisted popup: nothing
    // A popup opened from this one keeps it open; an older one closes it.
    if (mine != list.end() && theirs > mine) return;
    FPopup->ClosePopup();
    return;
  }
  if (otherPopup) return;
  TvgPopup::CloseAllPopups();
}

// ---- Popup -------------------------------------------------------------------------------------

const std::vector<TvgPopup*>& TvgPopup::OpenPopups() { return OpenList(); }

void TvgPopup::CloseAllPopups() {
  // Newest first; a close may take others off the list as well.
  while (!OpenList().empty()) {
    TvgPopup* p = OpenList().back();
    p->ClosePopup();
    // ClosePopup can return with p still listed, for instance when p is already closing or is
    // modal without a result. Removing it here makes the loop move on; p may be freed by now, so
    // only its address is used.
    Unlist(p);
  }
}

TvgPopup::TvgPopup(TComponent* AOwner)
    : TvgControl(AOwner), FPlacementRectangle(std::make_unique<TvgBounds>(TvgRect{0, 0, 0, 0})) {
  FVisible = false;
  SetCanFocused(true);
}

TvgPopup::~TvgPopup() {
  // Marked first, so that the close below runs no trigger, does not go home and does not call
  // OnClosePopup on a half-destroyed object.
  MarkDestroying();
  *FAlive = false;
  CloseNow();
  // Freed in the middle of its own close (a handler ran while it waited):
  // the window must not keep pointing at it.
  if (FDragTimer) plat::GuiLoop().StopTimer(FDragTimer);
  if (TvgPopupForm* form = FPopupForm; form && form->FPopup == this) {
    form->FPopup = nullptr;
    if (!form->FNoFree) {
      form->Hide();
      plat::GuiLoop().Post([form] { delete form; });
    }
  }
  if (FPopupScene) FPopupScene->RemoveObject(this);
  FPopupForm = nullptr;
  FPopupScene = nullptr;
  Unlist(this);
  if (FPlacementTarget) FPlacementTarget->RemoveFreeNotify(this);
  if (FSaveParent) FSaveParent->RemoveFreeNotify(this);
  if (FSaveFocused) FSaveFocused->RemoveFreeNotify(this);
}

// The slot is changed before the test at the end, so the comparison sees only the references that
// remain. If the saved parent is also the placement target, dropping one keeps the notification
// for the other.
void TvgPopup::Remember(TvgObject*& slot, TvgObject* value) {
  if (slot == value) return;
  TvgObject* old = slot;
  slot = value;
  if (value) value->AddFreeNotify(this);
  // One entry serves every reference this popup keeps to an object.
  if (old && old != FSaveParent && old != FSaveFocused && old != FPlacementTarget) old->RemoveFreeNotify(this);
}

// Same rule as Remember, written out because a TvgVisualObject pointer cannot bind to its
// TvgObject*& parameter.
void TvgPopup::SetPlacementTarget(TvgVisualObject* Value) {
  TvgObject* old = FPlacementTarget;
  if (old == Value) return;
  FPlacementTarget = Value;
  if (Value) Value->AddFreeNotify(this);
  if (old && old != FSaveParent && old != FSaveFocused) old->RemoveFreeNotify(this);
}

// Clears references to an object that is going away. Without the saved parent, ReturnHome tries
// the saved scene instead; without the catcher, a later close in the scene only resets flags.
void TvgPopup::Notification(TComponent* AComponent, TOperation Operation) {
  TvgControl::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  auto is = [&](TvgObject* o) { return o && static_cast<TComponent*>(o) == AComponent; };
  if (is(FPlacementTarget)) FPlacementTarget = nullptr;
  if (is(FSaveParent)) FSaveParent = nullptr;
  if (is(FSaveFocused)) FSaveFocused = nullptr;
  if (is(FPopupLayout)) FPopupLayout = nullptr;
}

void TvgPopup::Loaded() {
  TvgControl::Loaded();
  // Opens now what SetIsOpen put off during loading. The inherited Loaded runs first, since
  // SetIsOpen would merely record the request again while Loading() holds.
  if (FOpenWhenLoaded) {
    FOpenWhenLoaded = false;
    SetIsOpen(true);
  }
}

void TvgPopup::SetIsOpen(bool Value) {
  if (Loading()) {
    FOpenWhenLoaded = Value;
    return;
  }
  if (FIsOpen == Value) return;
  if (InDesign()) {
    FIsOpen = false;
    return;
  }
  // Opening sets the flag once the popup is open, so that placements that
  // act only before (at the pointer) still do.
  if (Value) Popup();
  else ClosePopup();
}

void TvgPopup::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  // The window keeps a copy because the loop in PopupModal takes a nonzero result from the window
  // over FModalResult.
  if (FPopupForm) FPopupForm->SetModalResult(Value);
}

plat::Form* TvgPopup::OwnerForm() {
  // While the window is open, Scene() is the popup's own scene, so the owner recorded at creation
  // is the one to return.
  if (FPopupForm) return FPopupForm->FOwnerForm;
  return FormOf(Scene());
}

TvgVisualObject* TvgPopup::PlacementBase() {
  if (FPlacementTarget) return FPlacementTarget;
  // Open, the popup sits in its own window's scene or in the click catcher:
  // it is still placed against the parent it came from.
  if (FIsOpen || FPopupForm || FPopupLayout) return FSaveParent ? FSaveParent->Visual() : nullptr;
  return VisualParent();
}

// The parent is not used as a base here. Without an explicit target the placement falls through to
// the rectangle that ApplyPopupPlacement fills in.
TvgVisualObject* TvgMessagePopup::PlacementBase() { return PlacementTarget(); }

void TvgPopup::Popup() {
  // Opening is refused while a close is still running, and a call with the window already open
  // closes it instead.
  if (FAnimating) {
    FIsOpen = false;
    return;
  }
  if (FPopupForm) {
    ClosePopup();
    return;
  }
  FSaveScale = Scale()->Point();
  Remember(FSaveParent, Parent());
  // Read before the move, since Scene() changes once the popup sits in its new place.
  IvgScene* fromScene = Scene();
  // A popup at the top of its scene goes back there.
  FSaveScene = Parent() ? nullptr : fromScene;
  const TvgLiveCheck live(this);

  if (FPlacementScene == vgPlacementSceneNew) {
    const TvgPoint s = GetAbsoluteScale();
    // The new scene lacks the scaled ancestors, so their scale goes into the window size and into
    // the popup itself: width 100 at scale 1.5 makes a window 150 wide. DoClose restores
    // FSaveScale. The minimum of 1 covers an empty popup.
    const int w = std::max(1, RoundI(static_cast<double>(Width()) * s.X));
    const int h = std::max(1, RoundI(static_cast<double>(Height()) * s.Y));
    auto* form = new TvgPopupForm(FormOf(fromScene), this);
    form->SetBounds(0, 0, w, h);
    FPopupForm = form;
    Scale()->SetPoint(s);
    // Runs after FPopupForm is set, because PlaceWindow does nothing without it, and before the
    // popup moves, so that Scene() still gives the original scene for the mouse position and the
    // screen conversion.
    ApplyPopupPlacement();
    FPopupForm->FNoFree = false;
    form->FScene = std::make_unique<TvgScene>(nullptr);
    TvgScene* scene = form->FScene.get();
    FPopupScene = scene;
    scene->SetTransparency(true);
    scene->SetStyle(FStyle ? FStyle : (fromScene ? fromScene->GetStyle() : nullptr));
    scene->SetBounds(0, 0, w, h);
    scene->SetAlign(plat::Control::Align::Client);
    SetVisible(true);
    scene->AddObject(this);
    scene->SetParent(form);
    scene->SetActiveControl(this);
    SetNeedResource();
    ApplyResource();
    form->Show(plat::Activation::Activate);
    if (!live.Alive()) return;
    scene->SetFocus();
    SetFocus();
  } else {
    TvgVisualObject* T = FPlacementTarget;
    IvgScene* targetScene = T && T->Scene() ? T->Scene() : fromScene;
    TvgObject* root = targetScene ? targetScene->GetRoot() : nullptr;
    auto* layout = new TvgVisualObject(nullptr);
    layout->SetAlign(vaContents);
    // A popup that stays open lets clicks through to what lies below; otherwise the catcher takes
    // the click and closes the popup.
    layout->SetHitTest(!FStaysOpen);
    std::weak_ptr<bool> alive = FAlive;
    layout->OnClick = [this, alive](TvgObject*) {
      if (auto a = alive.lock(); a && *a && !FStaysOpen) SetIsOpen(false);
    };
    if (root) {
      root->AddObject(layout);
      if (TvgVisualObject* rv = root->Visual()) layout->SetBounds(0, 0, rv->Width(), rv->Height());
    }
    FPopupLayout = layout;
    // If the scene is freed with the catcher in it, Notification clears FPopupLayout and the close
    // does not touch a dead object.
    layout->AddFreeNotify(this);
    if (targetScene) Remember(FSaveFocused, targetScene->GetFocused());
    if (!Parent() && Scene()) Scene()->RemoveObject(this);
    layout->AddObject(this);
    SetFocus();
    // Comes after the move into the catcher because the position is converted to the coordinates
    // of the current visual parent. FPopupLayout is already set, so PlacementBase answers with the
    // saved parent and not the catcher.
    ApplyPopupPlacement();
    SetVisible(true);
    SetNeedResource();
    ApplyResource();
    BringToFront();
    SetFocus();
  }
  if (!live.Alive()) return;
  // The search keeps a popup from being listed twice. One that stays open is left out, so
  // activation changes do not close it.
  if (!FStaysOpen && std::find(OpenList().begin(), OpenList().end(), this) == OpenList().end())
    OpenList().push_back(this);
  FIsOpen = true;
  ApplyTriggerEffect(this, "IsOpen");
  StartTriggerAnimation(this, "IsOpen");
  if (!live.Alive()) return;
  if (FPlacementScene == vgPlacementSceneNew && FDragWithParent && FStaysOpen && FPopupForm) {
    std::weak_ptr<bool> alive = FAlive;
    // Placing again on each tick makes the window follow its target. The weak pointer guards a
    // tick that arrives after the popup is gone.
    FDragTimer = plat::GuiLoop().StartTimer(10, [this, alive] {
      if (auto a = alive.lock(); a && *a && FPopupForm) ApplyPopupPlacement();
    });
  }
}

void TvgPopup::ClosePopup() { DoClose(false); }

void TvgPopup::CloseNow() { DoClose(true); }

// Without force, a modal popup that has no result is merely given mrCancel; the loop in PopupModal
// sees that and performs the close. With force, as when the window or the popup is being
// destroyed, that detour and the closing animation are skipped.
void TvgPopup::DoClose(bool force) {
  if (FAnimating) return;
  const bool ownWindow = FPopupForm != nullptr || FPopupScene != nullptr;
  if (!ownWindow && !FPopupLayout) {
    // Nothing is open (or the window went first): only the flags.
    FIsOpen = false;
    Unlist(this);
    return;
  }
  if (!force && FModal && FModalResult == 0) {
    SetModalResult(plat::mrCancel);
    return;
  }
  // A forced close must leave a nonzero result too, so that a waiting PopupModal ends.
  if (FModal && FModalResult == 0) FModalResult = plat::mrCancel;
  if (FDragTimer) plat::GuiLoop().StopTimer(FDragTimer);
  FDragTimer = 0;
  // Set while the closing animation waits, when handlers can run: Popup, PopupModal and DoClose
  // all turn back on it, so a close cannot start inside itself.
  FAnimating = true;
  FIsOpen = false;
  const TvgLiveCheck live(this);
  if (!force && !Destroying()) {
    ApplyTriggerEffect(this, "IsOpen");
    StartTriggerAnimationWait(this, "IsOpen");
    // Handlers that ran meanwhile may have freed the popup.
    if (!live.Alive()) return;
  }
  if (!Destroying()) SetVisible(false);

  if (ownWindow) {
    TvgPopupForm* form = FPopupForm;
    if (FPopupScene) FPopupScene->RemoveObject(this);
    // Holds only if the popup began the close. A window that began it has already cleared FPopup
    // and sees to its own deletion. Clearing it here stops the form's destructor from calling
    // CloseNow later.
    if (form && form->FPopup == this) {
      form->FPopup = nullptr;
      if (!form->FNoFree) {
        // Released once its messages are handled.
        form->Hide();
        plat::GuiLoop().Post([form] { delete form; });
      }
    }
    FPopupForm = nullptr;
    FPopupScene = nullptr;
    Scale()->SetPoint(FSaveScale);
    if (!Destroying()) ReturnHome();
  } else {
    TvgVisualObject* layout = FPopupLayout;
    FPopupLayout = nullptr;
    if (layout) layout->RemoveFreeNotify(this);
    if (!Destroying()) {
      if (layout && Parent() == layout) layout->RemoveObject(this);
      ReturnHome();
      // Focus returns after the popup is back home, to the object that had it when the popup
      // opened; Notification cleared the reference if that object was freed.
      if (TvgObject* f = FSaveFocused; f && f->Visual()) f->Visual()->SetFocus();
    }
    // A catcher already going (the scene is being freed) frees itself.
    if (layout && !layout->ComponentState().Has(csDestroying)) delete layout;
  }
  FAnimating = false;
  Remember(FSaveParent, nullptr);
  Remember(FSaveFocused, nullptr);
  Unlist(this);
  // Comes last, with FAnimating cleared and the saved references dropped, so the handler may open
  // the popup again or free it: no member is touched afterwards.
  if (OnClosePopup && !Destroying()) OnClosePopup(this);
}

// Tries the saved parent, then the saved scene, and otherwise arranges for the popup to be
// deleted.
void TvgPopup::ReturnHome() {
  IvgScene* home = FSaveScene;
  FSaveScene = nullptr;
  if (FSaveParent) {
    FSaveParent->AddObject(this);
    return;
  }
  const auto& live = vgSceneList();
  // No free notification covers the saved scene, so its address is looked up in the list of scenes
  // before it is used.
  if (home && std::find(live.begin(), live.end(), home) != live.end()) {
    home->AddObject(this);
    return;
  }
  // Where it came from is gone: nobody would own it.
  std::weak_ptr<bool> alive = FAlive;
  // Deletion waits for the loop because DoClose is still using the popup. The test is repeated
  // then, since a handler may have given it a parent or scene meanwhile.
  plat::GuiLoop().Post([this, alive] {
    if (auto a = alive.lock(); a && *a && !Parent() && !Scene()) delete this;
  });
}

TModalResult TvgPopup::PopupModal() {
  if (FAnimating) {
    FIsOpen = false;
    return 0;
  }
  // A second call while the window is open acts as a cancel. For a modal popup it sets mrCancel
  // and clears FModal, which ends the first call's loop, and that call does the closing.
  if (FPopupForm) {
    if (FModal) {
      SetModalResult(plat::mrCancel);
      FModal = false;
    } else {
      ClosePopup();
    }
    return 0;
  }
  const TvgLiveCheck live(this);
  Popup();
  if (!live.Alive()) return plat::mrCancel;
  // Clears a result left from an earlier run, in the popup and its window; otherwise the loop
  // would end at once.
  SetModalResult(0);
  FModal = true;
  TModalResult result = plat::mrCancel;
  plat::GuiLoop().RunUntil([&] {
    // A popup freed meanwhile ends the loop; nothing of it is touched.
    if (!live.Alive()) return true;
    if (FPopupForm) {
      // Placing on each check keeps the window with its target even when no drag timer runs.
      ApplyPopupPlacement();
      if (FPopupForm && FPopupForm->ModalResult() != 0) FModalResult = FPopupForm->ModalResult();
    }
    result = FModalResult;
    // Ends on a result, on a cancelled modal state, or when both window and catcher are gone.
    return FModalResult != 0 || !FModal || (!FPopupForm && !FPopupLayout);
  });
  if (!live.Alive()) return plat::mrCancel;
  if (FModalResult == 0) FModalResult = plat::mrCancel;
  result = FModalResult;
  FModal = false;
  // Does little if the popup was closed already: only flags and the list entry are reset. The
  // result is held in a local because OnClosePopup may free the popup.
  ClosePopup();
  return result;
}

void TvgPopup::KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  const TvgLiveCheck live(this);
  // The inherited handler goes first and may change Key, which is tested afterwards, or free the
  // popup.
  TvgControl::KeyDown(Key, KeyChar, Shift);
  if (!live.Alive()) return;
  if (Key == 27 && FIsOpen && !FStaysOpen) {
    SetIsOpen(false);
    // Marks the key as used. Key belongs to the caller, so writing it is valid even if closing
    // freed the popup.
    Key = 0;
  }
}

void TvgPopup::Paint() {
  TvgControl::Paint();
  if (!InDesign()) return;
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  cv->Stroke()->SetStyle(vgBrushSolid);
  cv->Stroke()->SetSolidColor(0xA0909090u);
  cv->SetStrokeThickness(1);
  cv->SetStrokeDash(vgDashDash);
  // The inset of half a unit keeps the line, 1 thick, inside the bounds: at the left edge it is
  // centred on 0.5 and covers 0 to 1.
  cv->DrawRect(vgRectGrow(GetLocalRect(), -0.5f, -0.5f), 0, 0, TvgCorners{}, AbsoluteOpacity());
}

// ---- Placement ------------------------------------------------------------------------------------

void TvgPopup::PlaceWindow(int x, int y, bool keepOnMonitor) {
  if (!FPopupForm) return;
  const int w = FPopupForm->Width(), h = FPopupForm->Height();
  if (keepOnMonitor) {
    // Only the right and bottom edges are kept on the monitor.
    const plat::Rect wa = plat::WorkAreaAt(x, y);
    // With a work area ending at 1920, a window 100 wide asked for at 1900 moves to 1820.
    if (x + w > wa.Right) x = wa.Right - w;
    if (y + h > wa.Bottom) y = wa.Bottom - h;
  }
  // The drag timer and the modal loop call this over and over, so an unchanged position is not set
  // again.
  if (x != FPopupForm->Left() || y != FPopupForm->Top()) FPopupForm->SetBounds(x, y, w, h);
}

void TvgPopup::SetPositionAbsolute(const TvgPoint& abs) {
  TvgVisualObject* p = VisualParent();
  Position()->SetPoint(p ? p->AbsoluteToLocal(abs) : abs);
}

// Works out P in the coordinates of the base object, then converts it to absolute ones and, for a
// window, to the screen. The timer and the modal loop call it repeatedly, so it starts from
// current sizes and offsets each time.
void TvgPopup::ApplyPopupPlacement() {
  const bool ownWindow = FPlacementScene == vgPlacementSceneNew;
  const TvgRect R = FPlacementRectangle->Rect();
  // A rectangle without width or height counts as not set, and the bounds of the base object are
  // used instead.
  const bool hasR = R.Right - R.Left > 0 && R.Bottom - R.Top > 0;
  const Single w = Width(), h = Height(), H = FHorizontalOffset, V = FVerticalOffset;

  if (FPlacement == vgPlacementAbsolute) {
    if (ownWindow) PlaceWindow(RoundI(R.Left), RoundI(R.Top), false);
    return;
  }
  if (FPlacement == vgPlacementMouse || FPlacement == vgPlacementMouseCenter) {
    // The pointer counts only at opening. Once FIsOpen is set, repeated calls leave the window
    // where it is instead of chasing the mouse.
    if (FIsOpen || !ownWindow) return;
    IvgScene* s = FSaveParent && FSaveParent->Scene() ? FSaveParent->Scene() : Scene();
    if (!s || !FPopupForm) return;
    TvgPoint p = s->LocalToScreen(s->GetMousePos());
    if (FPlacement == vgPlacementMouseCenter) p.X -= w / 2;
    PlaceWindow(RoundI(p.X), RoundI(p.Y), PlacementBase() != nullptr);
    return;
  }

  TvgVisualObject* T = PlacementBase();
  TvgPoint P;
  if (T) {
    const Single tw = T->Width(), th = T->Height();
    switch (FPlacement) {
      // For a base 200 by 30, a popup 100 by 80 and V = 2, bottom gives y = 32 and top gives y =
      // -82: a positive offset moves the popup away from the base on either side.
      case vgPlacementBottom: P = hasR ? TvgPoint{R.Left + H, R.Bottom + V} : TvgPoint{H, th + V}; break;
      case vgPlacementTop: P = hasR ? TvgPoint{R.Left + H, R.Top - h - V} : TvgPoint{H, -h - V}; break;
      case vgPlacementLeft: P = hasR ? TvgPoint{R.Left - w - H, R.Top + V} : TvgPoint{-w - H, V}; break;
      case vgPlacementRight: P = hasR ? TvgPoint{R.Right + H, R.Top + V} : TvgPoint{tw + H, V}; break;
      case vgPlacementCenter:
        // A popup 100 wide over a base 200 wide starts at (200 - 100) / 2 = 50, plus H.
        P = hasR ? TvgPoint{R.Left + (R.Right - R.Left - w) / 2 + H, R.Top + (R.Bottom - R.Top - h) / 2 + V}
                 : TvgPoint{(tw - w) / 2 + H, (th - h) / 2 + V};
        break;
      case vgPlacementBottomCenter:
        P = hasR ? TvgPoint{H + (R.Left + R.Right) / 2 - w / 2, R.Bottom + V} : TvgPoint{H - w / 2 + tw / 2, th + V};
        break;
      case vgPlacementTopCenter:
        P = hasR ? TvgPoint{H + (R.Left + R.Right) / 2 - w / 2, R.Top - h - V} : TvgPoint{H - w / 2 + tw / 2, -h - V};
        break;
      case vgPlacementLeftCenter:
        P = hasR ? TvgPoint{R.Left - w - H, R.Top + V} : TvgPoint{-w - H, V - h / 2 + th / 2};
        break;
      case vgPlacementRightCenter:
        P = hasR ? TvgPoint{R.Right + H, R.Top + V} : TvgPoint{tw + H, V - h / 2 + th / 2};
        break;
      // Absolute and mouse placements do not get here; they returned above.
      default: break;
    }
    TvgPoint abs = T->LocalToAbsolute(P);
    abs = {static_cast<Single>(RoundI(abs.X)), static_cast<Single>(RoundI(abs.Y))};
    if (ownWindow) {
      IvgScene* s = T->Scene() ? T->Scene() : Scene();
      if (!s) return;
      const TvgPoint scr = s->LocalToScreen(abs);
      PlaceWindow(RoundI(scr.X), RoundI(scr.Y), true);
    } else {
      SetPositionAbsolute(abs);
    }
    return;
  }

  // Without anything to place against, R alone, in screen coordinates.
  switch (FPlacement) {
    case vgPlacementBottom:
    case vgPlacementBottomCenter: P = {R.Left + H, R.Bottom + V}; break;
    case vgPlacementTop:
    case vgPlacementTopCenter: P = {R.Left + H, R.Top - h - V}; break;
    case vgPlacementLeft:
    case vgPlacementLeftCenter: P = {R.Left - w - H, R.Top + V}; break;
    case vgPlacementRight:
    case vgPlacementRightCenter: P = {R.Right + H, R.Top + V}; break;
    case vgPlacementCenter:
      P = {R.Left + (R.Right - R.Left - w) / 2 + H, R.Top + (R.Bottom - R.Top - h) / 2 + V};
      break;
    default: break;
  }
  if (ownWindow) PlaceWindow(RoundI(P.X), RoundI(P.Y), true);
  else SetPositionAbsolute({static_cast<Single>(RoundI(P.X)), static_cast<Single>(RoundI(P.Y))});
}

// ---- Message popup --------------------------------------------------------------------------------

TvgMessagePopup::TvgMessagePopup(TComponent* AOwner) : TvgPopup(AOwner) {
  // Staying open keeps a message popup out of the shared list and makes its catcher ignore clicks.
  // Together with DragWithParent it also starts the timer in Popup when the popup has its own
  // window.
  SetStaysOpen(true);
  SetDragWithParent(true);
}

TModalResult TvgMessagePopup::PopupModal() {
  // Looked up before opening, because afterwards Scene() may be the popup's own.
  TvgVisualObject* root = FDisableScene && Scene() && Scene()->GetRoot() ? Scene()->GetRoot()->Visual() : nullptr;
  if (!root) return TvgPopup::PopupModal();
  const bool was = root->Enabled();
  const TvgLiveCheck rootAlive(root);
  root->SetEnabled(false);
  const TModalResult r = TvgPopup::PopupModal();
  // The earlier state is restored, not simply enabled: a second message over the same root finds
  // it disabled and leaves it so for the first. The root may have been freed during the loop.
  if (rootAlive.Alive()) root->SetEnabled(was);
  return r;
}

// The horizontal offset is computed anew on each call, replacing an assigned one. Over a target
// 400 wide, a popup 300 wide gets (400 - 300) / 2 = 50.
void TvgMessagePopup::ApplyPopupPlacement() {
  if (TvgVisualObject* T = PlacementTarget()) {
    SetHorizontalOffset((T->Width() - Width()) / 2);
  } else if (plat::Form* f = OwnerForm()) {
    int x = 0, y = 0;
    f->ClientToScreen(x, y);
    // Stands in for a target: a line of zero height at the top of the form's client area. With
    // bottom placement, a client origin at x = 200, a form 800 wide and a popup 300 wide, the
    // offset is 250 and the window starts at 450.
    PlacementRectangle()->SetRect({static_cast<Single>(x), static_cast<Single>(y),
                                   static_cast<Single>(x) + Width(), static_cast<Single>(y)});
    SetHorizontalOffset((static_cast<Single>(f->Width()) - Width()) / 2);
  }
  TvgPopup::ApplyPopupPlacement();
}

void vgRegisterPopupClasses() {
  // The initializer of a static local runs once, so repeated calls do not register the classes
  // again.
  static const bool done = [] {
    RegisterSceneClasses("Popup", {&TvgMessagePopup::StaticClass(), &TvgPopup::StaticClass()});
    return true;
  }();
  (void)done;
}
