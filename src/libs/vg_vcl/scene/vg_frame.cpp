/*
 * Shows another scene's root by making it a child of this frame, and hands it back when the frame
 * changes scene or dies. The scene's OpenInFrame pointer says which frame holds the root, and
 * giving back acts only when it names this frame. A scene already held elsewhere is only marked,
 * and the next Paint makes the copy. In design mode the root stays where it is and is painted
 * through a buffer instead.
 */
#include "vg_frame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vg_scene.h"

namespace {

// Every live frame, so a scene that goes away can be let go of.
std::vector<TvgFrame*>& Frames() {
  static std::vector<TvgFrame*> list;
  return list;
}

}  // namespace

VG_CLASS_BEGIN(TvgFrame, TvgVisualObject)
VG_CLASS_END

TvgFrame::TvgFrame(TComponent* AOwner) : TvgVisualObject(AOwner) { Frames().push_back(this); }

TvgFrame::~TvgFrame() {
  auto& list = Frames();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (!InDesign()) GiveBack();
  FSceneObject = nullptr;
}

void TvgFrame::SceneDestroying(TvgCustomScene* AScene) {
  // Letting go can destroy a copied form with frames on it, so the loop runs over a copy of the
  // list and checks that each frame is still listed before touching it.
  for (TvgFrame* f : std::vector<TvgFrame*>(Frames()))
    if (std::find(Frames().begin(), Frames().end(), f) != Frames().end() && f->FSceneObject == AScene)
      f->SetSceneObject(nullptr);
}

void TvgFrame::GiveBack() {
  // The root goes back to its scene, which draws itself again; a copy form
  // made for this frame goes with it.
  TvgCustomScene* s = FSceneObject;
  if (!s || s->OpenInFrame() != this || ChildrenCount() == 0) return;
  TvgObject* root = Children(0);
  // AddObject takes the root out of this frame first, so it is never in two lists.
  s->AddObject(root);
  s->SetOpenInFrame(nullptr);
  // A scene already being destroyed is left to finish; its form must not be deleted from inside
  // that.
  if (!s->GetIsDestroying()) {
    std::unique_ptr<plat::Form> copy = s->TakeCloneFrame();
    if (copy) {
      // The scene dies with the form, so the pointer goes first; the scene's destructor then finds
      // no frame here that refers to it.
      FSceneObject = nullptr;
      copy.reset();
    }
  }
}

void TvgFrame::SetSceneObject(TvgCustomScene* Value) {
  if (Value == FSceneObject) return;
  // A frame cannot show the scene it sits in.
  if (Value && static_cast<IvgScene*>(Value) == Scene()) return;
  if (!InDesign()) GiveBack();
  FSceneObject = Value;
  if (!InDesign() && Value) {
    if (Value->OpenInFrame()) {
      FNeedClone = true;
      return;
    }
    Adopt();
  }
  if (InDesign()) Repaint();
}

void TvgFrame::Adopt() {
  TvgCustomScene* s = FSceneObject;
  if (!s || !s->Root()) return;
  TvgObject* root = s->Root();
  s->SetOpenInFrame(this);
  root->SetParent(this);
  if (TvgVisualObject* v = root->Visual()) v->SetAlign(vaClient);
  Realign();
}

void TvgFrame::Paint() {
  if (FNeedClone) {
    // Cleared before the attempt, so a form that cannot be copied is not tried again at each
    // paint.
    FNeedClone = false;
    if (!InDesign()) {
      if (FSceneObject && FSceneObject->OpenInFrame()) {
        // A second instance of the scene's form, and the scene of the same
        // name on it.
        TvgCustomScene* copyScene = nullptr;
        plat::Form* owner = FSceneObject->ParentForm();
        std::unique_ptr<plat::Form> copy = owner ? owner->CloneForm() : nullptr;
        if (copy) {
          for (plat::Control* c : copy->AllControls())
            if (auto* s = dynamic_cast<TvgCustomScene*>(c); s && s->Name() == FSceneObject->Name()) {
              copyScene = s;
              break;
            }
        }
        // Null when no copy or no scene of that name came out; the frame then stays empty.
        // Otherwise the copied scene owns the form it stands on.
        FSceneObject = copyScene;
        if (copyScene) copyScene->SetCloneFrame(std::move(copy));
      }
      if (FSceneObject && !FSceneObject->OpenInFrame() && FSceneObject->Root()) Adopt();
    }
  }
  if (InDesign() && FSceneObject) {
    TvgVisualObject* root = FSceneObject->Root2();
    TvgCanvas* cv = Canvas();
    if (!root || !cv) return;
    const int w = vgRoundInt(Width()), h = vgRoundInt(Height());
    if (w <= 0 || h <= 0) return;
    if (!FBuffer || FBuffer->Width() != w || FBuffer->Height() != h) FBuffer = std::make_unique<TvgBitmap>(w, h);
    FBuffer->Clear(0);
    // The root is resized to the frame for this one picture and gets its own bounds back below.
    const TvgRect saved{root->Position()->X(), root->Position()->Y(), root->Position()->X() + root->Width(),
                        root->Position()->Y() + root->Height()};
    root->SetBounds(0, 0, Width(), Height());
    if (TvgCanvas* bc = FBuffer->Canvas()) root->PaintTo(bc, {0, 0, Width(), Height()});
    cv->DrawBitmap(FBuffer.get(), {0, 0, static_cast<Single>(w), static_cast<Single>(h)}, LocalRect(), AbsoluteOpacity());
    root->SetBounds(saved.Left, saved.Top, saved.Right - saved.Left, saved.Bottom - saved.Top);
  }
}
