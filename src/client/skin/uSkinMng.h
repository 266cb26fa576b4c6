// The skin binder every client window derives from: a scene control that
// fills its form, loads the window's scene file into a root object named
// "root1", sizes and shapes the form from the object "bg", and finds the
// named objects the window uses.
//
// Text boxes and drop-down lists are reached through TSkinEdit and
// TSkinCombo, asked for by name. The object of that name decides what the
// user gets: a scene text box is used as it is; any other visual object
// (a plain rectangle in the skin) is the place of a native edit or combo
// box of the window system, laid over it, inside its padding, and shown
// while the object and all its ancestors are visible.
//
// The binder is owned by its form (or whoever creates it); the edits and
// lists it hands out, and the native controls behind them, live as long
// as the binder. GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "types.h"
#include "vg_scene.h"

namespace plat {
class NativeControl;
}

class TvgTextBox;
class TvgVisualObject;

// A scene file that cannot be used: missing, malformed, or without a
// required object. The text names the file and the reason, or is the
// object's name followed by " 未找到".
class ESkinError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A one-line text box of a window.
class TSkinEdit {
 public:
  virtual ~TSkinEdit() = default;
  virtual UnicodeString Text() const = 0;
  virtual void SetText(const UnicodeString& Value) = 0;
  virtual void SetFocus() = 0;
  virtual bool Focused() const = 0;
  virtual void SetEnabled(bool Value) = 0;
  // A password box shows a mask character for each character it holds.
  virtual void SetPasswordMode(bool Value) = 0;
  virtual bool PasswordMode() const = 0;
  // The native control behind the box; null for a scene text box.
  virtual plat::NativeControl* Native() const { return nullptr; }
  // After every change of the text, by the user or by code.
  std::function<void()> OnChange;
  // Every key pressed while the box has the focus; setting Key to 0 takes it.
  std::function<void(Word& Key)> OnKeyDown;
};

// A drop-down list of entries that each carry a number; editable ones take
// typed text too (its Text is then what was typed or chosen).
class TSkinCombo : public TSkinEdit {
 public:
  virtual int Count() const = 0;
  virtual void Clear() = 0;
  virtual void Add(const UnicodeString& Text, std::intptr_t Object) = 0;
  virtual void Delete(int Index) = 0;
  virtual UnicodeString Item(int Index) const = 0;
  virtual std::intptr_t Object(int Index) const = 0;
  // -1: none selected.
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int Index) = 0;
  // The entry whose text equals Text, -1 when none.
  int IndexOf(const UnicodeString& Text) const;
};

class TSkinMng : public TvgScene {
 public:
  explicit TSkinMng(TComponent* AOwner = nullptr);
  ~TSkinMng() override;

  // Loads the scene file (relative to the program folder, or a full path)
  // into "root1", places the binder on Host filling it, and sizes Host (a
  // form, or a control inside one) and shapes a form from "bg". Throws
  // ESkinError for a missing or malformed file.
  void LoadSkin(plat::Control& Host, const std::string& FileName);
  // The root object ("root1"); null before LoadSkin.
  TvgVisualObject* Root() const { return FRoot; }
  const std::string& SkinFile() const { return FSkinFile; }

  // A named object below the root (depth first, case-insensitive; Name in
  // UTF-8); its position formulas are recorded. Required ones that are
  // missing throw ESkinError("<name> 未找到"); others give null.
  TvgVisualObject* FindObj(const std::string& Name, bool Required);
  // The text box or list of that name, made on first request from the
  // object of that name (a scene text box or a button showing the choice).
  TSkinEdit& Edit(const std::string& Name);
  TSkinCombo& Combo(const std::string& Name, bool Editable);
  // Lays the native boxes over their objects again (after the scene took
  // a new size or an object moved or showed).
  void PlaceNatives();

  void Resize() override;

 private:
  void HostNative(TvgVisualObject* Obj, TSkinEdit& Box);

  TvgVisualObject* FRoot = nullptr;
  std::string FSkinFile;
  std::map<std::string, std::unique_ptr<TSkinEdit>> FEdits;
  // The native boxes and the objects whose place they take.
  std::vector<std::pair<TvgVisualObject*, plat::NativeControl*>> FNatives;
};
