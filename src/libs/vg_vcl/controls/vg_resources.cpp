/*
 * Turns style book text into object trees and holds them in two places: one default style for the
 * whole process and one tree in each style container. The default style is read on first need and
 * remembers that it was tried. In a container, new text from code or from a file reaches
 * ResourceChanged, which replaces the tree and then has the listed scenes update; a form stream
 * delivers the tree directly, past the text. The resource objects at the end each own a single
 * value and copy into it.
 */
#include "vg_resources.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "log.h"
#include "path.h"
#include "text.h"
#include "vg_objstream.h"
#include "vg_objtext.h"
#include "vg_visual.h"

// The default style book, compiled in from its object text.
extern const unsigned char kvgDefaultStyleData[];
extern const std::size_t kvgDefaultStyleSize;

namespace {

// Takes the description by value and returns it with a Stored test that answers false for whatever
// object is asked; the rest of the description is unchanged.
TvgPropInfo NotStoredObject(TvgPropInfo info) {
  info.Stored = [](const TPersistent&) { return false; };
  return info;
}

// Walks the whole subtree. An object without a visual side is passed over itself, but its children
// are still visited.
void ClearDesignHide(TvgObject* o) {
  if (TvgVisualObject* v = o->Visual()) v->SetDesignHide(false);
  for (int i = 0; i < o->ChildrenCount(); ++i) ClearDesignHide(o->Children(i));
}

struct TDefaultStyle {
  std::unique_ptr<TvgObject> Root;
  // Set once a read was attempted, whatever came of it, so a null Root with Tried set means "no
  // default style" and not "not read yet".
  bool Tried = false;
  std::optional<std::string> Source;  // replaces the compiled-in text
};

// The state is built on the first call, so it does not depend on the order in which source files
// initialise their statics.
TDefaultStyle& Default() {
  static TDefaultStyle d;
  return d;
}

// The object text bytes of a list of strings: UTF-8 behind its byte-order
// mark, so any character survives.
std::string TextBytes(const TvgWideStrings& s) {
  const UnicodeString text = s.Text();
  // Empty text gives no bytes at all, not a lone byte-order mark, because ResourceChanged takes an
  // empty result to mean that there is no style book.
  if (text.empty()) return {};
  return "\xEF\xBB\xBF" + plat::ToUtf8(text);
}

}  // namespace

VG_CLASS_BEGIN(TvgResources, TComponent)
  NotStoredObject(P::Object("Resource", &Self::Resource)),
  P::Prop("FileName", &Self::FileName, &Self::SetFileName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgResourceObject, TvgObject)
VG_CLASS_END

VG_CLASS_BEGIN(TvgBrushObject, TvgResourceObject)
  P::Object("Brush", &Self::Brush),
VG_CLASS_END

VG_CLASS_BEGIN(TvgPathObject, TvgResourceObject)
  P::Object("Path", &Self::Path),
VG_CLASS_END

VG_CLASS_BEGIN(TvgBitmapObject, TvgResourceObject)
  P::Object("Bitmap", &Self::Bitmap),
VG_CLASS_END

// ---- Reading style books ---------------------------------------------------------------

std::unique_ptr<TvgObject> vgReadStyleBook(std::string_view text, TComponent* AOwner) {
  // Works in three steps: the text is parsed into a neutral tree, the root object is created from
  // the class name found there, and the tree is then poured into that object.
  TvgTextObject tree;
  const TvgTextResult r = vgReadObjectText(text, tree);
  if (!r.Ok()) {
    plat::LogLine("vg: style book at offset " + std::to_string(r.Offset) + ": " + r.Message);
    return nullptr;
  }
  const TvgClassInfo* cls = vgFindClass(tree.ClassName);
  // The registry creates a plain component, and the cast below decides whether it can be a style
  // root. Until then this pointer owns it, so a component of another kind is freed on the early
  // return.
  std::unique_ptr<TComponent> made(cls ? cls->Create(AOwner) : nullptr);
  auto* obj = dynamic_cast<TvgObject*>(made.get());
  if (!obj) {
    plat::LogLine("vg: style book root class not found: " + tree.ClassName);
    return nullptr;
  }
  made.release();
  std::unique_ptr<TvgObject> root(obj);
  // Entries that were skipped only cost a log line and the tree is kept. An exception discards
  // everything, including the partly filled root.
  try {
    const TvgReadReport rep = vgTextTreeToObject(tree, *root, TvgNames::Keep);
    if (rep.Skipped)
      plat::LogLine("vg: style book: " + std::to_string(rep.Skipped) + " entries skipped" +
                    (rep.Messages.empty() ? std::string() : " (" + rep.Messages.front() + ")"));
  } catch (const std::exception& e) {
    plat::LogLine(std::string("vg: style book cannot be read: ") + e.what());
    return nullptr;
  }
  return root;
}

// ---- Default style ---------------------------------------------------------------------------

std::string_view vgBuiltInDefaultStyle() {
  // The view covers the compiled-in array by its stated size: nothing is copied and no closing
  // zero is needed.
  return {reinterpret_cast<const char*>(kvgDefaultStyleData), kvgDefaultStyleSize};
}

TvgObject* vgDefaultStyle() { return Default().Root.get(); }

TvgObject* vgLoadDefaultStyle() {
  TDefaultStyle& d = Default();
  if (d.Tried) return d.Root.get();
  // Set before the read, so a call made while the text is being read gets nullptr instead of
  // starting a second read, and text that failed is not parsed again.
  d.Tried = true;
  // A source set to empty text still counts as set: it gives no default style rather than falling
  // back to the compiled-in one.
  const std::string_view text = d.Source ? std::string_view(*d.Source) : vgBuiltInDefaultStyle();
  if (text.empty()) return nullptr;
  d.Root = vgReadStyleBook(text, nullptr);
  if (d.Root) ClearDesignHide(d.Root.get());
  return d.Root.get();
}

// Frees the current tree at once, so pointers obtained earlier from vgDefaultStyle or
// vgLoadDefaultStyle must not be used afterwards. The text is copied and need not outlive the
// call.
void vgSetDefaultStyleSource(std::string_view text) {
  TDefaultStyle& d = Default();
  d.Root.reset();
  d.Tried = false;
  d.Source = std::string(text);
}

void vgUseBuiltInDefaultStyle() {
  TDefaultStyle& d = Default();
  d.Root.reset();
  d.Tried = false;
  d.Source.reset();
}

void vgFreeDefaultStyle() {
  Default().Root.reset();
  // Keeps a late vgLoadDefaultStyle from reading the style again after it was freed; only choosing
  // a source anew clears this.
  Default().Tried = true;
}

// ---- Style container -------------------------------------------------------------------------

TvgResources::TvgResources(TComponent* AOwner)
    : TComponent(AOwner), FResource(std::make_unique<TvgWideStringList>()) {
  // Edits made directly on the list returned by Resource() arrive here too, which is why
  // SetResource and ReadFile do not rebuild the tree themselves.
  FResource->OnChange = [this](TPersistent*) { ResourceChanged(); };
}

TvgResources::~TvgResources() {
  MarkDestroying();
  FResource->OnChange = nullptr;
  // Scenes still using this container forget it.
  const std::vector<IvgScene*> scenes = FSceneList;
  // Emptied before the scenes are told, so a scene that answers by calling RemoveSceneUpdater
  // finds nothing to erase. A scene that has since taken another style keeps it.
  FSceneList.clear();
  for (IvgScene* s : scenes)
    if (s->GetStyle() == this) s->SetStyle(nullptr);
  FRoot.reset();
}

void TvgResources::SetResource(const TvgWideStrings* Value) {
  if (Value && Value != FResource.get()) FResource->Assign(Value);
}

// Trees from text and from the form stream both pass through here, so neither route can miss the
// clearing of the design-time hiding.
void TvgResources::AdoptTree(std::unique_ptr<TvgObject> root) {
  FRoot = std::move(root);
  if (FRoot && FRoot->IsVisual()) ClearDesignHide(FRoot.get());
}

void TvgResources::ResourceChanged() {
  FRoot.reset();
  const std::string bytes = TextBytes(*FResource);
  // Text that cannot be read leaves no tree; the scenes are still updated,
  // so their controls fall back to the default style.
  if (!bytes.empty()) AdoptTree(vgReadStyleBook(bytes, this));
  UpdateScenes();
}

void TvgResources::SetFileName(const AnsiString& Value) {
  if (Value == FFileName) return;
  FFileName = Value;
  // While the component is being loaded only the name is kept; Loaded reads the file once
  // afterwards. Setting the same name again does not reread the file.
  if (!ComponentState().Has(csLoading)) ReadFile();
}

void TvgResources::Loaded() {
  TComponent::Loaded();
  // Comes after the stream was read, so a readable file wins over a tree streamed as ResourcesBin.
  // Without a file name the streamed tree stays.
  ReadFile();
}

void TvgResources::ReadFile() {
  if (FFileName.empty()) return;
  namespace fs = std::filesystem;
  const Utf8String name = plat::AnsiToUtf8(FFileName);
  std::error_code ec;
  // The first candidate that exists decides: if it turns out to be unreadable, the second is not
  // tried.
  const Utf8String candidates[] = {plat::ResolvePath(plat::AppPath() + name), vgPathAsGiven(name)};
  for (const Utf8String& path : candidates) {
    if (path.empty() || !fs::exists(path, ec)) continue;
    // An existing file that cannot be read counts as missing: logged, and
    // the text stays as it was.
    const auto size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    // The size is held against the text reader's own input limit before any buffer is allocated
    // for it.
    if (ec || !fs::is_regular_file(path) || size > TvgTextLimits{}.MaxInput) {
      plat::LogLine("vg: style file cannot be read: " + path);
      return;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
      plat::LogLine("vg: style file cannot be read: " + path);
      return;
    }
    FResource->LoadFromBytes(std::span<const Byte>(reinterpret_cast<const Byte*>(bytes.data()), bytes.size()));
    return;
  }
}

void TvgResources::AddSceneUpdater(IvgScene* AScene) {
  // A scene is listed once however often it is added, so a single removal is enough.
  if (AScene && std::find(FSceneList.begin(), FSceneList.end(), AScene) == FSceneList.end())
    FSceneList.push_back(AScene);
}

void TvgResources::RemoveSceneUpdater(IvgScene* AScene) {
  auto it = std::find(FSceneList.begin(), FSceneList.end(), AScene);
  if (it != FSceneList.end()) FSceneList.erase(it);
}

// A scene added by one of these updates is not in the copy and gets no update from this walk.
void TvgResources::UpdateScenes() {
  // An update may add or remove scenes; walk a copy and skip those gone.
  const std::vector<IvgScene*> scenes = FSceneList;
  for (IvgScene* s : scenes)
    if (std::find(FSceneList.begin(), FSceneList.end(), s) != FSceneList.end()) s->UpdateResource();
}

void TvgResources::DefineProperties(TvgDefinedProps& props) {
  // The form stream keeps the tree, not the text.
  TvgDefinedProp p;
  p.Name = "ResourcesBin";
  p.HasData = FRoot != nullptr;
  // Both functions capture the container, so the list of properties must not be used after it is
  // gone.
  p.Write = [this] {
    const AnsiString text = FRoot ? FRoot->SaveToText() : AnsiString();
    return TvgValue::OfBinary(std::vector<Byte>(text.begin(), text.end()));
  };
  p.Read = [this](const TvgValue& v) {
    // A value of another kind is refused before anything is dropped, so the present tree survives.
    // An empty binary value is accepted and leaves no tree.
    if (v.Kind != TvgValue::vBinary) return false;
    FRoot.reset();
    const std::string_view text(reinterpret_cast<const char*>(v.Binary.data()), v.Binary.size());
    if (!text.empty()) AdoptTree(vgReadStyleBook(text, this));
    UpdateScenes();
    return true;
  };
  props.push_back(std::move(p));
}

// ---- Style resource objects -----------------------------------------------------------------

void TvgResourceObject::SetName(const AnsiString& Value) {
  TvgObject::SetName(Value);
  // Only an empty resource name is filled: an object named "A" and later renamed "B" is still
  // found by styles as "A".
  if (ResourceName().empty()) SetResourceName(Value);
}

TvgBrushObject::TvgBrushObject(TComponent* AOwner)
    : TvgResourceObject(AOwner), FBrush(std::make_unique<TvgBrush>(vgBrushSolid, 0xFFFFFFFFu)) {}
TvgBrushObject::~TvgBrushObject() { FBrush.reset(); }
// Copies into the brush owned here instead of replacing it, so pointers handed out by
// ResourceBrushOf stay valid. Null and the own brush are ignored; SetPath and SetBitmap keep the
// same rule.
void TvgBrushObject::SetBrush(const TvgBrush* Value) {
  if (Value && Value != FBrush.get()) FBrush->Assign(Value);
}

TvgPathObject::TvgPathObject(TComponent* AOwner) : TvgResourceObject(AOwner), FPath(std::make_unique<TvgPathData>()) {}
TvgPathObject::~TvgPathObject() { FPath.reset(); }
void TvgPathObject::SetPath(const TvgPathData* Value) {
  if (Value && Value != FPath.get()) FPath->Assign(Value);
}

// Starts with a one by one picture, so there is an object to assign into from the beginning.
TvgBitmapObject::TvgBitmapObject(TComponent* AOwner) : TvgResourceObject(AOwner), FBitmap(std::make_unique<TvgBitmap>(1, 1)) {}
TvgBitmapObject::~TvgBitmapObject() { FBitmap.reset(); }
void TvgBitmapObject::SetBitmap(const TvgBitmap* Value) {
  if (Value && Value != FBitmap.get()) FBitmap->Assign(Value);
}
