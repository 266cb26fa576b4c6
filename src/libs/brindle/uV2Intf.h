// Interfaces of the older class library's factories. Most are the first
// class library's interfaces under older names (same slots, same order);
// the second-generation endpoints are the other older library's; three
// are cut-down forms of their own.
#pragma once

#include "uPollex_Intf.h"   // IBaseudpServer, IBaseudpServer2, IsSimpleEnc
#include "uQuillet_Intf.h"

using IV2HttpDownload = Iv4HttpDownload;
using IV2UnZip = Iv4UnZip;
using IV2MemoryStream = Iv4MemoryStream;
using IV2Crc32 = Iv4Crc32;
using IV2Md532 = Iv4Md532;
// The 27 methods of the first library's function object, in its order.
using IV2Function = Iv4Function;

// Blowfish over memory streams: the stream half of Iv4LB.
class IV2LB : public IInterface {
 public:
  virtual void EncryptStream(IV2MemoryStream* Src, IV2MemoryStream* Dest) = 0;
  virtual void DecryptStream(IV2MemoryStream* Src, IV2MemoryStream* Dest) = 0;
  virtual void SetKey(const char* PassPhrase) = 0;
};

// The datagram scrambler: Encode and Decode of Iv4BufferEnc, the same two
// slots as the other older library's IsSimpleEnc.
using IV2BufferEnc = IsSimpleEnc;

// Recording-source selection: the first two methods of Iv4Mixer.
class IV2Mixer : public IInterface {
 public:
  virtual Integer SelectSource(Byte Mode) = 0;
  virtual Integer GetSource() = 0;
};
