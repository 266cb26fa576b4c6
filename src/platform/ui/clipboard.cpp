/*
 * Reads and writes the clipboard text through GTK when that backend is active, and otherwise
 * through one string that both functions share.
 */
#include "clipboard.h"

#include "text.h"
#include "window.h"

#ifdef DUNSO_HAVE_GTK
#include <gtk/gtk.h>
#endif

namespace plat {

namespace {
UnicodeString& HeadlessClipboard() {
  static UnicodeString text;
  return text;
}
}  // namespace

UnicodeString ClipboardText() {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) {
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gchar* t = cb ? gtk_clipboard_wait_for_text(cb) : nullptr;
    // Nothing to read gives an empty string; a returned buffer must be freed here after
    // conversion.
    if (!t) return {};
    UnicodeString out = FromUtf8(t);
    g_free(t);
    return out;
  }
#endif
  return HeadlessClipboard();
}

void SetClipboardText(const UnicodeString& text) {
#ifdef DUNSO_HAVE_GTK
  if (ActiveUiBackend() == UiBackend::Gtk) {
    if (GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) {
      const std::string utf8 = ToUtf8(text);
      // The length counts UTF-8 bytes, not characters.
      gtk_clipboard_set_text(cb, utf8.data(), static_cast<gint>(utf8.size()));
    }
    return;
  }
#endif
  HeadlessClipboard() = text;
}

}  // namespace plat
