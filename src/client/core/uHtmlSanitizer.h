// HTML written by other users (broadcasts, relayed chat, pushed notices)
// before it reaches a chat view. The text is parsed as HTML5 would parse it
// inside the view, and new HTML is written from the parse tree with only an
// allow-list of elements and attributes: simple formatting, pictures from
// the program folder and links to a user or a room. Nothing of the input is
// copied through unchecked, so the result can neither forge the links the
// views act on for the clicker nor break the layout around it.
//
// What is kept:
// - span, font, b, strong, i, em, u, s, br, p, div, center, hr, img and a;
// - on each of them style (colours, font family, size up to 72 px, weight,
//   style, decoration and alignment; no url(), escapes or comments), color,
//   face, size and align, each value checked;
// - img only with src "{APPDIR}/" and a relative path without "..", "%" or
//   ":" (the separator may also be a backslash or missing, as chat messages
//   store pictures); a only with href "userid:" or "roomid:" and a number
//   (otherwise the link's text alone stays).
// script, style, iframe, object, embed, svg, math, template, textarea and
// head go with their content; any other element leaves its text. Text is
// escaped, braces and square brackets included, so that no placeholder of a
// message template can appear in it; control characters and noncharacters
// are left out. Elements nested deeper than 32 levels are flattened into
// their parent.
//
// Lines in the regular form senders write are read without the parser,
// with the same result (see CleanRegular).
//
// Thread-safe: every call keeps its own state.
#pragma once

#include <string>
#include <string_view>

#include "types.h"

class THtmlSanitizer {
 public:
  // Deepest nesting of kept elements; deeper ones leave only their content.
  static constexpr int kMaxDepth = 32;
  // Largest font size a style may ask for, in pixels.
  static constexpr double kMaxFontPx = 72;

  // UTF-8 in and out (invalid sequences come out as U+FFFD).
  static std::string Clean(std::string_view Html);
  static UnicodeString Clean(const UnicodeString& Html);

  // The two readers behind Clean, open for the tests that hold them to each
  // other. CleanParsed reads any line with the HTML5 parser. CleanRegular
  // reads only the regular form senders write (kept elements closed in
  // order, values in double quotes, only the common character references,
  // no comments) without the parser, and gives false for anything else; where it gives true, Out is
  // what CleanParsed gives.
  static std::string CleanParsed(std::string_view Html);
  static bool CleanRegular(std::string_view Html, std::string& Out);
};
