/*
 * Binds the scenes of five small dialogs in one pattern: load the scene, then store pointers to
 * its named objects in public fields. LoadSkin has to come first, because the lookups search the
 * scene it loaded. The two input dialogs share LoadInput, and the memo dialog adds its own checks
 * on top.
 */
#include "uDialogSkinMng.h"

#include <string>

#include "vg_memo.h"
#include "vg_objects.h"
#include "vg_textbox.h"

void TQuitFormSkinMng::LoadQuitSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  PngPanel1 = FindObj("PngPanel1", false);
  Image40 = FindObj("Image40", false);
  Text0 = FindObj("Text0", false);
  B_Quit = FindObj("B_Quit", true);
  B_Tray = FindObj("B_Tray", true);
}

// The scene file is a parameter because kSkinFile is a static that each class hides with its own;
// code in this base would read the one-line dialog's file.
void TInputTextFormSkinMng::LoadInput(plat::Form& Form, const char* File) {
  LoadSkin(Form, File);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  // The dialog has nothing to ask without its text box.
  E_Input = dynamic_cast<TvgTextBox*>(FindObj("E_Input", true));
  // A missing box has already thrown in FindObj; this catches an E_Input of another class.
  if (!E_Input) throw ESkinError("E_Input 未找到");
  B_Cancel = FindObj("B_Cancel", true);
  B_OK = FindObj("B_OK", true);
  L_Caption = dynamic_cast<TvgText*>(FindObj("L_Caption", false));
  Image40 = FindObj("Image40", false);
  PngPanel1 = FindObj("PngPanel1", false);
  L_Hint = dynamic_cast<TvgText*>(FindObj("L_Hint", false));
}

void TInputMemoFormSkinMng::LoadMemoSkin(plat::Form& Form) {
  LoadInput(Form, kSkinFile);
  // Memo and E_Input point to the same object. A plain text box passes LoadInput but fails here.
  Memo = dynamic_cast<TvgMemo*>(E_Input);
  if (!Memo) throw ESkinError("E_Input 未找到");
  B_RoomLink = FindObj("B_RoomLink", true);
}

void TSkinFormSkinMng::LoadSkinFormSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  Text0 = FindObj("Text0", false);
  Image40 = FindObj("Image40", false);
  PngPanelW0 = FindObj("PngPanelW0", false);
  // Without this, a second load would append to pointers from the earlier scene.
  Themes.clear();
  for (int i = 0; i < kMaxThemes; ++i) {
    // Positions are not picture numbers after a gap: with p0, p2 and p3 present, Themes[1] is p2.
    if (TvgVisualObject* p = FindObj("p" + std::to_string(i), false)) Themes.push_back(p);
  }
}

void TUserAccountFormSkinMng::LoadAccountSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  PngPanel0 = FindObj("PngPanel0", false);
  B_Close = FindObj("B_Close", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  web = FindObj("web", true);
  Text0 = FindObj("Text0", false);
  Image40 = FindObj("Image40", false);
}
