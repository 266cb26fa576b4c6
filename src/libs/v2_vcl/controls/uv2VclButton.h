// Two real window controls that paint themselves from a skin strip instead
// of the system's look, for places where a true control must sit beside
// other window controls: a button of four frames (up, hot, down, disabled)
// and a check box of eight (the same four, then the four checked ones).
// They are no skinned objects of a manager and take no part in layouts.
//
// Both stand on a small push button: caption, enabled flag, the default-
// button flag (stored only), hover and click. GUI thread only.
#pragma once

#include <functional>

#include "bitmap32.h"
#include "forms.h"
#include "types.h"
#include "uv2Base.h"

class TV2VclPushButton : public plat::Control {
 public:
  using TClickEvent = std::function<void(TV2VclPushButton* Sender)>;

  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  // A colour of the control (0x00BBGGRR); repaints, draws nothing itself.
  std::uint32_t Color() const { return FColor; }
  void SetColor(std::uint32_t v);
  // The default-button flag the form last applied: stored, and a change
  // repaints.
  bool IsFocused() const { return FIsFocused; }
  void SetButtonStyle(bool ADefault);
  // The pointer is over the control (the hot-light state).
  bool Hot() const { return FHot; }
  // A left press and release on the control while enabled.
  TClickEvent OnClick;

  void MouseDown(plat::MouseButton b, int x, int y, unsigned mods, plat::ClickKind k) override;
  void MouseUp(plat::MouseButton b, int x, int y, unsigned mods) override;
  void MouseMove(int x, int y, unsigned mods) override;
  void MouseLeave() override;

 protected:
  // The pointer came onto or went off the control while enabled.
  virtual void HotChanged() { InvalidateAll(); }
  virtual void Pressed(plat::MouseButton) {}
  virtual void Released(plat::MouseButton) {}
  // Loads "program folder + name" as a strip of `frames` equal frames;
  // false (strip untouched) when there is no such file or no picture in it.
  static bool LoadStrip(const UnicodeString& name, int frames, plat::TBitmap32& strip, int& frameWidth,
                        int& frameHeight);
  // Draws frame `index` of a strip at the control's top-left corner.
  void PaintFrame(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty, const plat::TBitmap32& strip,
                  int index, int frameWidth, int frameHeight) const;

 private:
  void SetHot(bool v);

  UnicodeString FCaption;
  bool FEnabled = true;
  std::uint32_t FColor = 0xffffff;
  bool FIsFocused = false;
  bool FHot = false;
  bool FPressed = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TV2VclButton : public TV2VclPushButton {
 public:
  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  // A strip of four frames below the program folder; the control takes
  // one frame's size. A missing file changes nothing.
  void SetSkinFileName(const UnicodeString& name);
  bool IsDown() const { return FIsDown; }
  // Shown from the next paint on, whatever the pointer does.
  void SetIsDown(bool v) { FIsDown = v; }

  // The down frame when IsDown, else the hot one under the pointer, else
  // the up one; nothing without a skin.
  void Paint(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override;

 private:
  UnicodeString FSkinFileName;
  plat::TBitmap32 fup, fHot, fdown, fDis;
  int _Width = 0, _Height = 0;
  bool FIsDown = false;
};

class TV2VclCheckBox : public TV2VclPushButton {
 public:
  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  // A strip of eight frames below the program folder; the control takes
  // one frame's size. A missing file changes nothing.
  void SetSkinFileName(const UnicodeString& name);
  bool Checked() const { return FChecked; }
  void SetChecked(bool v) { FChecked = v; }  // shown from the next paint on
  Tv2ButtonState ButtonStyle() const { return fButtonStyle; }

  // Frame (state + 4 when checked), then the caption over it in 9-point
  // type on one line, cut at a word with "..."; nothing without a skin.
  void Paint(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override;

 protected:
  void HotChanged() override;
  void Pressed(plat::MouseButton) override;
  void Released(plat::MouseButton) override;

 private:
  void SetButtonState(Tv2ButtonState s);

  UnicodeString FSkinFileName;
  plat::TBitmap32 fup;
  Tv2ButtonState fButtonStyle = v2bsUp;
  int _Width = 0, _Height = 0;
  bool FChecked = false;
};
