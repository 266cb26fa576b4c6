// The chat panel's HTML view for the tests, from a unit that sees the
// panel's header (which cannot share a unit with the scene's).
#pragma once

#include "webview.h"

class TvgVclWeb;
plat::WebView& ChatPanelView(TvgVclWeb& APanel);
