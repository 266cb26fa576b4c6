// The GTK side of native controls: the event box each widget sits in, its
// place in the container over the form's window, and the signals that turn
// the widget's pointer and focus into the control's events.
#pragma once

#include "native.h"

namespace plat {

#ifdef DUNSO_HAVE_GTK
namespace gtkhost {
// Wraps the widget in an event box of ours (returned, with a reference we
// own) and connects its pointer and focus signals to the control.
void* Wrap(NativeControl& c, void* widget, void* focusWidget);
// Puts the box into, or takes it out of, the container over the window.
void Attach(void* box, Window& w);
void Detach(void* box);
// Exactly r (window coordinates), shown or hidden.
void Place(void* box, const Rect& r, bool shown);
void SetEnabled(void* box, bool on);
void SetFont(void* widget, void* focusWidget, const Font32& f);
// Gives the keyboard to the widget, or takes it back to the window.
void Focus(void* focusWidget, bool on);
bool HasFocus(void* focusWidget);
// Disconnects from the control and destroys the box with the widget.
void Destroy(void* box, void* focusWidget, NativeControl& c);
}  // namespace gtkhost
#endif

}  // namespace plat
