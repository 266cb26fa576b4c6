/*
 * Runs a window drawn from skin pictures. The constructor makes the layer manager and routes its
 * border events through EdgeAt; BuildTitleBar adds the title layers, and SetFramePicture loads the
 * frame and starts the first full layout. After that Resize places the buttons from right to left
 * and has RebuildFrame draw the frame into the manager's bitmap and cut the window's shape from
 * it. Resize moves just the layers that exist, so BuildTitleBar belongs before SetFramePicture.
 */
#include "ufrmbaseForm.h"

#include <cstdint>

#include "ud2Func.h"
#include "window.h"

TfrmbaseForm::TfrmbaseForm() {
  SetColor(0xFFFFFFFFu);
  d2_ = std::make_unique<TD2_Manager>();
  d2_->SetParent(this);
  d2_->SetAlign(plat::Control::Align::Client);
  d2_->SetLayerOrigin(kBorder, kBorder);
  d2_->SendToBack();
  if (d2_->Bitmap().SetSize(d2_->Width(), d2_->Height())) d2_->Bitmap().Clear(0xFFFFFFFFu);
  // the border strips resize the window unless it is fixed
  d2_->OnBorderPress = [this](plat::MouseButton b, int x, int y) {
    plat::ResizeEdge edge;
    if (b != plat::MouseButton::Left || !EdgeAt(x, y, edge)) return;
    // The manager gives up the mouse first, so that the drag that follows belongs to the window's
    // resize and not to the layers.
    d2_->ReleaseCapture();
    int sx = x, sy = y;
    // ClientToScreen changes sx and sy in place; the resize starts from a screen position, while
    // EdgeAt needed the form's own.
    d2_->ClientToScreen(sx, sy);
    GetWindow().BeginSystemResize(edge, sx, sy);
  };
  d2_->OnBorderMove = [this](int x, int y) {
    plat::ResizeEdge edge;
    plat::Cursor c = plat::Cursor::Arrow;
    if (EdgeAt(x, y, edge)) {
      switch (edge) {
        case plat::ResizeEdge::Left:
        case plat::ResizeEdge::Right: c = plat::Cursor::SizeWE; break;
        case plat::ResizeEdge::Top:
        case plat::ResizeEdge::Bottom: c = plat::Cursor::SizeNS; break;
        case plat::ResizeEdge::TopLeft:
        case plat::ResizeEdge::BottomRight: c = plat::Cursor::SizeNWSE; break;
        // Of the eight edges EdgeAt can give, TopRight and BottomLeft are left for this case.
        default: c = plat::Cursor::SizeNESW;
      }
    }
    d2_->SetCursorShape(c);
  };
}

bool TfrmbaseForm::EdgeAt(int X, int Y, plat::ResizeEdge& Edge) const {
  if (Fixed) return false;
  // a corner takes this much of each side next to it
  constexpr int kCorner = 16;
  const int w = Width(), h = Height();
  // X and Y count from the window's own corner, not from the layer origin. In a window 800 wide,
  // left is X 0 to 2 and right is X 797 to 799.
  const bool left = X < kBorder, right = X >= w - kBorder, top = Y < kBorder, bottom = Y >= h - kBorder;
  if (!left && !right && !top && !bottom) return false;
  const bool nearLeft = X < kCorner, nearRight = X >= w - kCorner, nearTop = Y < kCorner, nearBottom = Y >= h - kCorner;
  // Corners are tested before plain sides, or they could never win. The point (10, 1) lies on the
  // top strip within 16 of the left side and gives TopLeft, (20, 1) gives Top, and (10, 10) was
  // turned away above because it is on no strip.
  if ((left || top) && nearLeft && nearTop) Edge = plat::ResizeEdge::TopLeft;
  else if ((right || top) && nearRight && nearTop) Edge = plat::ResizeEdge::TopRight;
  else if ((left || bottom) && nearLeft && nearBottom) Edge = plat::ResizeEdge::BottomLeft;
  else if ((right || bottom) && nearRight && nearBottom) Edge = plat::ResizeEdge::BottomRight;
  else if (left) Edge = plat::ResizeEdge::Left;
  else if (right) Edge = plat::ResizeEdge::Right;
  else if (top) Edge = plat::ResizeEdge::Top;
  else Edge = plat::ResizeEdge::Bottom;
  return true;
}

// As the first member declared, d2_ would otherwise be destroyed last; here the manager goes while
// the form's other members still exist.
TfrmbaseForm::~TfrmbaseForm() { d2_.reset(); }

void TfrmbaseForm::BuildTitleBar(const Utf8String& SkinPath) {
  TD2_Manager& m = *d2_;
  close_ = m.Add<TD2_Button>();
  // These places are provisional: once Loaded is set, Resize lines the buttons up again by their
  // real widths.
  close_->SetLeftTop(Width() - 48, 0);
  close_->LoadStrip(SkinPath + "b_Close.bmp", 3);
  close_->Name = "b_Close";
  close_->OnClick = [this](TD2_Base*) { CloseClick(); };

  max_ = m.Add<TD2_Button>();
  max_->LoadStrip(SkinPath + "b_Max.bmp", 3);
  max_->SetLeftTop(close_->Left() - 26, 0);
  max_->Name = "b_Max";
  max_->OnClick = [this](TD2_Base*) { MaximizeClick(); };

  min_ = m.Add<TD2_Button>();
  min_->LoadStrip(SkinPath + "b_Min.bmp", 3);
  min_->SetLeftTop(max_->Left() - 26, 0);
  min_->Name = "b_Min";
  min_->OnClick = [this](TD2_Base*) { MinimizeClick(); };

  icon_ = m.Add<TD2_Image>();
  icon_->SetLeftTop(5, 5);
  icon_->LoadPicture(SkinPath + "icon_form.bmp");
  icon_->Name = "icon_form";

  caption_ = m.Add<TD2_Lable>();
  caption_->Font.Color = 0xFFFFFF;
  caption_->Font.Size = 9;
  // room for a title, so that a new one repaints all of the old
  caption_->SetLocation({30, 6, 430, 22});
  caption_->Name = "L_Caption";
}

void TfrmbaseForm::SetFramePicture(const Utf8String& FileName) {
  LoadLayerPicture(FileName, frameSrc_);
  // Set whatever came of the load: the buttons are still laid out, and Resize skips RebuildFrame
  // while frameSrc_ is empty.
  Loaded = true;
  Resize();
}

void TfrmbaseForm::Resize() {
  plat::Form::Resize();
  if (!Loaded || !d2_) return;
  if (close_) {
    // With a window 800 wide and a button 24 wide, the client width is 794 and the button goes to
    // 794 - 5 - 24 = 765.
    close_->SetLeftTop(ClientWidth() - 5 - close_->Width(), 0);
    if (Fixed) {
      if (max_) max_->SetVisible(false);
      // With the maximise button hidden, the minimise button takes its place next to the close
      // button.
      if (min_) min_->SetLeftTop(close_->Left() - min_->Width(), 0);
    } else {
      if (max_) {
        max_->SetVisible(true);
        max_->SetLeftTop(close_->Left() - max_->Width(), 0);
      }
      if (min_) min_->SetLeftTop((max_ ? max_->Left() : close_->Left()) - min_->Width(), 0);
    }
  }
  if (!frameSrc_.Empty()) RebuildFrame();
}

void TfrmbaseForm::RebuildFrame() {
  // The frame is stretched straight into the picture under the layers: a
  // window-sized picture of its own, only to be copied, cost the start a
  // fresh window's worth of pages.
  plat::TBitmap32& b = d2_->Bitmap();
  // An empty window or a failed SetSize keeps the old shape; past this line Pixels has at least
  // one element, which the shape below reads.
  if (Width() <= 0 || Height() <= 0 || !b.SetSize(Width(), Height())) return;
  StretchFrame(frameSrc_, b, FrameSize);
  // The region is cut from the stretched picture, so it matches the window's size, and before the
  // loop below changes the pixels.
  GetWindow().SetShape(RegionFromBitmap(b, b.Pixels[0], 1, 1, 1));
  // the window shows colours only: the frame's alpha stays behind
  for (std::uint32_t& p : b.Pixels) p |= 0xFF000000u;
  d2_->Changed();
}

void TfrmbaseForm::MaximizeClick() {
  const plat::Rect screen = plat::ScreenRect();
  // No flag marks the maximised state; a width equal to the screen's stands for it. On a 1920 x
  // 1080 screen with a 40-pixel taskbar the window becomes 1920 x 1040, and a click at that width
  // applies saved_.
  if (Width() == screen.Width()) {
    SetBounds(saved_.Left, saved_.Top, saved_.Width(), saved_.Height());
  } else {
    saved_ = BoundsRect();
    SetBounds(0, 0, screen.Width(), screen.Height() - TaskbarHeight());
  }
}

void TfrmbaseForm::CloseClick() { Close(); }

void TfrmbaseForm::MinimizeClick() {
  saved_ = BoundsRect();
  Minimize();
}
