// Pictures decoded ahead of their use, on a thread of the program's start:
// the files a window will show first are read and decoded while the toolkit
// starts, and the window's own loads take them from here instead of reading
// and decoding again. A picture stands for its file only while the file's
// size and time of last writing are the ones read with it; anything else is
// loaded the ordinary way.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "gfx.h"

namespace plat {

// How the kept pixels hold their colour: as decoded, or multiplied by their
// alpha already (what a drawing library that blends premultiplied colour
// shows them from), so the thread that decodes also does that pass.
enum class PixelForm { Straight, Premultiplied };

// Reads and decodes each file (full paths) and keeps it by its path, in the
// given form; a file that cannot be read or decoded is left out. Stops early
// once stop is set. Any thread; the files are the caller's to choose.
void PreloadPictures(const std::vector<std::string>& Paths, const std::atomic<bool>* Stop = nullptr,
                     PixelForm Form = PixelForm::Straight);
// The preloaded picture of the file at Path, in the form asked for, when one
// is kept and the file is unchanged: a large picture (a window's background)
// is handed over and a later load reads the file again; a small one is
// copied and stays for further loads. Format: the format of the file it was
// decoded from. A picture kept premultiplied is not given to a load that
// asks for it as decoded (the pass cannot be undone exactly): that load
// reads the file.
bool TakePreloadedPicture(const std::string& Path, Bitmap32& Picture, PictureFormat* Format = nullptr,
                          PixelForm Form = PixelForm::Straight);
// Frees every kept picture (once the window that asked for them is up).
void DropPreloadedPictures();
std::size_t PreloadedPictureCount();

}  // namespace plat
