#include "uSkinMng.h"

#include <filesystem>
#include <fstream>

#include "forms.h"
#include "path.h"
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
    if (FButton) FButton->SetText(shown);
    FSetting = false;
    if (FBox && OnChange) OnChange();
  }

 private:
  TvgTextBox* FBox;
  TvgCustomButton* FButton;
  std::vector<std::pair<UnicodeString, std::intptr_t>> FItems;
  int FIndex = -1;
  bool FSetting = false;
};

}  // namespace

int TSkinCombo::IndexOf(const UnicodeString& Text) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i) == Text) return i;
  return -1;
}

TSkinMng::TSkinMng(TComponent* AOwner) : TvgScene(AOwner) {}

TSkinMng::~TSkinMng() {
  // The edits hold handlers on scene objects that go with the scene.
  FEdits.clear();
}

void TSkinMng::LoadSkin(plat::Control& Host, const std::string& FileName) {
  FSkinFile = FileName;
  std::filesystem::path path(plat::AnsiToUtf8(FileName));
  std::error_code ec;
  if (path.is_relative() || !std::filesystem::is_regular_file(path, ec))
    path = plat::ResolvePath(plat::AppPath() + plat::AnsiToUtf8(FileName));
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw ESkinError(FileName + ": the file is missing");
  if (size > kMaxSkinFile) throw ESkinError(FileName + ": the file is too large");
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) throw ESkinError(FileName + ": cannot be read");

  auto* root = new TvgBackground(nullptr);
  root->SetName("root1");
  root->SetHitTest(false);
  AddObject(root);
  FRoot = root;
  const TvgLoadResult r = root->LoadFromText(text);
  if (!r.Ok()) {
    throw ESkinError(FileName + ": " + r.Text.Message + " at byte " + std::to_string(r.Text.Offset));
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
  TvgObject* o = FRoot ? FRoot->FindChildObj(Name) : nullptr;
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
    auto* box = dynamic_cast<TvgTextBox*>(FindObj(Name, true));
    if (!box) throw ESkinError(Name + " 未找到");
    slot = std::make_unique<TSceneEdit>(box);
  }
  return *slot;
}

TSkinCombo& TSkinMng::Combo(const std::string& Name, bool Editable) {
  auto& slot = FEdits[Name];
  if (!slot) {
    TvgVisualObject* o = FindObj(Name, true);
    auto* box = dynamic_cast<TvgTextBox*>(o);
    auto* button = dynamic_cast<TvgCustomButton*>(o);
    if ((Editable && !box) || (!box && !button)) throw ESkinError(Name + " 未找到");
    slot = std::make_unique<TSceneCombo>(box, button);
  }
  auto* combo = dynamic_cast<TSkinCombo*>(slot.get());
  if (!combo) throw ESkinError(Name + " 未找到");
  return *combo;
}
