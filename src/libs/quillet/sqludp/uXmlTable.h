// The two XML documents of the SQL-over-UDP server: the request (SQL text
// and named parameter values) and the result table (column names and rows).
// Both travel as zlib streams of their text; values are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types.h"
#include "xml.h"

namespace plat {
class DbStatement;
}

// Request document: <xmlTable><SQL Value="..."/><P><name Value="..."/>...</P></xmlTable>
class TXmlRequst {
 public:
  TXmlRequst();

  Integer ParamCount() const { return static_cast<Integer>(FParams.size()); }
  Utf8String ParamValue(std::string_view name) const;
  Utf8String SQL() const;
  // Creates the parameter element when missing.
  void SetParamValue(std::string_view name, std::string_view value);
  // Stores the text and creates one parameter element per parameter name in
  // it (existing elements of those names are kept).
  void SetSQL(std::string_view sql);
  Utf8String SaveToText() const;
  [[nodiscard]] bool LoadFromText(std::string_view text);
  std::string SaveCompressed() const;
  // max_text bounds the inflated text; a larger document is refused.
  [[nodiscard]] bool LoadCompressed(std::string_view data, std::size_t max_text);
  Utf8String ParamValueByIndex(Integer index) const;
  // An index past the end appends a new element named "P".
  void SetParamValueByIndex(Integer index, std::string_view value);
  // Empty past the end.
  Utf8String ParamNameByIndex(Integer index) const;

 private:
  void Bind();
  plat::XmlNode ParamAt(Integer index) const;

  plat::XmlDocument FXml;
  plat::XmlNode FSQL, FP;
  std::vector<plat::XmlNode> FParams;  // the parameter elements in order, indexed once
};

// Result document: <xmlTable><Field f0="name" .../><Data><d0 v0="..." .../>...</Data></xmlTable>
//
// Values are kept as the database gave them, NUL characters included (written
// as the character reference "&#00;", the way control characters are); text
// that is not valid UTF-8 is written with U+FFFD in place of each bad
// sequence. The document has its own reader and writer: it is small and
// fixed, and a general XML library cannot hold a NUL inside a value.
class TXmlTable {
 public:
  TXmlTable() = default;

  Utf8String SaveToText() const;
  [[nodiscard]] bool LoadFromText(std::string_view text);
  std::string SaveCompressed() const;
  [[nodiscard]] bool LoadCompressed(std::string_view data, std::size_t max_text);

  Integer RowCount() const { return static_cast<Integer>(FRows.size()); }
  bool Eof() const { return FEof; }
  // Values of the current row; empty when there is none.
  Utf8String Value(Integer column) const;
  Utf8String ValueByName(std::string_view name) const;
  // 0 when the value is not a decimal integer.
  Integer IntByName(std::string_view name) const;
  // Compared without regard to case; -1 when absent.
  Integer ColumnIndex(std::string_view name) const;
  const std::vector<Utf8String>& ColumnNames() const { return FNames; }
  Integer RecNo() const { return FRecNo; }
  void First();
  // At the last row it stays there and sets the end flag.
  void Next();
  void Last();

  // Runs a prepared, bound statement and fills the document with its
  // columns and rows. Stops with false (and the reason in error) when the
  // statement fails or the values exceed max_bytes.
  [[nodiscard]] bool LoadFromDataSet(plat::DbStatement& st, std::size_t max_bytes,
                                     std::string& error);

 private:
  // One row: its values by column number, in column order.
  using TRow = std::vector<std::pair<std::uint32_t, Utf8String>>;
  void Clear();

  std::vector<Utf8String> FNames;
  std::vector<TRow> FRows;
  Integer FRecNo = -1;
  bool FEof = true;
};
