#include "ufrmUserInfoForm.h"

#include <algorithm>
#include <string>

#include "uDbConfig.h"

TfrmUserInfoForm::TfrmUserInfoForm(plat::Form* Owner)
    : TRoomPartForm("TfrmUserInfoForm", Owner, u"用户信息", 420, 360) {}

void TfrmUserInfoForm::SetUserInfo(std::span<const Byte, kRecordSize> Record) {
  std::copy(Record.begin(), Record.end(), FRecord.begin());
  Note("SetUserInfo " + std::to_string(dbconfig::GetU32(Record, 0)));
}
