// Hosting of one window control by an object of the XML layouts. The
// control sits on the object's manager (its parent window), covers the
// object's rectangle and shows exactly while the object is visible and the
// manager is not in design mode; in design mode the object paints its
// design frame (a translucent olive box with its name) instead.
//
// Ownership: the hosting object owns its control and this helper; the
// helper only places the control. GUI thread only.
#pragma once

#include <functional>

#include "bitmap32.h"
#include "forms.h"
#include "uv2Base.h"

// The web objects' before-navigate event: sender, the URL as the view
// reports it, and whether to cancel (the handler decides).
using Tv2BeforeNavigate2 = std::function<void(Tv2Base* Sender, const UnicodeString& URL, bool& Cancel)>;

class Tv2HostedCtl {
 public:
  // Puts the control on the object's manager (an object of no manager
  // leaves it without parent); hidden when asked, else it shows outside
  // design mode.
  Tv2HostedCtl(Tv2Base& owner, plat::Control& control, bool hidden);
  Tv2HostedCtl(const Tv2HostedCtl&) = delete;
  Tv2HostedCtl& operator=(const Tv2HostedCtl&) = delete;

  // The object's rectangle changed: the control takes it.
  void Place(const plat::Rect& r);
  // The object painted (or its visibility changed): the control shows
  // while the object does, never in design mode.
  void SyncVisible();
  // Design painting: the control hides and the design frame is drawn.
  void DesignPaint(plat::TBitmap32& buffer);

 private:
  bool DesignMode() const;

  Tv2Base& owner_;
  plat::Control& control_;
};
