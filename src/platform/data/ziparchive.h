// Zip archives for reading (stands in for the unzip component). Named
// ziparchive.h so it never shadows libzip's own <zip.h>.
//
// The directory and stored or deflated entries are read with plain file
// reads and zlib; entries of other methods (bzip2, LZMA, ...) through
// libzip, loaded only when such an entry is read.
//
// Entry names are kept as the archive stores them: code page 936 bytes or,
// when the entry says so, UTF-8. Every read is bounded: by the caller's
// capacity and by the entry's size in the central directory, and the CRC is
// checked before the data counts as extracted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct ZipEntryInfo {
  std::string raw_name;    // the name's bytes as stored
  bool utf8 = false;       // the name is UTF-8 (flagged, or valid UTF-8 as stored)
  std::uint64_t size = 0;  // uncompressed size from the central directory
  std::uint64_t comp_size = 0;
  std::uint32_t crc = 0;
  bool is_dir = false;      // name ends in a separator
  bool is_symlink = false;  // Unix symbolic link entry
  bool is_special = false;  // Unix device, pipe or socket entry
  bool encrypted = false;
  std::uint16_t method = 0;  // 0 stored, 8 deflated; others read through libzip
  std::uint32_t unix_mode = 0;  // permission bits from a Unix archiver, else 0
};

enum class ZipStatus {
  Ok,
  OpenFailed,    // missing file, not a zip archive, unreadable directory
  BadIndex,
  TooLarge,      // entry does not fit the caller's capacity
  Corrupt,       // data could not be inflated
  SizeMismatch,  // inflated size differs from the directory's
  CrcMismatch,
  Unsupported,   // encryption or an unknown compression method
  WriteFailed,   // destination file or folder could not be written
  UnsafePath,    // destination would leave the target folder
};

const char* ZipStatusText(ZipStatus s);

class ZipArchive {
 public:
  ZipArchive();
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens an archive (path in UTF-8) and reads its directory. Closes any
  // archive opened before; on failure the object is closed. error receives
  // a description when given.
  [[nodiscard]] ZipStatus Open(const std::string& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return impl_ != nullptr; }

  std::size_t Count() const { return entries_.size(); }
  // Entries in the order of the archive's central directory.
  const std::vector<ZipEntryInfo>& Entries() const { return entries_; }

  // Extracts entry index into out, which holds capacity bytes. The entry
  // must fit (size <= capacity); *got receives the byte count on success.
  [[nodiscard]] ZipStatus ReadTo(std::size_t index, void* out, std::size_t capacity,
                                 std::size_t* got);
  // Same into a vector sized from the directory, refused above max_size.
  [[nodiscard]] ZipStatus ReadAll(std::size_t index, std::vector<std::uint8_t>& out,
                                  std::size_t max_size);

  // Writes entry index to the file rel (path components, UTF-8) below the
  // folder dest_root, creating missing folders. Components are opened one
  // by one without following symbolic links, so nothing can be written
  // outside dest_root; an existing file is replaced. Directory entries only
  // create their folder. Files keep the read and execute bits a Unix
  // archiver recorded (never set-id bits); others get 0644; the process
  // umask applies.
  [[nodiscard]] ZipStatus ExtractUnder(std::size_t index, const std::string& dest_root,
                                       const std::vector<std::string>& rel);

 private:
  struct Impl;
  ZipStatus Stream(std::size_t index, void* ctx,
                   bool (*sink)(void* ctx, const std::uint8_t* data, std::size_t n));

  std::unique_ptr<Impl> impl_;
  std::vector<ZipEntryInfo> entries_;
};

// Splits an entry name (UTF-8) into path components for extraction. Both
// slash and backslash separate; empty and "." components are dropped.
// Returns nothing for names that would leave the destination: absolute
// names, drive or stream names (any ':'), "..", or no component at all.
std::optional<std::vector<std::string>> SafeEntryPath(std::string_view name);

}  // namespace plat
