// The settings window of an open camera: one row per setting, a slider for
// an integer and a check box for an on/off setting; every change goes to
// the camera at once.
//
// GUI thread only. The window shares the capture, so it stays safe to use
// after the capture has been closed (changes are then refused).
#pragma once

#include <memory>
#include <vector>

#include "forms.h"
#include "videocapture.h"

namespace plat {

class CaptureSettingsForm : public Form {
 public:
  static constexpr int kWidth = 380;
  static constexpr int kRowHeight = 36;
  static constexpr int kMargin = 10;
  static constexpr int kTrackLeft = 150;
  static constexpr int kTrackWidth = 160;

  CaptureSettingsForm(std::shared_ptr<VideoCapture> capture, const UnicodeString& caption);

  // Form already has a CaptureControl (the control holding the pointer).
  using Setting = ::plat::CaptureControl;
  const std::vector<Setting>& Settings() const { return controls_; }
  // Where row i's slider or check box lies, in the window.
  Rect TrackRect(std::size_t i) const;
  Rect BoxRect(std::size_t i) const;

  void PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) override;
  void MouseDown(MouseButton b, int x, int y, unsigned mods, ClickKind k) override;
  void MouseMove(int x, int y, unsigned mods) override;
  void MouseUp(MouseButton b, int x, int y, unsigned mods) override;

 private:
  int RowAt(int y) const;
  void Apply(std::size_t i, int value);
  void SlideTo(std::size_t i, int x);

  std::shared_ptr<VideoCapture> capture_;
  std::vector<Setting> controls_;
  int dragging_ = -1;  // the row whose slider follows the pointer
};

// The window for `capture`, created hidden.
std::unique_ptr<Form> MakeCaptureSettingsForm(std::shared_ptr<VideoCapture> capture,
                                              const UnicodeString& caption);

}  // namespace plat
