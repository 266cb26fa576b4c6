/*
 * Lets the user compose lottery tickets, sends them as one purchase and remembers the confirmed
 * ones. The ticket being picked lives in _Betting; choosing it copies it into _List and resets the
 * pick, and buying copies _List into one request. Confirmed tickets arrive separately through Add
 * and go to _ListHis, from which GetHis builds its text. The multiplier and the running totals are
 * held as text and parsed again whenever they are needed.
 */
#include "uBettingForm.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "text.h"
#include "uHornText.h"
#include "uNetMng.h"
#include "vg_buttons.h"
#include "vg_listbox.h"
#include "vg_statebutton.h"

using namespace horntext;

namespace {

// Un-presses a digit button, whatever kind of button the skin made it.
void Release(TvgVisualObject* o) {
  // A null pointer or another kind of object matches no branch and is left as it is.
  if (auto* r = dynamic_cast<TvgRadioButton*>(o)) {
    r->SetIsChecked(false);
  } else if (auto* c = dynamic_cast<TvgCheckBox*>(o)) {
    c->SetIsChecked(false);
  } else if (auto* b = dynamic_cast<TvgCustomButton*>(o)) {
    b->SetIsPressed(false);
  } else if (auto* p = dynamic_cast<TvgBitmapStateButton*>(o)) {
    p->SetIsPressed(false);
  }
}

// Presses a digit button and releases the others of its row: a row holds
// one choice also when the skin's buttons are no radio group.
void PressOnly(const std::array<TvgVisualObject*, TBettingSkinMng::kDigits>& Digits, int Tag) {
  // Tags run through the rows ten at a time: tag 17 is digit 7 of row 1, so buttons 10 to 19 are
  // visited and only 17 ends up pressed.
  const int row = Tag / 10;
  for (int d = 0; d < 10; ++d) {
    TvgVisualObject* o = Digits[row * 10 + d];
    if (row * 10 + d == Tag) {
      if (auto* r = dynamic_cast<TvgRadioButton*>(o)) r->SetIsChecked(true);
      else if (auto* c = dynamic_cast<TvgCheckBox*>(o)) c->SetIsChecked(true);
      else if (auto* b = dynamic_cast<TvgCustomButton*>(o)) b->SetIsPressed(true);
      else if (auto* p = dynamic_cast<TvgBitmapStateButton*>(o)) p->SetIsPressed(true);
    } else {
      Release(o);
    }
  }
}

void Enable(TvgVisualObject* o, bool On) {
  if (o) o->SetEnabled(On);
}

// Formats exactly one, three or four integers. Any other count lands in the default branch, which
// reads four values, so the list must match the format.
UnicodeString Line(const char* Format, std::initializer_list<int> Values) {
  char buf[256];
  const auto* v = Values.begin();
  switch (Values.size()) {
    case 1: std::snprintf(buf, sizeof buf, Format, v[0]); break;
    case 3: std::snprintf(buf, sizeof buf, Format, v[0], v[1], v[2]); break;
    default: std::snprintf(buf, sizeof buf, Format, v[0], v[1], v[2], v[3]); break;
  }
  return plat::FromUtf8(buf);
}

}  // namespace

TBettingForm::TBettingForm(plat::Form& Owner, TNetMng& Net, std::function<void(const UnicodeString&)> Notice)
    : THornSideForm(Owner, u"Betting", kWidth, kHeight), FNet(Net), FNotice(std::move(Notice)) {
  _SkinMng = std::make_unique<TBettingSkinMng>(nullptr);
  _SkinMng->LoadBettingSkin(*this);
  TBettingSkinMng& s = *_SkinMng;
  DragBy(s);
  _Digit = s.Digit;
  for (int t = 0; t < TBettingSkinMng::kDigits; ++t) {
    // The tag is the button's index and lets one handler serve all digits; DoRadioBoxClick splits
    // it into position and digit.
    _Digit[t]->SetTag(t);
    _Digit[t]->OnClick = [this](TvgObject* Sender) { DoRadioBoxClick(static_cast<int>(Sender->Tag())); };
  }
  // -1 marks a position without a choice, because 0 is a valid digit.
  _Betting.Num = {-1, -1, -1};
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_Choose->OnClick = [this](TvgObject*) { B_ChooseClick(); };
  s.B_Betting->OnClick = [this](TvgObject*) { B_BettingClick(); };
  s.B_Down->OnClick = [this](TvgObject*) { B_DownClick(); };
  s.B_Up->OnClick = [this](TvgObject*) { B_UpClick(); };
  s.B_Clear->OnClick = [this](TvgObject*) { DoClearButtonClick(); };
  s.B_Del->OnClick = [this](TvgObject*) { B_DelClick(); };
  if (s.TB_MP) {
    FMultiple = &s.Edit("TB_MP");
    FMultiple->OnChange = [this] { TB_MPChange(); };
  }
  // Runs after the multiplier box is attached, since the reset writes its starting text through
  // SetMultipleText.
  DoClearButtonClick();
  DoClear();
}

TBettingForm::~TBettingForm() {
  // The handler captures this form, so it is detached before the members it uses are destroyed.
  if (FMultiple) FMultiple->OnChange = nullptr;
}

void TBettingForm::Open(double Seal) {
  _Seal = Seal;
  ShowCentred();
}

UnicodeString TBettingForm::MultipleText() const { return FMultiple ? FMultiple->Text() : FMultipleText; }

void TBettingForm::SetMultipleText(const UnicodeString& Value) {
  if (FMultiple) {
    FMultiple->SetText(Value);
  } else {
    // Without a box there is no change event, so the button states are refreshed by a direct call.
    FMultipleText = Value;
    TB_MPChange();
  }
}

std::optional<Integer> TBettingForm::Multiple() const { return ParseCount(MultipleText()); }

bool TBettingForm::AllChosen() const {
  for (Integer d : _Betting.Num)
    if (d < 0) return false;
  return true;
}

void TBettingForm::UpdateCost() {
  // The cost stays as it was until all three digits are picked. A multiplier that is no number
  // counts as 0 here; a multiplier of 3 at a price of 2 shows 6.
  if (AllChosen()) SetObjText(_SkinMng->T_Cost, GeneralText(Multiple().value_or(0) * _Seal));
}

void TBettingForm::DoRadioBoxClick(int Tag) {
  if (Tag < 0 || Tag >= TBettingSkinMng::kDigits) return;
  PressOnly(_Digit, Tag);
  // Tag 23 stores digit 3 at position 2.
  _Betting.Num[Tag / 10] = Tag % 10;
  UpdateCost();
}

void TBettingForm::B_DownClick() {
  TBettingSkinMng& s = *_SkinMng;
  // A multiplier that is no number counts as 1 here.
  const Integer m = Multiple().value_or(kMinMultiple);
  if (m > kMinMultiple) {
    Enable(s.B_Down, true);
    Enable(s.B_Up, true);
    // The text is where the multiplier is kept, so it must change before UpdateCost reads it back.
    SetMultipleText(IntText(m - 1));
    UpdateCost();
  } else {
    Enable(s.B_Down, false);
    Enable(s.B_Up, true);
  }
}

void TBettingForm::B_UpClick() {
  TBettingSkinMng& s = *_SkinMng;
  const Integer m = Multiple().value_or(kMinMultiple);
  if (m < kMaxMultiple) {
    Enable(s.B_Down, true);
    Enable(s.B_Up, true);
    SetMultipleText(IntText(m + 1));
    UpdateCost();
  } else {
    Enable(s.B_Up, false);
  }
}

void TBettingForm::TB_MPChange() {
  TBettingSkinMng& s = *_SkinMng;
  const Integer m = Multiple().value_or(kMinMultiple);
  // Only the buttons react to the typed value; the text itself is not corrected. A 7 enables both,
  // 20 or more disables B_Up, and 1, less or no number disables B_Down; in the last two cases the
  // other button keeps its state.
  if (m > kMinMultiple && m < kMaxMultiple) {
    Enable(s.B_Down, true);
    Enable(s.B_Up, true);
  } else if (m >= kMaxMultiple) {
    Enable(s.B_Up, false);
  } else {
    Enable(s.B_Down, false);
  }
}

void TBettingForm::DoClearButtonClick() {
  TBettingSkinMng& s = *_SkinMng;
  for (TvgVisualObject* d : _Digit) Release(d);
  SetObjText(s.T_Cost, u"0");
  SetMultipleText(u"1");
  Enable(s.B_Up, true);
  Enable(s.B_Down, false);
  if (s.Root()) s.Root()->Repaint();
  // With the positions back at -1, AllChosen is false, so another click on B_Choose adds nothing
  // until three digits are picked again.
  _Betting.Num = {-1, -1, -1};
}

void TBettingForm::DoClear() {
  TBettingSkinMng& s = *_SkinMng;
  if (s.LB_Choose) s.LB_Choose->Clear();
  SetObjText(s.T_TotalCost, u"0");
  SetObjText(s.T_Num, u"0");
}

void TBettingForm::B_ChooseClick() {
  if (!AllChosen()) return;
  // One purchase holds at most 20 lines; a further one is refused, and the
  // digits chosen stay for a later list.
  if (_List.size() >= static_cast<std::size_t>(bull::kListMax)) {
    if (FNotice) FNotice(u"一次最多只能投注20组号码，请先购买已选的号码");
    return;
  }
  TBettingSkinMng& s = *_SkinMng;
  const Integer m = Multiple().value_or(0);
  TCItem item = _Betting;
  item.Count = m;
  _List.push_back(item);
  if (s.LB_Choose)
    s.LB_Choose->Add(Line("投注数字: %d | %d | %d      %d倍", {item.Num[0], item.Num[1], item.Num[2], m}));
  // The running total is read back from its label: a shown 10 plus multiplier 3 at price 2 becomes
  // 16. Text that does not parse counts as 0.
  const double total = ParseAmount(GetObjText(s.T_TotalCost)).value_or(0) + m * _Seal;
  SetObjText(s.T_TotalCost, GeneralText(total));
  const double num = ParseAmount(GetObjText(s.T_Num)).value_or(0) + m;
  SetObjText(s.T_Num, GeneralText(num));
  DoClearButtonClick();
}

void TBettingForm::B_DelClick() {
  DoClear();
  // DoClear resets only what is displayed, so the tickets themselves are dropped here.
  _List.clear();
}

void TBettingForm::B_BettingClick() {
  if (_List.empty()) return;
  TBettingSkinMng& s = *_SkinMng;
  TCItemA a;
  a.Count = static_cast<Integer>(_List.size());
  // B_ChooseClick stops at kListMax tickets, which keeps this copy in range and the count
  // acceptable to SendCBet.
  for (std::size_t i = 0; i < _List.size(); ++i) a.List[i] = _List[i];
  FNet.SendCBet(a, ParseAmount(GetObjText(s.T_TotalCost)).value_or(0));
  if (s.LB_Choose) s.LB_Choose->Clear();
  _List.clear();
}

void TBettingForm::Add(const TCBettingAns& A) {
  // The count comes from the server's answer and is limited before it drives the loop: 25 keeps 20
  // tickets, -1 keeps none.
  const Integer n = std::clamp<Integer>(A.Item.Count, 0, bull::kListMax);
  for (Integer i = 0; i < n; ++i) _ListHis.push_back({A.Index, A.Item.List[static_cast<std::size_t>(i)]});
}

UnicodeString TBettingForm::GetHis(Integer Period) const {
  std::size_t from = 0;
  while (from < _ListHis.size() && _ListHis[from].Index != Period) ++from;
  // A history with no tickets at all passes this test and yields the heading alone.
  if (!_ListHis.empty() && from == _ListHis.size()) return {};
  UnicodeString t = Line("您的第%d期投注如下:", {Period});
  // Tickets stand in order of arrival. With stored periods 5, 5 and 6, asking for 6 lists the last
  // one and asking for 5 lists all three.
  for (std::size_t i = from; i < _ListHis.size(); ++i) {
    const TCItem& c = _ListHis[i].Item;
    t += Line("<br>%d | %d | %d  :   %d倍", {c.Num[0], c.Num[1], c.Num[2], c.Count});
  }
  return t;
}
