/*
 * Keeps a stack of items in an inner holder and shows those that touch the view. A change marks
 * the layout stale; EnsureLayout then rebuilds the table of item tops, places the bar and the
 * holder, and lets ShowRange position and show the items in view. Scrolling reuses the table and
 * runs ShowRange alone. The holder paints from the list's shown range and checks it against its
 * own count, so both must follow each show and hide. SetItemIndex keeps the selected index and the
 * items' flags in step.
 */
#include "vg_listbox.h"

#include <algorithm>
#include <cmath>

#include "log.h"
#include "vg_canvas.h"
#include "vg_stdctl.h"
#include "vg_track.h"

VG_CLASS_BEGIN(TvgListBoxItem, TvgTextControlBase)
  P::Prop("IsSelected", &Self::IsSelected, &Self::SetIsSelected).Default(false),
  P::Prop("IsChecked", &Self::IsChecked, &Self::SetIsChecked).Default(false),
VG_CLASS_END

VG_CLASS_BEGIN(TvgListBox, TvgControl)
  P::Prop("ItemIndex", &Self::ItemIndex, &Self::SetItemIndex).Default(-1),
  P::Prop("ShowCheckboxes", &Self::ShowCheckboxes, &Self::SetShowCheckboxes).Default(false),
  P::Prop("ItemHeight", &Self::ItemHeight, &Self::SetItemHeight),
  P::Listed("OnChange", TvgPropKind::Event),
  P::Listed("OnChangeCheck", TvgPropKind::Event),
VG_CLASS_END

VG_CLASS_BEGIN(TvgCheckListBox4, TvgListBox)
  P::Object("Font", &Self::Font),
VG_CLASS_END

namespace {
constexpr Single kCheckRoom = 18;   // room the check box takes at an item's left
constexpr int kWheelItems = 3;      // items scrolled per wheel notch
constexpr Single kDefaultItemHeight = 19;

// The count is the number of accepted indices, so Insert passes one more than the items: with 3
// items the text reads 0..3.
void LogIndex(const char* what, int index, int count) {
  plat::LogLine(std::string("ListBox ") + what + ": index " + std::to_string(index) + " outside 0.." +
                std::to_string(count - 1));
}
}  // namespace

// The items' parent. Of a long list only the items in view are shown, and
// painting walks only the range the list placed in view while no other
// item is shown; and, while every child is an item and none clips itself
// out of the holder, painting the holder asks no pass over its children.
// The items tell the holder when they are shown or hidden or set to clip
// it, so its counts follow them; any other child (added by hand) makes the
// holder paint as any object does.
class TvgListBoxHolder : public TvgContent {
 public:
  explicit TvgListBoxHolder(TvgListBox* List) : TvgContent(nullptr), FList(List) {}

  void AddObject(TvgObject* AObject) override {
    TvgContent::AddObject(AObject);
    // Counts a child only once the base call has really made this its parent.
    if (!AObject || AObject->Parent() != this) return;
    if (auto* item = dynamic_cast<TvgListBoxItem*>(AObject)) Recount(item);
    else ++FOthers;
  }
  void RemoveObject(TvgObject* AObject) override {
    // Counted off before the base call, while the parent still names this holder.
    if (AObject && AObject->Parent() == this) {
      // An item leaves while still whole (its destructor sees to that).
      if (auto* item = dynamic_cast<TvgListBoxItem*>(AObject)) Uncount(item);
      else --FOthers;
    }
    TvgContent::RemoveObject(AObject);
  }
  void DeleteChildren() override {
    TvgContent::DeleteChildren();
    // With no children left the counts must be zero, whatever the removals on the way did to them.
    FShown = FClipping = FOthers = 0;
  }

  // Brings the counts to the item's showing and clipping now.
  void Recount(TvgListBoxItem* Item) {
    // Adds the difference between the state now and the state last counted, so a repeated call
    // adds 0. An item counted as hidden and now shown adds 1 - 0 = 1.
    FShown += int(Item->Visible()) - int(Item->FShownCounted);
    FClipping += int(Item->ClipParent()) - int(Item->FClipCounted);
    Item->FShownCounted = Item->Visible();
    Item->FClipCounted = Item->ClipParent();
  }
  // Takes off what was counted, not what the item shows now, and clears the marks so that a later
  // Recount starts from zero.
  void Uncount(TvgListBoxItem* Item) {
    FShown -= int(Item->FShownCounted);
    FClipping -= int(Item->FClipCounted);
    Item->FShownCounted = Item->FClipCounted = false;
  }

  TvgVisualObject* PaintClipChild(bool& PaintDisabled) override {
    if (FOthers != 0 || FClipping != 0) return TvgContent::PaintClipChild(PaintDisabled);
    PaintDisabled = false;
    return nullptr;
  }

  void PaintChildren() override {
    const int n = ChildrenCount();
    TvgCanvas* cv = Canvas();
    // In design, hidden objects show too.
    if (!Scene() || n == 0 || !cv || FOthers != 0 || InDesign()) {
      TvgContent::PaintChildren();
      return;
    }
    // Cut to the children there are now, since items may have gone after the range was set. The
    // starting range 0..-1 runs neither loop.
    const int first = std::max(FList->FFirst, 0), last = std::min(FList->FLast, n - 1);
    int shown = 0;
    for (int i = first; i <= last; ++i) shown += Children(i)->Visual()->Visible() ? 1 : 0;
    if (shown != FShown) {
      TvgContent::PaintChildren();  // an item outside the range is shown
      return;
    }
    // The count is read again on each turn, so a child removed while painting cannot push the
    // index past the end.
    for (int i = first; i <= last && i < ChildrenCount(); ++i) PaintChildAt(i, cv, false);
  }

 private:
  // Not owned; read for the shown range while painting.
  TvgListBox* FList;
  int FShown = 0;     // items shown
  int FClipping = 0;  // items clipping themselves out of the holder
  int FOthers = 0;    // children that are not items
};

// ---- Items -------------------------------------------------------------------------------

TvgListBoxItem::TvgListBoxItem(TComponent* AOwner) : TvgTextControlBase(AOwner) {
  SetWidth(100);
  SetHeight(kDefaultItemHeight);
}

TvgListBoxItem::~TvgListBoxItem() {
  // Leave the holder while still an item, so it takes this item off its
  // counts.
  if (auto* h = dynamic_cast<TvgListBoxHolder*>(Parent())) {
    MarkDestroying();
    // Left to a base destructor, the holder's cast to an item would fail and FOthers would drop in
    // place of the item counts.
    h->RemoveObject(this);
  }
}

void TvgListBoxItem::SetVisible(bool Value) {
  // The base call comes first, because Recount reads the new state.
  TvgTextControlBase::SetVisible(Value);
  if (auto* h = dynamic_cast<TvgListBoxHolder*>(Parent())) h->Recount(this);
}

void TvgListBoxItem::SetClipParent(bool Value) {
  TvgTextControlBase::SetClipParent(Value);
  if (auto* h = dynamic_cast<TvgListBoxHolder*>(Parent())) h->Recount(this);
}

// Climbs the parents, because an item's direct parent is the holder and not the list.
TvgListBox* TvgListBoxItem::ListBox() const {
  for (TvgObject* p = Parent(); p; p = p->Parent())
    if (auto* l = dynamic_cast<TvgListBox*>(p)) return l;
  return nullptr;
}

// Changes this item alone and leaves the list's ItemIndex as it is; SetItemIndex moves the
// selection and calls this for both items.
void TvgListBoxItem::SetIsSelected(bool Value) {
  if (Value == FIsSelected) return;
  FIsSelected = Value;
  RunStateTriggers("IsSelected");
  Repaint();
}

void TvgListBoxItem::SetIsChecked(bool Value) {
  // Ends the circle between item and check box: the box's OnChange calls back here, and finds the
  // value already stored. FIsChecked must therefore be set before the box is told.
  if (Value == FIsChecked) return;
  FIsChecked = Value;
  if (FCheck) FCheck->SetIsChecked(Value);
  RunStateTriggers("IsChecked");
  Repaint();
  if (TvgListBox* l = ListBox()) l->ItemCheckChanged(this);
}

void TvgListBoxItem::MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  // Focus and selection can run handlers that delete this item, so live is asked before each
  // further use of it.
  const TvgLiveCheck live(this);
  TvgListBox* l = ListBox();
  if (l && Button == mbLeft) {
    l->SetFocus();
    if (live.Alive()) l->SetItemIndex(l->IndexOf(this));
  }
  if (live.Alive()) TvgTextControlBase::MouseDown(Button, Shift, X, Y);
}

void TvgListBoxItem::UpdateCheck(bool Show) {
  auto* text = TextPart();
  if (Show && !FCheck) {
    FCheck = new TvgCheckBox(nullptr);
    FCheck->SetStored(false);
    FCheck->SetCanFocused(false);
    AddObject(FCheck);
    FCheck->SetBounds(2, 0, kCheckRoom - 2, Height());
    FCheck->SetIsChecked(FIsChecked);
    // Attached after the box has taken the item's state, so that first setting reports no change.
    FCheck->OnChange = [this](TvgObject*) { SetIsChecked(FCheck->IsChecked()); };
    // Moves the text clear of the box: a left padding of 2 becomes 20, and removal brings it back
    // to 2.
    if (text) text->Padding()->SetLeft(text->Padding()->Left() + kCheckRoom);
  } else if (!Show && FCheck) {
    TvgCheckBox* c = FCheck;
    // Cleared before the delete, so nothing run by the destruction finds a dying box through the
    // field.
    FCheck = nullptr;
    delete c;
    if (text) text->Padding()->SetLeft(std::max<Single>(0, text->Padding()->Left() - kCheckRoom));
  }
}

void TvgListBoxItem::StyleApplied() {
  TvgTextControlBase::StyleApplied();
  // The new style parts have not seen the selection yet, so its trigger runs again.
  if (FIsSelected) RunStateTriggers("IsSelected");
  TvgListBox* l = ListBox();
  if (auto* cl = dynamic_cast<TvgCheckListBox4*>(l))
    if (TvgText* t = TextPart()) t->SetFont(cl->Font());
  if (FCheck) {
    // A new style instance: its text part gets the room again.
    TvgCheckBox* c = FCheck;
    // Dropped here and not through UpdateCheck(false), which would take 18 off the padding of a
    // text part that never received it.
    FCheck = nullptr;
    delete c;
  }
  UpdateCheck(l && l->ShowCheckboxes());
}

// ---- List box ----------------------------------------------------------------------------

TvgListBox::TvgListBox(TComponent* AOwner) : TvgControl(AOwner) {
  FCanFocused = true;
  FClipChildren = true;
  SetWidth(200);
  SetHeight(150);
  auto* holder = new TvgListBoxHolder(this);
  holder->SetStored(false);
  holder->SetLocked(true);
  holder->SetHitTest(false);
  holder->SetClipChildren(true);
  FHolder = holder;
  TvgControl::AddObject(holder);
  FVBar = new TvgScrollBar(nullptr);
  FVBar->SetStored(false);
  FVBar->SetLocked(true);
  FVBar->SetOrientation(vgVertical);
  FVBar->SetVisible(false);
  FVBar->SetSmallChange(kDefaultItemHeight);
  FVBar->OnChange = [this](TvgObject*) { ScrollTo(FVBar->Value()); };
  TvgControl::AddObject(FVBar);
}

void TvgListBox::AddObject(TvgObject* AObject) {
  // Items loaded from object text or added by code go into the holder.
  if (FHolder && dynamic_cast<TvgListBoxItem*>(AObject)) {
    // Puts the item into as many update brackets as the holder has open, so that both stand at the
    // same depth.
    for (int i = 0; i < FHolder->Updating(); ++i) AObject->Visual()->BeginUpdate();
    FHolder->AddObject(AObject);
    ItemsChanged();
    return;
  }
  TvgControl::AddObject(AObject);
  // A style added later would lie over the items, so the holder and then the bar are brought back
  // above it.
  if (FVBar && AObject == ResourceLink()) {
    FHolder->BringToFront();
    FVBar->BringToFront();
  }
}

int TvgListBox::Count() const { return FHolder ? FHolder->ChildrenCount() : 0; }

TvgListBoxItem* TvgListBox::ItemByIndex(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  // A child that is not an item also answers nullptr.
  return dynamic_cast<TvgListBoxItem*>(FHolder->Children(Index));
}

int TvgListBox::IndexOf(const TvgListBoxItem* Item) const {
  for (int i = 0; Item && i < Count(); ++i)
    if (FHolder->Children(i) == Item) return i;
  return -1;
}

TvgListBoxItem* TvgListBox::Add(const UnicodeString& Text, Int64 Object) { return Insert(Count(), Text, Object); }

TvgListBoxItem* TvgListBox::Insert(int Index, const UnicodeString& Text, Int64 Object) {
  if (Index < 0 || Index > Count()) {
    LogIndex("Insert", Index, Count() + 1);
    return nullptr;
  }
  auto* item = new TvgListBoxItem(nullptr);
  item->SetText(Text);
  item->SetObjectValue(Object);
  if (FItemHeight > 0) item->SetHeight(FItemHeight);
  AddObject(item);
  // The item was appended, so any earlier place means a move. Inserting at 2 into a list of 5
  // moves it from 5 to 2; a selection at 3 becomes 4, one at 1 stays.
  if (Index < Count() - 1) {
    item->SetIndex(Index);
    if (FItemIndex >= Index) ++FItemIndex;  // the selected item moved down
    // The layout made by AddObject had the item at the end, so the tops are stale after the move.
    ItemsChanged();
  }
  return item;
}

bool TvgListBox::Delete(int Index) {
  TvgListBoxItem* item = ItemByIndex(Index);
  if (!item) {
    LogIndex("Delete", Index, Count());
    return false;
  }
  const bool wasSelected = Index == FItemIndex;
  // Deleting item 1 while 4 is selected leaves 3. The selected item is still the same one, so
  // OnChange stays silent.
  if (Index < FItemIndex) --FItemIndex;
  delete item;
  ItemsChanged();
  if (wasSelected) {
    // Set directly, because the old index now names the following item or none, and the flag went
    // with the deleted item.
    FItemIndex = -1;
    if (OnChange) OnChange(this);
  }
  return true;
}

void TvgListBox::Clear() {
  const bool hadSelection = FItemIndex >= 0;
  // The index goes first, so nothing run while the items are freed can reach one through it.
  // OnChange comes last, when the list is empty and laid out.
  FItemIndex = -1;
  FHolder->DeleteChildren();
  FOffset = 0;
  ItemsChanged();
  if (hadSelection && OnChange) OnChange(this);
}

bool TvgListBox::GetItemText(int Index, UnicodeString& Text) const {
  TvgListBoxItem* item = ItemByIndex(Index);
  if (!item) return false;
  Text = item->Text();
  return true;
}

bool TvgListBox::SetItemText(int Index, const UnicodeString& Text) {
  TvgListBoxItem* item = ItemByIndex(Index);
  if (!item) {
    LogIndex("SetItemText", Index, Count());
    return false;
  }
  item->SetText(Text);
  return true;
}

bool TvgListBox::GetItemObject(int Index, Int64& Object) const {
  TvgListBoxItem* item = ItemByIndex(Index);
  if (!item) return false;
  Object = item->ObjectValue();
  return true;
}

void TvgListBox::SetItemIndex(int Value) {
  if (Value < 0 || Value >= Count()) Value = -1;
  if (Value == FItemIndex) return;
  if (TvgListBoxItem* old = ItemByIndex(FItemIndex)) old->SetIsSelected(false);
  FItemIndex = Value;
  if (TvgListBoxItem* now = ItemByIndex(Value)) {
    now->SetIsSelected(true);
    ScrollIntoView(Value);
  }
  // OnChange may delete the list, so live decides whether the bound data can still be pushed.
  const TvgLiveCheck live(this);
  if (OnChange) OnChange(this);
  if (live.Alive()) PushDataToBound();
}

void TvgListBox::SetData(const TvgVariant& Value) {
  // Values of other kinds are ignored. The clamp comes before the cast: 4294967297 becomes 1 <<
  // 30, where a plain cast would give 1 and select an item.
  if (const Int64* i = std::get_if<Int64>(&Value)) SetItemIndex(static_cast<int>(std::clamp<Int64>(*i, -1, 1 << 30)));
}

void TvgListBox::SetShowCheckboxes(bool Value) {
  if (Value == FShowCheckboxes) return;
  FShowCheckboxes = Value;
  // Items without a style are passed over; their StyleApplied builds the box later from
  // ShowCheckboxes.
  for (int i = 0; i < Count(); ++i)
    if (TvgListBoxItem* item = ItemByIndex(i); item && item->ResourceLink()) item->UpdateCheck(Value);
  Repaint();
}

bool TvgListBox::IsChecked(int Index) const {
  TvgListBoxItem* item = ItemByIndex(Index);
  return item && item->IsChecked();
}

bool TvgListBox::SetIsChecked(int Index, bool Value) {
  TvgListBoxItem* item = ItemByIndex(Index);
  if (!item) {
    LogIndex("SetIsChecked", Index, Count());
    return false;
  }
  item->SetIsChecked(Value);
  return true;
}

void TvgListBox::ItemCheckChanged(TvgListBoxItem* Item) {
  if (OnChangeCheck) OnChangeCheck(Item);
}

void TvgListBox::SetItemHeight(Single Value) {
  if (!std::isfinite(Value) || Value < 0 || Value == FItemHeight) return;
  FItemHeight = Value;
  // Going back to 0 leaves the present items at their last height and matters just for items
  // inserted later.
  if (Value > 0)
    for (int i = 0; i < Count(); ++i) ItemByIndex(i)->SetHeight(Value);
  ItemsChanged();
}

// ---- Layout and scrolling ----------------------------------------------------------------

TvgRect TvgListBox::ViewRect() {
  // The corners go through absolute coordinates, since the part may lie several parents deep in
  // the style.
  if (auto* c = vgStylePart<TvgVisualObject>(this, "content")) {
    const TvgPoint tl = AbsoluteToLocal(c->LocalToAbsolute({0, 0}));
    const TvgPoint br = AbsoluteToLocal(c->LocalToAbsolute({c->Width(), c->Height()}));
    return {tl.X, tl.Y, br.X, br.Y};
  }
  // Without that part, a list of 200 by 150 gives (1, 1) to (183, 149), which leaves the bar its
  // 16 units. The limits keep a tiny list from giving a negative size.
  return {1, 1, std::max<Single>(1, Width() - 17), std::max<Single>(1, Height() - 1)};
}

void TvgListBox::ItemsChanged() {
  FNeedLayout = true;
  // Within an update bracket or while loading the flag just stays set, and Realign, Loaded or the
  // next BeforePaint picks it up.
  if (Updating() == 0 && !Loading()) EnsureLayout();
}

void TvgListBox::EnsureLayout() {
  // Placing the bar and the items may call back into this list, and FInLayout stops a second
  // layout inside the first. FNeedLayout is cleared before the work, so a change reported
  // meanwhile sets it again and is not lost.
  if (!FNeedLayout || FInLayout || Destroying()) return;
  FInLayout = true;
  FNeedLayout = false;
  LayoutItems();
  FInLayout = false;
}

void TvgListBox::LayoutItems() {
  const int n = Count();
  // One entry more than there are items, so the bottom of item i is FTops[i + 1]. Three items of
  // 19 give 0, 19, 38, 57.
  FTops.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    TvgVisualObject* item = FHolder->Children(i)->Visual();
    FTops[static_cast<std::size_t>(i) + 1] = FTops[static_cast<std::size_t>(i)] + (item ? item->Height() : 0);
  }
  FTotal = FTops.back();
  // Every item is hidden until it comes into view.
  for (int i = 0; i < n; ++i)
    if (TvgVisualObject* item = FHolder->Children(i)->Visual(); item && item->Visible()) item->SetVisible(false);
  // Emptied to match the hidden items, since the old range holds indices from before the change.
  FFirst = 0;
  FLast = -1;
  // Runs before ShowRange, which needs the offset already fitted to the new total.
  PlaceParts();
  ShowRange();
}

void TvgListBox::ShowRange() {
  const int n = Count();
  if (static_cast<int>(FTops.size()) != n + 1) return;  // laid out on the next paint
  const TvgRect view = ViewRect();
  const Single w = vgRectWidthOf(view), viewH = vgRectHeightOf(view);
  // The items that touch the view: from the last starting at or above the
  // offset to the last starting above its bottom.
  int first = static_cast<int>(std::upper_bound(FTops.begin(), FTops.end() - 1, FOffset) - FTops.begin()) - 1;
  // The end entry is left out of both searches. With tops 0, 19, 38, 57, offset 20 and a view of
  // 40, first is 1 (top 19) and last is 3 (57 is above 60). An item starting exactly at the bottom
  // stays out.
  int last = static_cast<int>(std::lower_bound(FTops.begin(), FTops.end() - 1, FOffset + viewH) - FTops.begin()) - 1;
  // In an empty list both searches give -1, so first becomes 0 and last stays -1: the empty range.
  first = std::max(first, 0);
  last = std::min(last, n - 1);
  // Items outside the old range are hidden already, so walking that range is enough.
  for (int i = FFirst; i <= FLast && i < n; ++i)
    if (i < first || i > last) FHolder->Children(i)->Visual()->SetVisible(false);
  for (int i = first; i <= last; ++i) {
    TvgVisualObject* item = FHolder->Children(i)->Visual();
    // Scrolling moves the items, not the holder. The bounds are set before the item is shown, so
    // it does not appear at its old place.
    item->SetBounds(0, FTops[static_cast<std::size_t>(i)] - FOffset, w, item->Height());
    item->SetVisible(true);
  }
  FFirst = first;
  FLast = last;
}

void TvgListBox::PlaceParts() {
  const TvgRect view = ViewRect();
  const Single viewH = vgRectHeightOf(view);
  // Half a unit of slack keeps rounding from calling up the bar: 150.4 in a view of 150 still
  // fits.
  const bool need = FTotal > viewH + 0.5f;
  TvgRect bar{Width() - 16, 0, Width(), Height()};
  if (auto* part = vgStylePart<TvgVisualObject>(this, "vscrollbar")) {
    const TvgPoint tl = AbsoluteToLocal(part->LocalToAbsolute({0, 0}));
    const TvgPoint br = AbsoluteToLocal(part->LocalToAbsolute({part->Width(), part->Height()}));
    bar = {tl.X, tl.Y, br.X, br.Y};
  }
  FVBar->SetBounds(bar.Left, bar.Top, vgRectWidthOf(bar), vgRectHeightOf(bar));
  FVBar->SetVisible(need);
  FVBar->SetMax(std::max(FTotal, viewH));
  FVBar->SetViewportSize(viewH);
  FHolder->SetBounds(view.Left, view.Top, vgRectWidthOf(view), viewH);
  // Pulls back an offset that lies past the new end: items of 500 in a view of 148 allow 352 at
  // most.
  const Single keep = need ? std::min(FOffset, FTotal - viewH) : 0;
  FVBar->SetValue(keep);
  FOffset = keep;
}

void TvgListBox::ScrollTo(Single Y) {
  // Clamp would let NaN through into the offset.
  if (std::isnan(Y)) return;
  const Single viewH = vgRectHeightOf(ViewRect());
  Y = std::clamp<Single>(Y, 0, std::max<Single>(0, FTotal - viewH));
  // If this raises the bar's OnChange, the nested ScrollTo stores the offset and shows the range,
  // and the outer call then finds nothing left to do.
  FVBar->SetValue(Y);
  if (Y == FOffset) return;
  FOffset = Y;
  ShowRange();
}

void TvgListBox::ScrollIntoView(int Index) {
  TvgListBoxItem* item = ItemByIndex(Index);
  if (!item) return;
  // FTops is indexed below, so a pending layout is done now, even within an update bracket.
  EnsureLayout();
  const Single viewH = vgRectHeightOf(ViewRect());
  const Single top = FTops[static_cast<std::size_t>(Index)], bottom = FTops[static_cast<std::size_t>(Index) + 1];
  // Scrolls the least that brings the item in: one above lands at the top, one below at the
  // bottom. In a view of 100 at offset 0, an item from 114 to 133 gives offset 33.
  if (top < FOffset) ScrollTo(top);
  else if (bottom > FOffset + viewH) ScrollTo(bottom - viewH);
}

void TvgListBox::KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  const TvgLiveCheck live(this);
  TvgControl::KeyDown(Key, KeyChar, Shift);
  if (!live.Alive() || Count() == 0) return;
  const Single viewH = vgRectHeightOf(ViewRect());
  const Single rowH = FItemHeight > 0 ? FItemHeight : kDefaultItemHeight;
  // One row less than fits, so a row stays in sight from page to page: 148 / 19 gives 7 rows and a
  // page of 6.
  const int page = std::max(1, static_cast<int>(viewH / rowH) - 1);
  // With nothing selected this is -1: Down then gives 0, and Page Up falls below 0 and is clamped
  // to the first item.
  const int cur = FItemIndex;
  int next;
  switch (Key) {
    case 38: next = cur < 0 ? 0 : cur - 1; break;  // Up
    case 40: next = cur + 1; break;                 // Down
    case 36: next = 0; break;                       // Home
    case 35: next = Count() - 1; break;             // End
    case 33: next = cur - page; break;              // Page Up
    case 34: next = cur < 0 ? page : cur + page; break;  // Page Down
    default: return;
  }
  // Marks the key as used, even when the clamp leaves the selection where it was.
  Key = 0;
  SetItemIndex(std::clamp(next, 0, Count() - 1));
}

void TvgListBox::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  TvgControl::MouseWheel(Shift, WheelDelta, Handled);
  if (Handled || WheelDelta == 0 || !FVBar->Visible()) return;
  const Single rowH = FItemHeight > 0 ? FItemHeight : kDefaultItemHeight;
  // A notch is 120, and turning down is negative: -120 at row height 19 adds 57 to the offset.
  // Smaller deltas scroll in proportion.
  ScrollTo(FOffset - static_cast<Single>(WheelDelta) / 120 * kWheelItems * rowH);
  Handled = true;
}

void TvgListBox::BeforePaint() {
  TvgControl::BeforePaint();
  EnsureLayout();
}

void TvgListBox::Realign() {
  TvgControl::Realign();
  // The constructor sets the size before it makes the holder, so FHolder can still be null here.
  if (Updating() > 0 || Loading() || !FHolder) return;
  FNeedLayout = true;
  EnsureLayout();
}

void TvgListBox::StyleApplied() {
  TvgControl::StyleApplied();
  // The style's parts decide the view and the bar's place, so a new style needs a new layout.
  FNeedLayout = true;
  EnsureLayout();
}

void TvgListBox::Loaded() {
  TvgControl::Loaded();
  FNeedLayout = true;
  EnsureLayout();
}

// ---- Check list --------------------------------------------------------------------------

TvgCheckListBox4::TvgCheckListBox4(TComponent* AOwner)
    : TvgListBox(AOwner), FItemStrings(std::make_unique<TvgWideStringList>()), FFont(std::make_unique<TvgFont>()) {
  FFont->SetSize(11);
  FFont->SetFamily("Tahoma");
  SetShowCheckboxes(true);
  FItemStrings->OnChange = [this](TPersistent*) { ItemStringsChanged(); };
}

// The handler holds this list, so it is taken off before the members are destroyed.
TvgCheckListBox4::~TvgCheckListBox4() { FItemStrings->OnChange = nullptr; }

void TvgCheckListBox4::SetFont(const TvgFont* Value) {
  // Copied into the list's own font; handing it that same font does nothing.
  if (Value && Value != FFont.get()) FFont->Assign(Value);
}

void TvgCheckListBox4::AfterPaint() {
  TvgListBox::AfterPaint();
  TvgCanvas* cv = Canvas();
  if (!InDesign() || !cv) return;
  // Painting the list and its children may have left another matrix on the canvas.
  cv->SetMatrix(GetAbsoluteMatrix());
  vgDrawDesignFrame(*cv, LocalRect());
}

void TvgCheckListBox4::ItemStringsChanged() {
  // Any change of the strings rebuilds the whole list, so the selection, the check marks and the
  // items' integers are lost. The bracket holds the layout back until all strings are added.
  BeginUpdate();
  Clear();
  for (int i = 0; i < FItemStrings->Count(); ++i) Add(FItemStrings->Strings(i));
  EndUpdate();
}
