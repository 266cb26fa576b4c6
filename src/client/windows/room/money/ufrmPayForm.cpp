#include "ufrmPayForm.h"

#include <algorithm>
#include <string>

#include "uDbConfig.h"

TfrmPayForm::TfrmPayForm(plat::Form* Owner) : TRoomPartForm("TfrmPayForm", Owner, u"领工资", 488, 281) {}

void TfrmPayForm::Fill(std::span<const Byte, kOfferSize> Data) {
  std::copy(Data.begin(), Data.end(), FOffer.begin());
  // The state at the end: 1 when the wage was already collected.
  Note("Fill " + std::to_string(dbconfig::GetU32(Data, 41)));
}
