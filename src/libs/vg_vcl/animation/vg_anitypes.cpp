/*
 * Binds the enumerators of the animation and interpolation enums to their text names; the strings
 * must stand in the same order as the header's enumerators.
 */
#include "vg_anitypes.h"

VG_DEFINE_ENUM(TvgAnimationType, "vgAnimationIn", "vgAnimationOut", "vgAnimationInOut")
VG_DEFINE_ENUM(TvgInterpolationType, "vgInterpolationLinear", "vgInterpolationQuadratic", "vgInterpolationCubic",
               "vgInterpolationQuartic", "vgInterpolationQuintic", "vgInterpolationSinusoidal",
               "vgInterpolationExponential", "vgInterpolationCircular", "vgInterpolationElastic",
               "vgInterpolationBack", "vgInterpolationBounce")
