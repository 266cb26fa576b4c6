#include "uVideoFormSkinMng.h"

#include <type_traits>

#include "text.h"
#include "uQuillet_Intf.h"
#include "uv2Button.h"
#include "uv2Image.h"
#include "uv2Lable.h"
#include "uv2Progress.h"
#include "uv2Video.h"

namespace {

// The object Name of class T, or null when the layout has none of that
// class under that name.
template <class T>
T* Find(const Tv2CustMng& m, const char* Name) {
  return dynamic_cast<T*>(m.FindObjByName(Name));
}

}  // namespace

UnicodeString MissingObjectsText(const std::vector<std::string>& Names) {
  UnicodeString text;
  for (const std::string& n : Names) {
    if (!text.empty()) text += u"\n";
    text += u"not Find obj " + plat::FromUtf8(n);
  }
  return text;
}

TVideoFormSkinMng::TVideoFormSkinMng() = default;

void TVideoFormSkinMng::Bind() {
  FMissing.clear();
  Image1 = FindObjByName("Image1");
  Img_HD = Find<Tv2Image>(*this, "Img_HD");
  B_Zoom = Find<Tv2Button>(*this, "B_Zoom");
  B_Video = Find<Tv2Button>(*this, "B_Video");
  B_Audio = Find<Tv2Button>(*this, "B_Audio");
  B_Cap = Find<Tv2Button>(*this, "B_Cap");
  B_RecVideo = Find<Tv2Button>(*this, "B_RecVideo");
  B_RecAudio = Find<Tv2Button>(*this, "B_RecAudio");
  // The objects without which the slot cannot show its state.
  const auto need = [this](auto*& field, const char* name) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
    field = Find<T>(*this, name);
    if (!field) FMissing.emplace_back(name);
  };
  need(L_NickName, "L_NickName");
  need(L_TimeLeft, "L_TimeLeft");
  need(img_Video, "img_Video");
  need(vol, "vol");
  need(B_Cancel, "B_Cancel");
  need(B_Get, "B_Get");
  need(B_Mng, "B_Mng");
  need(B_Set, "B_Set");
  if (FMissing.empty()) return;
  // Without any layout the loader has already told of it: one line more
  // is enough. A layout short of objects gets one box.
  if (ObjList().empty())
    Log(u"no layout: " + MissingObjectsText(FMissing));
  else
    v4Func.ShowMessageBox(MissingObjectsText(FMissing));
}
