// Run-time class information for the scene classes: the persistent and
// component bases, one property table per class (generated from one
// declaration per property), the class registry that object text creates
// objects from, and collections.
//
// A class declares its table once:
//
//   // header
//   class TvgFoo : public TComponent {
//     VG_CLASS(TvgFoo)
//    public:
//     Single Width() const; void SetWidth(Single);
//   };
//   // source
//   VG_CLASS_BEGIN(TvgFoo, TComponent)
//     P::Prop("Width", &Self::Width, &Self::SetWidth).Default(0),
//   VG_CLASS_END
//
// The kind of a property (integer, float, enumeration ...) follows from the
// getter's type. Ownership: the parent relation of the scene tree owns; the
// owner relation of components is a registry that owns nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "types.h"
#include "vg_types.h"

class TPersistent;
class TComponent;
class TvgClassInfo;
class TvgCollection;
struct TvgTextProp;

// ---- Values exchanged between object text and properties -------------------

struct TvgTextItem;

struct TvgValue {
  enum TKind { vNone, vInt, vFloat, vIdent, vString, vSet, vList, vBinary, vCollection };
  TKind Kind = vNone;
  Int64 Int = 0;
  double Float = 0;
  std::string Ident;              // identifiers: True, enumeration values
  UnicodeString Str;              // strings, decoded to UTF-16
  std::vector<std::string> Set;   // identifiers of a set
  std::vector<TvgValue> List;     // ( ... )
  std::vector<Byte> Binary;       // { ... }
  std::vector<TvgTextItem> Items; // < item ... end >

  static TvgValue OfInt(Int64 v);
  static TvgValue OfFloat(double v);
  static TvgValue OfIdent(std::string v);
  static TvgValue OfString(UnicodeString v);
  static TvgValue OfBinary(std::vector<Byte> v);
  friend bool operator==(const TvgValue&, const TvgValue&);
};

// One "Path.To.Prop = value" line; Offset is where it stood in the text.
struct TvgTextProp {
  std::string Path;
  TvgValue Value;
  std::size_t Offset = 0;
  friend bool operator==(const TvgTextProp& a, const TvgTextProp& b) {
    return a.Path == b.Path && a.Value == b.Value;
  }
};

struct TvgTextItem {
  std::vector<TvgTextProp> Props;
  friend bool operator==(const TvgTextItem&, const TvgTextItem&) = default;
};

// ---- Enumerations -------------------------------------------------------------

struct TvgEnumInfo {
  std::string_view TypeName;
  std::vector<std::string_view> Names;  // value i has name Names[i]
  int IndexOf(std::string_view name) const;  // case-insensitive; -1
};

// Declares (in a header) and defines (in a source) the names of an
// enumeration, so that properties of that type read and write them.
#define VG_DECLARE_ENUM(E) const TvgEnumInfo& vgEnumInfoOf(E*)
#define VG_DEFINE_ENUM(E, ...)                                   \
  const TvgEnumInfo& vgEnumInfoOf(E*) {                          \
    static const TvgEnumInfo info{#E, {__VA_ARGS__}};            \
    return info;                                                 \
  }

// How a text or a number sits in its rectangle, by the identifiers the
// skin files write (the scene's numbers and the layouts' controls alike).
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
VG_DECLARE_ENUM(TAlignment);
VG_DECLARE_ENUM(TvgCorner);
VG_DECLARE_ENUM(TvgCornerType);
VG_DECLARE_ENUM(TvgSide);

// ---- Property tables ------------------------------------------------------------

// Event and Reference (an object held but not owned) stand in a table in
// their place but carry no value that text reads or writes.
enum class TvgPropKind { Integer, Float, Bool, Enum, Set, String, WString, Persistent, Collection, Event, Reference };

struct TvgPropInfo {
  std::string_view Name;
  TvgPropKind Kind = TvgPropKind::Integer;
  const TvgEnumInfo* Enum = nullptr;
  bool Writable = false;
  std::function<TvgValue(const TPersistent&)> Get;
  std::function<bool(TPersistent&, const TvgValue&)> Set;  // false: wrong value
  std::function<TPersistent*(TPersistent&)> Nested;        // persistent and collection kinds
  std::function<bool(const TPersistent&)> Stored;          // the stored rule
  std::function<bool(const TPersistent&)> IsDefault;       // the default rule
  // Copies the value from one object of the class to another without its
  // text form (what Get and Set would carry over); false as Set. Empty for
  // properties declared by hand.
  std::function<bool(const TPersistent& from, TPersistent& to)> Copy;
  // Floating-point properties only: stores a number as Set would store it
  // from a float value, without building one (the animations' per-frame
  // path). Empty for the other kinds and for properties declared by hand.
  std::function<void(TPersistent&, double)> SetFloat;
};

// A property an object defines for itself (binary data, lists), written after
// the published ones.
struct TvgDefinedProp {
  std::string Name;
  std::function<bool(const TvgValue&)> Read;
  std::function<TvgValue()> Write;
  bool HasData = false;
};
using TvgDefinedProps = std::vector<TvgDefinedProp>;

class TvgClassInfo {
 public:
  using TCreate = TComponent* (*)(TComponent* owner);
  TvgClassInfo(std::string_view name, const TvgClassInfo* parent, TCreate create,
               std::vector<TvgPropInfo> props);

  std::string_view Name() const { return name_; }
  const TvgClassInfo* Parent() const { return parent_; }
  bool InheritsFrom(const TvgClassInfo& other) const;
  // Creates an instance (components only); nullptr for abstract classes.
  TComponent* Create(TComponent* owner) const { return create_ ? create_(owner) : nullptr; }
  bool CanCreate() const { return create_ != nullptr; }
  // Searches this class and then its ancestors, without regard to case.
  const TvgPropInfo* FindProp(std::string_view name) const;
  // Every property, the ancestors' first; worked out once.
  const std::vector<const TvgPropInfo*>& AllProps() const;

 private:
  std::string_view name_;
  const TvgClassInfo* parent_;
  TCreate create_;
  std::vector<TvgPropInfo> props_;
  mutable std::once_flag allOnce_;
  mutable std::vector<const TvgPropInfo*> all_;
};

// Class registry by name (case-insensitive). Registering a name again
// replaces nothing and returns false.
bool vgRegisterClass(const TvgClassInfo& info);
const TvgClassInfo* vgFindClass(std::string_view name);

// ---- Persistent and component bases ------------------------------------------

#define VG_CLASS(C)                                                       \
 public:                                                                  \
  static const TvgClassInfo& StaticClass();                               \
  const TvgClassInfo& ClassType() const override { return StaticClass(); } \
                                                                          \
 private:

class TPersistent {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  static const TvgClassInfo& StaticClass();
  virtual const TvgClassInfo& ClassType() const { return StaticClass(); }
  std::string_view ClassName() const;
  bool InheritsFrom(const TvgClassInfo& c) const { return ClassType().InheritsFrom(c); }

  // Copies the state of source; the base asks source to assign itself to
  // this object and throws EConvertError when neither knows how.
  virtual void Assign(const TPersistent* source);
  virtual void DefineProperties(TvgDefinedProps&) {}
  // Told by a scene object this one holds a reference to that it is being
  // destroyed.
  virtual void FreeNotification(TComponent*) {}

 protected:
  virtual void AssignTo(TPersistent* dest) const;
};

enum TOperation { opInsert, opRemove };
enum TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TvgSet<TComponentStateItem>;

class TComponent : public TPersistent {
  VG_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  const AnsiString& Name() const { return FName; }
  virtual void SetName(const AnsiString& value) { FName = value; }
  Int64 Tag() const { return FTag; }
  void SetTag(Int64 v) { FTag = v; }
  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;  // nullptr outside the list
  TComponentState ComponentState() const { return FState; }
  void SetDesigning(bool on) { on ? FState.Include(csDesigning) : FState.Exclude(csDesigning); }
  void SetLoading(bool on) { on ? FState.Include(csLoading) : FState.Exclude(csLoading); }

  // Streaming hooks: the object text writer and reader place objects in
  // their parent through these.
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent*) {}
  virtual void GetChildren(const std::function<void(TComponent*)>& proc);
  // Called once an object and its subtree have been read.
  virtual void Loaded() { SetLoading(false); }
  virtual void Notification(TComponent*, TOperation) {}
  void FreeNotification(TComponent* dying) override { Notification(dying, opRemove); }

 protected:
  void MarkDestroying() { FState.Include(csDestroying); }

 private:
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);

  AnsiString FName;
  Int64 FTag = 0;
  TComponent* FOwner = nullptr;             // registry only, never owning
  std::vector<TComponent*> FComponents;     // components that name this one owner
  TComponentState FState;
};

// ---- Collections ------------------------------------------------------------

class TvgCollectionItem : public TPersistent {
  VG_CLASS(TvgCollectionItem)
 public:
  explicit TvgCollectionItem(TvgCollection* collection) : FCollection(collection) {}
  TvgCollection* Collection() const { return FCollection; }
  int Index() const;

 private:
  TvgCollection* FCollection;
};

class TvgCollection : public TPersistent {
  VG_CLASS(TvgCollection)
 public:
  using TItemFactory = std::unique_ptr<TvgCollectionItem> (*)(TvgCollection*);
  explicit TvgCollection(TItemFactory factory) : FFactory(factory) {}
  int Count() const { return static_cast<int>(FItems.size()); }
  TvgCollectionItem* Items(int index) const;  // nullptr outside the list
  TvgCollectionItem* Add();
  void Delete(int index);  // ignored outside the list
  void Clear();
  void Assign(const TPersistent* source) override;
  std::function<void(TvgCollection*)> OnUpdate;

 private:
  void Changed();
  TItemFactory FFactory;
  std::vector<std::unique_ptr<TvgCollectionItem>> FItems;
};

template <class T>
std::unique_ptr<TvgCollectionItem> vgItemFactory(TvgCollection* c) {
  return std::make_unique<T>(c);
}

// ---- Property access by path ------------------------------------------------

// Follows a dotted path ("Position.X") through owned persistent objects to
// the object and the last name. nullptr when a step does not exist.
TPersistent* vgResolvePath(TPersistent& obj, std::string_view path, std::string& lastName);
// Reads or writes a published property by dotted path; false when there is
// no such property or the value does not fit.
bool vgGetPropValue(TPersistent& obj, std::string_view path, TvgValue& out);
bool vgSetPropValue(TPersistent& obj, std::string_view path, const TvgValue& value);

// Sets a published property (or a dotted path) from its text, converted by
// the property's kind: integers from decimal text (0 when the text is not a
// number), Booleans and enumerations by value name ("True", "False"),
// floats from text (0 when not a number), strings as they stand. False
// when there is no such writable property or the value does not fit it (an
// unknown value name, an integer outside the property's range).
bool SetPropByName(TPersistent& Instance, std::string_view PropName, std::u16string_view Value);

// ---- Declaring properties -----------------------------------------------------

namespace vg_detail {

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TvgSet<E>> : std::true_type {
  using Enum = E;
};

template <class T>
concept HasEnumInfo = std::is_enum_v<T> && requires { vgEnumInfoOf(static_cast<T*>(nullptr)); };

template <class T>
constexpr TvgPropKind KindOf() {
  using D = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<D, bool>) return TvgPropKind::Bool;
  else if constexpr (std::is_integral_v<D>) return TvgPropKind::Integer;
  else if constexpr (std::is_floating_point_v<D>) return TvgPropKind::Float;
  else if constexpr (HasEnumInfo<D>) return TvgPropKind::Enum;
  else if constexpr (IsSet<D>::value) return TvgPropKind::Set;
  else if constexpr (std::is_same_v<D, AnsiString>) return TvgPropKind::String;
  else if constexpr (std::is_same_v<D, UnicodeString>) return TvgPropKind::WString;
  else if constexpr (std::is_pointer_v<D> &&
                     std::is_base_of_v<TvgCollection, std::remove_pointer_t<D>>)
    return TvgPropKind::Collection;
  else if constexpr (std::is_pointer_v<D> &&
                     std::is_base_of_v<TPersistent, std::remove_pointer_t<D>>)
    return TvgPropKind::Persistent;
  else
    static_assert(sizeof(D) == 0, "property type has no streaming form");
}

// Value <-> typed conversions.
TvgValue FromEnum(const TvgEnumInfo& info, int v);
bool ToEnum(const TvgEnumInfo& info, const TvgValue& v, int& out);
TvgValue FromSet(const TvgEnumInfo& info, std::uint32_t bits);
bool ToSet(const TvgEnumInfo& info, const TvgValue& v, std::uint32_t& out);
TvgValue FromAnsi(const AnsiString& s);
bool ToAnsi(const TvgValue& v, AnsiString& out);
bool ToWide(const TvgValue& v, UnicodeString& out);
bool ToInt(const TvgValue& v, Int64& out);
bool ToFloat(const TvgValue& v, double& out);
bool ToBool(const TvgValue& v, bool& out);

template <class T>
TvgValue ToValue(const T& v) {
  constexpr TvgPropKind k = KindOf<T>();
  if constexpr (k == TvgPropKind::Bool) return TvgValue::OfIdent(v ? "True" : "False");
  else if constexpr (k == TvgPropKind::Integer) return TvgValue::OfInt(static_cast<Int64>(v));
  else if constexpr (k == TvgPropKind::Float) return TvgValue::OfFloat(static_cast<double>(v));
  else if constexpr (k == TvgPropKind::Enum) return FromEnum(vgEnumInfoOf(static_cast<T*>(nullptr)), static_cast<int>(v));
  else if constexpr (k == TvgPropKind::Set)
    return FromSet(vgEnumInfoOf(static_cast<typename IsSet<T>::Enum*>(nullptr)), v.Bits);
  else if constexpr (k == TvgPropKind::String) return FromAnsi(v);
  else if constexpr (k == TvgPropKind::WString) return TvgValue::OfString(v);
  else return TvgValue{};
}

template <class T>
bool FromValue(const TvgValue& v, T& out) {
  constexpr TvgPropKind k = KindOf<T>();
  if constexpr (k == TvgPropKind::Bool) {
    return ToBool(v, out);
  } else if constexpr (k == TvgPropKind::Integer) {
    Int64 i;
    if (!ToInt(v, i)) return false;
    // Values outside the type are refused, except that unsigned 32-bit
    // properties take the negative integers the text writes for them.
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == 4) {
      if (i < INT32_MIN || i > UINT32_MAX) return false;
      out = static_cast<T>(static_cast<std::uint32_t>(i));
    } else {
      if (i < static_cast<Int64>(std::numeric_limits<T>::min()) ||
          (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return false;
      out = static_cast<T>(i);
    }
    return true;
  } else if constexpr (k == TvgPropKind::Float) {
    double d;
    if (!ToFloat(v, d)) return false;
    out = static_cast<T>(d);
    return true;
  } else if constexpr (k == TvgPropKind::Enum) {
    int i;
    if (!ToEnum(vgEnumInfoOf(static_cast<T*>(nullptr)), v, i)) return false;
    out = static_cast<T>(i);
    return true;
  } else if constexpr (k == TvgPropKind::Set) {
    return ToSet(vgEnumInfoOf(static_cast<typename IsSet<T>::Enum*>(nullptr)), v, out.Bits);
  } else if constexpr (k == TvgPropKind::String) {
    return ToAnsi(v, out);
  } else if constexpr (k == TvgPropKind::WString) {
    return ToWide(v, out);
  } else {
    return false;
  }
}

template <class T>
bool IsNaturalDefault(const T& v) {
  constexpr TvgPropKind k = KindOf<T>();
  if constexpr (k == TvgPropKind::Float) return v == 0;
  else if constexpr (k == TvgPropKind::String || k == TvgPropKind::WString) return v.empty();
  else return false;  // ordinal values without a declared default are always written
}

template <class C, class Acc>
decltype(auto) Read(const C& obj, Acc acc) {
  if constexpr (std::is_member_object_pointer_v<Acc>) return (obj.*acc);
  else return (obj.*acc)();
}

}  // namespace vg_detail

// Builder of one property entry; converts to TvgPropInfo.
template <class C, class T>
class TvgPropBuilder {
 public:
  explicit TvgPropBuilder(TvgPropInfo info) : info_(std::move(info)) {}
  // The value that is not written.
  template <class U>
  TvgPropBuilder&& Default(U value) && {
    const T d = static_cast<T>(value);
    auto get = getT_;
    info_.IsDefault = [get, d](const TPersistent& o) { return get(static_cast<const C&>(o)) == d; };
    return std::move(*this);
  }
  TvgPropBuilder&& NotStored() && {
    info_.Stored = [](const TPersistent&) { return false; };
    return std::move(*this);
  }
  TvgPropBuilder&& StoredIf(bool (C::*pred)() const) && {
    info_.Stored = [pred](const TPersistent& o) { return (static_cast<const C&>(o).*pred)(); };
    return std::move(*this);
  }
  operator TvgPropInfo() && { return std::move(info_); }

  std::function<T(const C&)> getT_;

 private:
  TvgPropInfo info_;
};

template <class C>
struct TvgProps {
  // A published property with a getter (member function or field) and an
  // optional setter (member function or field); no setter: read only.
  template <class G, class S = std::nullptr_t>
  static auto Prop(std::string_view name, G get, S set = nullptr) {
    using T = std::remove_cvref_t<decltype(vg_detail::Read(std::declval<const C&>(), get))>;
    constexpr TvgPropKind kind = vg_detail::KindOf<T>();
    static_assert(kind != TvgPropKind::Persistent && kind != TvgPropKind::Collection,
                  "owned objects are declared with Object()");
    TvgPropInfo info;
    info.Name = name;
    info.Kind = kind;
    if constexpr (kind == TvgPropKind::Enum) info.Enum = &vgEnumInfoOf(static_cast<T*>(nullptr));
    if constexpr (kind == TvgPropKind::Set)
      info.Enum = &vgEnumInfoOf(static_cast<typename vg_detail::IsSet<T>::Enum*>(nullptr));
    auto getT = [get](const C& o) -> T { return vg_detail::Read(o, get); };
    info.Get = [getT](const TPersistent& o) { return vg_detail::ToValue<T>(getT(static_cast<const C&>(o))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      info.Writable = true;
      info.Set = [set](TPersistent& o, const TvgValue& v) {
        T t{};
        if (!vg_detail::FromValue<T>(v, t)) return false;
        C& c = static_cast<C&>(o);
        if constexpr (std::is_member_object_pointer_v<S>) c.*set = t;
        else (c.*set)(t);
        return true;
      };
      if constexpr (kind == TvgPropKind::Float)
        info.SetFloat = [set](TPersistent& o, double d) {
          C& c = static_cast<C&>(o);
          if constexpr (std::is_member_object_pointer_v<S>) c.*set = static_cast<T>(d);
          else (c.*set)(static_cast<T>(d));
        };
      info.Copy = [getT, set](const TPersistent& from, TPersistent& to) {
        T t = getT(static_cast<const C&>(from));
        // What the text form could not name does not pass.
        if constexpr (kind == TvgPropKind::Enum) {
          const int i = static_cast<int>(t);
          if (i < 0 || static_cast<std::size_t>(i) >= vgEnumInfoOf(static_cast<T*>(nullptr)).Names.size()) return false;
        }
        if constexpr (kind == TvgPropKind::Set) {
          const std::size_t n = vgEnumInfoOf(static_cast<typename vg_detail::IsSet<T>::Enum*>(nullptr)).Names.size();
          if (n < 32) t.Bits &= (1u << n) - 1u;
        }
        C& c = static_cast<C&>(to);
        if constexpr (std::is_member_object_pointer_v<S>) c.*set = std::move(t);
        else (c.*set)(std::move(t));
        return true;
      };
    }
    info.Stored = [](const TPersistent&) { return true; };
    info.IsDefault = [getT](const TPersistent& o) { return vg_detail::IsNaturalDefault<T>(getT(static_cast<const C&>(o))); };
    TvgPropBuilder<C, T> b(std::move(info));
    b.getT_ = getT;
    return b;
  }

  // A published event or object reference: listed in its place, never
  // read, written or stored.
  static TvgPropInfo Listed(std::string_view name, TvgPropKind kind) {
    TvgPropInfo info;
    info.Name = name;
    info.Kind = kind;
    info.Stored = [](const TPersistent&) { return false; };
    info.IsDefault = [](const TPersistent&) { return true; };
    return info;
  }

  // An owned persistent object (or collection) whose properties are
  // written with this property's name as prefix.
  template <class G>
  static TvgPropInfo Object(std::string_view name, G get) {
    using T = std::remove_cvref_t<decltype(vg_detail::Read(std::declval<const C&>(), get))>;
    TvgPropInfo info;
    info.Name = name;
    info.Kind = vg_detail::KindOf<T>();
    info.Nested = [get](TPersistent& o) -> TPersistent* { return vg_detail::Read(static_cast<const C&>(o), get); };
    info.Stored = [](const TPersistent&) { return true; };
    info.IsDefault = [](const TPersistent&) { return false; };
    return info;
  }
};

template <class C>
TvgClassInfo::TCreate vgCreatorOf() {
  if constexpr (std::is_constructible_v<C, TComponent*> && !std::is_abstract_v<C>)
    return [](TComponent* owner) -> TComponent* { return new C(owner); };
  else
    return nullptr;
}

#define VG_CLASS_BEGIN(C, BASE)                                                   \
  const TvgClassInfo& C::StaticClass() {                                         \
    using Self [[maybe_unused]] = C;                                             \
    using P [[maybe_unused]] = TvgProps<C>;                                      \
    static const TvgClassInfo info(#C, &BASE::StaticClass(), vgCreatorOf<C>(), {
#define VG_CLASS_END \
  });                \
  return info;       \
  }
