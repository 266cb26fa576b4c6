// The client's binding to the older class library: its function object (the
// string scrambler for the gift-effect player's command line) and the
// fixed-array split; it also hands the games launcher that library's unzip
// and download factories.
//
// The library's factories have the names of the first class library's, so
// it is opened by handle from the program folder (its symbols kept to
// itself) and stays open as long as the binding. When it cannot be opened
// the failure is logged and the first library's function object (with the
// same scrambler) stands in.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "dynlib.h"
#include "intf.h"
#include "types.h"
#include "uGiftEffectKey.h"
#include "uQuillet_Intf.h"

// The older library's function object has the methods and order of the
// class library's.
using IV2Function = Iv4Function;
using IV2UnZip = Iv4UnZip;
using IV2HttpDownload = Iv4HttpDownload;

// Fields of the fixed split: at most 50.
using Tv2StringA50 = std::array<UnicodeString, 50>;

class TV2Function2 {
  // Declared first: the objects below are made by its code and go first.
  std::shared_ptr<plat::SharedLibrary> FLib;

 public:
  // The library's file name in the program folder.
  static constexpr const char* kLibraryFile = "libBrindle.so";

  // AppPath: program folder with a trailing separator; Func: the function
  // object to bind (null: the library's own, from AppPath).
  explicit TV2Function2(const std::string& AppPath, TIntf<IV2Function> Func = nullptr);
  TV2Function2(const TV2Function2&) = delete;
  TV2Function2& operator=(const TV2Function2&) = delete;

  // The scrambler's text of S under the 16-bit Key (two hexadecimal digits a
  // byte), sized from S.
  AnsiString StringEncrypt(std::string_view S, Word Key) const;
  // Splits S at each Delimiter into A: an empty field counts, a trailing
  // empty field does not; stops after 50 fields. Returns the field count.
  Integer Splite(std::u16string_view S, char16_t Delimiter, Tv2StringA50& A) const;

  // The library's factories for the games launcher; nullptr when the
  // library is not open or lacks the name.
  using TUnZipFactory = void (*)(IV2UnZip** Intf);
  using THttpDownloadFactory = void (*)(IV2HttpDownload** Intf);
  TUnZipFactory UnZipFactory() const;
  THttpDownloadFactory HttpDownloadFactory() const;
  // True when Func is the older library's own.
  bool LibraryLoaded() const { return FLib != nullptr; }

  std::string AppPath;
  std::string IniFileName;
  TIntf<IV2Function> Func;
};

// The process-wide binding, created on first use.
TV2Function2& v2Function2();
