/*
 * Appends to a headless page on a manually run loop and checks when the accumulated content is
 * dropped.
 */
#include "uv2WebFunction.h"

#include <gtest/gtest.h>

#include "clock.h"
#include "loop.h"
#include "webview_headless.h"

namespace {

TEST(V2WebFunction, PageEmptiedAfterAThousandAppends) {
  plat::UseVirtualClock(1000);
  plat::SelectLoop(plat::LoopBackend::Manual);
  plat::HeadlessWebView view(plat::WebProfile::Chat, "/nowhere/");
  TV2WebFunction f;
  f.Init(&view);
  plat::GuiManualLoop().RunFor(2);
  for (int i = 0; i < 1001; ++i) {
    f.AddContent(u"x");
    plat::GuiManualLoop().RunFor(1);
  }
  // Each x arrives wrapped in a div, 12 characters, so the body holds 12,012 before the next
  // append replaces it.
  EXPECT_EQ(view.Body().size(), 1001u * 12u) << "the 1,001st append is shown";
  f.AddContent(u"y");
  plat::GuiManualLoop().RunFor(1);
  EXPECT_EQ(view.Body(), "<div>y</div>");
}

}  // namespace
