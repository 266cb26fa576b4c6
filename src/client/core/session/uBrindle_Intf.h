// The client's binding to the function object of the older class library:
// the string scrambler for the gift-effect player's command line and the
// fixed-array split.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "intf.h"
#include "types.h"
#include "uGiftEffectKey.h"
#include "uQuillet_Intf.h"

// The older library's function object has the methods and order of the
// class library's.
using IV2Function = Iv4Function;

// Fields of the fixed split: at most 50.
using Tv2StringA50 = std::array<UnicodeString, 50>;

class TV2Function2 {
 public:
  // AppPath: program folder with a trailing separator; Func: the function
  // object to bind (null: the library's own).
  explicit TV2Function2(const std::string& AppPath, TIntf<IV2Function> Func = nullptr);
  TV2Function2(const TV2Function2&) = delete;
  TV2Function2& operator=(const TV2Function2&) = delete;

  // The scrambler's text of S under the 16-bit Key (two hexadecimal digits a
  // byte), sized from S.
  AnsiString StringEncrypt(std::string_view S, Word Key) const;
  // Splits S at each Delimiter into A: an empty field counts, a trailing
  // empty field does not; stops after 50 fields. Returns the field count.
  Integer Splite(std::u16string_view S, char16_t Delimiter, Tv2StringA50& A) const;

  std::string AppPath;
  std::string IniFileName;
  TIntf<IV2Function> Func;
};

// The process-wide binding, created on first use.
TV2Function2& v2Function2();
