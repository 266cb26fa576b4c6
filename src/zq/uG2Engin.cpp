/*
 * Keeps a layered form hidden at the centre of the screen and feeds it finished frames, each
 * converted from premultiplied to straight alpha in one reused buffer; a frame of the wrong size
 * is dropped and an exception is logged, so neither reaches the caller.
 */
#include "uG2Engin.h"

#include <exception>
#include <string>

#include "log.h"
#include "vg_bitmap.h"

TG2Engin::TG2Engin(int Width, int Height) : FWidth(Width), FHeight(Height) {
  const plat::Rect screen = plat::ScreenRect();
  const int left = screen.Left + (screen.Width() - Width) / 2;
  const int top = screen.Top + (screen.Height() - Height) / 2;
  FScreenRect = {left, top, left + Width, top + Height};
  FForm = std::make_unique<plat::Form>();
  plat::Window& w = FForm->GetWindow();
  w.SetTitle(u"zq");
  w.SetTaskbarEntry(false);
  w.SetTopMost(true);
  w.SetClickThrough(true);
  FForm->SetLayered(true);
  FForm->SetBounds(left, top, Width, Height);
}

TG2Engin::~TG2Engin() = default;

void TG2Engin::Present(const TvgBitmap& Frame) {
  try {
    if (Frame.Width() != FWidth || Frame.Height() != FHeight) return;
    if (FPicture.Width != FWidth || FPicture.Height != FHeight) {
      if (!FPicture.Resize(FWidth, FHeight)) return;
    }
    // The whole picture goes through as a single row, which needs both bitmaps to hold the same
    // number of pixels.
    plat::UnpremultiplyRow(Frame.StartLine(), FPicture.Pixels.data(), FPicture.Pixels.size());
    FForm->UpdateLayered(FPicture, FScreenRect);
    plat::Window& w = FForm->GetWindow();
    if (!w.Visible()) FForm->Show(plat::Activation::NoActivate);
    w.SetTopMost(true);
    ++FFramesShown;
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TG2Engin.Present: ") + e.what());
  }
}
