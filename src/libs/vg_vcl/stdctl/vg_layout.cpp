/*
 * Registers the container class and turns its hit testing off on creation.
 */
#include "vg_layout.h"

VG_CLASS_BEGIN(TvgLayout, TvgVisualObject)
VG_CLASS_END

TvgLayout::TvgLayout(TComponent* AOwner) : TvgVisualObject(AOwner) { FHitTest = false; }
