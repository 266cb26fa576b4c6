// Object text: the textual form of a tree of scene objects, as `.UI` scene
// files hold it. This unit reads the text into a plain tree (objects with
// their property lines and nested objects) and writes such a tree back;
// vg_objstream moves trees in and out of live objects.
//
// The reader takes outside input: depth, sizes and counts are bounded and
// any fault is reported with its offset, never a crash.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"
#include "vg_classes.h"

struct TvgTextObject {
  AnsiString Name;       // may be empty
  AnsiString ClassName;
  std::vector<TvgTextProp> Props;
  std::vector<TvgTextObject> Children;
  std::size_t Offset = 0;
  friend bool operator==(const TvgTextObject& a, const TvgTextObject& b) {
    return a.Name == b.Name && a.ClassName == b.ClassName && a.Props == b.Props && a.Children == b.Children;
  }
};

struct TvgTextLimits {
  std::size_t MaxInput = 64u << 20;      // bytes of text
  int MaxDepth = 64;                     // nesting of objects, lists and collections
  std::size_t MaxObjects = 100000;
  std::size_t MaxProps = 100000;         // property lines in one object or item
  std::size_t MaxString = 1u << 20;      // UTF-16 units in one string value
  std::size_t MaxBinary = 16u << 20;     // bytes in one binary block
  std::size_t MaxItems = 1u << 20;       // values in one list, set or collection
};

enum class TvgTextStatus {
  Ok,
  TooLarge,         // input or a value exceeds a limit
  TooDeep,
  UnexpectedEnd,
  Syntax,
  BadNumber,
  BadString,
  BadBinary,
};

struct [[nodiscard]] TvgTextResult {
  TvgTextStatus Status = TvgTextStatus::Ok;
  std::size_t Offset = 0;  // byte offset of the fault
  std::string Message;
  bool Ok() const { return Status == TvgTextStatus::Ok; }
};

// Reads one top-level object. The text is code page 936 unless it starts
// with a UTF-8 byte-order mark (or a UTF-16 little-endian one, converted
// first); trailing blanks after the final "end" are allowed.
TvgTextResult vgReadObjectText(std::string_view text, TvgTextObject& out, const TvgTextLimits& limits = {});

// Writes the tree as pure ASCII text (characters outside printable ASCII
// as #nnn codes), so the file reads back the same in any encoding.
AnsiString vgWriteObjectText(const TvgTextObject& obj);

// The text form of one value, as it stands after "=".
AnsiString vgValueText(const TvgValue& v);
