// The small types of the HTML views (webview.h), apart so that the WebKit
// module (webview_module.h) takes them without the rest of the platform.
#pragma once

#include <cstdint>

namespace plat {

enum class WebProfile { Chat, Page };

// Kinds of context menu a view reports, as the browser control numbered them.
enum class WebMenuKind : std::int32_t { Default = 0, Selection = 4, Link = 5 };

// Why a page view's main frame could not load a page.
enum class WebLoadError { Refused, HostNotFound, TimedOut, Other };

struct WebPoint {
  int x = 0;
  int y = 0;
};

}  // namespace plat
