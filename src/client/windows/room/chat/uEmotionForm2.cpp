/*
 * Fixes the picker's title and size and notes each LoadEmotions request.
 */
#include "uEmotionForm2.h"

TEmotionForm2::TEmotionForm2(plat::Form* Owner)
    : TRoomPartForm("TEmotionForm2", Owner, u"表情", 360, 240) {}

void TEmotionForm2::LoadEmotions() { Note("LoadEmotions"); }
