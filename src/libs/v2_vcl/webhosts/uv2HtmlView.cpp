/*
 * Joins the chat view, its driver and the menu, and decides what becomes of each navigation.
 * BeforeNavigate asks the handler, cancels the move in the chat document and posts a page load for
 * a permitted web address. FPassing marks that load, so it passes without asking the handler
 * twice.
 */
#include "uv2HtmlView.h"

#include "loop.h"
#include "text.h"
#include "vg_menustyler.h"

VG_CLASS_BEGIN(Tv2HtmlView, Tv2Base)
  P::Prop("AutoScroll", &Self::AutoScroll, &Self::SetAutoScroll),
VG_CLASS_END

Tv2HtmlView::Tv2HtmlView(Tv2CustMng* AMng)
    : Tv2HostedCtl(AMng),
      _Web(std::make_unique<plat::WebControl>(plat::WebProfile::Chat)),
      _Mng(std::make_unique<TV2WebFunction>()) {
  _Mng->Init(WebBrowse());
  WebBrowse()->OnBeforeNavigate = [this](const Utf8String& uri) { return BeforeNavigate(uri); };
  WebBrowse()->OnContextMenu = [this](plat::WebMenuKind k, plat::WebPoint p, const Utf8String& href) {
    ContextMenu(k, p, href);
  };
  _Menu.Items().Add(u"全部选中", [this](plat::MenuItem*) { Exec_SelectAll(); });
  _Menu.Items().Add(u"复制", [this](plat::MenuItem*) { Exec_Copy(); });
  _Menu.Items().Add(u"清除", [this](plat::MenuItem*) { Clear(); });
  V2Menu().SetPopMenu(_Menu, false);
  Host(*_Web, false);
  SetDispRect({10, 10, 200, 200});
}

Tv2HtmlView::~Tv2HtmlView() {
  // The driver and the callbacks let go of the view while it still exists.
  _Mng->Init(nullptr);
  WebBrowse()->OnBeforeNavigate = nullptr;
  WebBrowse()->OnContextMenu = nullptr;
}

void Tv2HtmlView::Clear() {
  FNavigateHeld = true;
  _Mng->Clear();
  FNavigateHeld = false;
}

bool Tv2HtmlView::BeforeNavigate(const Utf8String& uri) {
  if (FNavigateHeld) return true;
  plat::WebView& view = *WebBrowse();
  const bool chat = view.Profile() == plat::WebProfile::Chat;
  if (!chat && !FPassing.empty() && view.RawNavigationUri() == FPassing) {
    FPassing.clear();  // our own load of what the handler already let through
    return false;
  }
  bool cancel = false;
  if (const auto h = OnV2BeforeNavigate2) h(this, plat::FromUtf8(uri), cancel);
  if (cancel || !chat) return cancel;
  // The chat document never navigates itself: a web address the handler
  // let through is shown as a page, once this event has returned.
  const Utf8String raw = view.RawNavigationUri();
  // Other addresses end here: the navigation is cancelled and nothing is loaded.
  if (!plat::IsWebUrl(raw)) return true;
  plat::GuiLoop().Post([this, life = Watch(), raw] {
    // The object may be freed before the posted call runs, so life is tested before any member is
    // touched.
    if (life.expired()) return;
    FPassing = raw;
    // Read before the load and set again after Init, so the scroll setting carries over to the
    // page.
    const bool scroll = _Mng->AutoScroll();
    if (!_Web->LoadPage(raw)) return;
    _Mng->Init(WebBrowse());
    _Mng->SetAutoScroll(scroll);
  });
  return true;
}

void Tv2HtmlView::ContextMenu(plat::WebMenuKind kind, plat::WebPoint at, const Utf8String& href) {
  if (kind == plat::WebMenuKind::Link) {
    if (const auto h = OnShowContextMenu) h(this, static_cast<std::int32_t>(kind), at, plat::FromUtf8(href));
    return;
  }
  _Menu.Popup(at.x, at.y + kMenuDrop);
}
