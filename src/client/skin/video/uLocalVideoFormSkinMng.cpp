/*
 * Binds the own-camera layout's objects to typed fields and passes presses on the skin to the
 * window. Bind belongs after the layout is loaded and may run again, since it starts a new list of
 * missing names.
 */
#include "uLocalVideoFormSkinMng.h"

#include <type_traits>

#include "uQuillet_Intf.h"
#include "uVideoFormSkinMng.h"
#include "uv2Button.h"
#include "uv2Lable.h"
#include "uv2Progress.h"
#include "uv2Video.h"

TLocalVideoFormSkinMng::TLocalVideoFormSkinMng() = default;

void TLocalVideoFormSkinMng::Bind() {
  FMissing.clear();
  const auto need = [this](auto*& field, const char* name) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
    // The cast makes an object of the wrong class count as missing, so a field is either null or
    // of its declared type.
    field = dynamic_cast<T*>(FindObjByName(name));
    if (!field) FMissing.emplace_back(name);
  };
  need(img_back, "img_back");
  need(L_NickName, "L_NickName");
  need(I_Sigal, "I_Sigal");
  need(B_Audio, "B_Audio");
  need(B_Video, "B_Video");
  need(img_Video, "img_Video");
  need(vol, "vol");
  need(img_UserType, "img_UserType");
  B_Close = dynamic_cast<Tv2Button*>(FindObjByName("B_Close"));
  if (FMissing.empty()) return;
  // Without any layout the loader has already told of it: one line more
  // is enough. A layout short of objects gets one box.
  if (ObjList().empty())
    Log(u"no layout: " + MissingObjectsText(FMissing));
  else
    v4Func.ShowMessageBox(MissingObjectsText(FMissing));
}

void TLocalVideoFormSkinMng::ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) {
  // A handler run by the inherited call may destroy this panel; the watch is then expired and
  // OnSkinMouseDown, a member, must not be touched.
  const auto alive = Watch();
  Tv2CustMng::ImageMouseDown(b, shift, X, Y, k);
  if (!alive.expired() && OnSkinMouseDown) OnSkinMouseDown(b, X, Y);
}
