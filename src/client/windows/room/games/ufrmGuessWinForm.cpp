/*
 * Shows the outcome of a challenge and plays its tune. ShowResult picks the win or lose
 * background, formats the amount, starts the looped sound and queues Finish, which hides the popup
 * and stops the sound. The sound object is made on the first play and kept for later results.
 */
#include "ufrmGuessWinForm.h"

#include <filesystem>
#include <string>

#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "vg_objects.h"
#include "window.h"

extern "C" void __Get_DSound_Class(Iv4DSound** Intf);

namespace {

UnicodeString Number(double v) {
  // Whole amounts print without a fraction; others with what they have.
  if (v == static_cast<double>(static_cast<long long>(v))) return plat::FromUtf8(std::to_string(static_cast<long long>(v)));
  // to_string writes six decimals, so 1.2345 comes as 1.234500 and the loop cuts it back to
  // 1.2345.
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  return plat::FromUtf8(s);
}

}  // namespace

TfrmGuessWinForm::TfrmGuessWinForm(plat::Form* Owner) : TRoomPartForm("TfrmGuessWinForm", Owner, u"猜拳结果", 240, 120) {
  FSkin = std::make_unique<TLoseSkinMng>(nullptr);
  FSkin->LoadLoseSkin(*this);
  GetWindow().SetTaskbarEntry(false);
}

TfrmGuessWinForm::~TfrmGuessWinForm() {
  // The tune is looped and would not end by itself.
  if (FSound) FSound->StopAll();
}

Utf8String TfrmGuessWinForm::SoundFile(const char16_t* Name) const {
  // Falls back to the platform's program path while Common is null.
  return plat::ResolvePath(plat::FromUtf8(Common ? Common->AppPath : plat::AppPath()) + u"Guess\\Sound\\" + Name);
}

void TfrmGuessWinForm::ShowResult(bool Won, double Amount) {
  TLoseSkinMng& s = *FSkin;
  // The unit is shown again for every result: only a win of 9500 hides it.
  if (s.T_WinMoney) {
    s.T_WinMoney->SetText(u"万");
    s.T_WinMoney->SetVisible(true);
  }
  if (s.T_LoseMoney) s.T_LoseMoney->SetText(u"万");
  const Utf8String file = SoundFile(Won ? u"Win1.wav" : u"Lose1.wav");
  if (OnPlay) {
    OnPlay(file);
  } else {
    // When no sound object can be had, the popup still appears, just silently.
    if (!FSound) __Get_DSound_Class(FSound.put());
    if (FSound) FSound->Play(plat::Utf8ToAnsi(file).c_str(), 0, true);
  }
  if (s.Img_WinBg) s.Img_WinBg->SetVisible(Won);
  if (s.Img_Losebg) s.Img_Losebg->SetVisible(!Won);
  if (Won) {
    // A win of 9500 is printed in full without the unit, while a win of 95000 becomes 9.5 with it.
    if (Amount == 9500) {
      if (s.T_WinMoney) s.T_WinMoney->SetVisible(false);
      if (s.Num_WinMoney) s.Num_WinMoney->SetText(u"9500");
    } else if (s.Num_WinMoney) {
      s.Num_WinMoney->SetText(Number(Amount / 10000));
    }
  } else if (Amount == 100000000) {
    if (s.T_LoseMoney) s.T_LoseMoney->SetText(u"亿");
    if (s.Num_LoseMoney) s.Num_LoseMoney->SetText(u"1");
  } else if (s.Num_LoseMoney) {
    s.Num_LoseMoney->SetText(Number(Amount / 10000));
  }
  TsTimerEvent* ev = FSkin->EventMng();
  ev->AddEvent(kShowMs, this, [this](void*, Integer) { Finish(); }, 0);
  ev->SetEnabled(true);
}

void TfrmGuessWinForm::Finish() {
  Hide();
  // A set OnStop takes the place of StopAll.
  if (OnStop) OnStop();
  else if (FSound) FSound->StopAll();
}

void TfrmGuessWinForm::ActivationChanged(bool active, plat::Form*) {
  if (!active && Visible()) Hide();
}
