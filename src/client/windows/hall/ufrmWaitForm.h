// The wait box: a small skinned window of its own that shows a hint while
// the hall waits for the server. The hall's pages are native views above
// everything drawn inside the hall's window, so the box is a window that
// stays above them (and above the hall) while it shows, centred over the
// hall, without taking the focus. It has its own scene, and with it the
// delayed-action list the hall uses for the time-out. Made hidden; B_Close
// and B_Cancel hide it until the owner binds them to something else.
//
// The hall owns the box. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uWaitFormSkinMng.h"

class TsTimerEvent;

class TfrmWaitForm : public plat::Form {
 public:
  // Loads the skin; throws ESkinError when it cannot be used.
  explicit TfrmWaitForm(plat::Form* Owner);
  ~TfrmWaitForm() override;

  TWaitFormSkinMng& Skin() { return *FSkin; }
  // The scene's delayed-action list.
  TsTimerEvent* EventMng() const;
  void SetHint(const UnicodeString& Text);
  // Centres the box over Over (screen coordinates) and shows it above
  // every other window.
  void ShowOver(const plat::Form& Over);

 private:
  std::unique_ptr<TWaitFormSkinMng> FSkin;
};
