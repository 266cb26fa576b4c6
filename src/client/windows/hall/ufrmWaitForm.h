// The wait box: a small skinned panel inside the hall (a control of the
// hall's form, not a window of its own) that shows a hint while the hall
// waits for the server. It has its own scene, and with it the delayed-action
// list the hall uses for the time-out. Made invisible; B_Close and B_Cancel
// hide it until the owner binds them to something else.
//
// The hall owns the box. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "uWaitFormSkinMng.h"

class TsTimerEvent;

class TfrmWaitForm : public plat::Control {
 public:
  // Loads the skin; throws ESkinError when it cannot be used.
  explicit TfrmWaitForm(plat::Control* Parent);
  ~TfrmWaitForm() override;

  TWaitFormSkinMng& Skin() { return *FSkin; }
  // The scene's delayed-action list.
  TsTimerEvent* EventMng() const;
  void SetHint(const UnicodeString& Text);

 private:
  std::unique_ptr<TWaitFormSkinMng> FSkin;
};
