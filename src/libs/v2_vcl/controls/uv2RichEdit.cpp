/*
 * Converts message XML to the editor's HTML through XmlFunc, with the FromMessage background
 * choice.
 */
#include "uv2RichEdit.h"

#include "uv4XmlFunc.h"

UnicodeString TV2RichEdit::Xml2Html(const UnicodeString& AXmlStr) {
  return XmlFunc.XmlToHtmlS(AXmlStr, TChatHtmlBack::FromMessage);
}
