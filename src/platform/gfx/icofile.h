// Icon files (.ico): a directory of pictures, each a PNG or a bitmap
// without its file header whose mask makes the rest transparent.
#pragma once

#include <span>

#include "gfx.h"

namespace plat {

// The largest picture of the file (the deepest among equals), with alpha.
// Every offset and size of the directory is checked against the data.
DecodeResult DecodeIco(std::span<const Byte> data, Bitmap32& out);

}  // namespace plat
