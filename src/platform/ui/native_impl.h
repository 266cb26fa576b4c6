// The GTK side of native controls: the event box each widget sits in, its
// place in the container over the form's window, and the signals that turn
// the widget's pointer and focus into the control's events.
#pragma once

#include <string>

#include "native.h"

namespace plat {

// The backends' key to the controls' input entry points.
struct NativeBackendAccess {
  static NativeControl::BackendKey Key() { return {}; }
};

#ifdef DUNSO_HAVE_GTK
namespace gtkhost {
// Wraps the widget in an event box of ours (returned, with a reference we
// own) and connects its pointer and focus signals to the control. Without a
// widget the box stands empty until Fill puts one into it.
void* Wrap(NativeControl& c, void* widget, void* focusWidget);
void Fill(NativeControl& c, void* box, void* widget, void* focusWidget);
// Puts the box into, or takes it out of, the container over the window.
void Attach(void* box, Window& w);
void Detach(void* box);
// Exactly r (window coordinates), shown or hidden.
void Place(void* box, const Rect& r, bool shown);
void SetEnabled(void* box, bool on);
void SetFont(void* widget, void* focusWidget, const Font32& f);
// A font family for GTK's CSS, in quotes, without what could end the rule.
std::string CssFontFamily(const UnicodeString& name);
// Gives the keyboard to the widget, or takes it back to the window.
void Focus(void* focusWidget, bool on);
bool HasFocus(void* focusWidget);
// Disconnects from the control and destroys the box with the widget.
void Destroy(void* box, void* focusWidget, NativeControl& c);
// True while a widget is being destroyed: signals its parts send then (a
// tree view's selection emptied, a buffer cleared) are no user's doing and
// may reach a control whose own part is already gone.
bool TearingDown();
}  // namespace gtkhost
#endif

}  // namespace plat
