// TV2RichEdit: the chat editor of the XML layouts. It is the scene
// framework's editor with a 12-point default font, HTML whose span also
// carries the message's background colour, and no picture or font entry of
// its own: pictures come in only through XmlStr.
#pragma once

#include "vg_richedit.h"

class TV2RichEdit : private TvgVclRichEdit {
 public:
  TV2RichEdit() : TvgVclRichEdit(12) {}

  using TvgVclRichEdit::BackColor;
  using TvgVclRichEdit::Clear2;
  using TvgVclRichEdit::Edit;
  using TvgVclRichEdit::HtmlStr;
  using TvgVclRichEdit::LastIndex;
  using TvgVclRichEdit::MenuCopy;
  using TvgVclRichEdit::MenuCut;
  using TvgVclRichEdit::MenuFont;
  using TvgVclRichEdit::MenuPaste;
  using TvgVclRichEdit::MenuSelAll;
  using TvgVclRichEdit::MenuState;
  using TvgVclRichEdit::PicList;
  using TvgVclRichEdit::SetBackColor;
  using TvgVclRichEdit::SetXmlStr;
  using TvgVclRichEdit::Text2;
  using TvgVclRichEdit::WordLength;
  using TvgVclRichEdit::XmlStr;

  static UnicodeString Xml2Html(const UnicodeString& AXmlStr);

 protected:
  UnicodeString ToHtml(const UnicodeString& xml) const override { return Xml2Html(xml); }
};
