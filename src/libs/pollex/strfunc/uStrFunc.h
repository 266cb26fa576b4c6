// The string helper: packing with zlib behind a length prefix, substring
// helpers, Base64, a rolling-XOR cipher with a 16-bit key and picking one
// item of a delimited list. It holds no state.
#pragma once

#include "uPollex_Intf.h"

namespace pollex {

class TStrFunc : public TIntfImpl<IsStrFunc> {
 public:
  void CompressStr(const AnsiString& S, AnsiString& R) override;
  void DeCompressStr(const AnsiString& S, AnsiString& R) override;
  void CopyStrLeft(const AnsiString& Text, const AnsiString& Sub, AnsiString& R) override;
  void DelStrLeft(const AnsiString& Text, const AnsiString& Sub, AnsiString& R) override;
  void CopyStrbetween(const AnsiString& Text, const AnsiString& Left, const AnsiString& Right,
                      AnsiString& R) override;
  void Base64Encode(const AnsiString& S, AnsiString& R) override;
  void Base64Decode(const AnsiString& S, AnsiString& R) override;
  void Decrypt(const AnsiString& Text, Word Key, AnsiString& R) override;
  void Encrypt(const AnsiString& Text, Word Key, AnsiString& R) override;
  void GetSplitItem(const AnsiString& Text, char Delim, Integer Index, AnsiString& R) override;
};

}  // namespace pollex
