#include "uIconNoteForm.h"

TIconNoteForm::TIconNoteForm(plat::Form* Owner)
    : TRoomPartForm("TIconNoteForm", Owner, u"图标说明", 360, 240) {}
