// TLB: Blowfish encryption behind Iv4LB.
//
// The key is the MD5 digest of the pass phrase (a 128-bit Blowfish key), set
// by SetKey; until then the empty pass phrase's. Data is encrypted in ECB
// mode with PKCS#7 padding, so a result always ends on an 8-byte block and
// is 1 to 8 bytes longer than its input.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "uQuillet_Intf.h"
#include "uv4Blowfish.h"

class TLB : public TIntfImpl<Iv4LB> {
 public:
  TLB();

  void EncryptStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) override;
  // A Src that is not a whole encrypted stream leaves Dest empty (logged).
  void DecryptStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) override;
  // OutBuf must hold (InSize / 8 + 1) * 8 bytes; returns that count.
  Cardinal EncryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) override;
  // OutBuf must hold InSize bytes; returns the plain size, 0 when InBuf is
  // not a whole encrypted buffer.
  Cardinal DecryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) override;
  void SetKey(const char* PassPhrase) override;

  // Forms with the output buffer's size: 0 when it is too small.
  Cardinal EncryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf, Cardinal OutSize);
  Cardinal DecryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf, Cardinal OutSize);

 private:
  quillet::TBlowfish bf_;
};
