// TvgVclRichEdit: the chat input editor. It holds one font, plain text and
// inline emoticon pictures, and turns its content into chat XML (XmlStr)
// and an HTML fragment (HtmlStr). Pictures carry a number (the item's tag)
// and the picture list maps each number to the path chat XML stores.
//
// Ownership: the editor owns its platform editor and its picture list. GUI
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "richedit.h"
#include "types.h"
#include "uChatXml.h"

struct TPicItem {
  std::int32_t Index = 0;
  UnicodeString FileName;  // "{APPDIR}" in place of the program folder, at most 255 characters
};

// Malformed chat XML handed to XmlStr or Xml2Html.
class EChatXmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which context-menu items are enabled when the menu opens.
struct TRichEditMenuState {
  bool Cut = false;
  bool Copy = false;
  bool Paste = true;
  bool SelAll = false;
  bool Font = true;
};

class TvgVclRichEdit {
 public:
  // Pictures are read from files of at most this size (emoticons are small).
  static constexpr std::uintmax_t kMaxPictureFileBytes = 8u << 20;
  // The font dialog's size from which a choice is ignored.
  static constexpr int kMaxFontSize = 32;

  TvgVclRichEdit();
  virtual ~TvgVclRichEdit();
  TvgVclRichEdit(const TvgVclRichEdit&) = delete;
  TvgVclRichEdit& operator=(const TvgVclRichEdit&) = delete;

  UnicodeString XmlStr() const;
  // Clears, then loads the message; throws EChatXmlError on malformed XML
  // (the editor stays cleared).
  void SetXmlStr(const UnicodeString& value);
  UnicodeString HtmlStr() const;
  UnicodeString Text2() const;
  std::int32_t WordLength() const;
  std::uint32_t BackColor() const { return FBackColor; }
  void SetBackColor(std::uint32_t c);

  // Inserts a picture file at the caret: nothing for a missing file or one
  // that is no regular file; a message box for a picture that cannot be read.
  void InsertEmotion(const UnicodeString& AGifFile);
  void Clear2();
  void SetFont(const plat::RichFont& f);
  bool GetFont(plat::RichFont& f) const;
  // The font dialog's answer: taken when confirmed and the size is below 32.
  void ApplyFontDialog(bool confirmed, const plat::RichFont& chosen);

  static UnicodeString Xml2Html(const UnicodeString& AXmlStr);

  // The context menu.
  TRichEditMenuState MenuState() const;
  void MenuCut() { _Edit->CutToClipboard(); }
  void MenuCopy() { _Edit->CopyToClipboard(); }
  void MenuPaste() { _Edit->PasteFromClipboard(); }
  void MenuSelAll() { _Edit->SelectAll(); }
  // The font item: the font dialog preset with the editor's font.
  void MenuFont();

  plat::RichEdit& Edit() { return *_Edit; }
  const plat::RichEdit& Edit() const { return *_Edit; }
  const std::vector<TPicItem>& PicList() const { return _PicList; }
  std::int32_t LastIndex() const { return _Index; }

 protected:
  // The framework of the XML layouts differs in these points.
  explicit TvgVclRichEdit(int default_font_size);
  virtual UnicodeString ToHtml(const UnicodeString& xml) const { return Xml2Html(xml); }
  // The program folder (trailing '/') pictures are read from.
  virtual Utf8String AppFolder() const;
  // Inserts a file known to be a regular file inside the program folder.
  void InsertPictureFile(const Utf8String& real_path, const UnicodeString& given_path);

 private:
  TChatFont ChatFont() const;

  std::unique_ptr<plat::RichEdit> _Edit;
  std::uint32_t FBackColor = 0xFFFFFF;
  std::vector<TPicItem> _PicList;
  std::int32_t _Index = 0;
};
