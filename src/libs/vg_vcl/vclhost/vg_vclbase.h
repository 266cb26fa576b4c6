// TvgVclBase: a scene rectangle that hosts a real window control. Some
// parts of the scene windows need what a scene cannot draw itself (web
// views, the chat editor, owner-drawn lists, edits, combo boxes, live
// pictures): the object makes the control, puts it on the form that holds
// the scene and keeps it over its own place, inside the padding.
//
// Placement: the control is a child of the scene control's form; its
// bounds are the object's absolute display rectangle less the padding,
// moved by the scene control's origin in the form, so a scene anywhere on
// its form places it right. The control shows only while the object and
// every visual ancestor are visible (and the object sits in a scene on a
// form); the object brings it in line at each resize, paint, change of its
// own visibility or of an ancestor's, and when it joins or leaves a scene.
//
// Design mode never makes the control: the object then draws its
// rectangle and the design frame.
//
// Ownership: the object owns its control and frees it first when it is
// destroyed. GUI thread only.
#pragma once

#include <memory>
#include <utility>

#include "forms.h"
#include "vg_objects.h"
#include "vg_sceneintf.h"

class TvgVclBase : public TvgRectangle {
  VG_CLASS(TvgVclBase)
 public:
  explicit TvgVclBase(TComponent* AOwner);
  ~TvgVclBase() override;

  // The hosted control; nullptr until the first resize outside design mode.
  TWinControl* BaseObj() const { return _BaseObj.get(); }

  // The object and every visual ancestor are visible.
  bool VisibleInTree() const;
  // The rectangle the control takes in its form, from the object's place.
  plat::Rect HostRect();

  void SetVisible(bool Value) override;
  void Resize() override;
  void Paint() override;
  void BindScene(IvgScene* AScene) override;
  void TreeVisibleChanged() override;

 protected:
  // Makes the hosted control (the descendants' part) and hands it to
  // SetBaseObj; the base makes none.
  virtual void CreateBaseObj() {}
  // Takes ownership of the control made by CreateBaseObj.
  void SetBaseObj(std::unique_ptr<TWinControl> AControl);
  template <class T, class... A>
  T* MakeBaseObj(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    SetBaseObj(std::move(c));
    return raw;
  }
  // Creates the control when missing and the scene is not in design mode.
  void EnsureBaseObj();
  // Brings the control's form, bounds and showing state in line with the
  // object.
  void SyncBaseObj();

 private:
  // The scene control's form; nullptr when the scene is on none.
  plat::Form* HostForm() const;

  std::unique_ptr<TWinControl> _BaseObj;
};
