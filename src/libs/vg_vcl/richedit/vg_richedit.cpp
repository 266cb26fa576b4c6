/*
 * Keeps chat input as an ordered run of text and picture items in a platform editor and turns it
 * into chat XML and back. Each inserted picture takes the next number of a counter; the editor
 * holds it as the item's tag and the picture list pairs it with the path to save, so writing joins
 * the two again by number. Loading clears the editor, then replays the elements in document order,
 * with pictures going through the same insertion as an emoticon. HTML is made from the XML, not
 * from the editor.
 */
#include "vg_richedit.h"

#include <filesystem>

#include "dialogs.h"
#include "gfx.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uv4XmlFunc.h"

namespace {

// Spaces, tabs, line breaks and the empty string count as blank: any unit up to U+0020 does.
bool IsBlank(const UnicodeString& s) {
  for (const char16_t c : s)
    if (c > u' ') return false;
  return true;
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, as that would match without end.
UnicodeString ReplaceAll(UnicodeString s, std::u16string_view from, std::u16string_view to) {
  for (std::size_t p = s.find(from); p != UnicodeString::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

}  // namespace

TvgVclRichEdit::TvgVclRichEdit() : TvgVclRichEdit(9) {}

TvgVclRichEdit::TvgVclRichEdit(int default_font_size) : _Edit(plat::RichEdit::Create()) {
  plat::RichFont f;
  f.Size = default_font_size;
  _Edit->SetFont(f);
  _Edit->SetBackColor(FBackColor);
}

TvgVclRichEdit::~TvgVclRichEdit() = default;

Utf8String TvgVclRichEdit::AppFolder() const { return plat::AppPath(); }

// The background comes from FBackColor, everything else from the editor's current font.
TChatFont TvgVclRichEdit::ChatFont() const {
  const plat::RichFont& f = _Edit->Font();
  TChatFont c;
  c.Name = f.Name;
  c.Size = f.Size;
  c.Color = static_cast<TColor>(f.Color);
  c.BackColor = static_cast<TColor>(FBackColor);
  c.Bold = f.Bold;
  return c;
}

UnicodeString TvgVclRichEdit::XmlStr() const {
  std::vector<TChatPiece> pieces;
  for (const plat::RichItem& it : _Edit->Items()) {
    if (it.ItemKind == plat::RichItem::Kind::Picture) {
      // The lookup goes from the item to the list, so a picture deleted in the editor leaves an
      // unused list entry and nothing in the XML.
      for (const TPicItem& p : _PicList) {
        if (p.Index == it.Tag) {
          pieces.push_back({TChatPieceKind::Pic, p.FileName});
          break;
        }
      }
    } else {
      pieces.push_back({TChatPieceKind::Text, it.Text});
    }
  }
  // Blank runs are left out and the rest numbered without gaps; nothing
  // written gives the empty text, never an empty document.
  return ChatXmlWrite(ChatFont(), pieces);
}

void TvgVclRichEdit::SetXmlStr(const UnicodeString& value) {
  Clear2();
  if (IsBlank(value)) return;
  const TChatXmlDoc doc = ChatXmlParse(std::u16string_view(value));
  if (doc.Status != TChatXmlStatus::Ok || !doc.HasRoot)
    throw EChatXmlError("chat XML refused at byte " + std::to_string(doc.ErrorOffset));
  const Utf8String folder = AppFolder();
  for (const TChatXmlElement& el : doc.Children) {
    const std::string cls = el.Attr("Class");
    if (cls == "TEXT") {
      UnicodeString t = plat::FromUtf8(el.Attr("Text"));
      // Brackets still written as entities in the parsed value become characters here: "a&lt;b" is
      // inserted as "a<b".
      t = ReplaceAll(ReplaceAll(std::move(t), u"&lt;", u"<"), u"&gt;", u">");
      _Edit->InsertText(t);
    } else if (cls == "PIC") {
      // Only pictures under "{APPDIR}" that stay inside the program folder.
      const Utf8String src = el.Attr("Src");
      const std::string lower = plat::AsciiLower(src);
      // Compared in lower case, so "{AppDir}" matches too; the prefix is 8 characters long, which
      // is what substr(8) drops.
      if (lower.rfind("{appdir}", 0) != 0) continue;
      std::string rel = src.substr(8);
      if (ChatPathClimbsOut(rel)) continue;
      while (!rel.empty() && (rel.front() == '\\' || rel.front() == '/')) rel.erase(0, 1);
      const Utf8String real = plat::ResolvePath(folder + rel);
      std::error_code ec;
      // The folder ends in '/', so the prefix test stops at a folder boundary: "/app/" does not
      // match "/apple/x.gif".
      if (real.compare(0, folder.size(), folder) != 0 || !std::filesystem::is_regular_file(real, ec)) continue;
      InsertPictureFile(real, plat::FromUtf8(folder + rel));
    }
  }
}

UnicodeString TvgVclRichEdit::HtmlStr() const {
  // Straight from the message: no round trip through a code page, so what the
  // user typed is what the local echo shows.
  const UnicodeString xml = XmlStr();
  return xml.empty() ? UnicodeString() : ToHtml(xml);
}

UnicodeString TvgVclRichEdit::Text2() const {
  UnicodeString s;
  for (const plat::RichItem& it : _Edit->Items())
    if (it.ItemKind == plat::RichItem::Kind::Text) s += it.Text;
  return s;
}

// Counts UTF-16 units, with 2 for a picture: "hi" and one picture give 4. The sum runs in 64 bits
// and is capped at INT32_MAX.
std::int32_t TvgVclRichEdit::WordLength() const {
  std::int64_t n = 0;
  for (const plat::RichItem& it : _Edit->Items())
    n += it.ItemKind == plat::RichItem::Kind::Text ? static_cast<std::int64_t>(it.Text.size()) : 2;
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX));
}

void TvgVclRichEdit::SetBackColor(std::uint32_t c) {
  FBackColor = c;
  _Edit->SetBackColor(c);
}

void TvgVclRichEdit::InsertEmotion(const UnicodeString& AGifFile) {
  const Utf8String real = plat::ResolvePath(AGifFile);
  std::error_code ec;
  if (!std::filesystem::exists(real, ec)) return;
  // A FIFO or a device would block the reader (and the GUI with it).
  if (!std::filesystem::is_regular_file(real, ec)) {
    plat::LogLine("InsertEmotion: not a regular file: " + real);
    return;
  }
  InsertPictureFile(real, AGifFile);
}

// The size is asked before the bytes are read, so a file over the limit is never loaded. The
// resolved path is only read from; the given one is what the message and the list use.
void TvgVclRichEdit::InsertPictureFile(const Utf8String& real_path, const UnicodeString& given_path) {
  plat::Bitmap32 pic;
  std::vector<Byte> bytes;
  std::error_code ec;
  const auto size = std::filesystem::file_size(real_path, ec);
  const bool ok = !ec && size <= kMaxPictureFileBytes && plat::ReadFileBytes(real_path, bytes) &&
                  plat::DecodePicture(bytes, pic).Ok;
  if (!ok) {
    plat::Dialogs().ShowMessage({u"Error", u"Cannot read picture from file " + given_path, plat::MessageIcon::Error});
    return;
  }
  // Numbered only after the picture decoded, and before both uses, since tag and list entry must
  // carry the same number.
  ++_Index;
  _Edit->InsertPicture(pic, _Index);
  _PicList.push_back({_Index, ChatPicSrc(given_path, plat::FromUtf8(AppFolder()))});
}

// _Index keeps counting, so numbers given out before a clear do not come back.
void TvgVclRichEdit::Clear2() {
  _Edit->Clear();
  _PicList.clear();
}

void TvgVclRichEdit::SetFont(const plat::RichFont& f) { _Edit->SetFont(f); }

bool TvgVclRichEdit::GetFont(plat::RichFont& f) const {
  f = _Edit->Font();
  return true;
}

void TvgVclRichEdit::ApplyFontDialog(bool confirmed, const plat::RichFont& chosen) {
  // Size 31 is taken, 32 is ignored.
  if (confirmed && chosen.Size < kMaxFontSize) SetFont(chosen);
}

void TvgVclRichEdit::MenuFont() {
  plat::RichFont f = _Edit->Font();
  const bool ok = plat::Dialogs().ShowFont(f);
  ApplyFontDialog(ok, f);
}

UnicodeString TvgVclRichEdit::Xml2Html(const UnicodeString& AXmlStr) { return XmlFunc.XmlToHtmlS(AXmlStr); }

TRichEditMenuState TvgVclRichEdit::MenuState() const {
  TRichEditMenuState s;
  const bool sel = _Edit->SelectionHasPicture() || !_Edit->SelectedText().empty();
  s.Cut = s.Copy = sel;
  s.SelAll = !_Edit->Items().empty();
  return s;
}
