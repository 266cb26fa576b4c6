/*
 * Binds the buttons and other objects of a loaded layout, and forwards mouse presses to
 * OnSkinMouseDown after the base class has handled them.
 */
#include "uRoomTimerMessageFormSkinIntf.h"

#include "uRoomMsgLayoutFind.h"
#include "uv2Button.h"
#include "uv2Lable.h"
#include "uv2StdCtl.h"

namespace v2layout {

void TRoomTimerMessageFormSkinMng::Bind() {
  // Starts a fresh list; if B_Add and B_Del are missing, it ends up holding those two names in
  // that order.
  FMissing.clear();
  NeedObj(*this, B_Cancel, "B_Cancel", FMissing);
  NeedObj(*this, B_close, "B_close", FMissing);
  NeedObj(*this, B_Add, "B_Add", FMissing);
  NeedObj(*this, B_Edit, "B_Edit", FMissing);
  NeedObj(*this, B_Del, "B_Del", FMissing);
  NeedObj(*this, B_Ok, "B_Ok", FMissing);
  MaybeObj(*this, PngPanel1, "PngPanel1");
  MaybeObj(*this, Lable1, "Lable1");
  MaybeObj(*this, PngPanel2, "PngPanel2");
  MaybeObj(*this, L_Hint, "L_Hint");
  MaybeObj(*this, LV, "LV");
}

void TRoomTimerMessageFormSkinMng::ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y,
                                                  plat::ClickKind k) {
  // Taken before the base call, which may end this object's life; an expired watch skips the
  // callback and any access to members.
  const auto alive = Watch();
  Tv2CustMng::ImageMouseDown(b, shift, X, Y, k);
  if (!alive.expired() && OnSkinMouseDown) OnSkinMouseDown(b, X, Y);
}

}  // namespace v2layout
