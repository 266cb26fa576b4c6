/*
 * Joins a browser control, the driver that queues chat fragments for it, and two hover buttons
 * into one panel. The constructor hands the view to the driver, then routes the view's navigation
 * and menu callbacks to the panel's own events. From then on a repeating timer compares the
 * pointer with the view's screen rectangle and shows or hides the buttons. Code that moves, shows
 * or reskins them ends with SyncOverlays so that the overlays follow.
 */
#include "vg_vclweb.h"

#include "text.h"
#include "window.h"

TvgVclWeb::TvgVclWeb() {
  // The browser covers the whole panel.
  _Web = std::make_unique<plat::WebControl>(plat::WebProfile::Chat);
  _Web->SetParent(this);
  _Web->SetAlign(plat::Control::Align::Client);
  _View = std::make_unique<TWebFunc>();
  // The driver keeps this pointer without owning it, so the browser must outlive its use; Init
  // also loads the base document.
  _View->Init(Obj());
  Obj()->OnBeforeNavigate = [this](const Utf8String& uri) { return BeforeNavigate(uri); };
  Obj()->OnContextMenu = [this](plat::WebMenuKind k, plat::WebPoint p, const Utf8String& href) {
    ContextMenu(k, p, href);
  };
  _Menu = {{u"全部选中", [this] { Exec_SelectAll(); }},
           {u"复制", [this] { Exec_Copy(); }},
           {u"清除", [this] { Clear(); }}};

  // The lock box starts checked while auto-scroll starts on: the first click
  // changes only its picture.
  B_Lock = std::make_unique<TV2VclCheckBox>();
  B_Lock->SetParent(this);
  B_Lock->SetBounds(10, 10, 0, 0);
  B_Lock->SetChecked(true);
  B_Lock->SetVisible(false);
  B_Lock->OnClick = [this](TV2VclPushButton*) {
    B_Lock->SetChecked(!B_Lock->Checked());
    B_Lock->InvalidateAll();
    SetAutoScroll(!B_Lock->Checked());
  };
  B_Clear = std::make_unique<TV2VclButton>();
  B_Clear->SetParent(this);
  B_Clear->SetBounds(10, 35, 0, 0);
  B_Clear->SetVisible(false);
  B_Clear->OnClick = [this](TV2VclPushButton*) { Clear(); };
  _LockOver = plat::ControlOverlay::Create(*B_Lock);
  _ClearOver = plat::ControlOverlay::Create(*B_Clear);

  _Timer = plat::GuiLoop().StartTimer(kHoverPeriodMs, [this] { CheckHover(); });
}

TvgVclWeb::~TvgVclWeb() {
  // The callback captures this, so it must stop before the members go; 0 means no timer is
  // running.
  if (_Timer != 0) plat::GuiLoop().StopTimer(_Timer);
  // Detaches the driver while the browser still exists; without a view its flush returns early.
  _View->Init(nullptr);
}

void TvgVclWeb::Clear() {
  // BeforeNavigate drops the event while this is set, so a navigation raised inside the clearing
  // is not reported as a clicked link.
  _NavigateHeld = true;
  _View->Clear();
  _NavigateHeld = false;
}

void TvgVclWeb::InitButton(const UnicodeString& ALockSkinFileName, const UnicodeString& AScrollSkinFileName) {
  B_Lock->SetSkinFileName(ALockSkinFileName);
  B_Clear->SetSkinFileName(AScrollSkinFileName);
  SyncOverlays();
}

void TvgVclWeb::SyncOverlays() {
  if (_LockOver) _LockOver->Sync();
  if (_ClearOver) _ClearOver->Sync();
}

void TvgVclWeb::CheckHover() {
  int px = 0, py = 0;
  plat::PointerPos(px, py);
  int x = 0, y = 0;
  _Web->ClientToScreen(x, y);
  // Right and bottom edges are exclusive: with x 100 and width 400, pointer 499 is over the view
  // and 500 is not.
  const bool over = _Web->Showing() && px >= x && py >= y && px < x + _Web->Width() && py < y + _Web->Height();
  if (over == B_Lock->Visible()) return;
  // Only a button with a picture strip ever shows.
  const auto place = [this, over](plat::Control& b, bool hasStrip) {
    if (!hasStrip) return;
    // Recomputed at each change because the view may have been resized: width 400 puts the button
    // at 330.
    b.SetBounds(_Web->Width() - kButtonsFromRight, b.Top(), b.Width(), b.Height());
    b.SetVisible(over);
  };
  place(*B_Lock, !B_Lock->SkinFileName().empty());
  place(*B_Clear, !B_Clear->SkinFileName().empty());
  SyncOverlays();
}

bool TvgVclWeb::BeforeNavigate(const Utf8String& uri) {
  if (!_NavigateHeld && OnBeforeNavigate3) OnBeforeNavigate3(this, plat::FromUtf8(uri));
  return true;  // the page never leaves the chat document
}

void TvgVclWeb::ContextMenu(plat::WebMenuKind kind, plat::WebPoint at, const Utf8String& href) {
  if (kind == plat::WebMenuKind::Link) {
    if (OnShowContextMenu) OnShowContextMenu(this, 5, at, plat::FromUtf8(href));
    return;
  }
  // Every kind but Link ends here; a click at y 200 opens the menu at 210.
  if (OnPopupMenu) OnPopupMenu(_Menu, {at.x, at.y + kMenuDrop});
}
