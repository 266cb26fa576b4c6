/*
 * Describes objects at run time, so that properties can be read and written by name. Each class
 * has a record that lists its own properties and points to its parent's record; a process-wide
 * registry finds records by class name, ignoring case. A property path is followed through nested
 * objects to the last one, whose record then supplies the getter or setter, and values travel
 * between them as a TvgValue tagged with its kind. The base classes for assignment, component
 * ownership and collections are here as well; a component's owner only lists it, while a
 * collection does own its items.
 */
#include "vg_classes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "text.h"

// ---- Values -------------------------------------------------------------------

TvgValue TvgValue::OfInt(Int64 v) {
  // The makers set the kind and the one field that belongs to it. Readers must check Kind first,
  // as the other fields keep their defaults.
  TvgValue r;
  r.Kind = vInt;
  r.Int = v;
  return r;
}
TvgValue TvgValue::OfFloat(double v) {
  TvgValue r;
  r.Kind = vFloat;
  r.Float = v;
  return r;
}
TvgValue TvgValue::OfIdent(std::string v) {
  TvgValue r;
  r.Kind = vIdent;
  r.Ident = std::move(v);
  return r;
}
TvgValue TvgValue::OfString(UnicodeString v) {
  TvgValue r;
  r.Kind = vString;
  r.Str = std::move(v);
  return r;
}
TvgValue TvgValue::OfBinary(std::vector<Byte> v) {
  TvgValue r;
  r.Kind = vBinary;
  r.Binary = std::move(v);
  return r;
}

bool operator==(const TvgValue& a, const TvgValue& b) {
  // Kinds are not converted for the comparison: the integer 1 and the float 1.0 are different
  // values.
  if (a.Kind != b.Kind) return false;
  switch (a.Kind) {
    case TvgValue::vNone: return true;
    case TvgValue::vInt: return a.Int == b.Int;
    // Floats pass through text at float precision.
    case TvgValue::vFloat: return static_cast<float>(a.Float) == static_cast<float>(b.Float);
    case TvgValue::vIdent: return plat::EqualsNoCaseAscii(a.Ident, b.Ident);
    case TvgValue::vString: return a.Str == b.Str;
    case TvgValue::vSet:
      // Sets are compared in order, so the same names in another order count as different. FromSet
      // lists names in index order, which makes its results comparable.
      return std::equal(a.Set.begin(), a.Set.end(), b.Set.begin(), b.Set.end(),
                        [](const std::string& x, const std::string& y) { return plat::EqualsNoCaseAscii(x, y); });
    case TvgValue::vList: return a.List == b.List;
    case TvgValue::vBinary: return a.Binary == b.Binary;
    case TvgValue::vCollection: return a.Items == b.Items;
  }
  return false;
}

// ---- Enumerations ---------------------------------------------------------------

int TvgEnumInfo::IndexOf(std::string_view name) const {
  // The position of a name is its enumeration value; ToEnum and ToSet rely on that. Case is
  // ignored, and -1 means that the name is unknown.
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (plat::EqualsNoCaseAscii(Names[i], name)) return static_cast<int>(i);
  return -1;
}

// Names are looked up by value and values by position, so each list must follow the order of its
// enumerators.
VG_DEFINE_ENUM(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")
VG_DEFINE_ENUM(TvgCorner, "vgCornerTopLeft", "vgCornerTopRight", "vgCornerBottomLeft", "vgCornerBottomRight")
VG_DEFINE_ENUM(TvgCornerType, "vgCornerRound", "vgCornerBevel", "vgCornerInnerRound", "vgCornerInnerLine")
VG_DEFINE_ENUM(TvgSide, "vgSideTop", "vgSideLeft", "vgSideBottom", "vgSideRight")

namespace vg_detail {

TvgValue FromEnum(const TvgEnumInfo& info, int v) {
  // For TAlignment, 1 becomes the identifier taRightJustify, while 7 has no name and is kept as
  // the integer 7.
  if (v >= 0 && static_cast<std::size_t>(v) < info.Names.size()) return TvgValue::OfIdent(std::string(info.Names[v]));
  return TvgValue::OfInt(v);
}

bool ToEnum(const TvgEnumInfo& info, const TvgValue& v, int& out) {
  if (v.Kind != TvgValue::vIdent) return false;
  // An unknown name leaves -1 in out, so the caller may use out only when the result is true.
  out = info.IndexOf(v.Ident);
  return out >= 0;
}

TvgValue FromSet(const TvgEnumInfo& info, std::uint32_t bits) {
  TvgValue r;
  r.Kind = TvgValue::vSet;
  // Bit i stands for name i: for TvgCorner, bits 5 (binary 101) give vgCornerTopLeft and
  // vgCornerBottomLeft. Bits without a name are dropped, and the limit of 32 keeps the shift
  // within the width of the type.
  for (std::size_t i = 0; i < info.Names.size() && i < 32; ++i)
    if ((bits >> i) & 1u) r.Set.emplace_back(info.Names[i]);
  return r;
}

bool ToSet(const TvgEnumInfo& info, const TvgValue& v, std::uint32_t& out) {
  if (v.Kind != TvgValue::vSet) return false;
  // Collected aside, so one unknown name refuses the whole set and leaves out untouched. Repeated
  // names do no harm, and an empty set gives 0.
  std::uint32_t bits = 0;
  for (const auto& name : v.Set) {
    const int i = info.IndexOf(name);
    if (i < 0 || i >= 32) return false;
    bits |= 1u << i;
  }
  out = bits;
  return true;
}

// Values hold text as UnicodeString whatever the property's own string type, so narrow and wide
// strings share one kind.
TvgValue FromAnsi(const AnsiString& s) { return TvgValue::OfString(plat::FromAnsi(s)); }

bool ToAnsi(const TvgValue& v, AnsiString& out) {
  if (v.Kind != TvgValue::vString) return false;
  out = plat::ToAnsi(v.Str);
  return true;
}

bool ToWide(const TvgValue& v, UnicodeString& out) {
  if (v.Kind != TvgValue::vString) return false;
  out = v.Str;
  return true;
}

bool ToInt(const TvgValue& v, Int64& out) {
  // A float is refused even when it is whole; nothing is rounded here.
  if (v.Kind != TvgValue::vInt) return false;
  out = v.Int;
  return true;
}

bool ToFloat(const TvgValue& v, double& out) {
  // Integers are taken where a float is wanted. Beyond 2 to the power 53 the conversion may round.
  if (v.Kind == TvgValue::vInt) {
    out = static_cast<double>(v.Int);
    return true;
  }
  if (v.Kind != TvgValue::vFloat) return false;
  out = v.Float;
  return true;
}

bool ToBool(const TvgValue& v, bool& out) {
  // Booleans are carried as the identifiers True and False, in any case. The integers 0 and 1 are
  // refused, and out is written only on success.
  if (v.Kind != TvgValue::vIdent) return false;
  if (plat::EqualsNoCaseAscii(v.Ident, "True")) out = true;
  else if (plat::EqualsNoCaseAscii(v.Ident, "False")) out = false;
  else return false;
  return true;
}

}  // namespace vg_detail

// ---- Class information and registry ------------------------------------------

TvgClassInfo::TvgClassInfo(std::string_view name, const TvgClassInfo* parent, TCreate create,
                           std::vector<TvgPropInfo> props)
    : name_(name), parent_(parent), create_(create), props_(std::move(props)) {}

// Compares the addresses of records, not names, so there must be exactly one record per class. A
// class counts as inheriting from itself.
bool TvgClassInfo::InheritsFrom(const TvgClassInfo& other) const {
  for (const TvgClassInfo* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

// Searches from the class up to the root, so a property declared again in a descendant hides the
// ancestor's. The result points into the record and is not to be freed.
const TvgPropInfo* TvgClassInfo::FindProp(std::string_view name) const {
  for (const TvgClassInfo* c = this; c; c = c->parent_)
    for (const auto& p : c->props_)
      if (plat::EqualsNoCaseAscii(p.Name, name)) return &p;
  return nullptr;
}

const std::vector<const TvgPropInfo*>& TvgClassInfo::AllProps() const {
  // The list is built on the first request and kept; call_once lets several threads ask for it at
  // the same time.
  std::call_once(allOnce_, [this] {
    std::vector<const TvgClassInfo*> chain;
    for (const TvgClassInfo* c = this; c; c = c->parent_) chain.push_back(c);
    std::vector<const TvgPropInfo*>& r = all_;
    // Runs from the root down, so inherited properties come first. With A and B in the parent, and
    // A declared again plus C in the child, the list is the child's A, then B, then C.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      for (const auto& p : (*it)->props_) {
        // A class may redeclare an ancestor's property; the newest counts.
        auto same = std::find_if(r.begin(), r.end(),
                                 [&](const TvgPropInfo* q) { return plat::EqualsNoCaseAscii(q->Name, p.Name); });
        if (same != r.end()) *same = &p;
        else r.push_back(&p);
      }
  });
  return all_;
}

namespace {
// Names compare as their lower-case forms would, without making them: the
// registry is searched for every object read or copied.
struct NoCaseLess {
  using is_transparent = void;
  // Folds ASCII letters only. Going through unsigned char keeps bytes above 127 positive, so they
  // order consistently.
  static unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
  }
  bool operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char x = Fold(a[i]), y = Fold(b[i]);
      if (x != y) return x < y;
    }
    // When one name begins the other, the shorter sorts first. Names of equal length that got this
    // far are the same key.
    return a.size() < b.size();
  }
};
// Created on first use, so classes can register from static initialisers in whatever order those
// run.
std::map<std::string, const TvgClassInfo*, NoCaseLess>& Registry() {
  static std::map<std::string, const TvgClassInfo*, NoCaseLess> r;
  return r;
}
}  // namespace

// The first record under a name stays; a later one whose name differs at most in case is not
// stored and gives false. Only the address is kept, so the record must live as long as the
// registry is used.
bool vgRegisterClass(const TvgClassInfo& info) {
  return Registry().emplace(std::string(info.Name()), &info).second;
}

const TvgClassInfo* vgFindClass(std::string_view name) {
  // The comparison accepts views, so the search needs no temporary string.
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

// ---- TPersistent -------------------------------------------------------------------

const TvgClassInfo& TPersistent::StaticClass() {
  // The root of the class records: it has no parent, which ends the walks up the chain, and no
  // creation function.
  static const TvgClassInfo info("TPersistent", nullptr, nullptr, {});
  return info;
}

std::string_view TPersistent::ClassName() const { return ClassType().Name(); }

// The base knows no way to copy, so it hands the work to the source's AssignTo. If the source does
// not know the target either, the base AssignTo throws EConvertError; a null source throws here.
void TPersistent::Assign(const TPersistent* source) {
  if (source) {
    source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign nil to a " + std::string(ClassName()));
}

void TPersistent::AssignTo(TPersistent* dest) const {
  throw EConvertError("Cannot assign a " + std::string(ClassName()) + " to a " +
                      std::string(dest ? dest->ClassName() : "nil"));
}

// ---- TComponent -----------------------------------------------------------------------

VG_CLASS_BEGIN(TComponent, TPersistent)
  P::Prop("Name", &Self::Name, &Self::SetName).NotStored(),
  P::Prop("Tag", &Self::Tag, &Self::SetTag).Default(0),
VG_CLASS_END

TComponent::TComponent(TComponent* AOwner) {
  // This runs before the constructors of derived classes, so the owner may only store the pointer
  // at this point, which is all InsertComponent does.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  MarkDestroying();
  // Takes this component off its owner's list, which would otherwise keep a pointer to a destroyed
  // object.
  if (FOwner) FOwner->RemoveComponent(this);
  // The owner relation owns nothing: the components simply lose their owner.
  for (TComponent* c : FComponents) c->FOwner = nullptr;
  FComponents.clear();
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) return nullptr;
  return FComponents[static_cast<std::size_t>(index)];
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&) {}

// A component has one owner at a time, so it leaves the old one first. Inserting it again into the
// same owner moves it to the end instead of listing it twice. It must not be null.
void TComponent::InsertComponent(TComponent* c) {
  if (c->FOwner) c->FOwner->RemoveComponent(c);
  FComponents.push_back(c);
  c->FOwner = this;
}

// Does not free the component, which is left without an owner; the others keep their order.
void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(FComponents.begin(), FComponents.end(), c);
  if (it != FComponents.end()) FComponents.erase(it);
  c->FOwner = nullptr;
}

// ---- Collections ------------------------------------------------------------------------

VG_CLASS_BEGIN(TvgCollectionItem, TPersistent)
VG_CLASS_END

int TvgCollectionItem::Index() const {
  // The index is searched for on each call, not stored, so it stays right after deletions. It is
  // -1 without a collection, or when the item is not in its list.
  if (!FCollection) return -1;
  for (int i = 0; i < FCollection->Count(); ++i)
    if (FCollection->Items(i) == this) return i;
  return -1;
}

VG_CLASS_BEGIN(TvgCollection, TPersistent)
VG_CLASS_END

TvgCollectionItem* TvgCollection::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(index)].get();
}

TvgCollectionItem* TvgCollection::Add() {
  FItems.push_back(FFactory(this));
  // The item is already in the list when the update handler runs. The collection keeps ownership
  // of what is returned.
  Changed();
  return FItems.back().get();
}

void TvgCollection::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Destroys the item. Later items move down one index, but pointers to them stay valid.
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TvgCollection::Clear() {
  // Clearing an empty collection does not count as a change, so no update is sent.
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TvgCollection::Assign(const TPersistent* source) {
  auto* src = dynamic_cast<const TvgCollection*>(source);
  // A source of another class gets the chance to convert itself through the base Assign; a null
  // source ends there in the exception.
  if (!src) {
    TPersistent::Assign(source);
    return;
  }
  // Must come before the clearing, which would otherwise empty the source as well.
  if (src == this) return;
  FItems.clear();
  for (int i = 0; i < src->Count(); ++i) {
    // Items come from this collection's own factory and only their contents are copied, so they
    // have the class this collection makes. One update follows for the whole copy.
    FItems.push_back(FFactory(this));
    FItems.back()->Assign(src->Items(i));
  }
  Changed();
}

void TvgCollection::Changed() {
  if (OnUpdate) OnUpdate(this);
}

// ---- Property access by path ------------------------------------------------------

TPersistent* vgResolvePath(TPersistent& obj, std::string_view path, std::string& lastName) {
  TPersistent* cur = &obj;
  for (;;) {
    // For "Fill.Color" the first round steps into the object behind Fill and keeps "Color"; the
    // second finds no dot and returns that object with "Color" as lastName. Whether the last name
    // exists is left to the caller.
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
      lastName = std::string(path);
      return lastName.empty() ? nullptr : cur;
    }
    const TvgPropInfo* p = cur->ClassType().FindProp(path.substr(0, dot));
    // Only properties that hold an object can be stepped through; a dot after a plain value makes
    // the path fail.
    if (!p || p->Kind != TvgPropKind::Persistent || !p->Nested) return nullptr;
    cur = p->Nested(*cur);
    if (!cur) return nullptr;
    path.remove_prefix(dot + 1);
  }
}

bool vgGetPropValue(TPersistent& obj, std::string_view path, TvgValue& out) {
  std::string name;
  TPersistent* target = vgResolvePath(obj, path, name);
  if (!target) return false;
  const TvgPropInfo* p = target->ClassType().FindProp(name);
  if (!p || !p->Get) return false;
  out = p->Get(*target);
  return true;
}

bool vgSetPropValue(TPersistent& obj, std::string_view path, const TvgValue& value) {
  std::string name;
  TPersistent* target = vgResolvePath(obj, path, name);
  if (!target) return false;
  const TvgPropInfo* p = target->ClassType().FindProp(name);
  // A property without a setter gives false, as does a setter that refuses the value.
  if (!p || !p->Set) return false;
  return p->Set(*target, value);
}

namespace {

// Decimal integer text with an optional sign, all of it; nothing otherwise
// (also when it does not fit 64 bits).
std::optional<Int64> DecimalText(std::string_view t) {
  // from_chars does not accept a leading plus sign, so it is removed by hand.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return std::nullopt;
  Int64 v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
  // The whole text must be used up: "12x" gives nothing, not 12, and neither does " 12" with its
  // leading space.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<double> FloatText(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars also reads infinities and NaN, which are turned away here. "1.5e3" gives 1500,
  // whatever the locale.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

bool SetPropByName(TPersistent& Instance, std::string_view PropName, std::u16string_view Value) {
  std::string name;
  TPersistent* target = vgResolvePath(Instance, PropName, name);
  if (!target) return false;
  const TvgPropInfo* p = target->ClassType().FindProp(name);
  if (!p || !p->Set) return false;
  TvgValue v;
  // The declared kind of the property decides how the text is read, not the look of the text: "12"
  // is a number for an integer property and stays text for a string.
  switch (p->Kind) {
    case TvgPropKind::Integer:
      // Text that is no number counts as 0 and is still set, so "12x" stores 0. The float case
      // does the same.
      v = TvgValue::OfInt(DecimalText(plat::ToUtf8(Value)).value_or(0));
      break;
    case TvgPropKind::Float:
      v = TvgValue::OfFloat(FloatText(plat::ToUtf8(Value)).value_or(0));
      break;
    case TvgPropKind::Bool:
    case TvgPropKind::Enum:
      // Whether the name is a valid one is decided by the setter, whose answer becomes the result.
      v = TvgValue::OfIdent(plat::ToUtf8(Value));
      break;
    case TvgPropKind::String:
    case TvgPropKind::WString:
      v = TvgValue::OfString(UnicodeString(Value));
      break;
    default:
      return false;  // sets and owned objects have no one-text form here
  }
  return p->Set(*target, v);
}
