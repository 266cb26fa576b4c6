// The banker seat of the table: the apply/leave button with its throttle,
// the four visible rows of the queue and their scrolling, and the banker
// messages 22, 24, 25, 26 and 27.
#include <algorithm>

#include "clock.h"
#include "text.h"
#include "uHornText.h"
#include "uMainForm.h"
#include "vg_classes.h"

using horntext::GeneralText;
using horntext::HtmlFromAnsi;
using horntext::SetObjText;

namespace {

constexpr const char16_t* kMakerPic = u"rilex\\skin\\niuniu\\b_maker.png";
constexpr const char16_t* kBusyPic = u"rilex\\skin\\niuniu\\b_busy.png";
constexpr Integer kRows = 4;
// The new banker's picture rises this far while it fades.
constexpr int kBankerRise = 50;

// A null object is skipped, so callers need no check of their own for this setter.
void SetInt(TvgVisualObject* o, const char* Prop, Integer v) {
  if (o) (void)vgSetPropValue(*o, Prop, TvgValue::OfInt(v));
}

}  // namespace

// Sets the flag and the picture together, because B_UpDownClick picks its request from the flag
// alone: true sends the apply request, false the leave request.
void TfrmMainForm::SetBankerButton(bool Apply) {
  _BankerChange = Apply;
  (void)vgSetPropValue(*_skinMng->B_UpDown, "v4ResName", TvgValue::OfString(Apply ? kMakerPic : kBusyPic));
}

void TfrmMainForm::ClearBankerLabels() {
  TGameSkinMng& s = *_skinMng;
  SetObjText(s.L_BankerName, u"0");
  SetObjText(s.L_BankerMoney, u"0");
  SetObjText(s.L_BankerScore, u"0");
  SetObjText(s.L_Index, u"");
}

void TfrmMainForm::ClearBankerRows() {
  for (Integer r = 0; r < kRows; ++r) {
    SetObjText(_BankerListVg.BankerName[static_cast<std::size_t>(r)], u"");
    SetObjText(_BankerListVg.BankerMoney[static_cast<std::size_t>(r)], u"");
  }
  SetObjText(_skinMng->L_List, u"");
}

// Last is the queue index shown in the bottom row, so Last = 5 puts entries 2 to 5 in rows 0 to 3.
// Top also writes the user's own place, counted from 1.
void TfrmMainForm::DrawBankerRows(Integer Last, bool Top) {
  ClearBankerRows();
  const auto n = static_cast<Integer>(_BankerList.size());
  for (Integer r = 0; r < kRows; ++r) {
    const Integer e = Last - (kRows - 1) + r;
    // With two entries and Last = 3, rows 0 and 1 are filled and rows 2 and 3 stay blank from the
    // clearing above.
    if (e < 0 || e >= n) continue;
    const TBankerInfo& b = _BankerList[static_cast<std::size_t>(e)];
    SetObjText(_BankerListVg.BankerName[static_cast<std::size_t>(r)], plat::FromAnsi(b.NickName));
    SetObjText(_BankerListVg.BankerMoney[static_cast<std::size_t>(r)], GeneralText(b.BankerMoney));
  }
  if (!Top) return;
  for (Integer e = 0; e < n; ++e)
    if (UserID() != 0 && _BankerList[static_cast<std::size_t>(e)].UserID == UserID()) {
      SetObjText(_skinMng->L_List, horntext::IntText(e + 1));
      break;
    }
}

// ----- Buttons -------------------------------------------------------------------------------

void TfrmMainForm::B_UpDownClick() {
  const std::uint64_t now = plat::GetTickCount64();
  // The flag lets the first press through whatever the tick count is, as _Time is still 0 then. A
  // refused press leaves _Time alone: after one accepted at 10000, a press at 12000 is refused and
  // one at 13000 goes through.
  if (FBankerPressed && now - _Time < kBankerThrottleMs) {
    DoSystemChat(u"操作太频繁，稍后重试", false);
    return;
  }
  FBankerPressed = true;
  _Time = now;
  // The button keeps its state here; it turns only when DoBankerGet or DoBankerCancel receives a
  // successful answer.
  if (_BankerChange) FNetMng->SendBankerGet();
  else FNetMng->SendBankerCancel();
}

void TfrmMainForm::B_UpClick() {
  TGameSkinMng& s = *_skinMng;
  // _BankerPos is the index in the bottom row. At 3 the rows already start with entry 0, so the
  // press only disables the button.
  if (_BankerPos <= kRows - 1) {
    s.B_Up->SetEnabled(false);
    return;
  }
  --_BankerPos;
  DrawBankerRows(_BankerPos, false);
  s.B_Down->SetEnabled(true);
}

void TfrmMainForm::B_DownClick() {
  TGameSkinMng& s = *_skinMng;
  const auto n = static_cast<Integer>(_BankerList.size());
  // With six entries the position goes from 3 to 4 to 5; the next press finds 6 < 6 false and
  // disables the button.
  if (n > kRows && _BankerPos + 1 < n) {
    ++_BankerPos;
    DrawBankerRows(_BankerPos, false);
    s.B_Up->SetEnabled(true);
  } else {
    s.B_Down->SetEnabled(false);
  }
}

// ----- Messages ------------------------------------------------------------------------------

void TfrmMainForm::DoBankerGet(const TBankerGetAns& A) {
  if (A.UserID != UserID()) return;
  switch (A.Result) {
    case 0:
      DoSystemChat(u"上庄成功！", false);
      SetBankerButton(false);
      break;
    case 2:
      DoSystemChat(u"上庄失败,金币不足", true);
      break;
    case 3:
      DoSystemChat(u"上庄失败,上庄列表已满", true);
      break;
    default:
      break;
  }
}

void TfrmMainForm::DoBankerCancel(const TBankerCancelAns& A) {
  if (A.UserID != UserID()) return;
  switch (A.Result) {
    case 0:
      DoSystemChat(u"下庄成功", false);
      SetBankerButton(true);
      break;
    case 1:
      DoSystemChat(u"下庄成功，换庄时下庄", false);
      // The seat is kept until the banker changes, so the button is locked meanwhile; DoNewBanker
      // enables it again once the seat passes to another id.
      _skinMng->B_UpDown->SetEnabled(false);
      SetBankerButton(true);
      break;
    case 2:
      DoSystemChat(u"庄家不存在，下庄失败", false);
      break;
    default:
      break;
  }
}

void TfrmMainForm::DoBankerList(const TBankerListAns& A) {
  // The count comes from the wire; a negative one would make an invalid range for the copy below.
  const Integer n = std::clamp<Integer>(A.Count, 0, bull::kListMax);
  _BankerList.assign(A.List.begin(), A.List.begin() + n);
  // The view starts again at the top of the new queue.
  _BankerPos = kRows - 1;
  DrawBankerRows(_BankerPos, true);
}

void TfrmMainForm::DoBankerForce(const TBankerForceAns& A) {
  // The notice is HTML, so the nickname is escaped first.
  DoSystemChat(u"[<u>" + HtmlFromAnsi(FUserMng->GetNickName(A.UserID)) + u"</u>]金币少于" +
                   horntext::Fixed12(_Deskinfo.BankerMinMoney) + u" 强制换庄",
               true);
}

void TfrmMainForm::DoNewBanker(const TNewBankerAns& A) {
  static constexpr const char16_t* kGreetings[3] = {u"掌声欢迎", u"让我们给他点颜色看看", u"大家尽情游戏吧"};
  TGameSkinMng& s = *_skinMng;
  const Cardinal own = UserID();
  // Must be read before the last line of this method overwrites the banker id.
  const bool wasOwn = own != 0 && _Deskinfo.BankerUserID == own;
  ClearBankerLabels();
  TvgVisualObject* pic = s.Img_BankerChange;
  if (pic) {
    SetInt(pic, "v4Index", 0);
    pic->SetOpacity(1);
    // An earlier run leaves the picture faded out at its end position, so opacity and start height
    // are set anew.
    pic->Position()->SetY(FBankerChangeTop + kBankerRise);
    pic->SetVisible(true);
    pic->BringToFront();
  }
  const int top = static_cast<int>(FBankerChangeTop);
  // Random can be replaced from outside; the clamp keeps the index inside the three greetings.
  const UnicodeString greeting = kGreetings[std::clamp(Random(3), 0, 2)];
  if (A.UserID != 0 && A.UserID == own) {
    DoSystemChat(u"你已上庄", true);
    if (pic) {
      // Picture 0 stands for 1.5 s, then picture 2 until the rise and fade begin at 2.5 s.
      pic->Animate2_SetIntProp("v4Index", 2, 0.01f, 1.5f);
      pic->Animate2_FadeoutAndMoveY(top + kBankerRise, top, 1.5f, 2.5f);
    }
    SetObjText(s.L_List, u"");
  } else if (A.UserID != 0) {
    DoSystemChat(u"[" + HtmlFromAnsi(A.NickName) + u"]上庄了," + greeting, true);
    if (pic) pic->Animate2_FadeoutAndMoveY(top + kBankerRise, top, 1.5f, 1.0f);
  } else if (pic) {
    pic->Animate2_SetIntProp("v4Index", 1, 0.01f, 1.5f);
    pic->Animate2_FadeoutAndMoveY(top + kBankerRise, top, 1.5f, 2.5f);
  }
  // Also covers a user who lost the seat without asking to leave: the button still showed leave
  // and must offer applying again.
  if (wasOwn && A.UserID != own) {
    s.B_UpDown->SetEnabled(true);
    SetBankerButton(true);
  }
  SetObjText(s.L_BankerName, plat::FromAnsi(A.NickName));
  SetObjText(s.L_BankerMoney, GeneralText(A.BankerMoney));
  SetObjText(s.L_Index, u"1");
  // DoBankerOpen and ApplyOpenList compare against this id to decide whose score and coins reach
  // the banker's labels.
  _Deskinfo.BankerUserID = A.UserID;
}
