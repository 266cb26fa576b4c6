#include "uLocalVideoForm.h"

TLocalVideoForm::TLocalVideoForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  GetWindow().SetTitle(u"LocalVideo");
  GetWindow().SetTaskbarEntry(false);
}
