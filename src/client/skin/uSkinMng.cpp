#include "uSkinMng.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "forms.h"
#include "path.h"
#include "stdctls.h"
#include "text.h"
#include "vg_buttons.h"
#include "vg_control.h"
#include "vg_objtext.h"
#include "vg_textbox.h"
#include "vg_v4panel.h"
#include "vg_visual.h"

namespace {

// Scene files are small; anything past this is not one.
constexpr std::uintmax_t kMaxSkinFile = 16u << 20;

// A text box of the scene.
class TSceneEdit : public TSkinEdit {
 public:
  explicit TSceneEdit(TvgTextBox* Box) : FBox(Box) {
    FBox->OnChange = [this](TvgObject*) {
      if (OnChange) OnChange();
    };
    FBox->OnKeyDown = [this](TComponent*, Word& Key, WideChar& KeyChar, TShiftState) {
      if (!OnKeyDown || Key == 0) return;
      OnKeyDown(Key);
      if (Key == 0) KeyChar = 0;
    };
  }
  UnicodeString Text() const override { return FBox->Text(); }
  void SetText(const UnicodeString& Value) override { FBox->SetText(Value); }
  void SetFocus() override { FBox->SetFocus(); }
  bool Focused() const override { return FBox->IsFocused(); }
  void SetEnabled(bool Value) override { FBox->SetEnabled(Value); }
  void SetPasswordMode(bool Value) override { FBox->SetPassword(Value); }
  bool PasswordMode() const override { return FBox->Password(); }

 private:
  TvgTextBox* FBox;
};

// The entries of a drop-down list, kept beside the scene object that shows
// the choice: an editable list types into a text box, a fixed one shows the
// chosen entry on a button whose click moves to the next entry.
class TSceneCombo : public TSkinCombo {
 public:
  TSceneCombo(TvgTextBox* Box, TvgCustomButton* Button) : FBox(Box), FButton(Button) {
    if (FBox) {
      FBox->OnChange = [this](TvgObject*) {
        if (FSetting) return;
        // Typed text selects the entry it equals, if any.
        FIndex = IndexOf(FBox->Text());
        if (OnChange) OnChange();
      };
      FBox->OnKeyDown = [this](TComponent*, Word& Key, WideChar& KeyChar, TShiftState) {
        if (!OnKeyDown || Key == 0) return;
        OnKeyDown(Key);
        if (Key == 0) KeyChar = 0;
      };
    }
    if (FButton) {
      // The layout's own text on the button is what it shows while no entry
      // is chosen (a prompt such as "请选择").
      FPrompt = FButton->Text();
      FButton->OnClick = [this](TvgObject*) {
        if (!FItems.empty()) SetItemIndex((FIndex + 1) % Count());
        if (OnChange) OnChange();
      };
    }
  }
  UnicodeString Text() const override {
    if (FBox) return FBox->Text();
    return FIndex >= 0 ? FItems[static_cast<std::size_t>(FIndex)].first : UnicodeString();
  }
  void SetText(const UnicodeString& Value) override {
    if (FBox) {
      FBox->SetText(Value);  // OnChange follows
    } else {
      SetItemIndex(IndexOf(Value));
    }
  }
  void SetFocus() override {
    if (FBox) FBox->SetFocus();
    else if (FButton) FButton->SetFocus();
  }
  bool Focused() const override { return FBox ? FBox->IsFocused() : FButton && FButton->IsFocused(); }
  void SetEnabled(bool Value) override {
    if (FBox) FBox->SetEnabled(Value);
    if (FButton) FButton->SetEnabled(Value);
  }
  void SetPasswordMode(bool Value) override {
    if (FBox) FBox->SetPassword(Value);
  }
  bool PasswordMode() const override { return FBox && FBox->Password(); }
  int Count() const override { return static_cast<int>(FItems.size()); }
  void Clear() override {
    FItems.clear();
    SetItemIndex(-1);
  }
  void Add(const UnicodeString& Text, std::intptr_t Object) override { FItems.emplace_back(Text, Object); }
  void Delete(int Index) override {
    if (Index < 0 || Index >= Count()) return;
    FItems.erase(FItems.begin() + Index);
    if (FIndex == Index) FIndex = -1;
    else if (FIndex > Index) --FIndex;
  }
  UnicodeString Item(int Index) const override {
    return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)].first : UnicodeString();
  }
  std::intptr_t Object(int Index) const override {
    return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)].second : 0;
  }
  int ItemIndex() const override { return FIndex; }
  void SetItemIndex(int Index) override {
    FIndex = Index >= 0 && Index < Count() ? Index : -1;
    const UnicodeString shown = Item(FIndex);
    FSetting = true;
    if (FBox) FBox->SetText(shown);
    if (FButton) FButton->SetText(FIndex < 0 ? FPrompt : shown);
    FSetting = false;
    if (FBox && OnChange) OnChange();
  }

 private:
  TvgTextBox* FBox;
  TvgCustomButton* FButton;
  UnicodeString FPrompt;
  std::vector<std::pair<UnicodeString, std::intptr_t>> FItems;
  int FIndex = -1;
  bool FSetting = false;
};

// The font of the native boxes, as the skins' own text.
plat::Font32 NativeFont() {
  plat::Font32 f;
  f.Name = u"宋体";
  f.Size = 9;
  return f;
}

// Passes a native control's key to a box's handler (Key 0: taken).
void ForwardKey(const std::function<void(Word&)>& Handler, int& Key) {
  if (!Handler) return;
  Word k = static_cast<Word>(Key);
  Handler(k);
  Key = k;
}

// A native one-line edit laid over its scene object.
class TNativeEdit : public TSkinEdit {
 public:
  TNativeEdit() {
    FEdit.SetFont(NativeFont());
    FEdit.OnChange = [this](plat::NativeControl*) {
      if (OnChange) OnChange();
    };
    FEdit.OnKeyDown = [this](plat::NativeControl*, int& Key, unsigned) { ForwardKey(OnKeyDown, Key); };
  }
  UnicodeString Text() const override { return FEdit.Text(); }
  void SetText(const UnicodeString& Value) override { FEdit.SetText(Value); }
  void SetFocus() override { FEdit.SetFocus(); }
  bool Focused() const override { return const_cast<plat::NativeEdit&>(FEdit).Focused(); }
  void SetEnabled(bool Value) override { FEdit.SetEnabled(Value); }
  void SetPasswordMode(bool Value) override { FEdit.SetPasswordMode(Value); }
  bool PasswordMode() const override { return FEdit.PasswordMode(); }
  plat::NativeControl* Native() const override { return const_cast<plat::NativeEdit*>(&FEdit); }

 private:
  plat::NativeEdit FEdit;
};

// A native drop-down list laid over its scene object: a fixed list picks
// an entry, an editable one takes typed text too. The entries' numbers
// are kept here (the native box numbers its entries by position). Text
// typed into an editable box that equals an entry counts as that entry.
class TNativeCombo : public TSkinCombo {
 public:
  explicit TNativeCombo(bool Editable)
      : FBox(Editable ? plat::NativeComboBox::Style::DropDown : plat::NativeComboBox::Style::DropDownList),
        FEditable(Editable) {
    FBox.SetFont(NativeFont());
    FBox.OnChange = [this](plat::NativeControl*) {
      FShown = FBox.Text();
      if (OnChange) OnChange();
    };
    FBox.OnKeyDown = [this](plat::NativeControl*, int& Key, unsigned) { ForwardKey(OnKeyDown, Key); };
  }
  UnicodeString Text() const override { return FBox.Text(); }
  void SetText(const UnicodeString& Value) override {
    FBox.SetText(Value);
    Changed();
  }
  void SetFocus() override { FBox.SetFocus(); }
  bool Focused() const override { return const_cast<plat::NativeComboBox&>(FBox).Focused(); }
  void SetEnabled(bool Value) override { FBox.SetEnabled(Value); }
  void SetPasswordMode(bool) override {}
  bool PasswordMode() const override { return false; }
  plat::NativeControl* Native() const override { return const_cast<plat::NativeComboBox*>(&FBox); }
  int Count() const override { return FBox.Count(); }
  void Clear() override {
    FObjects.clear();
    FBox.Clear();
    Changed();
  }
  void Add(const UnicodeString& Text, std::intptr_t Object) override {
    FObjects.push_back(Object);
    FBox.Add(Text, static_cast<int>(FObjects.size() - 1));
  }
  void Delete(int Index) override {
    if (Index < 0 || Index >= Count()) return;
    FObjects.erase(FObjects.begin() + Index);
    FBox.Delete(Index);
    Changed();
  }
  UnicodeString Item(int Index) const override { return FBox.ItemText(Index); }
  std::intptr_t Object(int Index) const override {
    return Index >= 0 && Index < Count() ? FObjects[static_cast<std::size_t>(Index)] : 0;
  }
  int ItemIndex() const override {
    const int i = FBox.ItemIndex();
    return i >= 0 || !FEditable ? i : IndexOf(FBox.Text());
  }
  void SetItemIndex(int Index) override {
    FBox.SetItemIndex(Index);
    Changed();
  }

 private:
  // A change made by the program is announced like the user's, once the
  // shown text differs.
  void Changed() {
    if (FBox.Text() == FShown) return;
    FShown = FBox.Text();
    if (OnChange) OnChange();
  }
  plat::NativeComboBox FBox;
  std::vector<std::intptr_t> FObjects;
  UnicodeString FShown;
  bool FEditable;
};

// Whether the object and every visual ancestor show.
bool VisibleInTree(TvgObject* o) {
  for (; o && o->IsVisual(); o = o->Parent())
    if (!o->Visual()->Visible()) return false;
  return true;
}

}  // namespace

int TSkinCombo::IndexOf(const UnicodeString& Text) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i) == Text) return i;
  return -1;
}

TSkinMng::TSkinMng(TComponent* AOwner) : TvgScene(AOwner) {}

TSkinMng::~TSkinMng() {
  // The edits hold handlers on scene objects that go with the scene.
  FNatives.clear();
  FEdits.clear();
}

void TSkinMng::Resize() {
  TvgScene::Resize();
  PlaceNatives();
}

void TSkinMng::PlaceNatives() {
  for (const auto& [obj, ctl] : FNatives) {
    const TvgRect r = obj->AbsoluteRect();
    const TvgBounds& pad = *obj->Padding();
    const int l = vgRoundInt(r.Left + pad.Left()), t = vgRoundInt(r.Top + pad.Top());
    const int w = std::max(0, vgRoundInt(r.Right - pad.Right()) - l);
    const int h = std::max(0, vgRoundInt(r.Bottom - pad.Bottom()) - t);
    ctl->SetBounds(l, t, w, h);
    ctl->SetVisible(VisibleInTree(obj));
  }
}

void TSkinMng::HostNative(TvgVisualObject* Obj, TSkinEdit& Box) {
  plat::NativeControl* ctl = Box.Native();
  ctl->SetParent(this);
  FNatives.emplace_back(Obj, ctl);
  PlaceNatives();
}

void TSkinMng::LoadSkin(plat::Control& Host, const std::string& FileName) {
  FSkinFile = FileName;
  std::filesystem::path path(plat::AnsiToUtf8(FileName));
  std::error_code ec;
  if (path.is_relative() || !std::filesystem::is_regular_file(path, ec))
    path = plat::ResolvePath(plat::AppPath() + plat::AnsiToUtf8(FileName));
  // The messages name the file as this system writes paths.
  std::string shown = FileName;
  std::replace(shown.begin(), shown.end(), '\\', '/');
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw ESkinError(shown + ": 文件不存在");
  if (size > kMaxSkinFile) throw ESkinError(shown + ": 文件太大");
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) throw ESkinError(shown + ": 文件无法读取");

  auto* root = new TvgBackground(nullptr);
  root->SetName("root1");
  root->SetHitTest(false);
  AddObject(root);
  FRoot = root;
  const TvgLoadResult r = root->LoadFromText(text);
  if (!r.Ok()) {
    throw ESkinError(shown + ": 第 " + std::to_string(r.Text.Offset) + " 字节处有错 (" + r.Text.Message + ")");
  }
  TvgVisualObject* bg = FindObj("bg", true);
  SetTransparency(true);
  SetAlign(plat::Control::Align::Client);
  SetParent(&Host);
  const int w = std::max(1, static_cast<int>(bg->Width()));
  const int h = std::max(1, static_cast<int>(bg->Height()));
  Host.SetBounds(Host.Left(), Host.Top(), w, h);
  Loaded();
  // A window background takes its form now that the scene sits on one: the
  // form's size and region, and later its maximising.
  if (auto* wb = dynamic_cast<TvgWindowBackground*>(bg)) wb->Loaded();
  root->Resize();
}

TvgVisualObject* TSkinMng::FindObj(const std::string& Name, bool Required) {
  // The scene keeps names as code-page text; ours are UTF-8.
  TvgObject* o = FRoot ? FRoot->FindChildObj(plat::Utf8ToAnsi(Name)) : nullptr;
  TvgVisualObject* v = o && o->IsVisual() ? o->Visual() : nullptr;
  if (!v) {
    if (Required) throw ESkinError(Name + " 未找到");
    return nullptr;
  }
  v->InitTags();
  return v;
}

TSkinEdit& TSkinMng::Edit(const std::string& Name) {
  auto& slot = FEdits[Name];
  if (!slot) {
    TvgVisualObject* o = FindObj(Name, true);
    if (auto* box = dynamic_cast<TvgTextBox*>(o)) {
      slot = std::make_unique<TSceneEdit>(box);
    } else if (!dynamic_cast<TvgCustomButton*>(o)) {
      slot = std::make_unique<TNativeEdit>();
      HostNative(o, *slot);
    } else {
      throw ESkinError(Name + " 未找到");
    }
  }
  return *slot;
}

TSkinCombo& TSkinMng::Combo(const std::string& Name, bool Editable) {
  auto& slot = FEdits[Name];
  if (!slot) {
    TvgVisualObject* o = FindObj(Name, true);
    auto* box = dynamic_cast<TvgTextBox*>(o);
    auto* button = dynamic_cast<TvgCustomButton*>(o);
    if (!box && !button) {
      slot = std::make_unique<TNativeCombo>(Editable);
      HostNative(o, *slot);
    } else if (Editable && !box) {
      throw ESkinError(Name + " 未找到");
    } else {
      slot = std::make_unique<TSceneCombo>(box, button);
    }
  }
  auto* combo = dynamic_cast<TSkinCombo*>(slot.get());
  if (!combo) throw ESkinError(Name + " 未找到");
  return *combo;
}
