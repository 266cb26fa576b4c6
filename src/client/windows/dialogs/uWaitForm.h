// The wait box: a small skinned box inside a window (the hall) with a hint
// line and two buttons, shown while the window waits for a server. It is a
// child control of its window with its own scene, not a window of its own.
//
// Entry point: the hall makes one TfrmWaitForm(hall) at creation (hidden),
// re-binds OnClose to its own HideWait, writes the hint with SetHint, shows
// it with ShowCentred and queues its time-out on EventMng(). B_Close and
// B_Cancel call OnClose (by default the box hides itself).
//
// The box owns its binder; the parent must outlive it. GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "forms.h"
#include "uDialogSkinMng.h"

class TsTimerEvent;

class TfrmWaitForm {
 public:
  // Loads the skin as a hidden child of Parent (FormCreate); throws
  // ESkinError when the skin cannot be used.
  explicit TfrmWaitForm(plat::Control& Parent);
  ~TfrmWaitForm();
  TfrmWaitForm(const TfrmWaitForm&) = delete;
  TfrmWaitForm& operator=(const TfrmWaitForm&) = delete;

  void SetHint(const UnicodeString& Text);
  // Brings the box in front of its parent's other controls and shows it in
  // the middle of the parent.
  void ShowCentred();
  void Hide();
  bool Visible() const;
  // The box's delayed-action list (its time-out).
  TsTimerEvent* EventMng();

  // What B_Close and B_Cancel do.
  std::function<void()> OnClose;

  TWaitFormSkinMng& Skin() { return *FSkin; }

 private:
  plat::Control& FParent;
  std::unique_ptr<TWaitFormSkinMng> FSkin;
};
