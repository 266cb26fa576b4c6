#include "uv2CustMng.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <ranges>

#include "clock.h"
#include "dialogs.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "vg_types.h"

namespace {

template <class T>
void RemoveFirst(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

Tv2CustMng::Tv2CustMng() = default;

// Objects first: they may free animations and timers of their own.
Tv2CustMng::~Tv2CustMng() {
  while (!FObjList.empty()) delete FObjList.back();
  while (!FAniList.empty()) delete FAniList.back();
  while (!fSkinTimerList.empty()) delete fSkinTimerList.back();
}

void Tv2CustMng::AddObj(Tv2Base* obj) {
  if (obj && std::find(FObjList.begin(), FObjList.end(), obj) == FObjList.end()) FObjList.push_back(obj);
}

void Tv2CustMng::AddAni(Tv2AniBase* ani) {
  if (ani && std::find(FAniList.begin(), FAniList.end(), ani) == FAniList.end()) FAniList.push_back(ani);
}

void Tv2CustMng::AddSkinTimer(Tv2SkinTimer* timer) {
  if (timer) fSkinTimerList.push_back(timer);
}

void Tv2CustMng::RemoveObj(Tv2Base* obj) { RemoveFirst(FObjList, obj); }
void Tv2CustMng::RemoveAni(Tv2AniBase* ani) { RemoveFirst(FAniList, ani); }
void Tv2CustMng::RemoveSkinTimer(Tv2SkinTimer* timer) { RemoveFirst(fSkinTimerList, timer); }

void Tv2CustMng::Clear() {
  while (!FObjList.empty()) delete FObjList.back();
}

void Tv2CustMng::Log(const UnicodeString& text) { v4Func.Log(plat::FromAnsi(FName) + u"> v2Mng:" + text); }

void Tv2CustMng::DoTimer() {
  if (FIsDesignMode) return;
  const std::weak_ptr<const void> self = Watch();
  try {
    const Cardinal now = plat::GetTickCount();
    const auto anis = v2Snapshot(FAniList);
    for (const auto& w : anis | std::views::reverse) {
      if (self.expired()) return;
      if (!w.Alive()) continue;
      Tv2AniBase* ani = w.Item;
      if (!ani->Active()) continue;
      if (!ani->Parent()) {
        // an animation whose object was freed stops for good
        if (ani->ParentLost()) {
          ani->SetParent(nullptr);
          ani->SetActive(false);
        }
        continue;
      }
      if (now - ani->LastTime() >= ani->Interver()) {
        ani->SetLastTime(now);
        ani->DoLoop();
      }
    }
    const auto timers = v2Snapshot(fSkinTimerList);
    for (const auto& w : timers | std::views::reverse) {
      if (self.expired()) return;
      if (w.Alive() && w.Item->Enabled()) w.Item->Step(now);
    }
  } catch (const std::exception& e) {
    v4Func.Log("Tv2CustMng.DoTimer Error:%s", e.what());
  }
}

// ---- properties by name -------------------------------------------------------------

namespace {

std::string_view TrimLeadingBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Decimal within 32 bits, or "$"/"0x" with up to eight hexadecimal digits
// (taken as the 32 bits they spell); 0 for anything else.
Integer IntegerText(std::string_view s) {
  s = TrimLeadingBlanks(s);
  bool hex = false;
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!s.empty() && s.front() == '$') {
    hex = true;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s.remove_prefix(2);
  }
  if (s.empty()) return 0;
  if (hex) {
    if (s.size() > 8) return 0;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size()) return 0;
    return static_cast<Integer>(negative ? 0u - v : v);
  }
  if (s.front() < '0' || s.front() > '9') return 0;
  Int64 v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return 0;
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<Integer>(v);
}

void ReportSetError(std::string_view PropName, const UnicodeString& Value, const UnicodeString& message) {
  plat::MessageBoxRequest box;
  box.Caption = plat::ApplicationTitle();
  box.Text = u"set att error att:" + plat::FromAnsi(PropName) + u" Value:" + Value + u" Message:" + message;
  plat::Dialogs().ShowMessage(box);
}

}  // namespace

bool SetObjProp(TPersistent* Instance, std::string_view PropName, const UnicodeString& Value) {
  if (!Instance) return false;
  const TvgPropInfo* p = Instance->ClassType().FindProp(PropName);
  if (!p || !p->Set) return false;
  const std::string text = plat::ToUtf8(Value);
  TvgValue v;
  switch (p->Kind) {
    case TvgPropKind::Integer:
      v = TvgValue::OfInt(IntegerText(text));
      break;
    case TvgPropKind::Float: {
      Single f = 0;
      if (!vgTryTextFloat(text, f)) f = 0;
      v = TvgValue::OfFloat(f);
      break;
    }
    case TvgPropKind::Bool:
    case TvgPropKind::Enum:
      v = TvgValue::OfIdent(text);
      break;
    case TvgPropKind::String:
    case TvgPropKind::WString:
      v = TvgValue::OfString(Value);
      break;
    default:
      return false;
  }
  try {
    if (p->Set(*Instance, v)) return true;
    ReportSetError(PropName, Value, u"Invalid property value");
  } catch (const std::exception& e) {
    ReportSetError(PropName, Value, plat::FromUtf8(e.what()));
  }
  return false;
}

AnsiString v2FloatToStr(double v) {
  if (v == 0) return "0";  // also -0
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  if (r.ec != std::errc()) return "0";
  return AnsiString(buf, r.ptr);
}
