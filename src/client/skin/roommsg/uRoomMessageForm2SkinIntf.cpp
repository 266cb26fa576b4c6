/*
 * Binds the objects of an already loaded layout and passes mouse presses on to a callback. A
 * missing button does not stop Bind: its field is null and its name goes into MissingObjects.
 */
#include "uRoomMessageForm2SkinIntf.h"

#include "uRoomMsgLayoutFind.h"
#include "uv2Button.h"
#include "uv2EditCtl.h"
#include "uv2Lable.h"

namespace v2layout {

void TRoomMessageForm2SkinMng::Bind() {
  // Lets Bind run again without listing old names twice.
  FMissing.clear();
  NeedObj(*this, B_Cancel, "B_Cancel", FMissing);
  NeedObj(*this, B_close, "B_close", FMissing);
  NeedObj(*this, B_Emotion, "B_Emotion", FMissing);
  NeedObj(*this, B_OK, "B_OK", FMissing);
  MaybeObj(*this, PngPanel1, "PngPanel1");
  MaybeObj(*this, Lable1, "Lable1");
  MaybeObj(*this, PngPanel2, "PngPanel2");
  MaybeObj(*this, L_Hint, "L_Hint");
  MaybeObj(*this, E_Message, "E_Message");
  MaybeObj(*this, Lable2, "Lable2");
  MaybeObj(*this, E_Interver, "E_Interver");
  MaybeObj(*this, Lable3, "Lable3");
  MaybeObj(*this, E_Title, "E_Title");
}

void TRoomMessageForm2SkinMng::ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) {
  // The base handler may destroy this object, so the watch is tested before the member
  // OnSkinMouseDown is read.
  const auto alive = Watch();
  Tv2CustMng::ImageMouseDown(b, shift, X, Y, k);
  if (!alive.expired() && OnSkinMouseDown) OnSkinMouseDown(b, X, Y);
}

}  // namespace v2layout
