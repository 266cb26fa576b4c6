// Chat XML arrives from other users: the reader and both HTML converters
// must take anything.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text.h"
#include "uChatXml.h"
#include "uv4XmlFunc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const TChatXmlDoc doc = ChatXmlParse(in);
  const auto pieces = ChatXmlNumberedPieces(doc);
  if (pieces.size() > kChatXmlMaxPieces) __builtin_trap();
  const UnicodeString text = plat::FromUtf8(in);
  const UnicodeString s = XmlFunc.XmlToHtmlS(text);
  const UnicodeString m = XmlFunc.XmlToHtmlM(text);
  // Nothing from the input may open a tag of its own: the only tags are ours.
  for (const UnicodeString* html : {&s, &m}) {
    for (std::size_t i = html->find(u'<'); i != UnicodeString::npos; i = html->find(u'<', i + 1)) {
      const std::u16string_view rest = std::u16string_view(*html).substr(i);
      if (!rest.starts_with(u"<span style=\"") && !rest.starts_with(u"</span>") &&
          !rest.starts_with(u"<img src=\"{APPDIR}"))
        __builtin_trap();
    }
  }
  return 0;
}
