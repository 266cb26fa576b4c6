// The skin manager of the XML layouts: an image control whose bitmap is
// the one drawing surface of a window or panel. It owns the skinned
// objects, animations and skin timers; builds the objects from a layout
// (from disk or from the skin archive); keeps their formula positions in
// step with its size; paints them into its bitmap; routes mouse and key
// input to them; steps animations and timers on a 50 ms tick; and, filling
// a borderless form, lets the user drag and resize the form and cuts the
// form's outline from a mask picture.
//
// Repaints are gathered by two counters and happen at most once per input
// event or tick, never per property change: Changed() counts a change that
// the next input event or explicit invalidation paints, AniChanged() one
// that the next tick paints.
//
// Also here: the classes a layout may name (v2RegisterClass), and setting a
// published property by name from text (SetObjProp), which layouts and
// float animations write through.
//
// Ownership: the three lists own their entries; an entry freed by other
// code leaves its list itself. Handlers run from the input walks and the
// tick may free objects, timers, the manager or its form: each walk checks
// what is still alive after every handler. GUI thread only, except
// InvalidateThread and the AniChangedCount writer, which any thread may
// call.
#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bitmap32.h"
#include "forms.h"
#include "types.h"
#include "uQuillet_Intf.h"
#include "uv2Ani.h"
#include "uv2Base.h"
#include "uv2BitmapFunc.h"
#include "uv2Timer.h"
#include "xml.h"

// What the manager fills: a resizable borderless form (dragged by its top
// 30 rows, resized from its left, right and bottom edges and bottom
// corners, shaped by the mask), a fixed-size borderless dialog, or one
// control inside a form.
class Tv2Tab;
class Tv2RadioBox;

enum Tv2Mode { v2mSizeForm, v2mDialogForm, v2mControl };
VG_DECLARE_ENUM(Tv2Mode);

class Tv2CustMng : public plat::ImageControl {
 public:
  // The 50 ms tick, running from creation. When the system has no timer
  // left this raises plat::OutOfResourcesError "Not enough timers
  // available".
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
  // The first object whose Name is this one, letter case of A to Z aside;
  // null for an empty name or none.
  Tv2Base* FindObjByName(std::string_view name) const;
  // The topmost object hit at (X, Y) in the current mode, never the
  // designer's "obj_desn"; null when none.
  Tv2Base* FindObjByPoint(Integer X, Integer Y) const;
  // Told by an object that it took a new name.
  void NoteObjName(const AnsiString& name);

  // ---- layouts
  // Builds (or, for a Name already listed, sets again) the object of one
  // layout element: its class from "Class", then every published property
  // of the class that the element has an attribute of exactly that name
  // for, in declaration order with the ancestors' first; empty values and
  // events are skipped. A class that is not registered for the layouts is
  // refused. A failure shows "Create obj Error:Name:%s E:%s" and gives
  // null; an object already made keeps what was set.
  Tv2Base* CreateObjFromXml(const plat::XmlNode& element);
  // Replaces every object by those of a layout document and lays them out.
  // A document that does not parse, or whose root has no Mode of 0 to 2,
  // is logged and leaves the manager cleared. Never raises.
  void LoadFromStream(std::span<const Byte> stream);
  // A layout file: the name as given when such a file exists, else the
  // program folder + SkinPath + name. A missing file shows "xml不存在 %s"
  // and changes nothing.
  void LoadFromUiFile(const UnicodeString& name);
  // A layout from the skin archive by its path below the program folder
  // (the program folder, when the name starts with it, is dropped). A
  // missing entry shows "xml不存在 %s", is logged, and changes nothing.
  void LoadFromXmlFile(const UnicodeString& name);
  // In release mode a layout from the skin archive by its bare file name
  // (a missing entry is logged and changes nothing); otherwise
  // LoadFromUiFile.
  void LoadFromZipFile(const UnicodeString& name);

  // ---- group operations
  // Every tab of tab's group is raised but tab, which goes down.
  void SetTabDown(Tv2Tab* tab);
  // Every radio box of box's group is unchecked but box, which is checked.
  void SetRadioBoxChecked(Tv2RadioBox* box);
  // Every Tv2Vcl of obj's group is hidden but obj, which is shown; nothing
  // when obj is no Tv2Vcl.
  void SetVclVisible(Tv2Base* obj);

  // ---- painting
  // When the control is visible: paints everything again if ChangedCount
  // is above 0, then both counters start again from 0.
  void Invalidate2();
  // Paints everything now (when visible).
  void InvalidateWithObj();
  // Asks for InvalidateWithObj on the GUI thread. Any thread; a manager
  // freed before the request runs ignores it.
  void InvalidateThread();

  // ---- settings
  Tv2Mode Mode() const { return FMode; }
  void SetMode(Tv2Mode v) { FMode = v; }
  // The background colour as "#RRGGBBAA" (opaque white at first). Text
  // that is not hexadecimal raises EConvertError and keeps the colour.
  const AnsiString& Color() const { return FColorStr; }
  void SetColor(const AnsiString& v);
  TColor32 ColorValue() const { return FColor; }
  // Folder of the skin pictures and layouts below the program folder.
  const UnicodeString& SkinPath() const { return FSkinPath; }
  void SetSkinPath(const UnicodeString& v) { FSkinPath = v; }
  // The mask picture of the form's outline: the name as given when such a
  // file exists, else below the program folder + SkinPath. A missing file
  // keeps the previous picture.
  const UnicodeString& FormMaskFileName() const { return FFormMaskFileName; }
  void SetFormMaskFileName(const UnicodeString& v);
  const plat::TBitmap32& FormMaskBitmap() const { return FFormMaskBitmap; }
  // Another manager whose picture shows through this one's background
  // (the part under this control); not owned, forgotten when freed.
  Tv2CustMng* ParentMng() const { return FParentMngLife.expired() ? nullptr : FParentMng; }
  void SetParentMng(Tv2CustMng* v);
  // A layout designer's mode: formulas are written, not evaluated; the
  // tick does nothing; every object paints its design frame; the mouse
  // goes to the design operations; no form dragging, resizing or mask.
  bool IsDesignMode() const { return FIsDesignMode; }
  void SetIsDesignMode(bool v) { FIsDesignMode = v; }
  // Design mode: fired on mouse-down with the object under the mouse (or
  // null) as sender.
  Tv2NotifyEvent OnSelChanged;

  // ---- repaint counters
  Integer ChangedCount() const { return FChangedCount; }
  void SetChangedCount(Integer v) { FChangedCount = v; }
  // A value of 1 or more makes the next tick repaint. Any thread.
  Integer AniChangedCount() const { return FAniChangedCount.load(std::memory_order_relaxed); }
  void SetAniChangedCount(Integer v) { FAniChangedCount.store(v, std::memory_order_relaxed); }

  // One-shot delayed actions for the binder.
  TsTimerEvent& EventMng() { return *_EventMng; }
  Tv2Timer& Timer() { return *_Timer; }

  // "<Name>> v2Mng:<text>" to the program's log.
  void Log(const UnicodeString& text);

  // The 50 ms tick (outside design mode): each active animation whose
  // interval has passed steps, the last listed first; then each enabled
  // skin timer that is due fires, the last listed first; then, when
  // AniChangedCount is 1 or more, everything is painted and DoAniPainted
  // follows. A failure ends the tick with a log line.
  void DoTimer();

  // The special keys (Tab, the arrows, Enter, Escape) go to every object,
  // the last first; a change is painted. The key goes on as usual.
  void DoKeyPressObj(Word key, unsigned shift);

  std::weak_ptr<const void> Watch() const { return FLife.Watch(); }

 protected:
  // After a repaint the animations asked for.
  virtual void DoAniPainted() {}
  // Paints the background after the surface is cleared, before the parent
  // manager's picture and the objects.
  virtual void DoPaintBack(plat::TBitmap32& /*Buffer*/) {}

  void Resize() override;
  void KeyDown(int vk, unsigned mods) override;
  void ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) override;
  void ImageMouseMove(unsigned shift, int X, int Y) override;
  void ImageMouseUp(plat::MouseButton b, unsigned shift, int X, int Y) override;

 private:
  // Every object's formulas against the current size, its DoResize and a
  // change; the bitmap takes the control's size; everything is painted;
  // a form gets its mask.
  void Relayout();
  void PaintAll();
  void ApplyFormMask();
  // The objects' formulas, each edge on its own: a fault is logged for the
  // object and leaves that edge as it was.
  void LayOut(Tv2Base& obj);
  // Both form modes; the form the manager sits on directly, or null.
  bool FormMode() const { return FMode == v2mSizeForm || FMode == v2mDialogForm; }
  plat::Form* ParentFormDirect() const;
  void LoadLayout(std::span<const Byte> stream);
  void ReportMissingLayout(const UnicodeString& what);

  AnsiString FName;
  Tv2CustMng* FParentMng = nullptr;
  std::weak_ptr<const void> FParentMngLife;
  UnicodeString FFormMaskFileName;
  std::atomic<Integer> FAniChangedCount{0};
  std::vector<Tv2Base*> FObjList;
  std::vector<Tv2AniBase*> FAniList;
  std::vector<Tv2SkinTimer*> fSkinTimerList;
  Tv2Mode FMode = v2mSizeForm;
  bool FIsDesignMode = false;
  UnicodeString FSkinPath = u"skin\\";
  Integer FChangedCount = 0;
  plat::TBitmap32 FFormMaskBitmap;
  TColor32 FColor = 0xFFFFFFFFu;
  AnsiString FColorStr = "#FFFFFFFF";
  std::int16_t _NowCursor = 0;
  std::unique_ptr<TsTimerEvent> _EventMng;
  std::unique_ptr<Tv2Timer> _Timer;
  // A size change while a layout loads is laid out once, at its end.
  bool FLoading = false;
  // Names a listed object may carry (letter case folded), with a count
  // that is never below the number of listed objects of that name; a name
  // not here belongs to no object.
  std::unordered_map<std::string, int> FNames;
  std::unordered_set<const Tv2Base*> FListed;
  // Reused by each element of a layout.
  std::vector<std::pair<std::string_view, std::string_view>> FAttrScratch;
  std::vector<std::pair<int, std::string_view>> FSetScratch;
  Tv2Life FLife;
};

// ---- the classes a layout may name ---------------------------------------------

using Tv2CreateFunc = Tv2Base* (*)(Tv2CustMng* AMng);
struct Tv2ClassEntry {
  const TvgClassInfo* Info;
  Tv2CreateFunc Create;
};
// Makes a skinned object class known to the layouts by its class name (any
// letter case). False when the name is taken or the class is not a Tv2Base.
bool v2RegisterClass(const TvgClassInfo& info, Tv2CreateFunc create);
template <class T>
bool v2RegisterClass() {
  return v2RegisterClass(T::StaticClass(), [](Tv2CustMng* m) -> Tv2Base* { return new T(m); });
}
const Tv2ClassEntry* v2FindClass(std::string_view name);

// ---- properties by name ----------------------------------------------------------

// Sets the published property PropName (any letter case) of Instance from
// text by the property's kind: integers in decimal or "$" hexadecimal (0 for
// other text or text outside 32 bits), floats with "." (0 for other text),
// Booleans and enumerations by name in any letter case, strings as they
// stand. False when there is no such property, when its kind takes no text
// (events, object references, sets), and when the text could not be set:
// then a message box says "set att error att:... Value:... Message:...".
bool SetObjProp(TPersistent* Instance, std::string_view PropName, const UnicodeString& Value);
// The same for a property already looked up.
bool SetObjProp(TPersistent* Instance, const TvgPropInfo& Prop, const UnicodeString& Value);
// The same from UTF-8 text (wide: the same text as UTF-16, when the caller
// has it).
bool v2SetPropText(TPersistent* Instance, const TvgPropInfo& Prop, std::string_view text,
                   const UnicodeString* wide = nullptr);

// A number as the class library writes it: up to 15 significant digits,
// no trailing zeros or point ("14", "2.5"), "." in every locale.
AnsiString v2FloatToStr(double v);
