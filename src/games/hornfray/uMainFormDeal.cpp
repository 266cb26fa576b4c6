// The showing phase of the table: the cards and results the server sends
// (9, 262, 263), the result history (10, "B_Left", "B_Right") and the one
// timeline that deals, reveals, regroups, announces and settles. Every
// visual step of a round is scheduled at the phase change, each with its
// delay and duration; the niu displays and the settlement go through the
// scene's delayed-event list.
#include <algorithm>
#include <cstdio>
#include <string>

#include "clock.h"
#include "log.h"
#include "text.h"
#include "uHornText.h"
#include "uMainForm.h"
#include "uQuillet_Intf.h"
#include "vg_classes.h"
#include "vg_scene.h"

using horntext::GeneralText;
using horntext::GetObjText;
using horntext::SetObjText;

namespace {

// Seconds of the timeline after the phase change.
constexpr Single kDealStep = 0.3f;     // one card
constexpr Single kDealEnd = 7.5f;      // 25 cards
constexpr Single kHandStep = 2.5f;     // one hand's reveal
constexpr Single kHighlightAt = 20.0f;  // after the last hand
constexpr Single kSettleAt = 22.0f;
constexpr Single kRegroupBack = 30.0f;  // the regrouped cards go back after this
constexpr Single kFrameStep = 0.03f;    // the dealer's frames
constexpr Single kSet = 0.01f;          // a setter's own duration
constexpr Integer kBlinkMs = 150;
// The dealer's frames per hand (hand 4 the banker).
struct TFrames {
  int First, Last;
};
constexpr TFrames kDealTo[5] = {{16, 23}, {24, 31}, {33, 39}, {40, 47}, {8, 15}};
constexpr TFrames kDealStart = {7, 0}, kDealDone = {0, 7};
// Highest niu value with a picture (img_niu0..3 hold 9..12).
constexpr Integer kMaxNiu = 12;

void SetInt(TvgVisualObject* o, const char* Prop, Integer v) {
  if (o) (void)vgSetPropValue(*o, Prop, TvgValue::OfInt(v));
}

void SetStr(TvgVisualObject* o, const char* Prop, const UnicodeString& v) {
  if (o) (void)vgSetPropValue(*o, Prop, TvgValue::OfString(v));
}

// A card's cell in the card grid; what lies outside the grid shows the back.
Integer CardCell(Integer v) { return v >= 0 && v <= TfrmMainForm::kCardBack ? v : TfrmMainForm::kCardBack; }

}  // namespace

Single TfrmMainForm::SinceShowing() const {
  return static_cast<Single>(static_cast<double>(plat::GetTickCount64() - FShowTime) / 1000.0);
}

// ----- Cards and results ------------------------------------------------------------------

void TfrmMainForm::DoPoker(const TPokerA& A) {
  _PokerArray = A;
  for (int h = 0; h < 5; ++h)
    for (int k = 0; k < 5; ++k)
      SetInt(_PokerA[h].ListA[k], "v4Index", k == 3 ? kCardBack : CardCell(A.Dealt[h].Card[k]));
  // The round's history entry: won or lost, with or without an own bet.
  THisList e;
  for (std::size_t p = 0; p < 4; ++p) {
    const bool bet = _Betting.Pos[p] == 1, won = A.Dealt[p].Win != 0;
    e.His[p] = bet ? (won ? 1 : 3) : (won ? 0 : 2);
    _Betting.Pos[p] = 0;
  }
  _CHisList.push_back(e);
}

void TfrmMainForm::DoHisList(const THisListAns& A) {
  const Integer n = std::clamp<Integer>(A.Count, 0, bull::kListMax);
  for (Integer i = 0; i < n; ++i) _CHisList.push_back(A.List[static_cast<std::size_t>(i)]);
  DrawHisNewest();
}

void TfrmMainForm::AddAtSettle(TvgVisualObject* Label, double Add) {
  if (!Label) return;
  const double now = horntext::ParseAmount(GetObjText(Label)).value_or(0);
  // Shown at the settlement, however late the result came.
  const Single delay = std::max(0.0f, kSettleAt - SinceShowing());
  Label->Animate2_SetStringProp("Text", GeneralText(now + Add), 0.02f, delay);
}

void TfrmMainForm::DoUserOpen(const TUserOpenAns& A) {
  _OpenList.push_back({A.UserID, A.UserMoney});
  if (A.UserID != UserID()) return;
  TGameSkinMng& s = *_skinMng;
  SetObjText(s.L_OverUScore, GeneralText(A.Score - A.Money));
  SetObjText(s.L_OverUMoney, GeneralText(A.Money));
  AddAtSettle(s.L_Score, A.Score);
}

void TfrmMainForm::DoBankerOpen(const TBankerOpenAns& A) {
  _OpenList.push_back({A.UserID, A.UserMoney});
  TGameSkinMng& s = *_skinMng;
  SetObjText(s.L_OverBScore, GeneralText(A.Score));
  AddAtSettle(s.L_BankerScore, A.Score);
  if (UserID() != 0 && _Deskinfo.BankerUserID == UserID()) AddAtSettle(s.L_Score, A.Score);
}

void TfrmMainForm::ApplyOpenList() {
  TGameSkinMng& s = *_skinMng;
  while (!_OpenList.empty()) {
    const TOpenList e = _OpenList.front();
    FUserMng->SetUserMoney(e.UserID, e.Money);
    if (e.UserID == UserID()) {
      SetObjText(s.L_UserMoney, GeneralText(e.Money));
      SetObjText(s.L_Money, GeneralText(e.Money));
    }
    if (e.UserID == _Deskinfo.BankerUserID) SetObjText(s.L_BankerMoney, GeneralText(e.Money));
    if (OnUserListChanged) OnUserListChanged();
    _OpenList.pop_front();
  }
}

// ----- History ---------------------------------------------------------------------------

void TfrmMainForm::DrawHis(Integer h) {
  const auto n = static_cast<Integer>(_CHisList.size());
  for (Integer row = 0; row < 10; ++row) {
    const Integer e = h - 9 + row;
    if (e < 0 || e >= n) continue;
    for (std::size_t p = 0; p < 4; ++p)
      SetInt(_HisList[p * 10 + static_cast<std::size_t>(row)], "v4Index", _CHisList[static_cast<std::size_t>(e)].His[p]);
  }
}

void TfrmMainForm::DrawHisNewest() {
  const auto n = static_cast<Integer>(_CHisList.size());
  DrawHis(n - 1);
  _HisPos = std::max<Integer>(0, n - 1);
}

void TfrmMainForm::B_LeftClick() {
  TGameSkinMng& s = *_skinMng;
  if (_HisPos > 9) {
    --_HisPos;
    DrawHis(_HisPos);
  } else {
    s.B_Left->SetEnabled(false);
  }
  s.B_Right->SetEnabled(true);
}

void TfrmMainForm::B_RightClick() {
  TGameSkinMng& s = *_skinMng;
  // At the newest entry (or with none) there is nothing further right.
  if (_HisPos + 1 >= static_cast<Integer>(_CHisList.size())) {
    s.B_Right->SetEnabled(false);
  } else {
    ++_HisPos;
    DrawHis(_HisPos);
  }
  s.B_Left->SetEnabled(true);
}

// ----- The timeline -------------------------------------------------------------------------

void TfrmMainForm::DealerFrames(Single At, int First, int Last) {
  TvgVisualObject* people = _skinMng->Img_People;
  if (!people) return;
  const int step = First <= Last ? 1 : -1;
  int k = 0;
  for (int f = First;; f += step, ++k) {
    people->Animate2_SetIntProp("v4Index", f, kFrameStep, At + kFrameStep * static_cast<Single>(k));
    if (f == Last) break;
  }
}

void TfrmMainForm::LayOutHand(int Hand, Single At) {
  TPokerItem& p = _PokerA[static_cast<std::size_t>(Hand)];
  const THand& shown = _PokerArray.Shown[static_cast<std::size_t>(Hand)];
  const Integer niu = _PokerArray.Dealt[static_cast<std::size_t>(Hand)].Niu;
  // Two cards above three when the hand has a niu, else one row of five.
  static constexpr TvgPoint kNiuPlaces[5] = {{0, 30}, {20, 30}, {30, 69}, {45, 69}, {60, 69}};
  static constexpr TvgPoint kRowPlaces[5] = {{0, 69}, {15, 69}, {30, 69}, {45, 69}, {60, 69}};
  const TvgPoint* places = niu >= 1 && niu <= 10 ? kNiuPlaces : kRowPlaces;
  for (std::size_t k = 0; k < 5; ++k) {
    TvgVisualObject* card = p.ListA[k];
    if (!card) continue;
    const TvgPoint was{card->Position()->X(), card->Position()->Y()};
    card->Animate2_SetIntProp("v4Index", CardCell(shown.Card[k]), 0.02f, At);
    card->Animate2_MoveXY(was, places[k], 0.02f, At);
    card->Animate2_MoveXY(places[k], was, 0.02f, At + kRegroupBack);
  }
}

void TfrmMainForm::RunShowing() {
  TGameSkinMng& s = *_skinMng;
  FShowTime = plat::GetTickCount64();
  const TPokerA& cards = _PokerArray;
  // 1. Empty hands on show, the positions' cursors back to the default.
  for (TPokerItem& p : _PokerA) {
    for (TvgVisualObject* c : p.ListA)
      if (c) c->SetVisible(false);
    if (p.Hand) p.Hand->SetVisible(false);
    if (p.LayOut) p.LayOut->SetVisible(true);
    if (p.NiuNum) p.NiuNum->SetVisible(false);
  }
  SetPosCursor(0);
  DealerFrames(0, kDealStart.First, kDealStart.Last);
  // 2. Five rounds of one card to each hand.
  const TvgPoint deck = _PointList[5];
  if (s.Img_Card) s.Img_Card->BringToFront();
  Single t = 0;
  for (std::size_t c = 0; c < 5; ++c) {
    for (std::size_t h = 0; h < 5; ++h) {
      DealerFrames(t, kDealTo[h].First, kDealTo[h].Last);
      if (TvgVisualObject* card = _PokerA[h].ListA[c]) card->Animate2_Visible(true, kSet, t + kDealStep);
      if (s.Img_Card) {
        s.Img_Card->Animate2_Visible(true, kSet, t);
        s.Img_Card->Animate2_MoveXY(deck, _PointList[h], kDealStep, t);
      }
      PlaySound(u"rilex\\Sound\\fapai.wav", t + 0.1f);
      t += kDealStep;
    }
  }
  // 3. Dealt: the decks on show.
  DealerFrames(kDealEnd, kDealDone.First, kDealDone.Last);
  if (s.Img_Card) s.Img_Card->Animate2_Visible(false, 0.05f, kDealEnd);
  for (TPokerItem& p : _PokerA)
    if (p.Hand) p.Hand->Animate2_Visible(true, kSet, kDealEnd);
  // 4. Each hand in turn: the fifth card slides out and back, the fourth
  // is revealed, then the hand regroups in showing order.
  for (std::size_t h = 0; h < 5; ++h) {
    const Single at = kDealEnd + kHandStep * static_cast<Single>(h);
    TPokerItem& p = _PokerA[h];
    if (TvgVisualObject* fifth = p.ListA[4]) {
      fifth->Animate2_MoveX(65, 80, 0.3f, at);
      fifth->Animate2_MoveX(80, 65, 0.3f, at + 0.3f);
    }
    if (p.Hand) p.Hand->Animate2_Visible(false, kSet, at + 0.6f);
    if (TvgVisualObject* fourth = p.ListA[3])
      fourth->Animate2_SetIntProp("v4Index", CardCell(cards.Dealt[h].Card[3]), kSet, at + 0.6f);
    LayOutHand(static_cast<int>(h), at + 1.0f);
  }
  // 5. The winning positions light up and blink until the phase ends; a
  // phase too short to blink in leaves the light on.
  const Single blink = static_cast<Single>(_Deskinfo.OpenTime) - kHighlightAt - 1.0f;
  for (std::size_t i = 0; i < 4; ++i) {
    TvgVisualObject* light = _PosA[i].FalshImg;
    if (!light || cards.Dealt[i].Win == 0) continue;
    light->Animate2_Visible(true, kSet, kHighlightAt);
    if (blink > 0) light->Animate2_Flash(kBlinkMs, blink, kHighlightAt);
  }
  // 6. The settlement panel.
  if (s.Img_OverShow) {
    s.Img_OverShow->BringToFront();
    s.Img_OverShow->Animate2_Visible(true, kSet, kSettleAt);
  }
  PlaySound(u"rilex\\Sound\\openshow.wav", kSettleAt);
  // The niu displays queue one after the other, the first counted from now.
  // A round shorter than the timeline leaves the last round's niu displays
  // or settlement pending: they go (they would show this round's cards, and
  // the list would grow by a round each time), and the coins held back for
  // that settlement are applied now.
  TsTimerEvent& ev = EventMng();
  if (ev.Count() > 0) {
    ev.Clear();
    ApplyOpenList();
  }
  ev.SetEnabled(false);
  ev.SetEnabled(true);
  for (Cardinal h = 0; h < 5; ++h)
    ev.AddEvent(h == 0 ? kFirstNiuMs : kNiuStepMs, this, [this](void*, Integer Hand) { ShowNiu(Hand); }, h);
  ev.AddEvent2(kSettleMs, this, [this](void*, Cardinal, Cardinal, const UnicodeString&, double) { ApplyOpenList(); },
               0, 0, UnicodeString(), 0);
}

void TfrmMainForm::ShowNiu(int Hand) {
  if (Hand < 0 || Hand > 4) return;
  TvgVisualObject* pic = _PokerA[static_cast<std::size_t>(Hand)].NiuNum;
  const Integer niu = _PokerArray.Dealt[static_cast<std::size_t>(Hand)].Niu;
  if (niu < 0 || niu > kMaxNiu) {
    plat::LogLine("Hornfray: hand " + std::to_string(Hand) + " has no niu picture for " + std::to_string(niu));
    return;
  }
  if (pic) {
    pic->BringToFront();
    pic->SetOpacity(1);
    if (niu == 0) {
      SetStr(pic, "v4ResName", u"rilex\\skin\\niuniu\\img_noniu.png");
      SetInt(pic, "v4PicCount", 6);
      SetInt(pic, "v4Index", 0);
      pic->SetVisible(true);
      for (Integer i = 0; i < 6; ++i)
        pic->Animate2_SetIntProp("v4Index", i, kSet, 0.3f * static_cast<Single>(i) + 0.3f);
    } else {
      if (niu <= 8) {
        SetStr(pic, "v4ResName", u"rilex\\skin\\niuniu\\img_niu.png");
        SetInt(pic, "v4PicCount", 8);
        SetInt(pic, "v4Index", niu - 1);
      } else {
        char name[64];
        std::snprintf(name, sizeof name, "rilex\\skin\\niuniu\\img_niu%d.png", static_cast<int>(niu - 9));
        SetStr(pic, "v4ResName", plat::FromUtf8(name));
        SetInt(pic, "v4PicCount", 1);
        SetInt(pic, "v4Index", 0);
      }
      pic->SetVisible(true);
      pic->Animate2_Fadeout(0.6f, 0);
      pic->Animate2_FadeIn(0.4f, 0.3f);
    }
  }
  char voice[64];
  const bool male = GetObjText(_skinMng->L_Sex) == u"男";
  std::snprintf(voice, sizeof voice, male ? "rilex\\Sound\\music\\bnn%d.wav" : "rilex\\Sound\\music\\gnn%d.wav",
                static_cast<int>(niu));
  PlaySound(plat::FromUtf8(voice));
}
