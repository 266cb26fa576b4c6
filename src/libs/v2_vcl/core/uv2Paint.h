// Pieces the skinned controls share: loading a skin picture for an object,
// cutting a strip or grid of frames, the placeholder of a control without
// its picture, and the designer's frame of an object.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "types.h"
#include "vg_classes.h"

class Tv2Base;

// The framework's error: a property value the object cannot take (a frame
// count below 1). The layout loader reports it as a property error.
class Ev2Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The object's manager is in design mode.
bool v2InDesign(const Tv2Base& obj);

// Throws Ev2Error when a frame count is below 1.
void v2CheckFrameCount(Integer count, const char* what);

enum class Tv2Load { Missing, Failed, Loaded };
// Loads the skin picture name stands for (Tv2Base::SkinFilePath) into dst,
// drawn by blending. Missing: no such file, dst unchanged. Failed: the file
// does not decode (or holds an empty picture), dst empty.
Tv2Load v2LoadSkin(const Tv2Base& obj, const UnicodeString& name, plat::TBitmap32& dst);

// Cuts pic into rows x cols frames of (width div cols) x (height div rows),
// row by row, each drawn by blending. Both counts must be at least 1
// (Ev2Error). Empty when a frame would be empty.
std::vector<plat::TBitmap32> v2CutFrames(const plat::TBitmap32& pic, Integer cols, Integer rows);

// Throws Ev2Error when a frame count exceeds the pixels it divides: such a
// count would cut frames of no pixels.
void v2CheckFrameFits(Integer count, int pixels, const char* what);

// The rectangle of frame index of pic cut as rows x cols frames (as
// v2CutFrames, row by row); empty when the index lies outside them or a
// frame would be empty. The picture is not copied: strips and grids keep
// one picture and draw or copy the part of the frame they need.
plat::Rect v2FrameRect(const plat::TBitmap32& pic, Integer cols, Integer rows, Integer index);

// The look of a control whose picture is missing: its rectangle filled
// opaque white inside an opaque blue edge.
void v2DrawPlaceholder(plat::TBitmap32& buf, const plat::Rect& r);
// The designer's look of an object without a picture of its own: its
// rectangle (edges below 0 taken as 0) in half-transparent olive, with
// its name in black at (Left + 5, Top + 5) when name is not empty.
void v2DrawDesignFrame(plat::TBitmap32& buf, const plat::Rect& r, const AnsiString& name);

// Draws the part src of pic unscaled at (x, y), clipped to pic's
// pixels: a part that reaches outside the picture draws only what lies
// inside it, at the place it would have had.
void v2DrawPart(plat::TBitmap32& buf, int x, int y, const plat::TBitmap32& pic, plat::Rect src);
