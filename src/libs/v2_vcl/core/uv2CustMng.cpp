/*
 * Runs one skinned surface: it turns an XML layout into objects, lays them out, paints them into
 * one bitmap and passes them ticks, keys and mouse events. Loading clears the old objects, creates
 * the new ones in document order, sets the size and then evaluates the formulas and paints. List
 * order is stacking order: painting runs from the front of the list, hit testing and input from
 * its end. Objects report changes through two counters, which the input handlers and the tick turn
 * into repaints. Since handlers may free objects or the manager, the tick and input walks go over
 * snapshots with life tokens. The last part sets published properties from text, for layouts and
 * for callers by name.
 */
#include "uv2CustMng.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "clock.h"
#include "dialogs.h"
#include "gfx.h"
#include "loop.h"
#include "text.h"
#include "uv2BitmapFunc.h"
#include "uv2HintWindow.h"
#include "vg_resmanager.h"
#include "vg_cursors.h"
#include "vg_types.h"

VG_DEFINE_ENUM(Tv2Mode, "v2mSizeForm", "v2mDialogForm", "v2mControl")

namespace {

constexpr Cardinal kTickMs = 50;
// A form is dragged by any empty point of its top rows.
constexpr Integer kDragRows = 30;
// The resize zones of a form's edges reach this far inside and outside.
constexpr Integer kZoneInside = 5, kZoneOutside = 3;
// The mask picture's borders keep their size at every form size.
constexpr Integer kMaskMargin = 10;
// A layout's size; larger values are not taken as numbers.
constexpr Integer kMaxLayoutSide = 16384;
constexpr Integer kDefaultWidth = 800, kDefaultHeight = 600;
// The designer's selection frame: kept on top and never hit.
constexpr std::string_view kDesignFrame = "obj_desn";
// Cursor numbers of the class library.
constexpr std::int16_t crDefault = 0;

template <class T>
bool RemoveFirst(std::vector<T*>& list, T* item) {
  // Only the pointers are compared, so an item that is already being destroyed can be passed; one
  // that is not listed gives false.
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Object and class names match with the letter case of A to Z folded.
std::string NameKey(std::string_view s) {
  std::string k(s);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return k;
}

// A decimal integer with an optional sign, nothing else.
bool DecimalText(std::string_view s, Integer& out) {
  // from_chars takes a minus sign but no plus, so the plus is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end test refuses "12px", yet out already holds 12 by then, so callers must go by the
  // result.
  return ec == std::errc() && end == s.data() + s.size();
}

bool IsFile(const Utf8String& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The first occurrence of what in s, the letter case of A to Z aside.
std::size_t FindNoCase(const UnicodeString& s, const UnicodeString& what) {
  // An empty search text is never found; LoadFromXmlFile then cuts nothing when the program folder
  // is empty.
  if (what.empty() || what.size() > s.size()) return UnicodeString::npos;
  const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  for (std::size_t i = 0; i + what.size() <= s.size(); ++i) {
    std::size_t j = 0;
    while (j < what.size() && fold(s[i + j]) == fold(what[j])) ++j;
    if (j == what.size()) return i;
  }
  return UnicodeString::npos;
}

UnicodeString BareFileName(const UnicodeString& name) {
  // Both kinds of slash separate folders, and a name that ends in one gives an empty text.
  const std::size_t slash = name.find_last_of(u"\\/");
  return slash == UnicodeString::npos ? name : name.substr(slash + 1);
}

bool IsBlank(const UnicodeString& s) {
  // An empty text counts as blank, and so do control characters; such a hint is not shown.
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= u' '; });
}

bool IsSizeCursor(plat::Cursor c) {
  return c == plat::Cursor::SizeNWSE || c == plat::Cursor::SizeNESW || c == plat::Cursor::SizeWE ||
         c == plat::Cursor::SizeNS;
}

std::unordered_map<std::string, Tv2ClassEntry>& V2Classes() {
  // A function-local static is built on first use, so classes can register from static
  // initialisers in any order.
  static std::unordered_map<std::string, Tv2ClassEntry> classes;
  return classes;
}

}  // namespace

// ---- creation -------------------------------------------------------------------------

Tv2CustMng::Tv2CustMng() : _EventMng(std::make_unique<TsTimerEvent>()), _Timer(std::make_unique<Tv2Timer>()) {
  FFormMaskBitmap.SetDrawMode(plat::DrawMode::Opaque);
  _Timer->SetInterval(kTickMs);
  _Timer->SetOnTimer([this](Tv2Timer*) { DoTimer(); });
  _Timer->SetEnabled(true);
}

// Objects first: they may free animations and timers of their own.
Tv2CustMng::~Tv2CustMng() {
  // The links to the outside go first: the timer's handler captured this manager and must not tick
  // while the lists below are being emptied. Those loops end only because each destroyed item
  // takes itself out of its list.
  FParentMng = nullptr;
  _Timer.reset();
  _EventMng.reset();
  while (!FObjList.empty()) delete FObjList.back();
  while (!FAniList.empty()) delete FAniList.back();
  while (!fSkinTimerList.empty()) delete fSkinTimerList.back();
}

// ---- lists ---------------------------------------------------------------------------

void Tv2CustMng::AddObj(Tv2Base* obj) {
  // FListed answers whether an object is listed without a search of the vector. A new object goes
  // to the end of the list and so lies on top.
  if (!obj || !FListed.insert(obj).second) return;
  FObjList.push_back(obj);
  NoteObjName(obj->Name());
}

void Tv2CustMng::AddAni(Tv2AniBase* ani) {
  if (ani && std::find(FAniList.begin(), FAniList.end(), ani) == FAniList.end()) FAniList.push_back(ani);
}

void Tv2CustMng::AddSkinTimer(Tv2SkinTimer* timer) {
  // Duplicates are not checked as in AddAni, so a timer must be added once: RemoveSkinTimer takes
  // out a single entry.
  if (timer) fSkinTimerList.push_back(timer);
}

// Objects are listed once; the search runs from the end, where Clear and
// the destructor take them.
void Tv2CustMng::RemoveObj(Tv2Base* obj) {
  if (!FListed.erase(obj)) return;
  const auto at = std::find(FObjList.rbegin(), FObjList.rend(), obj);
  // base() of a reverse iterator points one past its element, hence the step: for the last of
  // three objects, next(at).base() is index 2.
  if (at != FObjList.rend()) FObjList.erase(std::next(at).base());
  if (obj->Name().empty()) return;
  const auto it = FNames.find(NameKey(obj->Name()));
  if (it != FNames.end() && --it->second <= 0) FNames.erase(it);
}

void Tv2CustMng::RemoveAni(Tv2AniBase* ani) { RemoveFirst(FAniList, ani); }
void Tv2CustMng::RemoveSkinTimer(Tv2SkinTimer* timer) { RemoveFirst(fSkinTimerList, timer); }

// Each delete shortens the list through the object's destructor, which calls RemoveObj. The
// topmost objects go first.
void Tv2CustMng::Clear() {
  while (!FObjList.empty()) delete FObjList.back();
  // Renames can leave counts behind; with no objects left they are dropped.
  FNames.clear();
}

// A name may be counted more often than objects carry it (an object renamed
// back and forth), never less: a miss here is a sure miss.
void Tv2CustMng::NoteObjName(const AnsiString& name) {
  if (!name.empty()) ++FNames[NameKey(name)];
}

Tv2Base* Tv2CustMng::FindObjByName(std::string_view name) const {
  // The filter answers a miss without a walk of the list, which matters while a layout looks up
  // each new name. When several objects share a name, the one nearest the front of the list is
  // returned.
  if (name.empty() || !FNames.contains(NameKey(name))) return nullptr;
  for (Tv2Base* obj : FObjList)
    if (plat::EqualsNoCaseAscii(obj->Name(), name)) return obj;
  return nullptr;
}

Tv2Base* Tv2CustMng::FindObjByPoint(Integer X, Integer Y) const {
  for (auto it = FObjList.rbegin(); it != FObjList.rend(); ++it)
    if ((*it)->Name() != kDesignFrame && (*it)->DoHitTest(X, Y, FIsDesignMode)) return *it;
  return nullptr;
}

void Tv2CustMng::Log(const UnicodeString& text) { v4Func.Log(plat::FromAnsi(FName) + u"> v2Mng:" + text); }

// ---- settings --------------------------------------------------------------------------

void Tv2CustMng::SetColor(const AnsiString& v) {
  // The text is parsed before either field changes, so a colour that raises keeps the old pair.
  FColor = StrToColor32(v);
  FColorStr = v;
}

void Tv2CustMng::SetParentMng(Tv2CustMng* v) {
  FParentMng = v;
  // The token is kept beside the pointer so that a parent freed earlier can be told from a live
  // one.
  FParentMngLife = v ? v->Watch() : std::weak_ptr<const void>();
}

// A missing file keeps the previous picture; one that does not decode
// leaves the mask empty.
void Tv2CustMng::SetFormMaskFileName(const UnicodeString& v) {
  // The file is looked for with the current FSkinPath, so a layout has to set that path first.
  FFormMaskFileName = v;
  (void)LoadBitmap32FromFile(FFormMaskBitmap, plat::FromUtf8(v2SkinFile(v, FSkinPath)));
}

plat::Form* Tv2CustMng::ParentFormDirect() const {
  plat::Control* p = Parent();
  // Null unless the control sits directly on a form; the form mask and the dragging by the window
  // system then do not take place.
  return p && p->IsForm() ? static_cast<plat::Form*>(p) : nullptr;
}

// ---- layouts ----------------------------------------------------------------------------

bool v2RegisterClass(const TvgClassInfo& info, Tv2CreateFunc create) {
  // The class must descend from Tv2Base. When a name is already taken, letter case aside, the
  // first registration stays and the result is false.
  if (!create || !info.InheritsFrom(Tv2Base::StaticClass())) return false;
  return V2Classes().try_emplace(NameKey(info.Name()), Tv2ClassEntry{&info, create}).second;
}

const Tv2ClassEntry* v2FindClass(std::string_view name) {
  const auto it = V2Classes().find(NameKey(name));
  // The pointer stays valid, as map elements do not move when the map grows and entries are not
  // removed.
  return it == V2Classes().end() ? nullptr : &it->second;
}

namespace {

// The published properties of a class in the order a layout applies them
// (declaration order, the ancestors' first), and where each name stands.
struct TClassProps {
  std::vector<const TvgPropInfo*> Props;
  std::unordered_map<std::string_view, std::vector<int>> ByName;  // exact names
};

const TClassProps& PropsOf(const TvgClassInfo& cls) {
  static std::unordered_map<const TvgClassInfo*, TClassProps> cache;
  // Property lists are built once for each class. References into the map hold while it grows, so
  // a nested layout load cannot invalidate the one in use.
  auto [it, added] = cache.try_emplace(&cls);
  if (added) {
    it->second.Props = cls.AllProps();
    for (std::size_t i = 0; i < it->second.Props.size(); ++i)
      it->second.ByName[it->second.Props[i]->Name].push_back(int(i));
  }
  return it->second;
}

}  // namespace

Tv2Base* Tv2CustMng::CreateObjFromXml(const plat::XmlNode& element) {
  // the scratch lists, borrowed (a setter that loads a layout gets others)
  std::vector<std::pair<std::string_view, std::string_view>> attrs;
  std::vector<std::pair<int, std::string_view>> sets;
  attrs.swap(FAttrScratch);
  sets.swap(FSetScratch);
  // This runs on every way out, exceptions included, but leaves the scratch lists alone when a
  // setter has freed the manager. It is declared after both lists so that it is destroyed before
  // them.
  struct GiveBack {
    Tv2CustMng* self;
    std::weak_ptr<const void> life;
    decltype(attrs)& a;
    decltype(sets)& s;
    ~GiveBack() {
      if (!life.expired()) a.swap(self->FAttrScratch), s.swap(self->FSetScratch);
    }
  } giveBack{this, Watch(), attrs, sets};

  element.Attrs(attrs);
  // attribute names match exactly, letter case included; the first of two
  // attributes of one name counts
  const auto attr = [&attrs](std::string_view name) -> std::string_view {
    for (const auto& [k, v] : attrs)
      if (k == name) return v;
    return {};
  };
  const std::string_view className = attr("Class"), name = attr("Name");
  try {
    // The class is looked up even when an object of that name exists, so an unknown class fails in
    // both cases.
    const Tv2ClassEntry* entry = v2FindClass(className);
    if (!entry) {
      const std::string what(className);
      throw std::runtime_error(vgFindClass(className) ? "Class " + what + " is not a skinned object class"
                                                      : "Class " + what + " not found");
    }
    // A named element updates the object that already bears the name, whatever its class; an
    // element without a name makes a new object.
    Tv2Base* obj = FindObjByName(plat::Utf8ToAnsi(name));
    if (!obj) obj = entry->Create(this);
    const std::weak_ptr<const void> life = obj->Watch();
    // The object's own class counts here, not the one the element names, because the object may be
    // an earlier one.
    const TClassProps& props = PropsOf(obj->ClassType());
    sets.clear();
    for (const auto& [k, v] : attrs) {
      const auto it = props.ByName.find(k);
      // An attribute that matches no property is skipped without a message.
      if (it == props.ByName.end()) continue;
      for (int index : it->second) sets.emplace_back(index, v);
    }
    // declaration order
    std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Order matters for edges: Right="60" Left="10" on the default rectangle sets Left first,
    // giving 10 to 110, and then Right, giving 10 to 60. Applied as written it would end at 10 to
    // 70.
    for (std::size_t i = 0; i < sets.size(); ++i) {
      // The sort is stable, so of two attributes with one name the first in the document is the
      // one applied.
      if (i > 0 && sets[i].first == sets[i - 1].first) continue;
      const TvgPropInfo& p = *props.Props[std::size_t(sets[i].first)];
      // An empty value leaves the property as it is, so a layout cannot blank a text this way.
      if (p.Kind == TvgPropKind::Event || sets[i].second.empty()) continue;
      v2SetPropText(obj, p, sets[i].second);
      // A setter may free the object. A freed manager takes its listed objects along, so this test
      // covers that case too.
      if (life.expired()) return nullptr;
    }
    return obj;
  } catch (const std::exception& e) {
    v4Func.ShowMessageBox(u"Create obj Error:Name:" + plat::FromUtf8(name) + u" E:" + plat::FromUtf8(e.what()));
    return nullptr;
  }
}

void Tv2CustMng::LoadFromStream(std::span<const Byte> stream) {
  const std::weak_ptr<const void> self = Watch();
  // The old objects go before the text is parsed, so a faulty layout leaves the surface empty.
  Clear();
  // While this is set, Resize does nothing, and formulas are not laid out against a half-loaded
  // list.
  FLoading = true;
  try {
    LoadLayout(stream);
  } catch (const std::exception& e) {
    if (self.expired()) return;
    Log(u"LoadFromStream Error:" + plat::FromUtf8(e.what()));
    Clear();
  }
  // LoadLayout clears the flag itself before its final layout; this covers its early returns and
  // errors.
  if (!self.expired()) FLoading = false;
}

void Tv2CustMng::LoadLayout(std::span<const Byte> stream) {
  const std::weak_ptr<const void> self = Watch();
  // The document has to live through the whole loop below, because the attribute lists hold views
  // and not copies.
  plat::XmlDocument doc;
  const plat::XmlResult parsed =
      doc.LoadFromString(std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
  if (!parsed) {
    Log(u"layout error at offset " + plat::FromUtf8(std::to_string(parsed.offset)) + u": " +
        plat::FromUtf8(parsed.message));
    return;
  }
  const plat::XmlNode root = doc.Root();
  // The mode is checked before any setting changes, so a refused layout keeps the earlier name,
  // colour and skin path.
  Integer mode = -1;
  const Utf8String modeText = root.Attr("Mode");
  if (!DecimalText(modeText, mode) || mode < v2mSizeForm || mode > v2mControl) {
    Log(u"layout error: Mode \"" + plat::FromUtf8(modeText) + u"\" is not 0, 1 or 2");
    return;
  }
  FMode = Tv2Mode(mode);
  // Name and Color keep their earlier values when the attribute is missing; SkinPath and
  // FormMaskFileName are taken without that test.
  if (root.HasAttr("Name")) FName = plat::Utf8ToAnsi(root.Attr("Name"));
  if (root.HasAttr("Color")) SetColor(plat::Utf8ToAnsi(root.Attr("Color")));
  FSkinPath = plat::FromUtf8(root.Attr("SkinPath"));
  SetFormMaskFileName(plat::FromUtf8(root.Attr("FormMaskFileName")));

  for (plat::XmlNode child = root.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement()) continue;
    // A failed element has shown its own message, and loading goes on with the next one.
    CreateObjFromXml(child);
    if (self.expired()) return;
  }

  const auto side = [](const Utf8String& text, Integer fallback) {
    Integer v;
    // "640" is taken and so is "0"; "-5", "50%" and "20000" give the fallback.
    return DecimalText(text, v) && v >= 0 && v <= kMaxLayoutSide ? v : fallback;
  };
  // The size is set after the objects are made, so the formulas evaluated during creation saw the
  // old size; Relayout evaluates them again.
  const Integer W = side(root.Attr("Width"), kDefaultWidth), H = side(root.Attr("Height"), kDefaultHeight);
  // a form mode sizes the form; without a form around it there is none
  if (FormMode())
    if (plat::Control* p = Parent()) p->SetBounds(p->Left(), p->Top(), W, H);
  SetBounds(Left(), Top(), W, H);
  // Cleared only now, so a Resize set off by the new bounds does not add a second layout.
  FLoading = false;
  Relayout();
}

void Tv2CustMng::ReportMissingLayout(const UnicodeString& what) {
  Log(u"xml不存在 " + what);
  v4Func.ShowMessageBox(u"xml不存在 " + what);
}

void Tv2CustMng::LoadFromUiFile(const UnicodeString& name) {
  const Utf8String path = v2SkinFile(name, FSkinPath);
  std::vector<Byte> data;
  // When the file is missing the present objects stay, since they are cleared only in
  // LoadFromStream. The message names the program folder's path, although the name as given was
  // tried first.
  if (!IsFile(path) || !plat::ReadFileBytes(path, data)) {
    ReportMissingLayout(v4Func.AppPath + FSkinPath + name);
    return;
  }
  LoadFromStream(data);
}

void Tv2CustMng::LoadFromXmlFile(const UnicodeString& name) {
  UnicodeString entry = name;
  // Archive entries are named relative to the program folder: with AppPath "C:\app\", the name
  // "c:\APP\skin\a.xml" becomes "skin\a.xml".
  const std::size_t at = FindNoCase(entry, v4Func.AppPath);
  if (at != UnicodeString::npos) entry.erase(at, v4Func.AppPath.size());
  std::vector<Byte> data;
  if (!vgResManager().GetZipFile(entry, &data)) {
    ReportMissingLayout(entry);
    return;
  }
  LoadFromStream(data);
}

void Tv2CustMng::LoadFromZipFile(const UnicodeString& name) {
  if (!v4Func.IsReleaseMode) {
    LoadFromUiFile(name);
    return;
  }
  // In release mode the folder part is dropped, so "skin\main.xml" is looked up as "main.xml". A
  // miss is logged without a message box.
  const UnicodeString entry = BareFileName(name);
  std::vector<Byte> data;
  if (!vgResManager().GetZipFile(entry, &data)) {
    Log(u"LoadFromZipFile: " + entry + u" is not in the skin archive");
    return;
  }
  LoadFromStream(data);
}

// ---- layout and painting ------------------------------------------------------------------

void Tv2CustMng::Resize() {
  if (!FLoading) Relayout();
}

void Tv2CustMng::LayOut(Tv2Base& obj) {
  // Each edge is guarded separately: a formula that raises is logged under the object's name, its
  // edge keeps the old value and the other edges are still set.
  const auto edge = [&obj](auto&& write) {
    try {
      write();
      return true;
    } catch (const std::exception& e) {
      obj.Log(plat::FromUtf8(e.what()));
      return false;
    }
  };
  edge([&] { obj.SetsLeft(obj.sLeft()); });
  edge([&] { obj.SetsTop(obj.sTop()); });
  edge([&] { obj.SetsRight(obj.sRight()); });
  // the object hears of its rectangle once, also when the bottom failed
  if (!edge([&] { obj.SetsBottom(obj.sBottom()); })) edge([&] { obj.SetBottom(obj.Bottom()); });
}

void Tv2CustMng::Relayout() {
  const std::weak_ptr<const void> self = Watch();
  for (const auto& w : v2Snapshot(FObjList)) {
    if (!w.Alive()) continue;
    LayOut(*w.Item);
    // DoResize comes after all four edges, so the object sees its final rectangle. It may free the
    // object or the manager, hence the tests that follow.
    if (w.Alive()) w.Item->DoResize();
    if (self.expired()) return;
    if (w.Alive()) w.Item->Changed();
  }
  plat::TBitmap32& bmp = Bitmap();
  if (bmp.Width != Width() || bmp.Height != Height()) (void)bmp.SetSize(Width(), Height());
  PaintAll();
  if (!FIsDesignMode && FormMode()) ApplyFormMask();
}

void Tv2CustMng::PaintAll() {
  plat::TBitmap32& bmp = Bitmap();
  try {
    bmp.Clear(FColor);
    DoPaintBack(bmp);
    if (Tv2CustMng* parent = ParentMng()) {
      // the part of the parent's picture this control covers
      int x = Left(), y = Top();
      // When both lie on the same form, the offset comes from form coordinates: a control at (110,
      // 70) over a parent at (100, 50) copies from (10, 20). Otherwise Left and Top serve as the
      // offset.
      if (ParentForm() && ParentForm() == parent->ParentForm()) {
        int px, py;
        OriginInForm(x, y);
        parent->OriginInForm(px, py);
        x -= px;
        y -= py;
      }
      // Source and target have the same size, so nothing is scaled. The parent's bitmap is used as
      // last painted.
      plat::StretchDraw(bmp, bmp.BoundsRect(), bmp.BoundsRect(), parent->Bitmap(),
                        {x, y, x + bmp.Width, y + bmp.Height}, plat::DrawSettings{});
    }
    // The copy lets a paint method add objects, but it holds plain pointers without tokens, so
    // painting must not free a listed object.
    for (Tv2Base* obj : std::vector<Tv2Base*>(FObjList)) {
      // Guarded object by object, so one that fails is logged and the rest are still painted.
      try {
        if (FIsDesignMode) obj->DoDesignPaint(bmp);
        else if (obj->Visible()) obj->DoPaint(bmp);
      } catch (const std::exception& e) {
        v4Func.Log(plat::FromUtf8(FIsDesignMode ? "DoDesignPaint " : "DoPaintObj ") + plat::FromAnsi(obj->Name()) +
                   u" Error " + plat::FromAnsi(FName) + u">:" + plat::FromUtf8(e.what()));
        v4Func.Log(obj->DispRect());
      }
    }
  } catch (...) {
    // anything else ends the paint quietly
  }
  Changed();
}

void Tv2CustMng::ApplyFormMask() {
  plat::Form* form = ParentFormDirect();
  if (FFormMaskFileName.empty() || !form) return;
  plat::TBitmap32 mask;
  // Without a mask bitmap the window keeps the shape it has.
  if (!mask.SetSize(form->Width(), form->Height())) return;
  DrawNineSlice(FFormMaskBitmap, mask, kMaskMargin, kMaskMargin, kMaskMargin, kMaskMargin);
  form->GetWindow().SetShape(BitmapToRegion(mask));
}

void Tv2CustMng::Invalidate2() {
  // A hidden surface keeps its counters, so the pending repaint is not lost.
  if (!Visible()) return;
  if (FChangedCount > 0) PaintAll();
  // Reset after the paint, which also drops the changes reported while painting.
  FChangedCount = 0;
  SetAniChangedCount(0);
}

void Tv2CustMng::InvalidateWithObj() {
  if (!Visible()) return;
  // Any count above 0 would do: it makes Invalidate2 paint even when no object has reported a
  // change.
  FChangedCount = 999;
  Invalidate2();
}

void Tv2CustMng::InvalidateThread() {
  const std::weak_ptr<const void> self = Watch();
  // The paint is posted to the GUI loop, so another thread can ask for it. The token is tested
  // when the posted call runs, as the manager may be gone by then.
  plat::GuiLoop().Post([this, self] {
    if (!self.expired()) InvalidateWithObj();
  });
}

// ---- tick --------------------------------------------------------------------------------

void Tv2CustMng::DoTimer() {
  if (FIsDesignMode) return;
  const std::weak_ptr<const void> self = Watch();
  try {
    const Cardinal now = plat::GetTickCount();
    const auto anis = v2Snapshot(FAniList);
    for (auto it = anis.rbegin(); it != anis.rend(); ++it) {
      const auto& w = *it;
      if (self.expired()) return;
      if (!w.Alive()) continue;
      Tv2AniBase* ani = w.Item;
      if (!ani->Active()) continue;
      // An animation that never had an object stays active and is passed over; only one that lost
      // its object is switched off.
      if (!ani->Parent()) {
        // an animation whose object was freed stops for good
        if (ani->ParentLost()) {
          ani->SetParent(nullptr);
          ani->SetActive(false);
        }
        continue;
      }
      // The unsigned difference stays right when the tick count wraps: from 4294967286 to 20 is 30
      // ms. An interval shorter than the 50 ms tick still runs once a tick.
      if (now - ani->LastTime() >= ani->Interver()) {
        // Stored before DoLoop, which may free the animation. Taking the present time means that
        // late ticks are not made up for.
        ani->SetLastTime(now);
        ani->DoLoop();
      }
    }
    const auto timers = v2Snapshot(fSkinTimerList);
    for (auto it = timers.rbegin(); it != timers.rend(); ++it) {
      const auto& w = *it;
      if (self.expired()) return;
      if (w.Alive() && w.Item->Enabled()) w.Item->Step(now);
    }
    if (self.expired()) return;
    // However many animations asked, the surface is painted once a tick; the paint sets the
    // counter back to 0.
    if (AniChangedCount() >= 1) {
      InvalidateWithObj();
      DoAniPainted();
    }
  } catch (const std::exception& e) {
    // An error ends this tick only, skipping the items still to come; the timer stays enabled.
    if (!self.expired()) v4Func.Log("Tv2CustMng.DoTimer Error:%s", e.what());
  }
}

// ---- input --------------------------------------------------------------------------------

void Tv2CustMng::KeyDown(int vk, unsigned mods) {
  // Only these keys reach the objects; any other key is dropped here.
  switch (vk) {
    case plat::kVkTab:
    case plat::kVkLeft:
    case plat::kVkUp:
    case plat::kVkRight:
    case plat::kVkDown:
    case plat::kVkReturn:
    case plat::kVkEscape:
      DoKeyPressObj(Word(vk), mods);
      break;
    default:
      break;
  }
}

void Tv2CustMng::DoKeyPressObj(Word key, unsigned shift) {
  const std::weak_ptr<const void> self = Watch();
  const auto objs = v2Snapshot(FObjList);
  for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
    const auto& w = *it;
    // There is no focus: each object still alive gets the key, the topmost first, and decides for
    // itself.
    if (w.Alive()) w.Item->DoKeyPress(shift, key);
    if (self.expired()) return;
  }
  if (FChangedCount > 0) Invalidate2();
}

void Tv2CustMng::ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind) {
  const std::weak_ptr<const void> self = Watch();
  if (FIsDesignMode) {
    const auto objs = v2Snapshot(FObjList);
    for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
      const auto& w = *it;
      if (w.Alive()) w.Item->DoDesignMouseDown(b, shift, X, Y);
      if (self.expired()) return;
    }
    if (const Tv2NotifyEvent handler = OnSelChanged) {
      // The argument is null when the click met no object, which tells the handler that nothing is
      // selected.
      handler(FindObjByPoint(X, Y));
      if (self.expired()) return;
    }
    if (Tv2Base* frame = FindObjByName(kDesignFrame)) {
      // The frame was found in this same list, so find cannot miss. Only its place changes, not
      // the name counts or FListed.
      FObjList.erase(std::find(FObjList.begin(), FObjList.end(), frame));
      FObjList.push_back(frame);
    }
  } else {
    const auto objs = v2Snapshot(FObjList);
    for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
      const auto& w = *it;
      if (!w.Alive()) continue;
      Tv2Base* obj = w.Item;
      // IsHitTest is asked as well because an override of DoHitTest may leave it out. The topmost
      // object hit takes the press alone.
      if (!obj->IsHitTest() || !obj->DoHitTest(X, Y, false)) continue;
      obj->DoMouseDown(b, shift, X, Y);
      if (self.expired()) return;
      // ImageMouseUp gives a click only to an object with this mark.
      if (w.Alive()) obj->SetIsMouseDown(true);
      break;
    }
    // The window system drags with the primary button.
    plat::Form* form = ParentFormDirect();
    if (form && b == plat::MouseButton::Left) {
      int sx = X, sy = Y;
      ClientToScreen(sx, sy);
      const plat::Cursor cursor = CursorShape();
      // The cursor chosen by the last mouse move decides the edge, so the zones are worked out in
      // one place. Resizing is tried before moving.
      if (FMode == v2mSizeForm && IsSizeCursor(cursor)) {
        plat::ResizeEdge edge = plat::ResizeEdge::Bottom;
        switch (cursor) {
          case plat::Cursor::SizeNWSE: edge = plat::ResizeEdge::BottomRight; break;
          case plat::Cursor::SizeNESW: edge = plat::ResizeEdge::BottomLeft; break;
          case plat::Cursor::SizeWE:
            // One cursor serves both sides, so the position decides: at a width of 800, X from 796
            // to 802 means the right edge and any other the left.
            edge = Width() - kZoneInside < X && X < Width() + kZoneOutside ? plat::ResizeEdge::Right
                                                                           : plat::ResizeEdge::Left;
            break;
          default: break;
        }
        // The capture is given up first, because the window system takes over the pointer for the
        // drag.
        ReleaseCapture();
        form->GetWindow().BeginSystemResize(edge, sx, sy);
      } else if (FormMode() && !FindObjByPoint(X, Y) && Y < kDragRows) {
        ReleaseCapture();
        form->GetWindow().BeginSystemMove(sx, sy);
      }
    }
  }
  if (FChangedCount > 0) InvalidateWithObj();
}

void Tv2CustMng::ImageMouseMove(unsigned shift, int X, int Y) {
  const std::weak_ptr<const void> self = Watch();
  if (FIsDesignMode) {
    const auto objs = v2Snapshot(FObjList);
    for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
      const auto& w = *it;
      if (w.Alive()) w.Item->DoDesignMouseMove(shift, X, Y);
      if (self.expired()) return;
    }
    if (!FindObjByPoint(X, Y)) SetCursorShape(plat::Cursor::Arrow);
  } else {
    Tv2Base* hit = FindObjByPoint(X, Y);
    // The hit object is chosen before any handler runs, so its own token is needed: a handler in
    // the walk may free it.
    const std::weak_ptr<const void> hitLife = hit ? hit->Watch() : std::weak_ptr<const void>();
    const auto objs = v2Snapshot(FObjList);
    for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
      const auto& w = *it;
      Tv2Base* obj = w.Item;
      // An object with IsHitTest2 that is also the hit one gets the move here and again below.
      if (w.Alive() && obj->IsHitTest2()) obj->DoMouseMove(shift, X, Y);
      if (self.expired()) return;
      // Leaving is reported before the new object's entering, so the old hint is hidden before
      // another can appear.
      if (w.Alive() && obj->IsHitTest() && obj->Visible() && obj != hit && obj->IsMouseEnter()) {
        obj->DoMouseLeave();
        if (self.expired()) return;
        v2HintWindow().Hide();
      }
    }
    // DoMouseEnter sets the mark tested here, so entering is reported, and a hint shown, once for
    // each stay.
    if (hit && !hitLife.expired() && !hit->IsMouseEnter()) {
      hit->DoMouseEnter();
      if (self.expired()) return;
      if (!hitLife.expired() && hit->ShowHint() && !IsBlank(hit->Hint())) {
        int px, py;
        plat::PointerPos(px, py);
        v2HintWindow().Setd2Hint(hit->Hint());
        v2HintWindow().ShowHint(px, py);
      }
    }
    if (hit && !hitLife.expired()) {
      hit->DoMouseMove(shift, X, Y);
      if (self.expired()) return;
    }
    const std::int16_t wanted = hit && !hitLife.expired() ? hit->Cursor() : crDefault;
    if (wanted != _NowCursor) {
      _NowCursor = wanted;
      SetCursorShape(CursorOf(wanted));
    }
    if (FMode == v2mSizeForm) {
      // the edges of a resizable form; elsewhere the hovered object's cursor
      const Integer W = Width(), H = Height();
      // At 800 by 600, X from -4 to 2 is the left zone and 796 to 802 the right. Corners are
      // tested before sides, so (798, 599) gives the diagonal cursor. The top edge has no zone;
      // its rows move the form.
      const auto near = [](Integer v, Integer edge) { return edge - kZoneInside < v && v < edge + kZoneOutside; };
      plat::Cursor cursor = CursorOf(_NowCursor);
      if (near(X, 0) && near(Y, H)) cursor = plat::Cursor::SizeNESW;
      else if (near(X, W) && near(Y, H)) cursor = plat::Cursor::SizeNWSE;
      else if (near(X, W)) cursor = plat::Cursor::SizeWE;
      else if (near(Y, H)) cursor = plat::Cursor::SizeNS;
      else if (near(X, 0)) cursor = plat::Cursor::SizeWE;
      SetCursorShape(cursor);
    }
  }
  if (FChangedCount > 0) InvalidateWithObj();
}

void Tv2CustMng::ImageMouseUp(plat::MouseButton b, unsigned shift, int X, int Y) {
  const std::weak_ptr<const void> self = Watch();
  if (FIsDesignMode) {
    const auto objs = v2Snapshot(FObjList);
    for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
      const auto& w = *it;
      if (w.Alive()) w.Item->DoDesignMouseUp(b, shift, X, Y);
      if (self.expired()) return;
    }
  } else {
    const auto objs = v2Snapshot(FObjList);
    for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
      const auto& w = *it;
      Tv2Base* obj = w.Item;
      if (w.Alive() && obj->IsHitTest2()) obj->DoMouseUp(b, shift, X, Y);
      if (self.expired()) return;
      // Objects with IsHitTest2 have had the release of any button by now; from here on only the
      // primary button and the topmost object hit count.
      if (!w.Alive() || b != plat::MouseButton::Left || !obj->IsHitTest() || !obj->DoHitTest(X, Y, false)) continue;
      obj->DoMouseUp(b, shift, X, Y);
      if (self.expired()) return;
      // A click needs press and release on the same object: pressing one and letting go over
      // another clicks neither.
      if (w.Alive() && obj->IsMouseDown()) {
        obj->DoClick();
        if (self.expired()) return;
      }
      break;
    }
    // also the objects a click's handler made
    for (Tv2Base* obj : FObjList) obj->SetIsMouseDown(false);
  }
  if (FChangedCount > 0) InvalidateWithObj();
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
    // Digits are counted with leading zeros, so "$000000001" gives 0.
    if (s.size() > 8) return 0;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size()) return 0;
    // Negated as unsigned, which cannot overflow: "$FFFFFFFF" and "-$1" both give -1.
    return static_cast<Integer>(negative ? 0u - v : v);
  }
  // from_chars would accept a further minus sign, so "--5" is stopped here and gives 0.
  if (s.front() < '0' || s.front() > '9') return 0;
  // Read in 64 bits so that "-2147483648" can be negated and still fit, while "2147483648" is
  // found too large and gives 0.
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
  // An unknown name gives false without a message; the message box is for values the setter
  // refuses.
  return p && SetObjProp(Instance, *p, Value);
}

bool SetObjProp(TPersistent* Instance, const TvgPropInfo& Prop, const UnicodeString& Value) {
  // Both forms are passed: numbers and identifiers are read from the UTF-8 text, strings are taken
  // from the original.
  return v2SetPropText(Instance, Prop, plat::ToUtf8(Value), &Value);
}

bool v2SetPropText(TPersistent* Instance, const TvgPropInfo& Prop, std::string_view text, const UnicodeString* wide) {
  if (!Instance || !Prop.Set) return false;
  TvgValue v;
  switch (Prop.Kind) {
    case TvgPropKind::Integer:
      v.Kind = TvgValue::vInt;
      v.Int = IntegerText(text);
      break;
    case TvgPropKind::Float: {
      Single f = 0;
      // Text that is not a number becomes 0 without a report, as IntegerText does for integers.
      if (!vgTryTextFloat(text, f)) f = 0;
      v.Kind = TvgValue::vFloat;
      v.Float = f;
      break;
    }
    case TvgPropKind::Bool:
    case TvgPropKind::Enum:
      v.Kind = TvgValue::vIdent;
      v.Ident = text;
      break;
    case TvgPropKind::String:
    case TvgPropKind::WString:
      v.Kind = TvgValue::vString;
      v.Str = wide ? *wide : plat::FromUtf8(text);
      break;
    default:
      return false;
  }
  const auto report = [&](const UnicodeString& message) {
    ReportSetError(Prop.Name, wide ? *wide : plat::FromUtf8(text), message);
  };
  try {
    // A refused value and an exception from the setter both end in a message box and false, so a
    // layout carries on with the next property.
    if (Prop.Set(*Instance, v)) return true;
    report(u"Invalid property value");
  } catch (const std::exception& e) {
    report(plat::FromUtf8(e.what()));
  }
  return false;
}

AnsiString v2FloatToStr(double v) {
  if (v == 0) return "0";  // also -0
  char buf[64];
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". Large values take an
  // exponent, such as "1e+20", and the decimal point is a dot in every locale.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  if (r.ec != std::errc()) return "0";
  return AnsiString(buf, r.ptr);
}
