// The skin manager of the XML layouts: an image control whose bitmap is
// the one drawing surface of a window or panel. It owns the skinned
// objects, animations and skin timers, counts the changes that call for a
// repaint, and steps the animations and timers in its tick.
//
// Also here: setting a published property by name from text (SetObjProp),
// which layouts and float animations write through, and the float text it
// reads back.
//
// Ownership: the three lists own their entries; an entry freed by other
// code leaves its list itself. GUI thread only, except the
// AniChangedCount writer, which any thread may call.
#pragma once

#include <atomic>
#include <string_view>
#include <vector>

#include "forms.h"
#include "types.h"
#include "uv2Ani.h"
#include "uv2Base.h"

class Tv2CustMng : public plat::ImageControl {
 public:
  Tv2CustMng();
  ~Tv2CustMng() override;

  // The component name; prefixes the manager's log lines.
  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& v) { FName = v; }

  // ---- the three lists
  // Objects in paint order: the first is drawn first, the last on top.
  const std::vector<Tv2Base*>& ObjList() const { return FObjList; }
  const std::vector<Tv2AniBase*>& AniList() const { return FAniList; }
  const std::vector<Tv2SkinTimer*>& SkinTimerList() const { return fSkinTimerList; }
  void AddObj(Tv2Base* obj);        // once
  void AddAni(Tv2AniBase* ani);     // once
  void AddSkinTimer(Tv2SkinTimer* timer);
  void RemoveObj(Tv2Base* obj);     // the first occurrence
  void RemoveAni(Tv2AniBase* ani);
  void RemoveSkinTimer(Tv2SkinTimer* timer);
  // Frees every object, the last first. Animations and skin timers stay
  // unless the objects free them.
  void Clear();

  // ---- repaint counters
  Integer ChangedCount() const { return FChangedCount; }
  void SetChangedCount(Integer v) { FChangedCount = v; }
  // A value of 1 or more makes the next tick repaint. Any thread.
  Integer AniChangedCount() const { return FAniChangedCount.load(std::memory_order_relaxed); }
  void SetAniChangedCount(Integer v) { FAniChangedCount.store(v, std::memory_order_relaxed); }

  // Folder of the skin pictures and layouts below the program folder.
  const UnicodeString& SkinPath() const { return FSkinPath; }
  void SetSkinPath(const UnicodeString& v) { FSkinPath = v; }
  // A layout designer's mode: formulas are written, not evaluated, and
  // the tick does nothing.
  bool IsDesignMode() const { return FIsDesignMode; }
  void SetIsDesignMode(bool v) { FIsDesignMode = v; }

  // "<Name>> v2Mng:<text>" to the program's log.
  void Log(const UnicodeString& text);

  // The body of the 50 ms tick (outside design mode): each active
  // animation whose interval has passed steps, the last listed first; then
  // each enabled skin timer that is due fires, the last listed first. A
  // failure ends the tick with a log line. Handlers may free animations,
  // timers, objects or the manager itself.
  void DoTimer();

  std::weak_ptr<const void> Watch() const { return FLife.Watch(); }

 private:
  AnsiString FName;
  std::vector<Tv2Base*> FObjList;
  std::vector<Tv2AniBase*> FAniList;
  std::vector<Tv2SkinTimer*> fSkinTimerList;
  bool FIsDesignMode = false;
  UnicodeString FSkinPath = u"skin\\";
  Integer FChangedCount = 0;
  std::atomic<Integer> FAniChangedCount{0};
  Tv2Life FLife;
};

// Sets the published property PropName (any letter case) of Instance from
// text by the property's kind: integers in decimal or "$" hexadecimal (0 for
// other text or text outside 32 bits), floats with "." (0 for other text),
// Booleans and enumerations by name in any letter case, strings as they
// stand. False when there is no such property, when its kind takes no text
// (events, object references, sets), and when the text could not be set:
// then a message box says "set att error att:... Value:... Message:...".
bool SetObjProp(TPersistent* Instance, std::string_view PropName, const UnicodeString& Value);

// A number as the class library writes it: up to 15 significant digits,
// no trailing zeros or point ("14", "2.5"), "." in every locale.
AnsiString v2FloatToStr(double v);
