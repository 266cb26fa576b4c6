// The small card over the room's user list: the pointed user's face,
// nickname, id, grade, group and car, and a link (L_Detail) that asks the
// room server for the user's whole profile. One card serves the whole run:
// the user list fills it (ShowUser), places and shows it; it hides itself
// 3000 ms after each show unless the pointer is on it at that moment.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "forms.h"
#include "types.h"
#include "uUserHintFormSkinMng.h"

class TUserMng;
class TCarMng;

class TfrmUserHintForm : public plat::Form {
 public:
  static constexpr Cardinal kHideAfterMs = 3000;

  // FormCreate; the card reads the room's user list and cars (not owned);
  // L_Detail calls AskProfile with the user selected in the room.
  // Throws ESkinError when the skin cannot be used.
  TfrmUserHintForm(plat::Form* Owner, const TUserMng& Users, const TCarMng* Cars,
                   std::function<void(Cardinal UserID)> AskProfile);
  ~TfrmUserHintForm() override;

  // Fills the card from the room user list; a user not on it changes
  // nothing (false).
  bool ShowUser(Cardinal UserID);
  // FormShow: the card's hiding is queued anew.
  void ShowCard();
  void FormMouseEnter() { FMouseOver = true; }
  void FormMouseLeave() { FMouseOver = false; }
  bool MouseOver() const { return FMouseOver; }
  void DetailClick();

  TUserHintFormSkinMng& Skin() { return *FSkin; }

 private:
  std::unique_ptr<TUserHintFormSkinMng> FSkin;
  const TUserMng& FUsers;
  const TCarMng* FCars;
  std::function<void(Cardinal)> FAskProfile;
  bool FMouseOver = false;
};
