// The challenge's result popup: the won or lost amount in units of ten
// thousand, with a tune looping until the popup closes by itself 3.5 s
// later. Made once, hidden when closed. GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "intf.h"
#include "uGuessSkinMng.h"
#include "uQuillet_Intf.h"
#include "uRoomPart.h"

class TfrmGuessWinForm : public TRoomPartForm {
 public:
  static constexpr Cardinal kShowMs = 3500;

  explicit TfrmGuessWinForm(plat::Form* Owner);
  ~TfrmGuessWinForm() override;

  void ShowResult(bool Won, double Amount);
  // Closes the popup and stops both tunes.
  void Finish();

  TLoseSkinMng& Skin() { return *FSkin; }
  void ActivationChanged(bool active, plat::Form* other) override;
  // The sound hooks (tests record them): play a file looped, stop all.
  std::function<void(const Utf8String& File)> OnPlay;
  std::function<void()> OnStop;

 private:
  Utf8String SoundFile(const char16_t* Name) const;

  std::unique_ptr<TLoseSkinMng> FSkin;
  TIntf<Iv4DSound> FSound;
};
