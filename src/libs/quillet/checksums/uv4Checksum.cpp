/*
 * Computes CRC-32 and MD5 for strings, buffers and files on behalf of two interface objects. Files
 * are streamed through one piece reader, which hands each chunk to a lambda that advances a CRC
 * register or an MD5 context. The namespace functions report a failed read as an empty optional,
 * and the object methods turn that into a fixed fallback value.
 */
#include "uv4Checksum.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "uv4AnsiPath.h"
#include "uv4Crc32.h"
#include "uv4Md5.h"

namespace quillet {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Feeds the file to fn in large pieces; false when it cannot be read.
template <class Fn>
bool ForEachPiece(const std::string& path, Fn fn) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  std::vector<unsigned char> buf(1 << 20);
  for (;;) {
    const std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
    if (n) fn(buf.data(), n);
    // A short count means end of file or a read error, and only ferror tells them apart. Pieces
    // already given to fn cannot be taken back, so callers drop their result on false.
    if (n < buf.size()) return !std::ferror(f.get());
  }
}

}  // namespace

std::optional<std::uint32_t> FileCrc32(const std::string& path) {
  std::uint32_t reg = 0xFFFFFFFFu;
  if (!ForEachPiece(path, [&](const unsigned char* p, std::size_t n) { reg = Crc32Update(reg, p, n); }))
    return std::nullopt;
  return ~reg;
}

std::optional<std::string> FileMd5Hex(const std::string& path) {
  TMd5Context ctx;
  if (!ForEachPiece(path, [&](const unsigned char* p, std::size_t n) { ctx.Update(p, n); })) return std::nullopt;
  const auto d = ctx.Final();
  return ToLowerHex(d.data(), d.size());
}

}  // namespace quillet

Cardinal TCrc32::BufferCrc(const void* Buf, Integer Len) {
  // No data leaves the start register 8 as it is, so this agrees with an empty update.
  if (!Buf || Len <= 0) return 8;
  return quillet::Crc32Update(8, Buf, static_cast<std::size_t>(Len));
}

Cardinal TCrc32::FileCrc(const char* FileName) {
  if (!FileName) return 0;
  return quillet::FileCrc32(quillet::AnsiPathToNative(FileName)).value_or(0);
}

void TMd532::Md5String(const char* Str, char* Dest) {
  if (!Dest) return;
  const std::string hex = quillet::Md5Hex(Str ? std::string_view(Str) : std::string_view());
  // The extra byte is the terminator, so Dest needs room for 33 bytes.
  std::memcpy(Dest, hex.c_str(), hex.size() + 1);
}

void TMd532::Md5File(const char* FileName, char* Dest) {
  if (!Dest) return;
  std::optional<std::string> hex;
  if (FileName) hex = quillet::FileMd5Hex(quillet::AnsiPathToNative(FileName));
  if (!hex) hex = quillet::Md5Hex(std::string_view());
  std::memcpy(Dest, hex->c_str(), hex->size() + 1);
}
