// The node of the scene tree. Every element of a scene (visual objects,
// animations, effects, style resources) is a TvgObject: it owns its
// children, knows its parent and the scene hosting the tree, is written to
// and read from object text (`.UI` scene files), and finds descendants by
// name, binding name, resource name and text tag.
//
// Ownership: a parent owns its children (AddObject adopts the object,
// RemoveObject gives it back to the caller). An object without a parent
// belongs to whoever created it. The component owner owns nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "types.h"
#include "vg_anitypes.h"
#include "vg_classes.h"
#include "vg_objstream.h"
#include "vg_objtext.h"
#include "vg_sceneintf.h"
#include "vg_types.h"

class TvgPathData;

// The variant value of Data and of bindings.
using TvgVariant = std::variant<std::monostate, bool, Int64, double, UnicodeString>;

// Four signed 32-bit integers, the free rectangle tag.
struct TRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// What the tree asks of its animation children; the animation base
// implements it.
class IvgAnimationNode {
 public:
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void StartTrigger(TvgObject* AInstance, const AnsiString& ATrigger) = 0;
  virtual bool HasTrigger() const = 0;
  virtual bool Running() const = 0;
  // The animation frees itself when it finishes.
  virtual void FreeOnFinish() = 0;

 protected:
  ~IvgAnimationNode() = default;
};

// What the tree asks of its effect children.
class IvgEffectNode {
 public:
  virtual void ApplyTrigger(TvgObject* AInstance, const AnsiString& ATrigger) = 0;

 protected:
  ~IvgEffectNode() = default;
};

struct [[nodiscard]] TvgLoadResult {
  TvgTextResult Text;       // syntax of the object text
  TvgReadReport Report;     // what the reader skipped
  bool Ok() const { return Text.Ok(); }
};

class TvgObject : public TComponent {
  VG_CLASS(TvgObject)
 public:
  explicit TvgObject(TComponent* AOwner);
  ~TvgObject() override;

  // ---- Virtual operations of the tree ----
  virtual void BindScene(IvgScene* AScene);
  virtual void ParentChanged() {}
  virtual void SetParent(TvgObject* Value);
  virtual TvgVariant GetBindingValue(const AnsiString& ABindingName);
  virtual void SetBindingValue(const AnsiString& ABindingName, const TvgVariant& Value);
  virtual TvgVariant GetData() const;
  virtual void SetData(const TvgVariant&) {}
  virtual AnsiString ItemClass() const { return {}; }
  // Adopts AObject as the last child. An object is never made a child of
  // itself or of its own descendant.
  virtual void AddObject(TvgObject* AObject);
  // Detaches a child; the caller owns it afterwards.
  virtual void RemoveObject(TvgObject* AObject);
  virtual void Exchange(TvgObject* AObject1, TvgObject* AObject2);
  virtual void DeleteChildren();
  virtual TvgObject* FindResource(const AnsiString& AResource);
  virtual void UpdateResource();
  virtual void StartAnimation(const UnicodeString& AName);
  virtual void StopAnimation(const UnicodeString& AName);
  virtual void StartTriggerAnimation(TvgObject* AInstance, const AnsiString& ATrigger);
  virtual void StartTriggerAnimationWait(TvgObject* AInstance, const AnsiString& ATrigger);
  virtual void StopTriggerAnimation(TvgObject* AInstance);
  virtual void ApplyTriggerEffect(TvgObject* AInstance, const AnsiString& ATrigger);

  // ---- What subclasses tell the tree about themselves ----
  virtual IvgAnimationNode* AsAnimation() { return nullptr; }
  virtual IvgEffectNode* AsEffect() { return nullptr; }
  // A locked visual object that is not hit-testable passes trigger calls on
  // to its children.
  virtual bool PassesTriggers() const { return false; }
  virtual bool IsControl() const { return false; }
  // A content holder is not written itself: its children are written as
  // children of its parent.
  virtual bool IsContentHolder() const { return false; }
  // Holders that are named as parent by their own parent when streaming.
  virtual bool IsStreamTransparent() const { return IsContentHolder(); }
  // The outline a path style resource shares; nullptr for other objects.
  virtual TvgPathData* ResourcePathData() { return nullptr; }
  // Called after a `.UI` file has been read into this object.
  virtual void UiFileLoaded() {}

  // ---- Streaming hooks ----
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(const std::function<void(TComponent*)>& proc) override;

  // ---- Tree and lookup (names compared without regard to case) ----
  TvgObject* Parent() const { return FParent; }
  IvgScene* Scene() const { return FScene; }
  int ChildrenCount() const { return static_cast<int>(FChildren.size()); }
  TvgObject* Children(int index) const;  // nullptr outside the list
  int Index() const;                      // position among the siblings; -1
  void SetIndex(int value);
  void BringToFront();
  void SendToBack();
  TvgObject* FindChildObj(const AnsiString& sName);
  TvgObject* FindChildObj_TagString(const AnsiString& sTagString);
  TvgObject* FindBinding(const AnsiString& ABinding);
  void AddObjectsToList(std::vector<TvgObject*>& AList);
  void AddControlsToList(std::vector<TvgObject*>& AList);
  void Sort(const std::function<int(TvgObject*, TvgObject*)>& Compare);
  // Objects told when this one is destroyed. The list may change while it
  // is being walked.
  void AddFreeNotify(TPersistent* AObject);
  void RemoveFreeNotify(TPersistent* AObject);

  // ---- Streaming ----
  // Reads a `.UI` file into this object (existing children are deleted
  // first); a missing file is reported to the user.
  void LoadFromUiFile(const AnsiString& s);
  void LoadFromFile(const AnsiString& s, bool AUseZip = false);
  TvgLoadResult LoadFromText(std::string_view text);
  TvgLoadResult LoadFromStream(std::istream& AStream);
  void SaveToStream(std::ostream& Stream);
  AnsiString SaveToText();
  // A nameless copy of this object and its stored subtree; the caller owns it.
  std::unique_ptr<TvgObject> Clone(TComponent* AOwner);
  // A copy named sName, placed under this object's parent (which owns it).
  TvgObject* Clone2(TComponent* AOwner, const AnsiString& sName);

  // ---- One-call animations ----
  // Each creates an animation child (of the animation classes registered by
  // name) and starts it. Float and integer animations stay children after
  // they finish; the Boolean setter frees itself.
  void Animate2_Float(const AnsiString& APropertyName, Single AStart, Single NewValue, Single Duration, Single Delay,
                      TvgAnimationType AType = vgAnimationIn,
                      TvgInterpolationType AInterpolation = vgInterpolationLinear);
  void Animate2_Int(const AnsiString& APropertyName, Integer AStart, Integer AEnd, Single Duration, Single Delay,
                    TvgAnimationType AType = vgAnimationIn,
                    TvgInterpolationType AInterpolation = vgInterpolationLinear);
  void Animate3_Float(const AnsiString& APropertyName, Single NewValue, Single Duration, Single Delay,
                      TvgAnimationType AType = vgAnimationIn,
                      TvgInterpolationType AInterpolation = vgInterpolationLinear);
  void Animate2_SetBoolProp(const AnsiString& APropertyName, bool ANew, Single Duration, Single ADelay);
  // The game table's helpers (Duration and ADelay in seconds). Moves and
  // fades free themselves once done and leave the last value in place; the
  // blink and the delayed setters free themselves too, the setters writing
  // their value as they go (ADelay + Duration after the call).
  // Blinks a visual object: Visible turned over every AInterver ms.
  void Animate2_Flash(int AInterver, Single Duration, Single ADelay);
  void Animate2_MoveX(int AOld, int ANewValue, Single Duration, Single ADelay);
  void Animate2_MoveY(int AOld, int ANewValue, Single Duration, Single ADelay);
  void Animate2_MoveXY(TvgPoint AOld, TvgPoint ANewValue, Single Duration, Single ADelay);
  // Opacity from its value at the start to 1 (in) or 0 (out).
  void Animate2_FadeIn(Single Duration, Single ADelay);
  void Animate2_Fadeout(Single Duration, Single ADelay);
  void Animate2_FadeoutAndMoveY(int AOld, int AValueY, Single Duration, Single ADelay);
  // ANew names a value of the property's enumeration ("True"/"False" for a
  // Boolean).
  void Animate2_SetEnumProp(const AnsiString& APropertyName, const AnsiString& ANew, Single Duration, Single ADelay);
  void Animate2_SetIntProp(const AnsiString& APropertyName, Integer ANew, Single Duration, Single ADelay);
  void Animate2_SetStringProp(const AnsiString& APropertyName, const UnicodeString& ANew, Single Duration,
                              Single ADelay);
  void Animate2_Visible(bool AVisible, Single Duration, Single ADelay);
  // Slides a visual object open from its left bottom; nothing for others.
  virtual void Animate2_Slide_LB_RT(Single Duration, Single ADelay) {
    (void)Duration;
    (void)ADelay;
  }

  // ---- Sounds ----
  void Sound_Play(const AnsiString& sWavFileName, int AVol, bool AIsLoop, Single ADelay);
  void Sound_Stop(const AnsiString& sWavFileName, Single ADelay);

  // ---- Properties ----
  AnsiString ClassName2() const { return AnsiString(ClassName()); }
  AnsiString ParentName() const { return FParent ? FParent->Name() : AnsiString(); }
  void SetParentName(const AnsiString&) {}  // reading object text ignores it
  const AnsiString& BindingName() const { return FBindingName; }
  void SetBindingName(const AnsiString& v) { FBindingName = v; }
  const AnsiString& ResourceName() const { return FResourceName; }
  void SetResourceName(const AnsiString& v) { FResourceName = v; }
  const AnsiString& TagString() const { return FTagString; }
  void SetTagString(const AnsiString& v) { FTagString = v; }
  bool IsVisual() const { return FIsVisual; }
  TvgVisualObject* Visual() const { return FVisual; }
  // Asks memory for what a walk of the tree reads first of this object (its
  // class and its visual self) before the walk reaches it; reads nothing.
  void PrefetchHead() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&FVisual);
  }
  bool Stored() const { return FStored; }
  void SetStored(bool Value);
  TComponent* TagObject() const { return FTagObject; }
  void SetTagObject(TComponent* v) { FTagObject = v; }
  Single TagFloat() const { return FTagFloat; }
  void SetTagFloat(Single v) { FTagFloat = v; }
  const TRect& TagRect() const { return FTagRect; }
  void SetTagRect(const TRect& v) { FTagRect = v; }
  TvgVariant Data() const { return GetData(); }

  // Position in the process-wide object registry (never reused).
  std::size_t RegistryId() const { return FRegistryId; }
  // How many children were ever added to this object: a summary of the
  // children kept beside this count holds until the next one comes.
  std::uint64_t ChildrenAdded() const { return FChildrenAdded; }

 protected:
  // Visual subclasses set these in their constructor.
  void SetVisualSelf(TvgVisualObject* v) {
    FVisual = v;
    FIsVisual = v != nullptr;
  }

 private:
  bool IsAncestorOrSelf(const TvgObject* o) const;
  TvgObject* FindChildBy(const AnsiString& key, const AnsiString& (TvgObject::*field)() const);

  bool FStored = true;
  AnsiString FResourceName;
  std::vector<TPersistent*> FNotifyList;  // told on destruction, not owned
  TComponent* FTagObject = nullptr;       // never interpreted
  Single FTagFloat = 0;
  AnsiString FTagString;
  AnsiString FBindingName;
  TRect FTagRect;
  bool FIsVisual = false;
  TvgVisualObject* FVisual = nullptr;
  std::vector<std::unique_ptr<TvgObject>> FChildren;  // paint order, owned
  TvgObject* FParent = nullptr;
  IvgScene* FScene = nullptr;  // not counted: the scene outlives its tree
  std::size_t FRegistryId = 0;
  std::uint64_t FChildrenAdded = 0;
};

// Registers scene classes under a category (for the design menu) and with
// the class registry, so object text can create them by name.
void RegisterSceneClasses(const AnsiString& ACategory, std::initializer_list<const TvgClassInfo*> AClasses);
// The registered classes, sorted by category.
std::vector<std::pair<AnsiString, const TvgClassInfo*>> vgSceneClassList();

// Every live scene: scene controls register at creation and unregister when
// destroyed; entries of unregistered scenes become nullptr.
void vgRegisterScene(IvgScene* AScene);
void vgUnregisterScene(IvgScene* AScene);
const std::vector<IvgScene*>& vgSceneList();

// The newest live stored object with that resource name.
TvgObject* vgFindResourceObject(const AnsiString& AName);

// Creates an object from object text by its class name; nullptr on any error.
std::unique_ptr<TvgObject> vgCreateObjectFromText(TComponent* AOwner, std::string_view text);

// Objects and handlers inside variants are opaque ids, looked up among the
// live objects and the registered handlers; no address is ever read back.
using TvgNotifyEvent = std::function<void(TvgObject* Sender)>;
struct TvgEventRef {
  TvgNotifyEvent Code;
  TvgObject* Data = nullptr;
};
TvgVariant vgObjectToVariant(const TvgObject* AObject);
bool vgVariantIsObject(const TvgVariant& V);
TvgObject* vgVariantToObject(const TvgVariant& V);
// Handlers may free the object they are called for (a close button freeing
// its panel). Registry ids are never reused, so a check taken before the
// handler tells afterwards whether the object still exists.
class TvgLiveCheck {
 public:
  explicit TvgLiveCheck(const TvgObject* o) : FHandle(vgObjectToVariant(o)), FObject(o) {}
  bool Alive() const { return vgVariantToObject(FHandle) == FObject; }

 private:
  TvgVariant FHandle;
  const TvgObject* FObject;
};
// Adds a handler to the table; the id stays valid for the process.
std::uint32_t vgRegisterEventHandler(TvgNotifyEvent handler);
TvgVariant vgEventToVariant(std::uint32_t handlerId, const TvgObject* data);
bool vgVariantIsEvent(const TvgVariant& V);
TvgEventRef vgVariantToEvent(const TvgVariant& V);

// Text translation hook; none of it is set in the programs.
struct TvgTranslation {
  std::function<AnsiString(const AnsiString&)> Callback;
  std::vector<AnsiString>* Collect = nullptr;   // every text asked for
  std::vector<AnsiString>* Dictionary = nullptr;  // lines "name=value"
  bool ByValue = false;
};
TvgTranslation& vgTranslation();
AnsiString vgTranslate(const AnsiString& text);

// Services the `.UI` loader needs from the program: the program folder
// (with a trailing separator) and the message box. Until set, the folder is
// the platform's application folder and messages go to the log.
struct TvgUiFileHost {
  std::function<AnsiString()> AppPath;
  std::function<void(const UnicodeString&)> ShowMessage;
};
void vgSetUiFileHost(TvgUiFileHost host);
// A file name as the user gave it: a full path, or one relative to the
// current folder, matched to what is on disk (empty when there is no
// current folder).
Utf8String vgPathAsGiven(const Utf8String& name);

// Hands pending window messages to the application while a trigger
// animation is waited for; until set, nothing is waited for.
void vgSetProcessMessages(std::function<void()> pump);
