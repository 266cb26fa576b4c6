// The GTK widgets of the standard native controls: each is made once and
// shown the control's whole state by Push (its own signals held back
// meanwhile); what the user changes comes back through the controls'
// Native* entry points.
#pragma once

#include "stdctls.h"

namespace plat::gtkctl {
#ifdef DUNSO_HAVE_GTK
void* Create(NativeEdit& c);
void Push(NativeEdit& c, void* widget);
// the memo's widget is a scrolled window; *focus is its text view
void* Create(NativeMemo& c, void** focus);
void Push(NativeMemo& c, void* focus);
void* Create(NativeListBox& c, void** focus);
void Push(NativeListBox& c, void* focus);
void* Create(NativeListView& c, void** focus);
// The columns (and with them the rows and the selection), the rows (and
// the selection), or the selection alone.
void PushColumns(NativeListView& c, void* focus);
void PushRows(NativeListView& c, void* focus);
void PushSelection(NativeListView& c, void* focus);
// The widget of a box of that style (an entry for a typed one); *focus: the
// part that takes the keyboard.
void* Create(NativeComboBox& c, NativeComboBox::Style s, void** focus);
void Push(NativeComboBox& c, void* widget);
void* Create(NativeImageView& c);
void Push(NativeImageView& c, void* widget);
void SetColor(NativeMemo& c, void* focus);
void ScrollToEnd(NativeMemo& c, void* focus);
// Adds tail at the end of the widget's text (which held the memo's text
// without it) and puts the cursor after it.
void Append(NativeMemo& c, void* focus, const UnicodeString& tail);
void* Create(NativeButton& c);
void Push(NativeButton& c, void* widget);
void* Create(NativeCheckBox& c);
void Push(NativeCheckBox& c, void* widget);
void* Create(NativeLabel& c);
void Push(NativeLabel& c, void* widget);
#endif
}  // namespace plat::gtkctl
