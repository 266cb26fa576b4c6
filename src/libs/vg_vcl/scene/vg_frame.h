// A visual object that shows another scene control's content inside this
// scene: it takes the other scene's root as its own child, so that root is
// laid out, painted and hit here; letting go gives the root back. A second
// frame asking for a scene already shown elsewhere gets its own copy of the
// scene's form.
#pragma once

#include <memory>

#include "vg_bitmap.h"
#include "vg_visual.h"

class TvgCustomScene;

class TvgFrame : public TvgVisualObject {
  VG_CLASS(TvgFrame)
 public:
  explicit TvgFrame(TComponent* AOwner);
  ~TvgFrame() override;

  TvgCustomScene* SceneObject() const { return FSceneObject; }
  void SetSceneObject(TvgCustomScene* Value);
  void Paint() override;
  // The children belong to the other scene: none is written.
  void GetChildren(const std::function<void(TComponent*)>&) override {}

  // Called by a scene control that is being destroyed.
  static void SceneDestroying(TvgCustomScene* AScene);

 private:
  void Adopt();
  void GiveBack();

  bool FNeedClone = false;
  TvgCustomScene* FSceneObject = nullptr;  // not owned
  std::unique_ptr<TvgBitmap> FBuffer;      // design mode only
};
