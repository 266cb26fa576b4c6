// TV2WebFunction: the chat view driver of the XML layouts. It is TWebFunc
// with the page emptied after 1,000 appends rather than 500; the layouts'
// windows use it for clearing, copying and selecting.
#pragma once

#include "vg_webfunc.h"

class TV2WebFunction : public TWebFunc {
 public:
  static constexpr std::int32_t kClearAfterAppends = 1000;
  TV2WebFunction();
};
