/*
 * Resolves the layout's objects by name and passes presses and paints on to the window through two
 * callbacks. Unlike a binder that throws, Bind completes with null fields and records the gaps in
 * FMissing. Bind must follow the loading of the layout.
 */
#include "uVideoPMicFormSkinMng.h"

#include "text.h"
#include "uQuillet_Intf.h"
#include "uv2Button.h"
#include "uv2Image.h"
#include "uv2Lable.h"
#include "uv2Progress.h"
#include "uv2Video.h"

namespace {

template <class T>
T* Find(const Tv2CustMng& m, const char* Name) {
  return dynamic_cast<T*>(m.FindObjByName(Name));
}

}  // namespace

TVideoPMicFormSkinMng::TVideoPMicFormSkinMng() = default;

void TVideoPMicFormSkinMng::Bind() {
  // Emptied first so that a repeated Bind does not list old gaps again.
  FMissing.clear();
  PngPanel1 = FindObjByName("PngPanel1");
  img_Video = Find<Tv2Video>(*this, "img_Video");
  Vol = Find<Tv2vol>(*this, "Vol");
  B_Close = Find<Tv2Button>(*this, "B_Close");
  B_Audio = Find<Tv2Button>(*this, "B_Audio");
  B_Video = Find<Tv2Button>(*this, "B_Video");
  Img_UserType = Find<Tv2Image>(*this, "Img_UserType");
  // The three the window cannot show its owner without: one box each.
  const auto need = [this](auto*& field, const char* name) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
    // The class sought comes from the field itself: B_ZoomOut is a Tv2Button*, so T is Tv2Button,
    // and an object of another class is reported as missing too.
    field = Find<T>(*this, name);
    if (field) return;
    FMissing.emplace_back(name);
    v4Func.ShowMessageBox(u"not Find obj " + plat::FromUtf8(name));
  };
  need(B_ZoomOut, "B_ZoomOut");
  need(B_ZoomIn, "B_ZoomIn");
  need(L_NickName, "L_NickName");
}

void TVideoPMicFormSkinMng::ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) {
  // The base call runs the objects' own handlers, which may destroy this binder. The expired test
  // must stay first, as reading OnSkinMouseDown afterwards would touch a dead object.
  const auto alive = Watch();
  Tv2CustMng::ImageMouseDown(b, shift, X, Y, k);
  if (!alive.expired() && OnSkinMouseDown) OnSkinMouseDown(b, X, Y);
}

void TVideoPMicFormSkinMng::DoPaintBack(plat::TBitmap32& /*Buffer*/) {
  if (OnBeforePaint) OnBeforePaint();
}
