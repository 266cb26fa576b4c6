// What the binders of the room's message windows share: a named object of
// a class, required (missing, or of another class: ESkinError "<name>
// 未找到") or optional (null). GUI thread only.
#pragma once

#include <string>

#include "uSkinMng.h"

namespace roommsgskin {

template <class T>
T* Need(TSkinMng& Skin, const char* Name) {
  auto* o = dynamic_cast<T*>(Skin.FindObj(Name, true));
  if (!o) throw ESkinError(std::string(Name) + " 未找到");
  return o;
}

template <class T>
T* Maybe(TSkinMng& Skin, const char* Name) {
  return dynamic_cast<T*>(Skin.FindObj(Name, false));
}

}  // namespace roommsgskin
