// Icon files (.ico): a directory of pictures, each a PNG or a bitmap
// without its file header whose mask makes the rest transparent.
#pragma once

#include <span>

#include "gfx.h"

namespace plat {

// The largest picture of the file (the deepest among equals), with alpha.
// Every offset and size of the directory is checked against the data.
DecodeResult DecodeIco(std::span<const Byte> data, Bitmap32& out);

// Cursor files (.cur): the icon file's layout, whose directory entries
// carry the hot spot where an icon's carry planes and depth. The largest
// picture is taken; its hot spot must lie inside it.
DecodeResult DecodeCur(std::span<const Byte> data, Bitmap32& out, int& hotX, int& hotY);

}  // namespace plat
