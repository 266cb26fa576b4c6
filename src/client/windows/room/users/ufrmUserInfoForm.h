// Another user's profile, read only: the room window opens a new one for
// every profile record the room server sends (10105) and shows it. The
// window owns its skin binder and its copy of the record; closing hides
// it and the room window frees it. GUI thread only.
#pragma once

#include <memory>
#include <span>

#include "forms.h"
#include "types.h"
#include "uProfileRecord.h"
#include "uUserInfoFormSkinMng.h"

class TfrmUserInfoForm : public plat::Form {
 public:
  static constexpr std::size_t kRecordSize = profile::kRecordSize;
  // FormCreate; throws ESkinError when the skin cannot be used.
  explicit TfrmUserInfoForm(plat::Form* Owner);
  ~TfrmUserInfoForm() override;

  void SetUserInfo(std::span<const Byte, kRecordSize> Record);
  const profile::TRecord& Record() const { return FRecord; }
  TUserInfoFormSkinMng& Skin() { return *FSkin; }

 private:
  std::unique_ptr<TUserInfoFormSkinMng> FSkin;
  profile::TRecord FRecord{};
};
