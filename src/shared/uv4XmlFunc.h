// Attributes of XML nodes, by node or by a backslash path under the root,
// as text, integer, Boolean, colour or font; and chat XML turned into HTML
// for the chat views.
#pragma once

#include <string_view>

#include "types.h"
#include "uChatXml.h"
#include "xml.h"

// Font styles as a set of bits.
enum : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4 };
using TFontStyles = std::uint8_t;

// A font as the configuration files keep it.
struct TXmlFont {
  UnicodeString Name;
  Integer Size = 0;
  TColor Color = 0;
  TFontStyles Style = 0;
  friend bool operator==(const TXmlFont&, const TXmlFont&) = default;
};

struct TrvFontInfo2 {
  UnicodeString FontName;
  Integer FontSize = 0;
  TColor FontColor = 0;
  TColor BackColor = 0;
  TFontStyles Style = 0;
  friend bool operator==(const TrvFontInfo2&, const TrvFontInfo2&) = default;
};

// Colour text "#rrggbb" (red is the colour's low byte) and back; anything but
// "#" and six hexadecimal digits reads as 0.
UnicodeString XmlColor2Str(TColor c);
TColor XmlStr2Color(std::u16string_view s);
// Decimal integer with an optional sign; 0 when missing, malformed or out of
// range.
Integer XmlStrToIntDef0(std::u16string_view s);

// Whether the HTML of a message shows the message's background colour.
enum class TChatHtmlBack { None, FromMessage };

class TXmlFunc {
 public:
  // By node.
  UnicodeString NodeGetAttAsString(plat::XmlNode n, std::u16string_view att) const;
  Integer NodeGetAttAsInt(plat::XmlNode n, std::u16string_view att) const;
  bool NodeGetAttAsBool(plat::XmlNode n, std::u16string_view att) const;
  // Sets the attribute, adding it when missing, also for an empty value.
  void NodeSetAttAsString(plat::XmlNode n, std::u16string_view att, std::u16string_view value) const;
  void NodeSetAttAsInt(plat::XmlNode n, std::u16string_view att, Integer value) const;
  void NodeSetAttAsBool(plat::XmlNode n, std::u16string_view att, bool value) const;
  void NodeSetAttAsColor(plat::XmlNode n, std::u16string_view att, TColor value) const;

  // By path ("\Server0\Name"): reading never creates anything.
  plat::XmlNode PathFind(const plat::XmlDocument& xml, std::u16string_view path) const;
  plat::XmlNode PathFindOrCreate(const plat::XmlDocument& xml, std::u16string_view path) const;

  UnicodeString PathGetAttAsString(const plat::XmlDocument& xml, std::u16string_view path,
                                   std::u16string_view att) const;
  Integer PathGetAttAsInt(const plat::XmlDocument& xml, std::u16string_view path,
                          std::u16string_view att) const;
  bool PathGetAttAsBool(const plat::XmlDocument& xml, std::u16string_view path,
                        std::u16string_view att) const;
  TColor PathGetAttAsColor(const plat::XmlDocument& xml, std::u16string_view path,
                           std::u16string_view att) const;
  void PathGetAttAsFont(const plat::XmlDocument& xml, std::u16string_view path, TXmlFont& font) const;

  // Creates the path when missing. An empty value changes no attribute.
  void PathSetAttAsString(const plat::XmlDocument& xml, std::u16string_view path,
                          std::u16string_view att, std::u16string_view value) const;
  void PathSetAttAsInt(const plat::XmlDocument& xml, std::u16string_view path,
                       std::u16string_view att, Integer value) const;
  void PathSetAttAsBool(const plat::XmlDocument& xml, std::u16string_view path,
                        std::u16string_view att, bool value) const;
  void PathSetAttAsColor(const plat::XmlDocument& xml, std::u16string_view path,
                         std::u16string_view att, TColor value) const;
  void PathSetAttAsFont(const plat::XmlDocument& xml, std::u16string_view path,
                        const TXmlFont& font) const;
  void PathDel(const plat::XmlDocument& xml, std::u16string_view path) const;

  // Chat XML to HTML: one style per piece, and one style for the whole
  // message. Text is escaped; pictures are accepted only under "{APPDIR}".
  UnicodeString XmlToHtmlM(std::u16string_view s) const;
  UnicodeString XmlToHtmlS(std::u16string_view s) const;
  // The same, the message's span carrying its background colour or not.
  UnicodeString XmlToHtmlS(std::u16string_view s, TChatHtmlBack back) const;
};

extern TXmlFunc XmlFunc;

// Wraps one node.
class TV2XmlNodeFunc {
 public:
  explicit TV2XmlNodeFunc(plat::XmlNode node) : FNode(node) {}

  UnicodeString GetAttAsString(std::u16string_view att) const;
  Integer GetAttAsInt(std::u16string_view att) const;
  bool GetAttAsBool(std::u16string_view att) const;
  TColor GetAttAsColor(std::u16string_view att) const;
  // Adds or replaces only a non-empty value.
  void SetAttAsString(std::u16string_view att, std::u16string_view value) const;
  void SetAttAsInt(std::u16string_view att, Integer value) const;
  void SetAttAsBool(std::u16string_view att, bool value) const;
  void SetAttAsColor(std::u16string_view att, TColor value) const;

  TXmlFont GetAsFont() const;
  void SetAsFont(const TXmlFont& f) const;
  TFontStyles GetAsFontStyle() const;
  void SetAsFontStyle(TFontStyles s) const;
  TrvFontInfo2 GetAsRvFontInfo2() const;
  void SetAsRvFontInfo2(const TrvFontInfo2& f) const;
  UnicodeString Xml() const;

  plat::XmlNode Node() const { return FNode; }

 private:
  plat::XmlNode FNode;
};

// The path operations bound to one document (not owned).
class TXmlFunc2 {
 public:
  explicit TXmlFunc2(plat::XmlDocument& xml) : FXml(xml) {}

  UnicodeString PathGetAttAsString(std::u16string_view path, std::u16string_view att) const {
    return XmlFunc.PathGetAttAsString(FXml, path, att);
  }
  bool PathGetAttAsBool(std::u16string_view path, std::u16string_view att) const {
    return XmlFunc.PathGetAttAsBool(FXml, path, att);
  }
  void PathGetAttAsFont(std::u16string_view path, TXmlFont& font) const {
    XmlFunc.PathGetAttAsFont(FXml, path, font);
  }
  void PathSetAttAsString(std::u16string_view path, std::u16string_view att,
                          std::u16string_view value) const {
    XmlFunc.PathSetAttAsString(FXml, path, att, value);
  }
  void PathSetAttAsBool(std::u16string_view path, std::u16string_view att, bool value) const {
    XmlFunc.PathSetAttAsBool(FXml, path, att, value);
  }
  void PathSetAttAsFont(std::u16string_view path, const TXmlFont& font) const {
    XmlFunc.PathSetAttAsFont(FXml, path, font);
  }

  plat::XmlDocument& Xml() const { return FXml; }

 private:
  plat::XmlDocument& FXml;
};
