// The quick-reply list: up to twenty short texts the room menus offer in
// their quick-reply menu. Add and Edit ask for a text with the one-line
// input dialog, Delete removes the selected one; OK keeps the first twenty
// in the session (TCommon.FastReply, of which the user settings keep
// nineteen), Close keeps nothing.
//
// Modal; made for one use by the room menus' "edit" item. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uFastReplyFormSkinMng.h"

class TCommon;

class TfrmFastReplyForm : public plat::Form {
 public:
  // Loads the skin (throws ESkinError when it cannot be used) and lists
  // the session's replies up to the first empty one.
  TfrmFastReplyForm(plat::Form* Owner, TCommon& Session);
  ~TfrmFastReplyForm() override;

  // Shows the list modally; true when OK kept the replies.
  static bool Execute(plat::Form* Owner, TCommon& Session);

  void B_AddClick();
  void B_EditClick();
  void B_DelClick();
  void B_OKClick();

  TFastReplyFormSkinMng& Skin() { return *FSkin; }

 private:
  // The input dialog starting with Text; true and the text when it was
  // confirmed with something in it (a blank reply would end the list).
  bool Ask(UnicodeString& Text);

  TCommon& FSession;
  std::unique_ptr<TFastReplyFormSkinMng> FSkin;
};
