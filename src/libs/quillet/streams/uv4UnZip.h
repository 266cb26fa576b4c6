// Zip readers of the library: TUnZip (Iv4UnZip) and TUnZip2 (Iv4UnZip2).
//
// Entries are listed in the archive's own order. Names are presented in code
// page 936: a UTF-8 name is converted when the code page can carry it.
// Extraction into memory never writes more than the entry's size from the
// central directory (and never more than a capacity where one is given);
// the inflated size and CRC must agree with the directory before a result
// counts. ExtractAll writes only below the destination folder: entries that
// would land elsewhere (absolute names, drive letters, "..") and symbolic
// links are refused and logged.
//
// Memory the readers allocate for a nil Buf comes from std::malloc; the
// caller frees it with std::free.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "uQuillet_Intf.h"
#include "ziparchive.h"

namespace quillet {

// The archive and its directory, shared by both readers.
class TZipReader {
 public:
  struct Entry {
    std::string full;    // folder and file name, code page 936, backslashes
    std::string folder;  // "a\b\" or ""
    std::string file;
    std::string key;     // AnsiNameKey(full)
    std::string native;  // name as UTF-8 for the file system
  };

  // Opens the archive; on failure the reader is closed and the reason logged.
  bool Open(const char* who, const char* zip_file_name);
  bool IsOpen() const { return zip_.IsOpen(); }
  Integer Count() const { return static_cast<Integer>(entries_.size()); }
  // Entry at Index, or nullptr after logging a bad index.
  const Entry* At(const char* who, Integer Index) const;
  std::uint64_t Size(Integer Index) const { return zip_.Entries()[static_cast<std::size_t>(Index)].size; }
  Integer IndexOf(const char* Name) const;

  // Extracts into Buf (allocating when Buf is nil) when the entry is
  // smaller than capacity; returns the byte count, or -1 on failure.
  std::int64_t ExtractTo(const char* who, void*& Buf, std::uint64_t capacity, Integer Index);
  // Extracts into a vector sized from the directory (at most max_size).
  bool ExtractVector(const char* who, Integer Index, std::vector<std::uint8_t>& out, std::size_t max_size);
  // Every entry below DestDir; returns the number of files written.
  Integer ExtractAll(const char* who, const char* DestDir);

 private:
  plat::ZipArchive zip_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, Integer> by_key_;  // first entry per key
};

}  // namespace quillet

class TUnZip : public TIntfImpl<Iv4UnZip> {
 public:
  void Open(const char* ZipFileName) override;
  void ExtractAll(const char* DestDir) override;
  Integer GetCount() override;
  void GetFileName(Integer Index, char* Dest, Integer DestSize) override;
  Int64 GetSize(Integer Index) override;
  // A non-nil Buf must hold GetSize(Index) bytes; exactly that many are
  // written at most.
  Integer ExtractToBuffer(void*& Buf, Integer Index) override;
  Integer ExtractByName(void*& Buf, const char* Name) override;

  // The same with the caller's buffer size: 0 when the entry does not fit.
  Integer ExtractToBuffer(void*& Buf, Integer Capacity, Integer Index);

 private:
  quillet::TZipReader zip_;
};

class TUnZip2 : public TIntfImpl<Iv4UnZip2> {
 public:
  void Open(const char* ZipFileName) override;
  void ExtractAll(const char* DestDir) override;
  Integer GetCount() override;
  void GetFileName(Integer Index, Tv4Strings& Dest) override;
  void GetPathName(Integer Index, Tv4Strings& Dest) override;
  void GetFullName(Integer Index, Tv4Strings& Dest) override;
  Integer IndexOf(const char* Name) override;
  Int64 GetSize(Integer Index) override;
  Integer ExtractToBuffer(void*& Buf, Integer Capacity, Integer Index) override;
  Integer ExtractByName(void*& Buf, Integer Capacity, const Tv4Strings& Name) override;

  // The entry's bytes by name, any size up to max_size; false when absent.
  bool ExtractByName(const std::string& Name, std::vector<std::uint8_t>& out, std::size_t max_size);

 private:
  quillet::TZipReader zip_;
};
