// Where styles come from: the style container a scene is given (a whole
// style book as object text, parsed into a tree), the library's default
// style (compiled in, read once on first need), and the named style
// resource objects (a brush, an outline or a picture that brushes, paths
// and bitmaps elsewhere refer to by resource name).
//
// Ownership: a container owns its text and its tree and only lists the
// scenes that use it (each scene removes itself before it goes). The
// default style is owned by the library until vgFreeDefaultStyle. GUI
// thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vg_bitmap.h"
#include "vg_brush.h"
#include "vg_object.h"
#include "vg_pathdata.h"
#include "vg_widestrings.h"

class TvgResources : public TComponent {
  VG_CLASS(TvgResources)
 public:
  explicit TvgResources(TComponent* AOwner);
  ~TvgResources() override;

  // The style book as object text; every change rebuilds the tree and
  // re-styles the listed scenes.
  TvgWideStringList* Resource() const { return FResource.get(); }
  void SetResource(const TvgWideStrings* Value);
  // The tree read from the text; nullptr when the text is empty or could
  // not be read.
  TvgObject* Root() const { return FRoot.get(); }
  // A file the style book is read from: the program folder plus the name
  // when that file exists, else the name as given.
  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& Value);

  void AddSceneUpdater(IvgScene* AScene);
  void RemoveSceneUpdater(IvgScene* AScene);
  // Asks every listed scene, in list order, to update its resources.
  void UpdateScenes();
  const std::vector<IvgScene*>& Scenes() const { return FSceneList; }

  void Loaded() override;
  void DefineProperties(TvgDefinedProps& props) override;

 private:
  void ResourceChanged();
  void ReadFile();
  void AdoptTree(std::unique_ptr<TvgObject> root);

  std::unique_ptr<TvgWideStringList> FResource;
  std::unique_ptr<TvgObject> FRoot;
  std::vector<IvgScene*> FSceneList;  // not owned
  AnsiString FFileName;
};

// The base of the style resource objects: a name given to one also becomes
// its resource name while that is empty, so styles find it by name.
class TvgResourceObject : public TvgObject {
  VG_CLASS(TvgResourceObject)
 public:
  using TvgObject::TvgObject;
  void SetName(const AnsiString& Value) override;
};

// A named brush that styles share.
class TvgBrushObject : public TvgResourceObject, public IvgBrushResource {
  VG_CLASS(TvgBrushObject)
 public:
  explicit TvgBrushObject(TComponent* AOwner);
  ~TvgBrushObject() override;
  TvgBrush* ResourceBrushOf() override { return FBrush.get(); }
  TvgBrush* Brush() const { return FBrush.get(); }
  void SetBrush(const TvgBrush* Value);

 private:
  std::unique_ptr<TvgBrush> FBrush;
};

// A named outline that path objects share.
class TvgPathObject : public TvgResourceObject {
  VG_CLASS(TvgPathObject)
 public:
  explicit TvgPathObject(TComponent* AOwner);
  ~TvgPathObject() override;
  TvgPathData* ResourcePathData() override { return FPath.get(); }
  TvgPathData* Path() const { return FPath.get(); }
  void SetPath(const TvgPathData* Value);

 private:
  std::unique_ptr<TvgPathData> FPath;
};

// A named picture that bitmaps share.
class TvgBitmapObject : public TvgResourceObject, public IvgBitmapResource {
  VG_CLASS(TvgBitmapObject)
 public:
  explicit TvgBitmapObject(TComponent* AOwner);
  ~TvgBitmapObject() override;
  TvgBitmap* ResourceBitmapOf() override { return FBitmap.get(); }
  TvgBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(const TvgBitmap* Value);

 private:
  std::unique_ptr<TvgBitmap> FBitmap;
};

// Reads a style book (object text) into a new tree, its root created by
// class name; nullptr, with a log line, when the text cannot be read.
std::unique_ptr<TvgObject> vgReadStyleBook(std::string_view text, TComponent* AOwner);

// The default style: nullptr until it is first needed.
TvgObject* vgDefaultStyle();
// The default style, read from its source on the first call (later calls
// return what that read gave, also nullptr).
TvgObject* vgLoadDefaultStyle();
// Replaces the default style's source for the rest of the process (tests);
// a style already read is dropped and the new text is read on next need.
void vgSetDefaultStyleSource(std::string_view text);
// Back to the compiled-in style book; a style already read is dropped.
void vgUseBuiltInDefaultStyle();
// The compiled-in style book text.
std::string_view vgBuiltInDefaultStyle();
// Frees the default style (end of the program).
void vgFreeDefaultStyle();
