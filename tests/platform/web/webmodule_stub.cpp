// A module with the WebKit module's entry and another version number: the
// program must refuse it.
#include "webview_module.h"

extern "C" __attribute__((visibility("default"))) const plat::WebModuleApi* dunso_webkit_module(
    plat::WebModuleServices*) {
  static const plat::WebModuleApi api{plat::kWebModuleAbi + 1, nullptr};
  return &api;
}
