/*
 * Builds the chat panel and passes plain calls on to it, so that callers need only its
 * forward-declared name. vgNewChatPanel comes first and gives the reference the other functions
 * take. They keep no state of their own: the link handler lives in the panel's OnBeforeNavigate3.
 */
#include "vg_chatpanel.h"

#include "vg_vclweb.h"

std::unique_ptr<plat::Control> vgNewChatPanel(TvgVclWeb*& APanel,
                                              std::function<void(const UnicodeString& URL)> AOnLink) {
  auto p = std::make_unique<TvgVclWeb>();
  p->OnBeforeNavigate3 = [on = std::move(AOnLink)](TvgVclWeb*, const UnicodeString& URL) {
    if (on) on(URL);
  };
  // Taken before the return gives the ownership away as a plat::Control; the raw pointer stays
  // good only while the caller keeps that control.
  APanel = p.get();
  return p;
}

void vgChatPanelUnhook(TvgVclWeb& APanel) { APanel.OnBeforeNavigate3 = nullptr; }
void vgChatPanelSetOnLink(TvgVclWeb& APanel,
                          std::function<void(TvgVclWeb* Sender, const UnicodeString& URL)> AOnLink) {
  // Drops the handler vgNewChatPanel set, with all it captured.
  APanel.OnBeforeNavigate3 = std::move(AOnLink);
}
void vgChatPanelAddContent(TvgVclWeb& APanel, const UnicodeString& AContent) { APanel.AddContent(AContent); }
void vgChatPanelClear(TvgVclWeb& APanel) { APanel.Clear(); }
void vgChatPanelSetCssFileName(TvgVclWeb& APanel, const UnicodeString& AFileName) {
  APanel.SetCssFileName(AFileName);
}
void vgChatPanelSetBackImage(TvgVclWeb& APanel, const UnicodeString& AUrl) { APanel.SetBackImage(AUrl); }
void vgChatPanelSetSpanHtml(TvgVclWeb& APanel, const UnicodeString& AId, const UnicodeString& AHtml) {
  APanel.SetSpanHtml(AId, AHtml);
}
void vgChatPanelInitButton(TvgVclWeb& APanel, const UnicodeString& ALockSkin, const UnicodeString& AClearSkin) {
  APanel.InitButton(ALockSkin, AClearSkin);
}
bool vgChatPanelAutoScroll(const TvgVclWeb& APanel) { return APanel.AutoScroll(); }
void vgChatPanelSetAutoScroll(TvgVclWeb& APanel, bool AValue) { APanel.SetAutoScroll(AValue); }
