// List boxes of the scene: items of text with an integer object each,
// stacked from the top in an inner holder that is clipped to the style's
// "content" part and moved by a vertical scroll bar placed on the style's
// "vscrollbar" part (shown only when the items reach beyond the view).
// One item may be selected (ItemIndex, −1 for none); with ShowCheckboxes
// each item carries a check box of its own.
//
// Index errors change nothing and say so: the access operations answer
// false (or nullptr) for an index outside the list, and an ItemIndex
// beyond the list selects nothing. Item positions are laid out once per
// update bracket (BeginUpdate/EndUpdate), not once per added item.
//
// Ownership: items are children of the holder (owned by the tree); the
// holder and the bar are children of the list, not stored. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "vg_buttons.h"
#include "vg_widestrings.h"

class TvgListBox;
class TvgListBoxHolder;
class TvgScrollBar;

class TvgListBoxItem : public TvgTextControlBase {
  VG_CLASS(TvgListBoxItem)
 public:
  explicit TvgListBoxItem(TComponent* AOwner);
  ~TvgListBoxItem() override;

  bool IsSelected() const { return FIsSelected; }
  void SetIsSelected(bool Value);
  bool IsChecked() const { return FIsChecked; }
  void SetIsChecked(bool Value);
  // The integer the program keeps with the item (a user id, a count).
  Int64 ObjectValue() const { return FObject; }
  void SetObjectValue(Int64 Value) { FObject = Value; }
  TvgListBox* ListBox() const;

  void MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void StyleApplied() override;
  // The list's holder counts its items shown and those clipping themselves
  // out of it.
  void SetVisible(bool Value) override;
  void SetClipParent(bool Value) override;
  // Shows or removes the item's check box.
  void UpdateCheck(bool Show);
  TvgCheckBox* CheckBox() const { return FCheck; }

 private:
  friend class TvgListBoxHolder;
  bool FIsSelected = false, FIsChecked = false;
  bool FShownCounted = false, FClipCounted = false;  // what the holder counts of this item
  Int64 FObject = 0;
  TvgCheckBox* FCheck = nullptr;  // a child, owned through the tree
};

class TvgListBox : public TvgControl {
  VG_CLASS(TvgListBox)
 public:
  explicit TvgListBox(TComponent* AOwner);

  // ---- Items ----
  int Count() const;
  TvgListBoxItem* ItemByIndex(int Index) const;  // nullptr outside the list
  int IndexOf(const TvgListBoxItem* Item) const;
  TvgListBoxItem* Add(const UnicodeString& Text, Int64 Object = 0);
  // Before the item at Index (Count appends); nullptr outside 0..Count.
  TvgListBoxItem* Insert(int Index, const UnicodeString& Text, Int64 Object = 0);
  bool Delete(int Index);
  void Clear();
  bool GetItemText(int Index, UnicodeString& Text) const;
  bool SetItemText(int Index, const UnicodeString& Text);
  bool GetItemObject(int Index, Int64& Object) const;

  // ---- Selection and check marks ----
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  TvgListBoxItem* Selected() const { return ItemByIndex(FItemIndex); }
  bool ShowCheckboxes() const { return FShowCheckboxes; }
  void SetShowCheckboxes(bool Value);
  bool IsChecked(int Index) const;
  bool SetIsChecked(int Index, bool Value);
  // Items keep their own height; a positive ItemHeight gives them all one.
  Single ItemHeight() const { return FItemHeight; }
  void SetItemHeight(Single Value);

  // ---- Scrolling ----
  Single ScrollOffset() const { return FOffset; }
  void ScrollTo(Single Y);
  void ScrollIntoView(int Index);
  TvgScrollBar* VScrollBar() const { return FVBar; }
  // The rectangle items are shown in, in list coordinates.
  TvgRect ViewRect();

  // ---- Overridden ----
  void AddObject(TvgObject* AObject) override;
  void KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) override;
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
  void BeforePaint() override;
  void Realign() override;
  void StyleApplied() override;
  void Loaded() override;
  TvgVariant GetData() const override { return static_cast<Int64>(FItemIndex); }
  void SetData(const TvgVariant& Value) override;

  // Selection changes; a check mark of an item changes (Sender: the item).
  TvgNotifyEvent OnChange;
  TvgNotifyEvent OnChangeCheck;

 protected:
  friend class TvgListBoxItem;
  friend class TvgListBoxHolder;
  void ItemCheckChanged(TvgListBoxItem* Item);
  void ItemsChanged();
  // Lays the items out when something changed since the last layout.
  void EnsureLayout();

 private:
  void LayoutItems();
  void PlaceParts();
  // Shows the items in view at their place and hides those that left it.
  void ShowRange();
  TvgVisualObject* FHolder = nullptr;  // the items' parent
  TvgScrollBar* FVBar = nullptr;
  int FItemIndex = -1;
  bool FShowCheckboxes = false;
  Single FItemHeight = 0;
  Single FOffset = 0;
  Single FTotal = 0;            // height of all items
  std::vector<Single> FTops;    // top of each item in the list, and the end
  int FFirst = 0, FLast = -1;   // the items shown
  bool FNeedLayout = true, FInLayout = false;
};

// The check list of the profile and batch windows: its items come from
// ItemStrings, each with the list's font, and always show check boxes.
class TvgCheckListBox4 : public TvgListBox {
  VG_CLASS(TvgCheckListBox4)
 public:
  explicit TvgCheckListBox4(TComponent* AOwner);
  ~TvgCheckListBox4() override;

  TvgWideStringList* ItemStrings() const { return FItemStrings.get(); }
  TvgFont* Font() const { return FFont.get(); }
  void SetFont(const TvgFont* Value);
  bool GetChecked(int Index) const { return IsChecked(Index); }
  // The list, then in design mode the design frame over it.
  void AfterPaint() override;

 private:
  void ItemStringsChanged();
  std::unique_ptr<TvgWideStringList> FItemStrings;
  std::unique_ptr<TvgFont> FFont;
};
