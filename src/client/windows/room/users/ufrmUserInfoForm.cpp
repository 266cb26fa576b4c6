/*
 * Shows one profile record in a window whose inputs are locked. The constructor loads the skin,
 * disables the combos, makes the text boxes read-only and centres the window; SetUserInfo then
 * decodes the record by the offsets in the profile namespace. It may be called again, because each
 * combo is cleared before it is filled. E_Moblie is blanked whatever the record holds.
 */
#include "ufrmUserInfoForm.h"

#include <algorithm>
#include <climits>
#include <string>

#include "text.h"
#include "uDbConfig.h"
#include "uDialogPlace.h"
#include "uPollex3_Intf.h"
#include "vg_objects.h"
#include "vg_textbox.h"
#include "vg_v4.h"
#include "window.h"

TfrmUserInfoForm::TfrmUserInfoForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  FSkin = std::make_unique<TUserInfoFormSkinMng>(nullptr);
  FSkin->LoadUserInfoSkin(*this);
  TUserInfoFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Close(); };
  // The combos, the two buttons and bg are used unchecked, so a skin must supply them; the text
  // boxes, img_HD and L_OnlineTime may be null.
  for (TSkinCombo* c : {s.C_Sex, s.C_Country, s.C_Province, s.C_City}) c->SetEnabled(false);
  for (TvgTextBox* b : {s.E_UserID, s.E_NickName, s.E_Age, s.E_Memo, s.E_RealName, s.E_Moblie, s.E_PostCode, s.E_Tel,
                        s.E_Addr, s.E_HomePage})
    if (b) b->SetReadOnly(true);
  s.ShowPage(0);
  GetWindow().SetTitle(u"用户资料");
  GetWindow().SetTopMost(true);
  CentreOnScreen(*this);
}

TfrmUserInfoForm::~TfrmUserInfoForm() {
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmUserInfoForm::SetUserInfo(std::span<const Byte, kRecordSize> Record) {
  using namespace profile;
  // The copy serves Record(); the fields below are still read from the caller's span.
  std::copy(Record.begin(), Record.end(), FRecord.begin());
  TUserInfoFormSkinMng& s = *FSkin;
  auto set = [](TvgTextBox* b, const UnicodeString& t) {
    if (b) b->SetText(t);
  };
  set(s.E_UserID, plat::U(std::to_string(dbconfig::GetU32(Record, kUserIdAt))));
  set(s.E_NickName, GetStr(Record, kNickName));
  if (s.img_HD) s.img_HD->Setv4ResName(u"face\\" + plat::U(std::to_string(dbconfig::GetU16(Record, kFaceAt))) + u"_2.png");
  s.C_Sex->Clear();
  s.C_Sex->Add(kSexNames[0], 0);
  s.C_Sex->Add(kSexNames[1], 1);
  const Byte sex = Record[kSexAt];
  // Only 0 and 1 have a name in the list. Any other byte, such as 2, passes -1 instead of an index
  // past the end.
  s.C_Sex->SetItemIndex(sex < 2 ? sex : -1);
  s.C_Country->Clear();
  s.C_Country->Add(kCountryName, 0);
  s.C_Country->SetItemIndex(0);
  // The record's own text becomes the single item, so selecting index 0 shows it without a table
  // of provinces. The city works the same way.
  s.C_Province->Clear();
  s.C_Province->Add(GetStr(Record, kProvince), 0);
  s.C_Province->SetItemIndex(0);
  s.C_City->Clear();
  s.C_City->Add(GetStr(Record, kCity), 0);
  s.C_City->SetItemIndex(0);
  set(s.E_Age, plat::U(std::to_string(static_cast<Integer>(dbconfig::GetU32(Record, kAgeAt)))));
  // The stored value is unsigned, so it is capped before the cast: 3000000000 becomes 2147483647
  // and not a negative duration.
  if (s.L_OnlineTime)
    s.L_OnlineTime->SetText(
        sFunc.FormatDuration(static_cast<Integer>(std::min<Cardinal>(dbconfig::GetU32(Record, kOnlineAt), INT32_MAX))));
  set(s.E_Memo, GetStr(Record, kMemo));
  set(s.E_RealName, GetStr(Record, kRealName));
  set(s.E_PostCode, GetStr(Record, kPostCode));
  set(s.E_Tel, GetStr(Record, kTel));
  set(s.E_Addr, GetStr(Record, kAddr));
  set(s.E_HomePage, GetStr(Record, kHomePage));
  set(s.E_Moblie, u"");
}
