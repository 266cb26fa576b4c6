// The checksum objects: TCrc32 (Iv4Crc32) and TMd532 (Iv4Md532). Both are
// stateless and may be used from several threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "uQuillet_Intf.h"

class TCrc32 : public TIntfImpl<Iv4Crc32> {
 public:
  // Starts at 8 and keeps the register as it is (no final complement);
  // the value differs from the standard CRC-32 and is used as it is.
  Cardinal BufferCrc(const void* Buf, Integer Len) override;
  // Standard CRC-32 of the file; 0 when it cannot be opened.
  Cardinal FileCrc(const char* FileName) override;
};

class TMd532 : public TIntfImpl<Iv4Md532> {
 public:
  void Md5String(const char* Str, char* Dest) override;
  // The digest of no data when the file is missing, empty or unreadable.
  void Md5File(const char* FileName, char* Dest) override;
};

namespace quillet {

// Standard CRC-32 of a file (native path); nothing when it cannot be read.
std::optional<std::uint32_t> FileCrc32(const std::string& path);
// MD5 of a file as lower-case hex; nothing when it cannot be read.
std::optional<std::string> FileMd5Hex(const std::string& path);

}  // namespace quillet
