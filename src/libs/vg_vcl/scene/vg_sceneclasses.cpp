/*
 * Gathers the registration calls of the scene, animation, shape, control and popup modules behind
 * one entry point.
 */
#include "vg_sceneclasses.h"

#include "vg_ani.h"
#include "vg_control.h"
#include "vg_frame.h"
#include "vg_objects.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_stdctl.h"

void vgRegisterSceneClasses() {
  // The initializer of this static runs on the first call only.
  static const bool done = [] {
    RegisterSceneClasses("Scene", {&TvgVisualObject::StaticClass(), &TvgFrame::StaticClass()});
    vgRegisterClass(TvgScene::StaticClass());
    vgRegisterAnimationClasses();
    vgRegisterShapes();
    vgRegisterControlClasses();
    vgRegisterPopupClasses();
    vgRegisterStdControls();
    return true;
  }();
  (void)done;
}
