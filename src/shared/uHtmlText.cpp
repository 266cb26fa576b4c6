/*
 * Escapes text in a single pass over its UTF-16 units, so the ampersand of a reference just
 * written is not escaped again.
 */
#include "uHtmlText.h"

UnicodeString HtmlText(std::u16string_view s) {
  UnicodeString out;
  out.reserve(s.size() + 16);
  for (char16_t c : s) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      case u'{': out += u"&#123;"; break;
      case u'}': out += u"&#125;"; break;
      case u'[': out += u"&#91;"; break;
      case u']': out += u"&#93;"; break;
      // Surrogate halves pass through unchanged, keeping pairs whole.
      default: out += c;
    }
  }
  return out;
}
