// Tv2HtmlView: the chat view of the XML layouts. It owns an HTML view (the
// chat profile: our base document, no page scripts) driven by a
// TV2WebFunction. Every navigation the page starts goes to
// OnV2BeforeNavigate2 first; one its handler lets through (an http or https
// address) is then shown as a web page under the page profile, in place of
// the chat document. A right click opens the object's own menu ("全部选中",
// "复制", "清除") 10 pixels below the click, or, on a link, reaches
// OnShowContextMenu; the browser's own menu never shows. It starts at
// (10, 10, 200, 200) and then follows the object's rectangle and visibility.
//
// Ownership: the object owns the view, its driver and its menu. GUI thread
// only.
#pragma once

#include <functional>
#include <memory>

#include "menus.h"
#include "uv2HostedCtl.h"
#include "uv2WebFunction.h"
#include "webview.h"

class Tv2HtmlView : public Tv2HostedCtl {
  VG_CLASS(Tv2HtmlView)
 public:
  // The menu opens this far below the click.
  static constexpr int kMenuDrop = 10;

  explicit Tv2HtmlView(Tv2CustMng* AMng);
  ~Tv2HtmlView() override;

  // ---- published
  bool AutoScroll() const { return _Mng->AutoScroll(); }
  void SetAutoScroll(bool v) { _Mng->SetAutoScroll(v); }

  // ---- public
  plat::WebView* WebBrowse() const { return &_Web->View(); }
  plat::WebControl& Browser() { return *_Web; }
  TV2WebFunction& Mng2() { return *_Mng; }
  plat::PopupMenu& Menu() { return _Menu; }
  // Empties queue and page; the before-navigate event is held back meanwhile.
  void Clear();
  void Exec_Copy() { _Mng->Exec_Copy(); }
  void Exec_SelectAll() { _Mng->Exec_SelectAll(); }

  Tv2BeforeNavigate2 OnV2BeforeNavigate2;
  std::function<void(Tv2HtmlView* Sender, std::int32_t dwID, plat::WebPoint ppt, const UnicodeString& Aurl)>
      OnShowContextMenu;


 private:
  bool BeforeNavigate(const Utf8String& uri);
  void ContextMenu(plat::WebMenuKind kind, plat::WebPoint at, const Utf8String& href);

  std::unique_ptr<plat::WebControl> _Web;
  std::unique_ptr<TV2WebFunction> _Mng;
  plat::PopupMenu _Menu;
  Utf8String FPassing;  // the address we are loading after the handler let it through
  bool FNavigateHeld = false;
};
