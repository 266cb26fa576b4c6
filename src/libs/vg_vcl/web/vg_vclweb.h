// TvgVclWeb: the chat panel of the scene windows. A panel holding an HTML
// view with its TWebFunc, a scroll-lock check box and a clear button that
// show while the pointer is over the view, the panel's own context menu,
// and events for clicked links and link menus. The view never leaves its
// chat document: a clicked link only reaches OnBeforeNavigate3. Where the
// view is a native widget, the two buttons show and take clicks through
// overlays above it.
//
// Ownership: the panel owns the view, its driver, both buttons and its
// timer. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "forms.h"
#include "overlay.h"
#include "uv2VclButton.h"
#include "vg_webfunc.h"
#include "webview.h"

// One item of the panel's context menu.
struct TWebMenuItem {
  UnicodeString Caption;
  std::function<void()> Action;
};

class TvgVclWeb : public plat::Control {
 public:
  // How often the pointer is looked at for the buttons.
  static constexpr std::uint32_t kHoverPeriodMs = 50;
  // The buttons sit this far left of the view's right edge.
  static constexpr int kButtonsFromRight = 70;
  // The panel's menu opens this far below the click.
  static constexpr int kMenuDrop = 10;

  TvgVclWeb();
  ~TvgVclWeb() override;

  plat::WebView* Obj() const { return &_Web->View(); }
  plat::WebControl& Browser() { return *_Web; }
  TWebFunc& View() { return *_View; }
  TV2VclCheckBox& LockBox() { return *B_Lock; }
  TV2VclButton& ClearButton() { return *B_Clear; }

  void AddContent(const UnicodeString& AContent) { _View->AddContent(AContent); }
  // Empties queue and page; the before-navigate event is held back meanwhile.
  void Clear();
  void SetSpanHtml(const UnicodeString& id, const UnicodeString& html) { _View->SetSpanHtml(id, html); }
  void Exec_Copy() { _View->Exec_Copy(); }
  void Exec_SelectAll() { _View->Exec_SelectAll(); }
  void SetCssFileName(const UnicodeString& f) { _View->SetCSSFileName(f); }
  void SetBackImage(const UnicodeString& url) { _View->SetBackImage(url); }
  // Picture strips of the two buttons; a button without one never shows.
  void InitButton(const UnicodeString& ALockSkinFileName, const UnicodeString& AScrollSkinFileName);
  bool AutoScroll() const { return _View->AutoScroll(); }
  void SetAutoScroll(bool on) { _View->SetAutoScroll(on); }

  std::function<void(TvgVclWeb* Sender, const UnicodeString& URL)> OnBeforeNavigate3;
  std::function<void(TvgVclWeb* Sender, std::int32_t dwID, plat::WebPoint ppt, const UnicodeString& Aurl)>
      OnShowContextMenu;
  // Shows the panel's menu at a screen point (the windows' menu styler);
  // without it the menu is not shown.
  std::function<void(const std::vector<TWebMenuItem>& items, plat::WebPoint at)> OnPopupMenu;
  const std::vector<TWebMenuItem>& Menu() const { return _Menu; }

  // The 50 ms pass: shows or hides the buttons by where the pointer is.
  void CheckHover();

 private:
  bool BeforeNavigate(const Utf8String& uri);
  void SyncOverlays();
  void ContextMenu(plat::WebMenuKind kind, plat::WebPoint at, const Utf8String& href);

  std::unique_ptr<plat::WebControl> _Web;
  std::unique_ptr<TWebFunc> _View;
  std::unique_ptr<TV2VclCheckBox> B_Lock;
  std::unique_ptr<TV2VclButton> B_Clear;
  // The buttons above a native view (none headless); they go before them.
  std::unique_ptr<plat::ControlOverlay> _LockOver;
  std::unique_ptr<plat::ControlOverlay> _ClearOver;
  plat::TimerId _Timer = 0;
  std::vector<TWebMenuItem> _Menu;
  bool _NavigateHeld = false;
};
