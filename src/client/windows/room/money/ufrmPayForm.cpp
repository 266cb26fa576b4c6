/*
 * Shows a wage offer and asks the room server for the pay. OfferIsValid tests the raw bytes, Fill
 * copies them into FOffer and writes the labels and the button from that copy, and B_PayClick
 * sends the request and hides the sheet. Fill does not test the sums itself, so OfferIsValid has
 * to be asked first.
 */
#include "ufrmPayForm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "clock.h"
#include "gfx.h"
#include "log.h"
#include "text.h"
#include "uDbConfig.h"
#include "uDialogPlace.h"
#include "uDm.h"
#include "uMoneyFormat.h"
#include "uMoneyRoom.h"
#include "uRoom3NetMng.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "window.h"

namespace {

// Fields of the offer: the four sums and the two hours, and the state.
constexpr std::size_t kAllAt = 17, kYesterdayAt = 21, kTodayAt = 25, kYesterdayHoursAt = 29, kWageAt = 33,
                      kTodayHoursAt = 37, kStateAt = 41;
constexpr Integer kStateCollected = 1;

// Copied bytewise because the offsets, such as 17, are not aligned for a float. The caller must
// leave four bytes after at.
float F32(std::span<const Byte> p, std::size_t at) {
  float v;
  std::memcpy(&v, p.data() + at, sizeof v);
  return v;
}

void Set(TvgText* t, const UnicodeString& s) {
  if (t) t->SetText(s);
}

}  // namespace

TfrmPayForm::TfrmPayForm(plat::Form* Owner) : TRoomPartForm("TfrmPayForm", Owner, u"领工资", kWidth, kHeight) {
  FSkin = std::make_unique<TPayFormSkinMng>(nullptr);
  FSkin->LoadPaySkin(*this);
  TPayFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  s.B_Close->OnClick = [this](TvgObject*) { Hide(); };
  s.B_Pay->OnClick = [this](TvgObject*) { B_PayClick(); };
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  const plat::Rect scr = plat::ScreenRect();
  // Adds the screen's own Left and Top, so the sheet is centred even where the screen does not
  // start at 0.
  plat::Form::SetBounds(scr.Left + (scr.Width() - kWidth) / 2, scr.Top + (scr.Height() - kHeight) / 2, kWidth,
                        kHeight);
}

TfrmPayForm::~TfrmPayForm() {
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

bool TfrmPayForm::OfferIsValid(std::span<const Byte, kOfferSize> Data) {
  // Shared by all calls, so a bad field is logged once per run, however many offers repeat it.
  static std::set<std::size_t> logged;
  bool ok = true;
  // Only the floats are tested; the hours and the state are integers, for which every bit pattern
  // is a number.
  for (std::size_t at : {kAllAt, kYesterdayAt, kTodayAt, kWageAt}) {
    // Refuses NaN and both infinities. The loop goes on after a bad sum, so each bad field gets
    // its own log line.
    if (std::isfinite(F32(Data, at))) continue;
    ok = false;
    if (logged.insert(at).second)
      plat::LogLine("wage offer: the sum at byte " + std::to_string(at) + " is not a number, no sheet shown");
  }
  return ok;
}

void TfrmPayForm::Fill(std::span<const Byte, kOfferSize> Data) {
  std::copy(Data.begin(), Data.end(), FOffer.begin());
  const std::span<const Byte> p(FOffer);
  const Integer state = static_cast<Integer>(dbconfig::GetU32(p, kStateAt));
  Note("Fill " + std::to_string(state));
  TPayFormSkinMng& s = *FSkin;
  Set(s.L_aSumMoney, moneyfmt::Fixed(F32(p, kAllAt), 0));
  Set(s.L_ySumMoney, moneyfmt::Fixed(F32(p, kYesterdayAt), 0));
  Set(s.L_tSumMoney, moneyfmt::Fixed(F32(p, kTodayAt), 0));
  Set(s.L_tMoney, moneyfmt::Fixed(F32(p, kWageAt), 0));
  Set(s.L_yOnlineTime, plat::U(std::to_string(static_cast<Integer>(dbconfig::GetU32(p, kYesterdayHoursAt)))) + u"小时");
  Set(s.L_tOnlineTime, plat::U(std::to_string(static_cast<Integer>(dbconfig::GetU32(p, kTodayHoursAt)))) + u"小时");
  // Taken from the clock at the time of filling, not from the offer.
  Set(s.L_Date, moneyfmt::DayBefore(plat::Now()));
  // Any state other than 1 leaves the button enabled and the hint visible.
  const bool collected = state == kStateCollected;
  s.B_Pay->SetEnabled(!collected);
  s.B_Pay->SetText(collected ? kCollected : kCollect);
  if (s.L_Hint) s.L_Hint->SetVisible(!collected);
  s.InvalidateAll();
}

void TfrmPayForm::B_PayClick() {
  if (TRoom3NetMng* net = moneyroom::Net()) net->SendGetPay();
  else plat::LogLine("wage sheet: no room to ask");
  // Hides whether or not a request went out. The button keeps its state until the next Fill.
  Hide();
}
