// The own profile window: the user edits the profile the hall server sent
// (10105), changes the password and chooses a face; B_OK sends the profile
// back (10107) through the hall's client and closes the window. The answer
// comes to the hall window.
//
// The hall makes a new window for every profile answer, gives it its hall
// client (not owned) and its user groups (for the face levels), fills it
// with SetUserInfo and shows it. The window owns its skin binder and the
// face picker, made on first use. Closing hides it; its maker frees it.
// GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"
#include "uProfileRecord.h"
#include "uUserSetFormSkinMng.h"

class THallNetMng;
class TUserGroupMng;
class TfrmFaceSelForm;

class TfrmUserSetForm : public plat::Form {
 public:
  static constexpr int kNickNameMax = 10;  // characters the box takes

  // FormCreate; throws ESkinError when the skin cannot be used.
  TfrmUserSetForm(plat::Form* Owner, THallNetMng& HallNet, const TUserGroupMng* Groups);
  ~TfrmUserSetForm() override;

  void SetUserInfo(std::span<const Byte, profile::kRecordSize> Record);
  // B_OK: checks the new password, writes the boxes into the record,
  // sends it and closes; a mismatch is told and nothing is sent.
  void Save();
  // L_ChangeHD: the face picker under the link.
  void ChooseFace();
  // The picker's choice: taken when the own user group's face level
  // allows it, else refused with a message.
  void CheckFace(int FaceNumber);
  // A change of C_Province: its cities, the first selected.
  void ProvinceChange();

  const profile::TRecord& Record() const { return FRecord; }
  TUserSetFormSkinMng& Skin() { return *FSkin; }
  TfrmFaceSelForm* FaceSel() const { return FFaceSel.get(); }

 private:
  void LoadCities(Integer ProvinceID);

  std::unique_ptr<TUserSetFormSkinMng> FSkin;
  THallNetMng& FHallNet;
  const TUserGroupMng* FGroups;
  profile::TRecord FRecord{};
  std::unique_ptr<TfrmFaceSelForm> FFaceSel;
  std::vector<profile::TPlace> FCities;
};
