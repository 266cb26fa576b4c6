// The chat panel (TvgVclWeb) as the scene's web host reaches it. The
// panel's header belongs to the layouts' framework, whose names clash with
// the scene's, so the scene side calls these functions instead of
// including it; this unit is the only one that sees both the panel and
// nothing of the scene.
#pragma once

#include <functional>
#include <memory>

#include "forms.h"
#include "types.h"

class TvgVclWeb;

// A new panel; clicked links go to AOnLink with their URL.
std::unique_ptr<plat::Control> vgNewChatPanel(TvgVclWeb*& APanel,
                                              std::function<void(const UnicodeString& URL)> AOnLink);
// The link event reaches nobody any more.
void vgChatPanelUnhook(TvgVclWeb& APanel);
// Replaces the panel's own link hook (the one the scene object set when it
// made the panel): clicked links go to AOnLink instead.
void vgChatPanelSetOnLink(TvgVclWeb& APanel,
                          std::function<void(TvgVclWeb* Sender, const UnicodeString& URL)> AOnLink);
void vgChatPanelAddContent(TvgVclWeb& APanel, const UnicodeString& AContent);
void vgChatPanelClear(TvgVclWeb& APanel);
void vgChatPanelSetCssFileName(TvgVclWeb& APanel, const UnicodeString& AFileName);
void vgChatPanelSetBackImage(TvgVclWeb& APanel, const UnicodeString& AUrl);
void vgChatPanelSetSpanHtml(TvgVclWeb& APanel, const UnicodeString& AId, const UnicodeString& AHtml);
void vgChatPanelInitButton(TvgVclWeb& APanel, const UnicodeString& ALockSkin, const UnicodeString& AClearSkin);
bool vgChatPanelAutoScroll(const TvgVclWeb& APanel);
void vgChatPanelSetAutoScroll(TvgVclWeb& APanel, bool AValue);
