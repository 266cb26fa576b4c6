// The easing choices of scene animations, shared by the animation classes
// and the scene object's one-call animation helpers.
#pragma once

#include "vg_classes.h"

enum TvgAnimationType { vgAnimationIn, vgAnimationOut, vgAnimationInOut };
enum TvgInterpolationType {
  vgInterpolationLinear,
  vgInterpolationQuadratic,
  vgInterpolationCubic,
  vgInterpolationQuartic,
  vgInterpolationQuintic,
  vgInterpolationSinusoidal,
  vgInterpolationExponential,
  vgInterpolationCircular,
  vgInterpolationElastic,
  vgInterpolationBack,
  vgInterpolationBounce,
};
VG_DECLARE_ENUM(TvgAnimationType);
VG_DECLARE_ENUM(TvgInterpolationType);
