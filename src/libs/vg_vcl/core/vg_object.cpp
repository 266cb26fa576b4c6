/*
 * Keeps the tree of scene objects and the process-wide tables that reach them by id, name or text.
 * Parents own their children through FChildren; AddObject, RemoveObject and DeleteChildren keep
 * that ownership in step with FParent. Loading turns text into a tree of properties, by way of a
 * small cache, and applies that tree to an object. Animations and delayed property writes are
 * children created by class name, set up through their properties and then started. Registry ids
 * are not reused, so a variant naming a destroyed object resolves to nullptr.
 */
#include "vg_object.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "log.h"
#include "path.h"
#include "text.h"

// ---- Process-wide registries -------------------------------------------------------

namespace {

// Every scene object ever created, by id; destroyed objects leave nullptr.
std::vector<TvgObject*>& ObjectRegistry() {
  // Never freed: objects held by other statics (the default style book) may
  // be freed at exit after this one would have been, and take themselves
  // off it then.
  static auto* r = [] {
    auto* v = new std::vector<TvgObject*>;
    v->reserve(100);
    return v;
  }();
  return *r;
}

// Pairs of category and class, kept sorted by category in RegisterSceneClasses.
std::vector<std::pair<AnsiString, const TvgClassInfo*>>& SceneClasses() {
  static std::vector<std::pair<AnsiString, const TvgClassInfo*>> r;
  return r;
}

// May hold nullptr entries: vgUnregisterScene clears a slot and does not erase it.
std::vector<IvgScene*>& Scenes() {
  static std::vector<IvgScene*> r;
  return r;
}

// The position in this list is the handler's id. Entries are only appended, so an id handed out
// stays valid.
std::vector<TvgNotifyEvent>& EventHandlers() {
  static std::vector<TvgNotifyEvent> r;
  return r;
}

TvgUiFileHost& UiHost() {
  static TvgUiFileHost h;
  return h;
}

// Empty until a pump is set; StartTriggerAnimationWait then starts its animations without waiting
// for them.
std::function<void()>& ProcessMessages() {
  static std::function<void()> f;
  return f;
}

bool SameName(const AnsiString& a, const AnsiString& b) { return plat::EqualsNoCaseAscii(a, b); }

}  // namespace

void vgSetUiFileHost(TvgUiFileHost host) { UiHost() = std::move(host); }

// Resolves a name against the current directory unless it starts with '/'. From /opt/game,
// "skins/a.ui" is looked up as /opt/game/skins/a.ui. When the current directory cannot be read the
// result is empty, which LoadFromUiFile treats as not found.
Utf8String vgPathAsGiven(const Utf8String& name) {
  if (!name.empty() && name[0] == '/') return plat::ResolvePath(name);
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? Utf8String() : plat::ResolvePath(cwd.string() + "/" + name);
}
void vgSetProcessMessages(std::function<void()> pump) { ProcessMessages() = std::move(pump); }

// ---- Class table -----------------------------------------------------------------------

VG_CLASS_BEGIN(TvgObject, TComponent)
  P::Prop("ClassName2", &Self::ClassName2),
  P::Prop("Index", &Self::Index, &Self::SetIndex).NotStored(),
  P::Prop("ParentName", &Self::ParentName, &Self::SetParentName),
  P::Prop("BindingName", &Self::BindingName, &Self::SetBindingName),
  P::Prop("ResourceName", &Self::ResourceName, &Self::SetResourceName),
  P::Prop("TagString", &Self::TagString, &Self::SetTagString),
VG_CLASS_END

// ---- Life cycle --------------------------------------------------------------------------

TvgObject::TvgObject(TComponent* AOwner) : TComponent(AOwner) {
  // The id is the slot about to be filled, so it has to be taken before push_back. Slots are
  // cleared on destruction but not removed, which keeps ids unique for the life of the process.
  auto& reg = ObjectRegistry();
  FRegistryId = reg.size();
  reg.push_back(this);
}

// Derived destructors have already run here, so virtual calls on this object reach the versions of
// TvgObject. The scene and the free-notify targets are told while parent and children are still in
// place.
TvgObject::~TvgObject() {
  MarkDestroying();
  if (FScene) FScene->Notification(this, opRemove);
  // Each entry is taken off the list before it is told, so a target that
  // removes itself, or others, during the walk finds a consistent list.
  while (!FNotifyList.empty()) {
    TPersistent* target = FNotifyList.back();
    FNotifyList.pop_back();
    target->FreeNotification(this);
  }
  ObjectRegistry()[FRegistryId] = nullptr;
  // An object deleted directly must leave its parent's list first: RemoveObject releases the
  // owning pointer, which would otherwise delete the object a second time.
  if (FParent) FParent->RemoveObject(this);
  else if (FScene) FScene->RemoveObject(this);
  FScene = nullptr;
  DeleteChildren();
}

// ---- Tree --------------------------------------------------------------------------------

void TvgObject::BindScene(IvgScene* AScene) {
  // Hands the scene down the whole subtree, so an object added with its children needs only one
  // call at its top.
  FScene = AScene;
  for (auto& c : FChildren) c->BindScene(AScene);
}

bool TvgObject::IsAncestorOrSelf(const TvgObject* o) const {
  for (const TvgObject* p = this; p; p = p->FParent)
    if (p == o) return true;
  return false;
}

// Moves the object between parents. With nullptr it is detached and belongs to the caller; the
// same parent, or one inside this object's own subtree, changes nothing.
void TvgObject::SetParent(TvgObject* Value) {
  if (Value == FParent) return;
  if (Value && Value->IsAncestorOrSelf(this)) return;  // would make a cycle
  if (FParent) FParent->RemoveObject(this);
  else if (FScene) FScene->RemoveObject(this);
  if (Value) Value->AddObject(this);
  else FParent = nullptr;
}

// Takes ownership of AObject and appends it as the last child. The pointer must be one that may be
// deleted, and must not be held by another owner afterwards.
void TvgObject::AddObject(TvgObject* AObject) {
  if (!AObject) return;
  if (IsAncestorOrSelf(AObject)) return;  // would make a cycle
  // Detaches the object from its old parent, which still holds an owning pointer. If that parent
  // is this object, the child ends up last in the list.
  if (AObject->FParent) AObject->SetParent(nullptr);
  for (auto& c : FChildren)
    if (c.get() == AObject) return;
  if (FChildren.capacity() == 0) FChildren.reserve(10);
  FChildren.emplace_back(AObject);
  ++FChildrenAdded;
  AObject->FParent = this;
  // The scene is bound after FParent is set and before ParentChanged, so an override of
  // ParentChanged finds both in place.
  AObject->BindScene(FScene);
  AObject->ParentChanged();
}

// Detaches without deleting. An object that is not a direct child is ignored and stays with its
// owner.
void TvgObject::RemoveObject(TvgObject* AObject) {
  auto it = std::find_if(FChildren.begin(), FChildren.end(), [&](const auto& c) { return c.get() == AObject; });
  if (it == FChildren.end()) return;
  it->release();  // ownership goes back to the caller
  FChildren.erase(it);
  AObject->FParent = nullptr;
}

// Swaps the places of two direct children; if either is not one, the order stays as it was.
void TvgObject::Exchange(TvgObject* AObject1, TvgObject* AObject2) {
  auto find = [&](TvgObject* o) {
    return std::find_if(FChildren.begin(), FChildren.end(), [&](const auto& c) { return c.get() == o; });
  };
  auto a = find(AObject1), b = find(AObject2);
  if (a == FChildren.end() || b == FChildren.end()) return;
  std::iter_swap(a, b);
}

// Deletes from the last child to the first. Each child is off the list before its destructor runs,
// and the list is looked at afresh each round, so a destructor may remove siblings.
void TvgObject::DeleteChildren() {
  while (!FChildren.empty()) {
    std::unique_ptr<TvgObject> child = std::move(FChildren.back());
    FChildren.pop_back();
    // With parent and scene cleared, the child's destructor has nothing to take itself off and
    // sends the scene no removal notice.
    child->FParent = nullptr;
    child->BindScene(nullptr);
    child.reset();
  }
  FChildren.shrink_to_fit();
}

TvgObject* TvgObject::Children(int index) const {
  if (index < 0 || index >= ChildrenCount()) return nullptr;
  return FChildren[static_cast<std::size_t>(index)].get();
}

// Searches the parent's list, so the cost grows with the number of siblings. Gives -1 without a
// parent.
int TvgObject::Index() const {
  if (!FParent) return -1;
  for (int i = 0; i < FParent->ChildrenCount(); ++i)
    if (FParent->FChildren[static_cast<std::size_t>(i)].get() == this) return i;
  return -1;
}

// Moves the object within its parent's list; without a parent it does nothing. Values out of range
// are clamped, so 99 among four children means 3.
void TvgObject::SetIndex(int value) {
  const int cur = Index();
  if (cur < 0) return;
  auto& list = FParent->FChildren;
  value = std::clamp(value, 0, static_cast<int>(list.size()) - 1);
  if (value == cur) return;
  // The target counts in the list after removal. Moving b from 1 to 3 in a, b, c, d leaves a, c, d
  // and then gives a, c, d, b.
  auto self = std::move(list[static_cast<std::size_t>(cur)]);
  list.erase(list.begin() + cur);
  list.insert(list.begin() + value, std::move(self));
}

void TvgObject::BringToFront() {
  if (FParent) SetIndex(FParent->ChildrenCount() - 1);
}

void TvgObject::SendToBack() { SetIndex(0); }

// Depth first and last child first, the end that BringToFront moves to. A child is tested before
// its own subtree, and that subtree before the sibling in front of it. With A and B each holding
// an X, the X in B is found.
TvgObject* TvgObject::FindChildBy(const AnsiString& key, const AnsiString& (TvgObject::*field)() const) {
  for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) {
    TvgObject* c = it->get();
    if (SameName(((*c).*field)(), key)) return c;
    if (TvgObject* r = c->FindChildBy(key, field)) return r;
  }
  return nullptr;
}

// An empty name is refused here because unnamed objects would match it.
TvgObject* TvgObject::FindChildObj(const AnsiString& sName) {
  if (sName.empty()) return nullptr;
  return FindChildBy(sName, &TComponent::Name);
}

TvgObject* TvgObject::FindChildObj_TagString(const AnsiString& sTagString) {
  return FindChildBy(sTagString, &TvgObject::TagString);
}

// Unlike FindChildBy, this tests the object itself and walks the children from first to last.
TvgObject* TvgObject::FindBinding(const AnsiString& ABinding) {
  if (SameName(FBindingName, ABinding)) return this;
  for (auto& c : FChildren) {
    if (SameName(c->FBindingName, ABinding)) return c.get();
    if (TvgObject* r = c->FindBinding(ABinding)) return r;
  }
  return nullptr;
}

// A control can be the match itself, but the search does not go into its children; it descends
// through other objects only.
TvgObject* TvgObject::FindResource(const AnsiString& AResource) {
  if (AResource.empty()) return nullptr;
  for (auto& c : FChildren) {
    if (SameName(c->FResourceName, AResource)) return c.get();
    if (!c->IsControl())
      if (TvgObject* r = c->FindResource(AResource)) return r;
  }
  return nullptr;
}

// Stops at an object that is loading or being destroyed, and its subtree is skipped with it.
void TvgObject::UpdateResource() {
  if (ComponentState().Has(csLoading) || ComponentState().Has(csDestroying)) return;
  for (auto& c : FChildren) c->UpdateResource();
}

// Lists a parent before its children. The pointers are borrowed and do not keep the objects alive.
void TvgObject::AddObjectsToList(std::vector<TvgObject*>& AList) {
  AList.push_back(this);
  for (auto& c : FChildren) c->AddObjectsToList(AList);
}

void TvgObject::AddControlsToList(std::vector<TvgObject*>& AList) {
  if (IsControl()) AList.push_back(this);
  for (auto& c : FChildren) c->AddControlsToList(AList);
}

// Compare returns a negative number when its first argument belongs in front. Children that
// compare equal keep their order.
void TvgObject::Sort(const std::function<int(TvgObject*, TvgObject*)>& Compare) {
  std::stable_sort(FChildren.begin(), FChildren.end(),
            [&](const auto& a, const auto& b) { return Compare(a.get(), b.get()) < 0; });
}

// A target is listed once however often it is added, so one RemoveFreeNotify undoes several
// additions. A target that dies first must be removed, since the destructor calls each one listed.
void TvgObject::AddFreeNotify(TPersistent* AObject) {
  if (!AObject || std::find(FNotifyList.begin(), FNotifyList.end(), AObject) != FNotifyList.end()) return;
  FNotifyList.push_back(AObject);
}

void TvgObject::RemoveFreeNotify(TPersistent* AObject) {
  auto it = std::find(FNotifyList.begin(), FNotifyList.end(), AObject);
  if (it != FNotifyList.end()) FNotifyList.erase(it);
}

// Passes the flag down to the children, but an object that already has the value stops the walk,
// and its subtree is left as it is.
void TvgObject::SetStored(bool Value) {
  if (FStored == Value) return;
  FStored = Value;
  for (auto& c : FChildren) c->SetStored(Value);
}

// ---- Data and bindings ----------------------------------------------------------------

TvgVariant TvgObject::GetData() const { return plat::FromAnsi(Name()); }

// An unknown binding gives an empty string. An object that does not override GetData answers with
// its name.
TvgVariant TvgObject::GetBindingValue(const AnsiString& ABindingName) {
  if (TvgObject* o = FindBinding(ABindingName)) return o->GetData();
  return UnicodeString();
}

void TvgObject::SetBindingValue(const AnsiString& ABindingName, const TvgVariant& Value) {
  try {
    if (TvgObject* o = FindBinding(ABindingName)) o->SetData(Value);
  } catch (const std::exception&) {
    // a binding target that refuses the value is left as it was
  }
}

// ---- Animations by name and by trigger ------------------------------------------------

void TvgObject::StartAnimation(const UnicodeString& AName) {
  const AnsiString name = plat::ToAnsi(AName);
  // Looks at direct children only. The size is read again each round because a start may add or
  // remove children, which would invalidate an iterator.
  for (std::size_t i = 0; i < FChildren.size(); ++i) {
    TvgObject* c = FChildren[i].get();
    if (IvgAnimationNode* a = c->AsAnimation())
      if (SameName(c->Name(), name)) a->Start();
  }
}

void TvgObject::StopAnimation(const UnicodeString& AName) {
  const AnsiString name = plat::ToAnsi(AName);
  for (std::size_t i = FChildren.size(); i-- > 0;) {
    if (i >= FChildren.size()) continue;  // a stop may free children
    TvgObject* c = FChildren[i].get();
    if (IvgAnimationNode* a = c->AsAnimation())
      if (SameName(c->Name(), name)) a->Stop();
  }
}

// Stops running trigger animations first, so those of the previous trigger do not go on writing
// beside the new ones. Children that pass triggers on are entered, others are skipped.
void TvgObject::StartTriggerAnimation(TvgObject* AInstance, const AnsiString& ATrigger) {
  StopTriggerAnimation(AInstance);
  for (std::size_t i = 0; i < FChildren.size(); ++i) {
    TvgObject* c = FChildren[i].get();
    if (IvgAnimationNode* a = c->AsAnimation()) a->StartTrigger(AInstance, ATrigger);
    else if (c->PassesTriggers()) c->StartTriggerAnimation(AInstance, ATrigger);
  }
}

// Runs the animations one after another: each has to stop running before the next child is looked
// at.
void TvgObject::StartTriggerAnimationWait(TvgObject* AInstance, const AnsiString& ATrigger) {
  StopTriggerAnimation(AInstance);
  // Other handlers run while we wait: the child, or this object itself, may
  // go away meanwhile.
  const TvgLiveCheck self(this);
  for (std::size_t i = 0; i < FChildren.size(); ++i) {
    TvgObject* c = FChildren[i].get();
    if (IvgAnimationNode* a = c->AsAnimation()) {
      a->StartTrigger(AInstance, ATrigger);
      // The id is kept because c may be deleted while messages are processed. Comparing the
      // registry slot with c needs no access to the object, and a reused address cannot pass since
      // its slot is another one.
      const std::size_t id = c->RegistryId();
      while (ProcessMessages() && ObjectRegistry()[id] == c && a->Running()) ProcessMessages()();
    } else if (c->PassesTriggers()) {
      c->StartTriggerAnimationWait(AInstance, ATrigger);
    }
    // Once this object is gone FChildren must not be touched, not even for the loop condition.
    if (!self.Alive()) return;
  }
}

// Animations without a trigger keep running; those are stopped by name through StopAnimation.
void TvgObject::StopTriggerAnimation(TvgObject* AInstance) {
  for (std::size_t i = 0; i < FChildren.size(); ++i) {
    TvgObject* c = FChildren[i].get();
    if (IvgAnimationNode* a = c->AsAnimation()) {
      if (a->HasTrigger()) a->Stop();
    } else if (c->PassesTriggers()) {
      c->StopTriggerAnimation(AInstance);
    }
  }
}

void TvgObject::ApplyTriggerEffect(TvgObject* AInstance, const AnsiString& ATrigger) {
  for (std::size_t i = 0; i < FChildren.size(); ++i) {
    TvgObject* c = FChildren[i].get();
    if (IvgEffectNode* e = c->AsEffect()) e->ApplyTrigger(AInstance, ATrigger);
    else if (c->PassesTriggers()) c->ApplyTriggerEffect(AInstance, ATrigger);
  }
}

// ---- Streaming hooks --------------------------------------------------------------------

TComponent* TvgObject::GetParentComponent() const {
  // A stream-transparent parent is passed over for its own parent, so the reported parent matches
  // the nesting that GetChildren produces.
  if (FParent) {
    if (FParent->IsStreamTransparent() && FParent->FParent) return FParent->FParent;
    return FParent;
  }
  return FScene ? FScene->GetComponent() : nullptr;
}

// Accepts an object or a scene as the new parent. With any other value the object ends up
// detached, as it has left its old parent by then.
void TvgObject::SetParentComponent(TComponent* Value) {
  if (FParent) FParent->RemoveObject(this);
  if (auto* obj = dynamic_cast<TvgObject*>(Value)) {
    obj->AddObject(this);
  } else if (auto* scene = dynamic_cast<IvgScene*>(Value)) {
    scene->AddObject(this);
  }
}

void TvgObject::GetChildren(const std::function<void(TComponent*)>& proc) {
  TComponent::GetChildren(proc);
  // A content holder reports no scene children itself; its parent reports them in its place below,
  // so the holder does not appear in the stream.
  if (IsContentHolder()) return;
  for (std::size_t i = 0; i < FChildren.size(); ++i) {
    TvgObject* c = FChildren[i].get();
    if (!c->FStored) continue;
    if (c->IsContentHolder()) {
      for (auto& cc : c->FChildren)
        if (cc->FStored) proc(cc.get());
    } else {
      proc(c);
    }
  }
}

// ---- Streaming -----------------------------------------------------------------------------

namespace {

// The trees of the scene texts read last, by their whole text: a window
// opened again reads the same file, and reading its text is a good part of
// opening it. Keyed by the text itself, an entry cannot outlive a change
// of the file. A few entries of a bounded size each.
class TvgTextTreeCache {
 public:
  static constexpr std::size_t kEntries = 16;
  static constexpr std::size_t kMaxText = 1u << 20;

  // A hit moves to the front, which makes the last entry the one used longest ago. The shared
  // pointer keeps a tree alive for its reader even if the entry is dropped meanwhile.
  std::shared_ptr<const TvgTextObject> Find(std::string_view text) {
    const std::lock_guard<std::mutex> lock(FLock);
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
      if (it->first == text) {
        FEntries.splice(FEntries.begin(), FEntries, it);
        return FEntries.front().second;
      }
    return nullptr;
  }
  void Keep(std::string_view text, std::shared_ptr<const TvgTextObject> tree) {
    // With 16 entries of at most 1,048,576 bytes, the texts held here stay within 16 MiB, the
    // trees not counted.
    if (text.size() > kMaxText) return;
    const std::lock_guard<std::mutex> lock(FLock);
    FEntries.emplace_front(std::string(text), std::move(tree));
    // The seventeenth entry pushes out the last one.
    if (FEntries.size() > kEntries) FEntries.pop_back();
  }

 private:
  std::mutex FLock;
  std::list<std::pair<std::string, std::shared_ptr<const TvgTextObject>>> FEntries;
};

TvgTextTreeCache& TextTrees() {
  static TvgTextTreeCache cache;
  return cache;
}

}  // namespace

// Only a text that was read without error is cached, so a faulty one is parsed and reported anew
// each time. The cached tree is shared and const; applying it must not change it.
TvgLoadResult TvgObject::LoadFromText(std::string_view text) {
  TvgLoadResult r;
  std::shared_ptr<const TvgTextObject> tree = TextTrees().Find(text);
  if (!tree) {
    auto read = std::make_shared<TvgTextObject>();
    r.Text = vgReadObjectText(text, *read);
    if (!r.Text.Ok()) return r;
    TextTrees().Keep(text, read);
    tree = std::move(read);
  }
  r.Report = vgTextTreeToObject(*tree, *this, TvgNames::Keep);
  return r;
}

// Collects the rest of the stream in memory first, because the parser and the cache work on the
// whole text.
TvgLoadResult TvgObject::LoadFromStream(std::istream& AStream) {
  std::ostringstream ss;
  ss << AStream.rdbuf();
  return LoadFromText(ss.str());
}

AnsiString TvgObject::SaveToText() { return vgWriteObjectText(vgObjectToTextTree(*this)); }

void TvgObject::SaveToStream(std::ostream& Stream) { Stream << SaveToText(); }

void TvgObject::LoadFromFile(const AnsiString& s, bool) { LoadFromUiFile(s); }

// Tries the name as given, then below the application path. The children are deleted before
// anything is checked, so a failed load leaves the object without them. UiFileLoaded runs only
// after the text was read without error.
void TvgObject::LoadFromUiFile(const AnsiString& s) {
  DeleteChildren();
  // Skins name their files with backslashes and in any letter case; the
  // platform matches each component to what is on disk.
  const Utf8String name = plat::AnsiToUtf8(s);
  std::error_code ec;
  std::filesystem::path path = vgPathAsGiven(name);
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    // Path and name are joined without a separator, so the host's AppPath has to end with one.
    const Utf8String app = UiHost().AppPath ? plat::AnsiToUtf8(UiHost().AppPath()) : plat::AppPath();
    path = plat::ResolvePath(app + name);
  }
  if (!std::filesystem::is_regular_file(path, ec)) {
    const UnicodeString msg = plat::U("未找到ui文件:") + plat::FromAnsi(s);
    if (UiHost().ShowMessage) UiHost().ShowMessage(msg);
    else plat::LogLine(plat::ToUtf8(msg));
    return;
  }
  const auto size = std::filesystem::file_size(path, ec);
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (ec || size > TvgTextLimits{}.MaxInput) {
    plat::LogLine("vg: ui file too large or unreadable: " + path.string());
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
    plat::LogLine("vg: cannot read ui file " + path.string());
    return;
  }
  const TvgLoadResult r = LoadFromText(text);
  if (!r.Ok()) {
    plat::LogLine("vg: ui file " + path.string() + " at offset " + std::to_string(r.Text.Offset) + ": " +
                  r.Text.Message);
    return;
  }
  // Skipped entries do not fail the load; their number and the first message go to the log.
  if (r.Report.Skipped) {
    std::string line = "vg: ui file " + path.string() + ": " + std::to_string(r.Report.Skipped) + " entries skipped";
    if (!r.Report.Messages.empty()) line += " (" + r.Report.Messages.front() + ")";
    plat::LogLine(line);
  }
  UiFileLoaded();
}

// Creates an object of the same class and copies the tree into it. The copy has no parent, so it
// shows up nowhere until it is added.
std::unique_ptr<TvgObject> TvgObject::Clone(TComponent* AOwner) {
  std::unique_ptr<TvgObject> copy(dynamic_cast<TvgObject*>(ClassType().Create(AOwner)));
  if (!copy) return nullptr;
  // What writing and reading the object text would give, without the text.
  (void)vgCopyObjectTree(*this, *copy, TvgNames::Blank);
  return copy;
}

// Clones the object beside itself, as the last child of the same parent. The name is set after
// attaching, and a caller gets an owning pointer only when this object has no parent.
TvgObject* TvgObject::Clone2(TComponent* AOwner, const AnsiString& sName) {
  std::unique_ptr<TvgObject> copy = Clone(AOwner);
  if (!copy) return nullptr;
  TvgObject* raw = copy.get();
  if (FParent) {
    copy.release();  // the parent owns it from here
    raw->SetParent(FParent);
  } else {
    copy.release();  // no parent: the caller owns it, as with Clone
  }
  raw->SetName(sName);
  return raw;
}

// ---- Sounds --------------------------------------------------------------------------------

namespace {
// Creates an animation child by class name, so this unit does not depend on
// the animation units that define the classes. nullptr when the class is not
// registered or is no animation.
TvgObject* NewAnimation(TvgObject& self, const char* cls) {
  // The unique_ptr frees an instance that turns out to be no animation; it is released just before
  // AddObject takes over, so there is one owner at a time.
  const TvgClassInfo* info = vgFindClass(cls);
  std::unique_ptr<TComponent> made(info ? info->Create(&self) : nullptr);
  auto* obj = dynamic_cast<TvgObject*>(made.get());
  if (!obj || !obj->AsAnimation()) {
    plat::LogLine(std::string("vg: animation class ") + cls + " is not available");
    return nullptr;
  }
  made.release();
  self.AddObject(obj);  // the parent owns it from here
  return obj;
}

// A property that cannot be set is logged and the set-up goes on, so the animation still starts
// with its own value for it.
void SetProp(TvgObject& obj, const char* name, const TvgValue& v) {
  if (!vgSetPropValue(obj, name, v)) plat::LogLine(std::string("vg: cannot set ") + name + " of " + std::string(obj.ClassName()));
}

TvgValue BoolValue(bool b) { return TvgValue::OfIdent(b ? "True" : "False"); }

void SetTiming(TvgObject& a, Single duration, Single delay, TvgAnimationType type, TvgInterpolationType interp) {
  SetProp(a, "AnimationType", vg_detail::ToValue(type));
  SetProp(a, "Interpolation", vg_detail::ToValue(interp));
  SetProp(a, "Duration", TvgValue::OfFloat(duration));
  SetProp(a, "Delay", TvgValue::OfFloat(delay));
}

// A self-freeing sound action that plays (or stops) the file when it goes.
void DelayedSound(TvgObject& self, bool play, const AnsiString& file, int vol, bool loop, Single delay) {
  TvgObject* obj = NewAnimation(self, play ? "TvgSoundDelayPlay" : "TvgSoundDelayStop");
  if (!obj) return;
  SetProp(*obj, "SoundFileName", TvgValue::OfString(plat::FromAnsi(file)));
  // Loop and volume are set only on the playing class; the stopping one gets just the file name
  // and the timing.
  if (play) {
    SetProp(*obj, "IsLoop", BoolValue(loop));
    SetProp(*obj, "Vol", TvgValue::OfInt(vol));
  }
  SetProp(*obj, "Duration", TvgValue::OfFloat(0.01));
  SetProp(*obj, "Delay", TvgValue::OfFloat(delay));
  // Marked before Start, so an action that finishes at once is freed as well.
  obj->AsAnimation()->FreeOnFinish();
  obj->AsAnimation()->Start();
}
}  // namespace

namespace {
// A float animation from AStart (or from the current value when AStart is
// empty) to NewValue, started; nullptr when it could not be made.
TvgObject* FloatAnimation(TvgObject& self, const AnsiString& APropertyName, std::optional<Single> AStart,
                          Single NewValue, Single Duration, Single Delay, TvgAnimationType AType,
                          TvgInterpolationType AInterpolation, bool AFreeOnFinish) {
  TvgObject* a = NewAnimation(self, "TvgFloatAnimation");
  if (!a) return nullptr;
  SetTiming(*a, Duration, Delay, AType, AInterpolation);
  SetProp(*a, "PropertyName", vg_detail::FromAnsi(APropertyName));
  // An empty AStart differs from 0: 0 is written as StartValue, while empty sets StartFromCurrent.
  if (AStart) SetProp(*a, "StartValue", TvgValue::OfFloat(*AStart));
  else SetProp(*a, "StartFromCurrent", BoolValue(true));
  SetProp(*a, "StopValue", TvgValue::OfFloat(NewValue));
  if (AFreeOnFinish) a->AsAnimation()->FreeOnFinish();
  a->AsAnimation()->Start();
  return a;
}

// A delayed setter (created by class name) of APropertyName to AStopValue,
// freed when it finishes, which is when it writes.
void DelayedSetter(TvgObject& self, const char* cls, const AnsiString& APropertyName, const TvgValue& AStopValue,
                   Single Duration, Single ADelay, bool AStartFromCurrent = false) {
  TvgObject* a = NewAnimation(self, cls);
  if (!a) return;
  SetProp(*a, "PropertyName", vg_detail::FromAnsi(APropertyName));
  if (AStartFromCurrent) SetProp(*a, "StartFromCurrent", BoolValue(true));
  // A value name may be held as text or as an identifier, as the setter's
  // property reads it.
  if (!vgSetPropValue(*a, "StopValue", AStopValue) && AStopValue.Kind == TvgValue::vString)
    SetProp(*a, "StopValue", TvgValue::OfIdent(plat::ToUtf8(AStopValue.Str)));
  SetProp(*a, "Duration", TvgValue::OfFloat(Duration));
  SetProp(*a, "Delay", TvgValue::OfFloat(ADelay));
  a->AsAnimation()->FreeOnFinish();
  a->AsAnimation()->Start();
}
}  // namespace

void TvgObject::Animate2_Float(const AnsiString& APropertyName, Single AStart, Single NewValue, Single Duration,
                               Single Delay, TvgAnimationType AType, TvgInterpolationType AInterpolation) {
  FloatAnimation(*this, APropertyName, AStart, NewValue, Duration, Delay, AType, AInterpolation, false);
}

// Does not mark the animation to free itself, so it stays a child after it has finished.
// Animate2_Float and Animate3_Float do the same.
void TvgObject::Animate2_Int(const AnsiString& APropertyName, Integer AStart, Integer AEnd, Single Duration,
                             Single Delay, TvgAnimationType AType, TvgInterpolationType AInterpolation) {
  TvgObject* a = NewAnimation(*this, "TvgIntAnimation");
  if (!a) return;
  SetTiming(*a, Duration, Delay, AType, AInterpolation);
  SetProp(*a, "PropertyName", vg_detail::FromAnsi(APropertyName));
  SetProp(*a, "StartValue", TvgValue::OfInt(AStart));
  SetProp(*a, "StopValue", TvgValue::OfInt(AEnd));
  a->AsAnimation()->Start();
}

void TvgObject::Animate3_Float(const AnsiString& APropertyName, Single NewValue, Single Duration, Single Delay,
                               TvgAnimationType AType, TvgInterpolationType AInterpolation) {
  FloatAnimation(*this, APropertyName, std::nullopt, NewValue, Duration, Delay, AType, AInterpolation, false);
}

void TvgObject::Animate2_SetBoolProp(const AnsiString& APropertyName, bool ANew, Single Duration, Single ADelay) {
  DelayedSetter(*this, "TvgBoolPropSet", APropertyName, BoolValue(ANew), Duration, ADelay);
}

// ---- The game table's helpers ----------------------------------------------------------------
// A game round starts some hundred moves and fades; each goes as soon as it
// is done, so the objects do not gather finished animations round by round.

void TvgObject::Animate2_Flash(int AInterver, Single Duration, Single ADelay) {
  TvgObject* a = NewAnimation(*this, "TvgFlashAnimation");
  if (!a) return;
  SetProp(*a, "Interver", TvgValue::OfInt(AInterver));
  SetProp(*a, "Duration", TvgValue::OfFloat(Duration));
  SetProp(*a, "Delay", TvgValue::OfFloat(ADelay));
  a->AsAnimation()->FreeOnFinish();
  a->AsAnimation()->Start();
}

void TvgObject::Animate2_MoveX(int AOld, int ANewValue, Single Duration, Single ADelay) {
  FloatAnimation(*this, "Position.X", static_cast<Single>(AOld), static_cast<Single>(ANewValue), Duration, ADelay,
                 vgAnimationInOut, vgInterpolationLinear, true);
}

void TvgObject::Animate2_MoveY(int AOld, int ANewValue, Single Duration, Single ADelay) {
  FloatAnimation(*this, "Position.Y", static_cast<Single>(AOld), static_cast<Single>(ANewValue), Duration, ADelay,
                 vgAnimationInOut, vgInterpolationLinear, true);
}

// Starts two independent animations, one for each axis. Both ends pass through vgRoundInt, so a
// move starts and stops on whole coordinates.
void TvgObject::Animate2_MoveXY(TvgPoint AOld, TvgPoint ANewValue, Single Duration, Single ADelay) {
  Animate2_MoveX(vgRoundInt(AOld.X), vgRoundInt(ANewValue.X), Duration, ADelay);
  Animate2_MoveY(vgRoundInt(AOld.Y), vgRoundInt(ANewValue.Y), Duration, ADelay);
}

// Starts from the current opacity: an object at 0.4 goes from 0.4 to 1 without first jumping to 0.
void TvgObject::Animate2_FadeIn(Single Duration, Single ADelay) {
  FloatAnimation(*this, "Opacity", std::nullopt, 1, Duration, ADelay, vgAnimationIn, vgInterpolationLinear, true);
}

void TvgObject::Animate2_Fadeout(Single Duration, Single ADelay) {
  FloatAnimation(*this, "Opacity", std::nullopt, 0, Duration, ADelay, vgAnimationIn, vgInterpolationLinear, true);
}

void TvgObject::Animate2_FadeoutAndMoveY(int AOld, int AValueY, Single Duration, Single ADelay) {
  Animate2_Fadeout(Duration, ADelay);
  Animate2_MoveY(AOld, AValueY, Duration, ADelay);
}

void TvgObject::Animate2_SetEnumProp(const AnsiString& APropertyName, const AnsiString& ANew, Single Duration,
                                     Single ADelay) {
  DelayedSetter(*this, "TvgEnumPropSet", APropertyName, vg_detail::FromAnsi(ANew), Duration, ADelay);
}

// The one setter here that also sets StartFromCurrent.
void TvgObject::Animate2_SetIntProp(const AnsiString& APropertyName, Integer ANew, Single Duration, Single ADelay) {
  DelayedSetter(*this, "TvgIntPropSet", APropertyName, TvgValue::OfInt(ANew), Duration, ADelay, true);
}

void TvgObject::Animate2_SetStringProp(const AnsiString& APropertyName, const UnicodeString& ANew, Single Duration,
                                       Single ADelay) {
  DelayedSetter(*this, "TvgStringPropSet", APropertyName, TvgValue::OfString(ANew), Duration, ADelay);
}

// Visible changes when the setter finishes, so hiding can be timed to follow a fade.
void TvgObject::Animate2_Visible(bool AVisible, Single Duration, Single ADelay) {
  Animate2_SetBoolProp("Visible", AVisible, Duration, ADelay);
}

// A delay up to 0.01 plays at once through the scene, and without a scene nothing is heard. A
// longer one, say 0.5, adds a sound action as a child, which goes with this object if it is
// deleted before then.
void TvgObject::Sound_Play(const AnsiString& sWavFileName, int AVol, bool AIsLoop, Single ADelay) {
  if (ADelay <= 0.01f) {
    if (FScene) FScene->PlaySoundNow(sWavFileName, AVol, AIsLoop);
    return;
  }
  DelayedSound(*this, true, sWavFileName, AVol, AIsLoop, ADelay);
}

void TvgObject::Sound_Stop(const AnsiString& sWavFileName, Single ADelay) {
  if (ADelay <= 0.01f) {
    if (FScene) FScene->StopSoundNow(sWavFileName);
    return;
  }
  DelayedSound(*this, false, sWavFileName, 0, false, ADelay);
}

// ---- Free routines -------------------------------------------------------------------------

void RegisterSceneClasses(const AnsiString& ACategory, std::initializer_list<const TvgClassInfo*> AClasses) {
  auto& list = SceneClasses();
  for (const TvgClassInfo* c : AClasses) {
    if (!c) continue;
    // Inserting at the front and sorting stably puts the latest registration first within its
    // category: A then B under one category are listed as B, A.
    list.insert(list.begin(), {ACategory, c});
    vgRegisterClass(*c);
  }
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::vector<std::pair<AnsiString, const TvgClassInfo*>> vgSceneClassList() { return SceneClasses(); }

void vgRegisterScene(IvgScene* AScene) {
  // A scene is listed once, however often it registers.
  if (AScene && std::find(Scenes().begin(), Scenes().end(), AScene) == Scenes().end()) Scenes().push_back(AScene);
}

// Clears the slot in place, so a walk over vgSceneList that is under way stays valid. Readers have
// to skip nullptr.
void vgUnregisterScene(IvgScene* AScene) {
  for (auto& s : Scenes())
    if (s == AScene) s = nullptr;
}

const std::vector<IvgScene*>& vgSceneList() { return Scenes(); }

TvgObject* vgFindResourceObject(const AnsiString& AName) {
  auto& reg = ObjectRegistry();
  // Goes from the newest object to the oldest, so of several stored objects with the same resource
  // name the one created last wins.
  for (std::size_t i = reg.size(); i-- > 0;) {
    TvgObject* o = reg[i];
    if (o && o->Stored() && SameName(o->ResourceName(), AName)) return o;
  }
  return nullptr;
}

// The text names the class, which must be registered and derive from TvgObject. Unreadable text,
// an unknown class or an exception gives nullptr, and an object half built by then is freed.
std::unique_ptr<TvgObject> vgCreateObjectFromText(TComponent* AOwner, std::string_view text) {
  try {
    TvgTextObject tree;
    if (!vgReadObjectText(text, tree).Ok()) return nullptr;
    const TvgClassInfo* cls = vgFindClass(tree.ClassName);
    if (!cls) return nullptr;
    std::unique_ptr<TComponent> made(cls->Create(AOwner));
    auto* obj = dynamic_cast<TvgObject*>(made.get());
    if (!obj) return nullptr;
    made.release();
    std::unique_ptr<TvgObject> r(obj);
    (void)vgTextTreeToObject(tree, *r, TvgNames::Blank);
    return r;
  } catch (const std::exception&) {
    return nullptr;
  }
}

namespace {
const UnicodeString* AsText(const TvgVariant& v) { return std::get_if<UnicodeString>(&v); }

bool StartsWith(const UnicodeString& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (s[i] != static_cast<char16_t>(prefix[i])) return false;
  return true;
}

// Reads an unsigned number of at most maxDigits ASCII digits of the given base.
bool ReadNumber(const UnicodeString& s, std::size_t from, std::size_t maxDigits, int base, std::uint64_t& out) {
  std::string digits;
  for (std::size_t i = from; i < s.size() && digits.size() < maxDigits; ++i) {
    if (s[i] > 0x7F) return false;
    digits += static_cast<char>(s[i]);
  }
  if (digits.empty()) return false;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out, base);
  return ec == std::errc() && p == digits.data() + digits.size();
}

// Gives nullptr both for an id never handed out and for an object already destroyed.
TvgObject* LiveObject(std::uint64_t id) {
  auto& reg = ObjectRegistry();
  return id < reg.size() ? reg[static_cast<std::size_t>(id)] : nullptr;
}
}  // namespace

// Writes the registry id, not the address: object 42 becomes "vgobj42". A null object becomes
// "vgobj", which vgVariantToObject turns back into nullptr.
TvgVariant vgObjectToVariant(const TvgObject* AObject) {
  if (!AObject) return plat::U("vgobj");
  return plat::U("vgobj" + std::to_string(AObject->RegistryId()));
}

// Tests the prefix only; the object named may be null or already destroyed.
bool vgVariantIsObject(const TvgVariant& V) {
  const UnicodeString* s = AsText(V);
  return s && StartsWith(*s, "vgobj");
}

TvgObject* vgVariantToObject(const TvgVariant& V) {
  const UnicodeString* s = AsText(V);
  std::uint64_t id = 0;
  if (!s || !StartsWith(*s, "vgobj") || !ReadNumber(*s, 5, 10, 10, id)) return nullptr;
  return LiveObject(id);
}

std::uint32_t vgRegisterEventHandler(TvgNotifyEvent handler) {
  auto& t = EventHandlers();
  t.push_back(std::move(handler));
  return static_cast<std::uint32_t>(t.size() - 1);
}

TvgVariant vgEventToVariant(std::uint32_t handlerId, const TvgObject* data) {
  char buf[32];
  // The marker for no object is beyond any registry index in practice, so LiveObject answers
  // nullptr for it.
  const std::uint32_t objId = data ? static_cast<std::uint32_t>(data->RegistryId()) : 0xFFFFFFFFu;
  // Five letters and two fields of eight hex digits make 21 characters, which fit the buffer.
  // Handler 3 with object 26 gives "vgmet000000030000001A".
  std::snprintf(buf, sizeof buf, "vgmet%08X%08X", handlerId, objId);
  return plat::U(buf);
}

bool vgVariantIsEvent(const TvgVariant& V) {
  const UnicodeString* s = AsText(V);
  return s && StartsWith(*s, "vgmet");
}

// Reads the two fields at positions 5 and 13, which is why anything under 21 characters is
// refused. An unknown handler gives an empty reference; a destroyed data object leaves the handler
// usable, with null data.
TvgEventRef vgVariantToEvent(const TvgVariant& V) {
  const UnicodeString* s = AsText(V);
  std::uint64_t code = 0, data = 0;
  if (!s || !StartsWith(*s, "vgmet") || s->size() < 21 || !ReadNumber(*s, 5, 8, 16, code) ||
      !ReadNumber(*s, 13, 8, 16, data))
    return {};
  auto& t = EventHandlers();
  if (code >= t.size()) return {};
  return {t[static_cast<std::size_t>(code)], LiveObject(data)};
}

TvgTranslation& vgTranslation() {
  static TvgTranslation t;
  return t;
}

// A callback takes precedence, and then neither Collect nor Dictionary is used. Otherwise the text
// is collected, found or not, and the first matching dictionary line decides; with no match the
// text comes back unchanged.
AnsiString vgTranslate(const AnsiString& text) {
  if (text.empty()) return {};
  TvgTranslation& t = vgTranslation();
  if (t.Callback) {
    const AnsiString first = t.Callback(text);
    // The callback's answer is passed through the callback once more, so it must cope with text
    // already translated.
    return first.empty() ? text : t.Callback(first);
  }
  if (t.Collect) t.Collect->push_back(text);
  if (t.Dictionary) {
    for (const AnsiString& line : *t.Dictionary) {
      // Splits at the first '=', so "a=b=c" has the name "a" and the value "b=c". Lines without
      // '=' are passed over.
      const std::size_t eq = line.find('=');
      if (eq == AnsiString::npos) continue;
      const std::string_view name(line.data(), eq), value(line.data() + eq + 1, line.size() - eq - 1);
      if (!t.ByValue && name == text) return AnsiString(value);
      // ByValue turns the lookup round: with the line "Open=Start", "Start" gives "Open".
      if (t.ByValue && value == text) return AnsiString(name);
    }
  }
  return text;
}
