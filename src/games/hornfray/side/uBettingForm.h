// The lottery ticket window: the user picks one digit per position (three
// rows of ten digit buttons) and a multiplier of 1 to 20, adds the ticket
// to the list being composed (at most 20 lines, the size of a purchase),
// and buys the list in one request (59). The tickets bought come back in
// the purchase answer (60) and are kept for the session, so the table can
// show the own tickets of a period.
//
// Made once by the table, hidden on close (THornSideForm). GUI thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "uBettingSkinMng.h"
#include "uBullProto.h"
#include "uSideForm.h"

class TNetMng;
class TSkinEdit;

// A ticket bought, with its period.
struct TCBetHis {
  Integer Index = 0;
  TCItem Item;
};

class TBettingForm : public THornSideForm {
 public:
  static constexpr int kWidth = 488, kHeight = 281;
  static constexpr Integer kMinMultiple = 1, kMaxMultiple = 20;

  // Notice: shows a plain notice in the table's chat view (HTML).
  // Throws ESkinError when the skin cannot be used.
  TBettingForm(plat::Form& Owner, TNetMng& Net, std::function<void(const UnicodeString&)> Notice);
  ~TBettingForm() override;

  // Takes the ticket price and shows the window centred in the table.
  void Open(double Seal);

  // ---- The window's actions (the skin's buttons call them) ----
  void DoRadioBoxClick(int Tag);
  void DoClearButtonClick();
  void DoClear();
  void B_ChooseClick();
  void B_DelClick();
  void B_BettingClick();
  void B_DownClick();
  void B_UpClick();
  void TB_MPChange();

  // The purchase answer: each ticket of the answer is kept with its period.
  void Add(const TCBettingAns& A);
  // The own tickets of a period as HTML: from the first ticket of that
  // period to the end of the list; empty when tickets were bought but none
  // in that period.
  UnicodeString GetHis(Integer Period) const;

  TBettingSkinMng& Skin() { return *_SkinMng; }
  const std::vector<TCItem>& List() const { return _List; }
  const std::vector<TCBetHis>& ListHis() const { return _ListHis; }
  const TCItem& Betting() const { return _Betting; }
  double Seal() const { return _Seal; }
  // The multiplier box's text.
  UnicodeString MultipleText() const;
  void SetMultipleText(const UnicodeString& Value);

 private:
  bool AllChosen() const;
  // The multiplier: as a number (nullopt when it is none).
  std::optional<Integer> Multiple() const;
  void UpdateCost();

  std::array<TvgVisualObject*, TBettingSkinMng::kDigits> _Digit{};
  std::vector<TCItem> _List;
  std::vector<TCBetHis> _ListHis;
  TCItem _Betting;
  double _Seal = 0;
  std::unique_ptr<TBettingSkinMng> _SkinMng;
  TNetMng& FNet;
  std::function<void(const UnicodeString&)> FNotice;
  // The multiplier box, when the skin has one; else its text is kept here.
  TSkinEdit* FMultiple = nullptr;
  UnicodeString FMultipleText = u"1";
};
