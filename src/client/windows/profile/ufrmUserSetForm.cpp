/*
 * Treats the boxes as an editable view of one raw profile record. SetUserInfo copies the record
 * into FRecord and fills the boxes; Save writes the boxes into the same bytes and sends the whole
 * record, so fields it does not write, such as the user id and online time, go back as received. A
 * chosen face takes another path: CheckFace puts it into FRecord at once, but it is sent only by a
 * later Save. SetUserInfo belongs before Save, because FRecord starts zero-filled.
 */
#include "ufrmUserSetForm.h"

#include <algorithm>
#include <climits>

#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDialogPlace.h"
#include "uHallNetMng.h"
#include "uPollex3_Intf.h"
#include "uUserMng.h"
#include "ufrmFaceSelForm.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_textbox.h"
#include "vg_v4.h"
#include "window.h"

namespace {

// Entries that came from the record and are on neither list carry this
// number: while one is selected the record's bytes stay as received.
constexpr std::intptr_t kFromRecord = -1;

UnicodeString FacePicture(int Face) { return u"face\\" + plat::U(std::to_string(Face)) + u"_2.png"; }

// Selects the entry of that text, or adds it as received and selects it.
void SelectOrKeep(TSkinCombo& Combo, const UnicodeString& Text) {
  // An empty text that is not on the list adds nothing and leaves the index at -1, which PutChoice
  // later takes as no change.
  int i = Combo.IndexOf(Text);
  if (i < 0 && !Text.empty()) {
    Combo.Add(Text, kFromRecord);
    i = Combo.Count() - 1;
  }
  Combo.SetItemIndex(i);
}

void PutChoice(std::span<Byte, profile::kRecordSize> Rec, profile::TField F, const TSkinCombo& Combo) {
  const int i = Combo.ItemIndex();
  if (i < 0 || Combo.Object(i) == kFromRecord) return;  // kept as received
  profile::PutStr(Rec, F, Combo.Item(i));
}

}  // namespace

// HallNet is held by reference and must outlive the window. Groups may be null; CheckFace then
// ignores every choice.
TfrmUserSetForm::TfrmUserSetForm(plat::Form* Owner, THallNetMng& HallNet, const TUserGroupMng* Groups)
    : FHallNet(HallNet), FGroups(Groups) {
  SetOwnerForm(Owner);
  FSkin = std::make_unique<TUserSetFormSkinMng>(nullptr);
  FSkin->LoadUserSetSkin(*this);
  TUserSetFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Close(); };
  s.B_OK->OnClick = [this](TvgObject*) { Save(); };
  s.ShowPage(0);
  s.E_NickName->SetMaxLength(kNickNameMax);
  s.E_UserID->SetReadOnly(true);
  // The telephone goes out as 8-bit text: the box keeps ASCII only.
  s.E_Tel->SetMaxLength(static_cast<int>(profile::kTel.Max));
  // The text is set only when filtering changed it. Should SetText raise OnChange again, the
  // second pass finds nothing to remove and the recursion ends.
  s.E_Tel->OnChange = [this](TvgObject*) {
    TvgTextBox& tel = *FSkin->E_Tel;
    const UnicodeString ascii = profile::AsciiOnly(tel.Text());
    if (ascii != tel.Text()) tel.SetText(ascii);
  };
  for (TvgTextBox* p : {s.E_OldPass, s.E_NewPass, s.E_NewPass2}) p->SetPassword(true);
  s.C_Sex->Clear();
  // The order is part of the data format: SetUserInfo uses the record's sex byte as the list
  // index, and Save writes the index back as the byte.
  s.C_Sex->Add(profile::kSexNames[0], 0);
  s.C_Sex->Add(profile::kSexNames[1], 1);
  s.C_Sex->SetEnabled(true);
  s.C_Country->Clear();
  s.C_Country->Add(profile::kCountryName, 0);
  s.C_Country->SetItemIndex(0);
  if (s.L_ChangeHD) s.L_ChangeHD->OnClick = [this](TvgObject*) { ChooseFace(); };
  s.C_Province->Clear();
  // Each entry carries its province number, which ProvinceChange hands to LoadCities. The change
  // handler is attached after the list is filled, so filling it loads no cities.
  for (const profile::TPlace& p : profile::LoadPlaces(profile::kProvinceFile)) s.C_Province->Add(p.Name, p.ColID);
  s.C_Province->OnChange = [this] { ProvinceChange(); };
  GetWindow().SetTitle(u"个人资料");
  GetWindow().SetTopMost(true);
  CentreOnScreen(*this);
}

TfrmUserSetForm::~TfrmUserSetForm() {
  // The picker goes first because its callback points at this window and uses the skin released
  // below.
  FFaceSel.reset();
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmUserSetForm::LoadCities(Integer ProvinceID) {
  TSkinCombo& city = *FSkin->C_City;
  city.Clear();
  // The city file is read on first need and kept for later province changes; an empty result is
  // tried again on the next call.
  if (FCities.empty()) FCities = profile::LoadPlaces(profile::kCityFile);
  // In the city list ColID holds the number of the province a city belongs to, so one province's
  // cities all share it.
  for (const profile::TPlace& c : FCities)
    if (c.ColID == ProvinceID) city.Add(c.Name, c.ColID);
  city.SetItemIndex(city.Count() > 0 ? 0 : -1);
}

// INT32_MIN stands for no province: when no city matches it, LoadCities leaves an empty list with
// index -1.
void TfrmUserSetForm::ProvinceChange() {
  const TSkinCombo& prov = *FSkin->C_Province;
  const int i = prov.ItemIndex();
  // A province kept as received has no cities on the list.
  LoadCities(i < 0 || prov.Object(i) == kFromRecord ? INT32_MIN : static_cast<Integer>(prov.Object(i)));
}

void TfrmUserSetForm::SetUserInfo(std::span<const Byte, profile::kRecordSize> Record) {
  using namespace profile;
  std::copy(Record.begin(), Record.end(), FRecord.begin());
  TUserSetFormSkinMng& s = *FSkin;
  s.E_UserID->SetText(plat::U(std::to_string(dbconfig::GetU32(Record, kUserIdAt))));
  s.E_NickName->SetText(GetStr(Record, kNickName));
  if (s.img_HD) s.img_HD->Setv4ResName(FacePicture(dbconfig::GetU16(Record, kFaceAt)));
  // A byte of 2 or more selects nothing, and Save then leaves that byte untouched.
  const Byte sex = Record[kSexAt];
  s.C_Sex->SetItemIndex(sex < 2 ? sex : -1);
  s.C_Country->SetItemIndex(0);
  // The province, then its cities (a change of the list loads them), then
  // the city; either one missing from the lists is kept as received.
  const UnicodeString city = GetStr(Record, kCity);
  SelectOrKeep(*s.C_Province, GetStr(Record, kProvince));
  // Called directly so that the cities are loaded whether or not selecting the province raised
  // OnChange. It clears the city list, so the received city can only be selected afterwards.
  ProvinceChange();
  SelectOrKeep(*s.C_City, city);
  s.E_Age->SetText(plat::U(std::to_string(static_cast<Integer>(dbconfig::GetU32(Record, kAgeAt)))));
  // Limited before the cast to a signed number: 3000000000 is shown as 2147483647 seconds' worth
  // of input rather than turning negative.
  const Cardinal online = dbconfig::GetU32(Record, kOnlineAt);
  if (s.L_OnlineTime)
    s.L_OnlineTime->SetText(sFunc.FormatDuration(static_cast<Integer>(std::min<Cardinal>(online, INT32_MAX))));
  s.E_Memo->SetText(GetStr(Record, kMemo));
  s.E_RealName->SetText(GetStr(Record, kRealName));
  s.E_PostCode->SetText(GetStr(Record, kPostCode));
  s.E_Tel->SetText(GetStr(Record, kTel));
  s.E_Addr->SetText(GetStr(Record, kAddr));
  s.E_HomePage->SetText(GetStr(Record, kHomePage));
  s.E_Moblie->SetText(u"");
  const std::array<TvgRadioButton*, 3> vis{s.R_0, s.R_1, s.R_2};
  // All buttons are cleared first, so a visibility byte of 3 or more leaves none checked and Save
  // keeps the received value.
  for (TvgRadioButton* r : vis)
    if (r) r->SetIsChecked(false);
  const Byte v = Record[kVisibilityAt];
  if (v < 3 && vis[v]) vis[v]->SetIsChecked(true);
}

void TfrmUserSetForm::Save() {
  using namespace profile;
  TUserSetFormSkinMng& s = *FSkin;
  // The passwords are compared before anything is written, so a mismatch leaves FRecord unchanged
  // and the window open. A missing check box counts as no password change.
  const bool change = s.C_ChangePass && s.C_ChangePass->IsChecked();
  if (change && s.E_NewPass->Text() != s.E_NewPass2->Text()) {
    sFunc.ShowInfoBox(u"密码不匹配");
    return;
  }
  const std::span<Byte, kRecordSize> rec(FRecord);
  PutStr(rec, kNickName, s.E_NickName->Text());
  PutStr(rec, kMemo, s.E_Memo->Text());
  // The list has a single country, selected by SetUserInfo, so the record goes out with that name
  // whatever country it came with.
  const int country = s.C_Country->ItemIndex();
  if (country >= 0) PutStr(rec, kCountry, s.C_Country->Item(country));
  PutChoice(rec, kProvince, *s.C_Province);
  PutChoice(rec, kCity, *s.C_City);
  PutStr(rec, kAddr, s.E_Addr->Text());
  PutStr(rec, kPostCode, s.E_PostCode->Text());
  PutStr(rec, kRealName, s.E_RealName->Text());
  PutStr(rec, kHomePage, s.E_HomePage->Text());
  PutTel(rec, s.E_Tel->Text());
  if (s.C_Sex->ItemIndex() >= 0) rec[kSexAt] = static_cast<Byte>(s.C_Sex->ItemIndex());
  dbconfig::PutU32(rec, kAgeAt, static_cast<Cardinal>(AgeOf(s.E_Age->Text())));
  const std::array<TvgRadioButton*, 3> vis{s.R_0, s.R_1, s.R_2};
  for (Byte i = 0; i < 3; ++i)
    if (vis[i] && vis[i]->IsChecked()) rec[kVisibilityAt] = i;
  FHallNet.SendSaveUserInfo(FRecord.data(), static_cast<Integer>(FRecord.size()), change, s.E_OldPass->Text(),
                            s.E_NewPass->Text());
  Close();
}

void TfrmUserSetForm::ChooseFace() {
  // The picker is kept between uses, so its cells are built only once per window.
  if (!FFaceSel) FFaceSel = std::make_unique<TfrmFaceSelForm>(this);
  TvgVisualObject* link = FSkin->L_ChangeHD;
  int x = 0, y = 0;
  // Centres the picker on the link's left edge: with the link at 400 and a picker 300 wide, x is
  // 250. Without a link it opens at the window's client origin.
  if (link) {
    const TvgRect r = link->AbsoluteRect();
    x = static_cast<int>(r.Left) - FFaceSel->Width() / 2;
    y = static_cast<int>(r.Top) + 10;
  }
  ClientToScreen(x, y);
  FFaceSel->SetBounds(x, y, FFaceSel->Width(), FFaceSel->Height());
  // The lambda captures nothing, which lets it convert to the plain function pointer the picker
  // takes; the window travels as Owner instead.
  FFaceSel->SetOnSelect(
      [](void* Owner, TfrmFaceSelForm*, int Face) { static_cast<TfrmUserSetForm*>(Owner)->CheckFace(Face); }, this);
  FFaceSel->Show();
}

void TfrmUserSetForm::CheckFace(int FaceNumber) {
  // Without the groups, the own user or a matching group the level cannot be judged, and the
  // choice is dropped without a message.
  if (!FGroups || !Common) return;
  TUserGroupInfo group;
  if (!FGroups->GetGroup(TRoomUserInfo::Read(Common->MyUser).UserType, group)) return;
  // The thousands of a face number act as its rank. Level 0 allows numbers up to 2000, so 1256
  // passes and 2001 is refused; level 1 allows up to 3000, and noble faces from 4001 need level 3.
  if ((group.FaceLevel + 2) * 1000 < FaceNumber) {
    sFunc.ShowInfoBox(u"您的等级不够，不能使用该头像");
    return;
  }
  if (FSkin->img_HD) FSkin->img_HD->Setv4ResName(FacePicture(FaceNumber));
  dbconfig::PutU16(std::span<Byte>(FRecord), profile::kFaceAt, static_cast<Word>(FaceNumber));
}
