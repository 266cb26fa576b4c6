/*
 * Binds the zoom layout's objects by name, leaving null for a missing or wrongly typed one, and
 * forwards presses on the skin to the window.
 */
#include "uVideoZoomFormSkinMng.h"

#include "uv2Button.h"
#include "uv2Lable.h"

TVideoZoomFormSkinMng::TVideoZoomFormSkinMng() = default;

void TVideoZoomFormSkinMng::Bind() {
  PngPanel1 = FindObjByName("PngPanel1");
  B_ZoomOut = dynamic_cast<Tv2Button*>(FindObjByName("B_ZoomOut"));
  B_ZoomIn = dynamic_cast<Tv2Button*>(FindObjByName("B_ZoomIn"));
  L_NickName = dynamic_cast<Tv2Lable*>(FindObjByName("L_NickName"));
  B_Close = dynamic_cast<Tv2Button*>(FindObjByName("B_Close"));
  vclVideo = FindObjByName("vclVideo");
}

void TVideoZoomFormSkinMng::ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) {
  // Taken before the inherited call, whose handlers may destroy this panel and OnSkinMouseDown
  // with it.
  const auto alive = Watch();
  Tv2CustMng::ImageMouseDown(b, shift, X, Y, k);
  if (!alive.expired() && OnSkinMouseDown) OnSkinMouseDown(b, X, Y);
}
