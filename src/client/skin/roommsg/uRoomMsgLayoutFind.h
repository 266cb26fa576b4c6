// What the layout binders of the room's message windows share: a required
// object (each one missing is told in the box "not Find obj <name>" of its
// own) and an optional one (null when missing or of another class). GUI
// thread only.
#pragma once

#include <string>
#include <vector>

#include "text.h"
#include "uQuillet_Intf.h"
#include "uv2CustMng.h"

namespace v2layout {

template <class T>
void NeedObj(Tv2CustMng& Skin, T*& Field, const char* Name, std::vector<std::string>& Missing) {
  Field = dynamic_cast<T*>(Skin.FindObjByName(Name));
  if (Field) return;
  Missing.emplace_back(Name);
  v4Func.ShowMessageBox(u"not Find obj " + plat::FromUtf8(Name));
}

template <class T>
void MaybeObj(Tv2CustMng& Skin, T*& Field, const char* Name) {
  Field = dynamic_cast<T*>(Skin.FindObjByName(Name));
}

}  // namespace v2layout
