/*
 * Hands out the view of the panel's browser by reference.
 */
#include "chatpanel_probe.h"

#include "vg_vclweb.h"

plat::WebView& ChatPanelView(TvgVclWeb& APanel) { return APanel.Browser().View(); }
