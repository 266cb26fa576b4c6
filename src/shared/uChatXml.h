// Chat XML: the format of one chat message (one font, then numbered text and
// picture pieces). Its pieces are elements named "0", "1", ... which a
// conforming XML parser refuses, so it has its own small writer and a
// bounded, tolerant reader.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "types.h"

using TColor = std::int32_t;  // red in the low byte, then green, then blue

// Font of a whole message. Size is in points; the file carries points + 3.
struct TChatFont {
  UnicodeString Name;
  Integer Size = 9;
  TColor Color = 0;
  TColor BackColor = 0xFFFFFF;
  bool Bold = false;
};

enum class TChatPieceKind { Text, Pic };

struct TChatPiece {
  TChatPieceKind Kind = TChatPieceKind::Text;
  UnicodeString Value;  // the text, or the picture's path with "{APPDIR}"
};

// "#rrggbb" of the colour's red, green and blue bytes, lower case.
UnicodeString ChatColorText(TColor c);

// The picture path as chat XML stores it: the program folder (compared
// without regard to case) replaced by "{APPDIR}", at most 255 characters.
UnicodeString ChatPicSrc(std::u16string_view path, std::u16string_view app_path);

// Whether a relative picture path could leave the folder it is read from:
// a piece between '/' or '\\' made of dots and blanks alone that holds ".."
// (or ". ").
bool ChatPathClimbsOut(std::string_view rel);

// Writes a message. Text pieces lose every '<', '>', '{' and '}' and are left
// out when blank; pictures without a path are left out. The pieces written
// are numbered 0, 1, 2 ... A message with no piece written is the empty text.
UnicodeString ChatXmlWrite(const TChatFont& font, const std::vector<TChatPiece>& pieces);

// ---- Reading ---------------------------------------------------------------

struct TChatXmlAttr {
  Utf8String Name;
  Utf8String Value;
};

struct TChatXmlElement {
  Utf8String Name;
  std::vector<TChatXmlAttr> Attrs;
  bool Has(std::string_view name) const;
  Utf8String Attr(std::string_view name) const;  // empty when missing
};

enum class TChatXmlStatus { Ok, Empty, TooLong, Malformed };

// What the reader made of a text: the root element and its child elements
// in document order. Malformed input keeps what was read before the fault.
struct TChatXmlDoc {
  TChatXmlStatus Status = TChatXmlStatus::Empty;
  std::size_t ErrorOffset = 0;
  bool HasRoot = false;
  TChatXmlElement Root;
  std::vector<TChatXmlElement> Children;
};

// Limits of the reader: chat messages are small.
constexpr std::size_t kChatXmlMaxBytes = 256 * 1024;
constexpr std::size_t kChatXmlMaxChildren = 1024;
constexpr std::size_t kChatXmlMaxAttrs = 64;
constexpr std::size_t kChatXmlMaxDepth = 32;
// A message shows at most this many pieces.
constexpr std::size_t kChatXmlMaxPieces = 11;

TChatXmlDoc ChatXmlParse(std::string_view utf8);
TChatXmlDoc ChatXmlParse(std::u16string_view text);

// The numbered pieces of a parsed message: children named by a decimal
// number, in ascending order of that number (gaps skipped, the first of two
// equal numbers kept), at most kChatXmlMaxPieces.
std::vector<const TChatXmlElement*> ChatXmlNumberedPieces(const TChatXmlDoc& doc);
