/*
 * Keeps the broadcasts in FItems and refills the list view from it after each change. Row numbers
 * in the view and in FItems therefore match, which lets Selected index the vector. Add and Edit
 * give the editor a copy and store it once confirmed, so a cancelled edit leaves the rows as they
 * were.
 */
#include "uTimerMessageList.h"

#include "stdctls.h"
#include "uQuillet_Intf.h"

TTimerMessageList::TTimerMessageList(plat::NativeListView* List, TEditor Editor)
    : FList(List), FEditor(std::move(Editor)) {}

void TTimerMessageList::SetColumns(int Title, int Interval, int Text) {
  if (FList) FList->SetColumns({{u"标题", Title}, {u"间隔", Interval}, {u"内容", Text}});
}

void TTimerMessageList::SetMessages(std::span<const Byte, TTimerMessages::kBlockSize> Block) {
  SetItems(TTimerMessages::Read(Block));
}

void TTimerMessageList::SetItems(std::vector<TTimerMessageItem> Items) {
  FItems = std::move(Items);
  Show(-1);
}

TTimerMessageItem TTimerMessageList::NewItem() { return {u"标题", u"10", u"请输入内容"}; }

// Gives -1 without a view, without a selection or for an index past the rows, so callers need just
// one test.
int TTimerMessageList::Selected() const {
  const int i = FList ? FList->ItemIndex() : -1;
  return i >= 0 && i < static_cast<int>(FItems.size()) ? i : -1;
}

void TTimerMessageList::Show(int Select) {
  if (!FList) return;
  std::vector<plat::NativeListView::Item> rows;
  rows.reserve(FItems.size());
  for (const TTimerMessageItem& it : FItems) rows.push_back({it.Title, {it.Interval, it.Text}});
  FList->SetItems(std::move(rows));
  if (Select >= 0) FList->SetItemIndex(Select);
}

void TTimerMessageList::Add() {
  // A received block can bring five rows, one above this limit: Add then refuses until two are
  // deleted.
  if (FItems.size() >= TTimerMessages::kMaxItems) {
    v4Func.ShowMessageBox(u"定时广播已超过上限");
    return;
  }
  TTimerMessageItem it = NewItem();
  if (!FEditor || !FEditor(it)) return;
  FItems.push_back(std::move(it));
  Show(static_cast<int>(FItems.size()) - 1);
}

void TTimerMessageList::Edit() {
  const int i = Selected();
  if (i < 0) return;
  TTimerMessageItem it = FItems[static_cast<std::size_t>(i)];
  if (!FEditor || !FEditor(it)) return;
  FItems[static_cast<std::size_t>(i)] = std::move(it);
  Show(i);
}

void TTimerMessageList::Delete() {
  const int i = Selected();
  if (i < 0) return;
  FItems.erase(FItems.begin() + i);
  Show(-1);
}
