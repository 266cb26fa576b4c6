// The base of the layouts' objects that host one window control. The
// control sits on the object's manager (its parent window), covers the
// object's rectangle and shows exactly while the object is visible and the
// manager is not in design mode; in design mode the object paints its
// design frame (a translucent olive box with its name) instead.
//
// Ownership: the subclass owns its control and hands it over with Host
// from its constructor; the control must outlive every call of this base.
// GUI thread only.
#pragma once

#include <functional>

#include "bitmap32.h"
#include "forms.h"
#include "uv2Base.h"

// The web objects' before-navigate event: sender, the URL as the view
// reports it, and whether to cancel (the handler decides).
using Tv2BeforeNavigate2 = std::function<void(Tv2Base* Sender, const UnicodeString& URL, bool& Cancel)>;

class Tv2HostedCtl : public Tv2Base {
 public:
  void SetVisible(bool v) override;
  // The control takes the object's rectangle.
  void DoSetDispRect(const plat::Rect& ANew) override;
  // The control shows while the object does, never in design mode.
  void DoPaint(plat::TBitmap32& Buffer) override;
  // The control hides and the design frame is drawn.
  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 protected:
  using Tv2Base::Tv2Base;
  // Puts the control on the manager (an object of no manager leaves it
  // without parent): hidden when asked, else shown outside design mode.
  void Host(plat::Control& control, bool hidden);

 private:
  bool DesignMode() const;
  void SyncVisible();

  plat::Control* FHosted = nullptr;
};
