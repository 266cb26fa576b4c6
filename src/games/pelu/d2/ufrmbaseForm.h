// The skinned base form of the table: a borderless window whose frame,
// shape and title bar come from skin pictures. One layer manager covers
// the whole window; its bitmap holds the frame picture stretched to the
// window's size (the 3-pixel border strips are that picture's edges), and
// its layers stand inside the border, from (3, 3): layer coordinates are
// the form's client coordinates. The window's shape is the frame picture
// less the colour of its top-left pixel (and that colour plus 1 in each
// channel). A press in the top 30 pixels, left of the title buttons, moves
// the window; a press on the border strips resizes it unless it is Fixed
// (the layers never hear those presses).
#pragma once

#include <memory>

#include "bitmap32.h"
#include "forms.h"
#include "ud2Base.h"
#include "ud2Layers.h"

class TfrmbaseForm : public plat::Form {
 public:
  static constexpr int kBorder = 3;
  TfrmbaseForm();
  ~TfrmbaseForm() override;

  TD2_Manager& D2() { return *d2_; }
  // The client area: inside the border strips.
  int ClientWidth() const { return Width() - 2 * kBorder; }
  int ClientHeight() const { return Height() - 2 * kBorder; }

  int FrameSize = 135;
  // No border resizing and no maximise button.
  bool Fixed = false;
  bool Loaded = false;

  // The title bar: close, maximise and minimise buttons (three-frame
  // strips "b_Close.bmp", "b_Max.bmp", "b_Min.bmp"), the icon
  // "icon_form.bmp" when it exists and the white caption label.
  // SkinPath ends with a separator.
  void BuildTitleBar(const Utf8String& SkinPath);
  // Loads the frame picture (when the file exists), sets Loaded and lays
  // the form out again.
  void SetFramePicture(const Utf8String& FileName);
  // Stretches the frame to the window, shapes the window and shows the
  // frame under the layers.
  void RebuildFrame();
  void MaximizeClick();
  virtual void CloseClick();
  virtual void MinimizeClick();

  TD2_Button* B_Close() const { return close_; }
  TD2_Button* B_Max() const { return max_; }
  TD2_Button* B_Min() const { return min_; }
  TD2_Image* Icon_Form() const { return icon_; }
  TD2_Lable* L_Caption() const { return caption_; }
  const plat::TBitmap32& FramePicture() const { return frameSrc_; }

  void Resize() override;

 private:
  // The window edge a border point lies on (resizing forms only).
  bool EdgeAt(int X, int Y, plat::ResizeEdge& Edge) const;

  std::unique_ptr<TD2_Manager> d2_;
  plat::TBitmap32 frameSrc_;
  TD2_Button* close_ = nullptr;
  TD2_Button* max_ = nullptr;
  TD2_Button* min_ = nullptr;
  TD2_Image* icon_ = nullptr;
  TD2_Lable* caption_ = nullptr;
  plat::Rect saved_;
};
