// The members of the layout frame, for the unit that instantiates a frame
// on its binder (after the binder's header).
#pragma once

#include "uLayoutFormBase.h"
#include "uQuillet_Intf.h"
#include "uv2Register.h"
#include "window.h"

template <class TSkin>
TLayoutFormBase<TSkin>::TLayoutFormBase(plat::Form* Owner, const UnicodeString& Title) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  GetWindow().SetTitle(Title);
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetTopMost(true);
}

// Defined here because deleting the binder needs its complete type, which units including just the
// frame's header lack.
template <class TSkin>
TLayoutFormBase<TSkin>::~TLayoutFormBase() = default;

// Meant for the derived window's constructor: called from the frame's own constructor,
// AdjustSkinPath would not reach an override.
template <class TSkin>
TSkin& TLayoutFormBase<TSkin>::LoadLayout(int DefaultWidth, int DefaultHeight) {
  v2RegisterControls();
  FSkin = std::make_unique<TSkin>();
  TSkin& s = *FSkin;
  s.SetMode(v2mControl);
  s.SetParent(this);
  s.SetAlign(plat::Control::Align::Client);
  UnicodeString path = TSkin::kSkinFile;
  AdjustSkinPath(path);
  s.LoadFromXmlFile(v4Func.AppPath + path);
  s.Bind();
  // Behind the controls the window may add.
  s.SendToBack();
  // Comes after loading, which gives the size; a layout width of 0 takes DefaultWidth, and height
  // works alike.
  SetBounds(Left(), Top(), s.Width() > 0 ? s.Width() : DefaultWidth, s.Height() > 0 ? s.Height() : DefaultHeight);
  s.OnSkinMouseDown = [this](plat::MouseButton b, int X, int Y) { SkinMouseDown(b, X, Y); };
  return s;
}

template <class TSkin>
void TLayoutFormBase<TSkin>::DragFrom(plat::MouseButton b, int X, int Y, int RightSpare) {
  // With a skin 380 wide and 50 spared, X 329 and Y 29 still drag, X 330 or Y 30 do not.
  if (b != plat::MouseButton::Left || Y >= kDragRows || X >= FSkin->Width() - RightSpare) return;
  int sx = X, sy = Y;
  FSkin->ClientToScreen(sx, sy);
  FSkin->ReleaseCapture();
  GetWindow().BeginSystemMove(sx, sy);
}
