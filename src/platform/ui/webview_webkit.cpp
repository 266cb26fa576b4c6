/*
 * Answers a request for a WebKit view with a headless one, passing both arguments on unchanged.
 */
#include "webview.h"
namespace plat {
std::unique_ptr<WebView> MakeWebKitWebView(WebProfile profile, const Utf8String& app_folder) {
  return MakeHeadlessWebView(profile, app_folder);
}
}  // namespace plat
