// Ini files of switches and settings, as the programs kept them: "[section]"
// lines followed by "key=value" lines. Section and key names match without
// regard to ASCII letter case and without surrounding blanks; values are
// 8-bit text taken as they stand (blanks around them dropped). Lines that
// are neither (comments, blank lines) are kept as they are, so rewriting a
// key leaves the rest of a file an operator edited untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class IniFile {
 public:
  // Reads the file; a missing or unreadable file is an empty document.
  explicit IniFile(std::string path);

  const std::string& Path() const { return path_; }

  // The value of the first such key in the first such section.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  // The value as a whole number: decimal with an optional sign, or
  // hexadecimal after "0x" or "$". fallback when the key is missing, its
  // value is not such a number or does not fit.
  long long ReadInteger(std::string_view section, std::string_view key, long long fallback) const;
  // The value as a floating-point number in the locale-free decimal form
  // (an optional sign, digits with an optional '.' part, an optional
  // exponent; "inf" and "nan" too). fallback when the key is missing or its
  // value is not such a number as a whole.
  double ReadFloat(std::string_view section, std::string_view key, double fallback) const;

  // Sets a key in memory, adding the section (at the end) or the key (after
  // the section's last entry) when missing. False, and nothing changed, for
  // a name or value that cannot stand in the file as given (an empty name,
  // a line break or zero byte, "=" in the key or a key that would read as a section or
  // a comment, "]" in the section).
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Writes the shortest decimal text that reads back as exactly the same
  // number (-0 keeps its sign).
  bool WriteFloat(std::string_view section, std::string_view key, double value);

  // Writes the document back atomically: a temporary file beside it that is
  // then renamed over it, so a reader sees the old file or the new one,
  // never a part. Returns 0 or the error code of the step that failed (the
  // old file is then unchanged).
  [[nodiscard]] int Save() const;

 private:
  struct Line {
    std::string text;     // as read or written, without the line break
    std::string section;  // for a "[name]" line: the name, else empty
    std::string key;      // for a "key=value" line: the key, else empty
    std::string value;
  };
  static Line Parse(std::string text);
  // Index of the entry, or npos.
  std::size_t Find(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<Line> lines_;
  bool crlf_ = false;  // the file ended its lines with CR LF
};

}  // namespace plat
