/*
 * Hides the window at once and keeps it off the taskbar.
 */
#include "uLocalVideoForm.h"

TLocalVideoForm::TLocalVideoForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  Hide();
  GetWindow().SetTitle(u"LocalVideo");
  GetWindow().SetTaskbarEntry(false);
}
