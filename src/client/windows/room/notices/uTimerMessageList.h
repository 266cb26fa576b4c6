// The work both timed-broadcast list windows share, over their report list:
// the three columns, the rows from a received block, Add (at most four),
// Edit and Delete through the window's modal item editor, and the block OK
// sends. The rows are kept here and shown in the list whole after every
// change. GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "uTimerMessages.h"

namespace plat {
class NativeListView;
}

class TTimerMessageList {
 public:
  // The item editor, modal: starts with Item, true when confirmed (Item
  // then holds what was entered).
  using TEditor = std::function<bool(TTimerMessageItem& Item)>;

  TTimerMessageList(plat::NativeListView* List, TEditor Editor);
  // The columns "标题", "间隔", "内容" with these widths.
  void SetColumns(int Title, int Interval, int Text);

  // Every row from a received block.
  void SetMessages(std::span<const Byte, TTimerMessages::kBlockSize> Block);
  void SetItems(std::vector<TTimerMessageItem> Items);
  const std::vector<TTimerMessageItem>& Items() const { return FItems; }

  // Four rows already: the box "定时广播已超过上限", no editor. Otherwise the
  // editor with its start values; on OK a new row.
  void Add();
  // The selected row in the editor; on OK the row takes the new values.
  void Edit();
  void Delete();
  // The block OK sends.
  TTimerMessages::Block BuildBlock() const { return TTimerMessages::Build(FItems); }

  // The editor's start values for a new broadcast.
  static TTimerMessageItem NewItem();

 private:
  int Selected() const;
  void Show(int Select);

  plat::NativeListView* FList;
  TEditor FEditor;
  std::vector<TTimerMessageItem> FItems;
};
