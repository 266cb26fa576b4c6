// What the table's four skinned side windows (lottery tickets, lottery
// wins, bank deposit, bank withdraw) share: borderless, above the others,
// without a task-bar entry, owned by the table window, made once by the
// table and shown centred in it; closing only hides them. A press in the
// top 30 rows, except the rightmost 50, drags the window.
//
// GUI thread only.
#pragma once

#include "forms.h"
#include "types.h"

class TSkinMng;

class THornSideForm : public plat::Form {
 public:
  static constexpr int kDragRows = 30;
  static constexpr int kDragRightSpare = 50;

  // Hidden until shown; Width x Height until the skin sizes the window.
  THornSideForm(plat::Form& Owner, const UnicodeString& Caption, int Width, int Height);

  // Shows the window centred in its owner (half the size difference,
  // rounded) and activates it.
  void ShowCentred();
  // Places the window centred in its owner without showing it.
  void CentreInOwner();
  // Closing hides the window.
  void Close() override { Hide(); }

 protected:
  // Lets the window be dragged by presses on its skin.
  void DragBy(TSkinMng& Skin);
};
