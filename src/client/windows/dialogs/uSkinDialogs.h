// The client's dialog backend: the one-line and multi-line questions that
// TCommon.InputText and InputMemo ask go to the skinned input dialogs;
// message boxes, yes/no questions, the font and colour dialogs and the screen size go on to the backend
// that was in use before. When an input dialog's skin cannot be used, the
// question goes to that backend too (and a line is logged).
//
// The hidden frame installs one for the program's life. GUI thread only.
#pragma once

#include "dialogs.h"

class TSkinDialogs : public plat::DialogBackend {
 public:
  // Next is not owned and must outlive this backend.
  explicit TSkinDialogs(plat::DialogBackend& Next) : FNext(Next) {}

  plat::InputDialogResult ShowInput(const plat::InputDialogRequest& Request) override;
  void ShowMessage(const plat::MessageBoxRequest& Request) override { FNext.ShowMessage(Request); }
  bool AskYesNo(const plat::QuestionRequest& Request) override { return FNext.AskYesNo(Request); }
  Integer ScreenWidth() override { return FNext.ScreenWidth(); }
  bool ShowFont(plat::FontChoice& Font) override { return FNext.ShowFont(Font); }
  bool ShowColor(std::uint32_t& Color) override { return FNext.ShowColor(Color); }

 private:
  plat::DialogBackend& FNext;
};
