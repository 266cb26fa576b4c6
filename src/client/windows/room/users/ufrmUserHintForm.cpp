/*
 * Copies one user's record from the room's user table into the card's labels and pictures, then
 * shows the card without activating it. ShowUser has to succeed before ShowCard, which shows
 * whatever the last fill left. Each show queues one delayed hide, and the background's enter and
 * leave events keep the flag that this hide reads.
 */
#include "ufrmUserHintForm.h"

#include <string>

#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDialogPlace.h"
#include "uQuillet_Intf.h"
#include "uUserMng.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "window.h"

namespace {

UnicodeString Num(long long v) { return plat::U(std::to_string(v)); }

}  // namespace

TfrmUserHintForm::TfrmUserHintForm(plat::Form* Owner, const TUserMng& Users, const TCarMng* Cars,
                                   std::function<void(Cardinal UserID)> AskProfile)
    : FUsers(Users), FCars(Cars), FAskProfile(std::move(AskProfile)) {
  SetOwnerForm(Owner);
  FSkin = std::make_unique<TUserHintFormSkinMng>(nullptr);
  FSkin->LoadUserHintSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  if (FSkin->L_Detail) FSkin->L_Detail->OnClick = [this](TvgObject*) { DetailClick(); };
  // The background fills the card: the pointer is on the card while it is
  // on the background or any object in front of it.
  FSkin->bg->OnMouseEnter = [this](TvgObject*) { FormMouseEnter(); };
  FSkin->bg->OnMouseLeave = [this](TvgObject*) { FormMouseLeave(); };
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
}

TfrmUserHintForm::~TfrmUserHintForm() {
  // The background is read through FSkin, so this must come before the binder is freed.
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

bool TfrmUserHintForm::ShowUser(Cardinal UserID) {
  TRoomUserInfo u;
  // The lookup comes before the first change, so an unknown id leaves the previous user's card
  // whole.
  if (!FUsers.GetUser(UserID, u)) return false;
  TUserHintFormSkinMng& s = *FSkin;
  if (s.L_NickName) s.L_NickName->SetText(plat::FromUtf8(plat::RepairUtf8(u.NickName.view())));
  if (s.L_UserID) s.L_UserID->SetText(Num(u.UserID));
  if (s.L_Grade) s.L_Grade->SetText(Num(u.Grade));
  if (s.I_Face) s.I_Face->Setv4ResName(u"FACE\\" + Num(u.HeaderIndex) + u"_2.PNG");
  // Integer division puts twenty grades on one picture: grade 45 with MngIconIndex 2 gives
  // icon\H2_2.PNG.
  if (s.I_Grade) s.I_Grade->Setv4ResName(u"icon\\H" + Num(u.Grade / 20) + u"_" + Num(u.MngIconIndex) + u".PNG");
  if (s.I_UserType) s.I_UserType->Setv4ResName(u"icon\\u_" + Num(u.UserType) + u".gif");
  const bool car = u.CarID != 0;
  // Car id 0 shows the fixed text and hides both pictures; a car without a car table gets an empty
  // name.
  if (s.L_Car) s.L_Car->SetText(car ? (FCars ? FCars->GetCarName(u.CarID) : UnicodeString()) : u"无");
  if (s.I_Car) {
    if (car) s.I_Car->Setv4ResName(u"car\\car" + Num(u.CarID) + u"_ico.png");
    s.I_Car->SetVisible(car);
  }
  if (s.I_Car_Big) {
    if (car) s.I_Car_Big->Setv4ResName(u"car\\car" + Num(u.CarID) + u".png");
    s.I_Car_Big->SetVisible(car);
  }
  return true;
}

void TfrmUserHintForm::ShowCard() {
  Show(plat::Activation::NoActivate);
  // Only the latest show counts: an earlier show's hiding must not take
  // the card away while the user list has just shown it again.
  FSkin->EventMng()->Clear();
  FSkin->EventMng()->AddEvent2(
      kHideAfterMs, this,
      [this](void*, Cardinal, Cardinal, const UnicodeString&, double) {
        // The flag is read once, when the delay ends. If the pointer is on the card then, it stays
        // up and no other hide is queued until the next ShowCard.
        if (!FMouseOver) Hide();
      },
      0, 0, UnicodeString(), 0.0);
}

void TfrmUserHintForm::DetailClick() {
  // The card keeps no user id of its own, so the request goes out for the user selected in Common
  // at the time of the click.
  if (FAskProfile && Common) FAskProfile(Common->SelUserID);
}
