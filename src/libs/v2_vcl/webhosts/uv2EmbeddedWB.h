// Tv2EmbeddedWB: a plain web browser as an object of the XML layouts. Its
// view runs web pages with their own scripts (the page profile: no
// downloads, no file: loads, no sound), shows no context menu, and hands
// every top-level navigation to OnV2BeforeNavigate2, whose handler may
// cancel it. It starts at (10, 10, 200, 200) and then follows the object's
// rectangle and visibility.
//
// Ownership: the object owns the browser. GUI thread only.
#pragma once

#include <memory>

#include "uv2HostedCtl.h"
#include "webview.h"

class Tv2EmbeddedWB : public Tv2HostedCtl {
  VG_CLASS(Tv2EmbeddedWB)
 public:
  explicit Tv2EmbeddedWB(Tv2CustMng* AMng);
  ~Tv2EmbeddedWB() override;

  plat::WebView* Obj() const { return &FWeb->View(); }
  plat::WebControl& Browser() { return *FWeb; }
  Tv2BeforeNavigate2 OnV2BeforeNavigate2;


 private:
  std::unique_ptr<plat::WebControl> FWeb;
};
