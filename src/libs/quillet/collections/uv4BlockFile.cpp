/*
 * Moves collections to and from flat record files through callbacks, so it needs no knowledge of
 * how they store their entries. Saving pulls copies from Next into a temporary file beside the
 * target and renames it at the end; loading pushes each record and its key to Add.
 */
#include "uv4BlockFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "text.h"
#include "uv4MemMng.h"

std::string v4PathFromAnsi(const char* FileName) {
  return FileName ? plat::AnsiToUtf8(FileName) : std::string();
}

std::string v4PathFromWide(const char16_t* FileName) {
  return FileName ? plat::ToUtf8(FileName) : std::string();
}

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool v4SaveBlockFile(const std::string& Path, Integer BlockSize,
                     const std::function<bool(const void*& Data, Cardinal& Len)>& Next) {
  if (Path.empty() || BlockSize <= 0 || BlockSize > Tv4MemMng::MaxSize) return false;
  const std::string tmp = Path + ".~tmp";
  bool ok = true;
  {
    File f(std::fopen(tmp.c_str(), "wb"));
    if (!f) return false;
    std::vector<Byte> rec(static_cast<std::size_t>(BlockSize));
    const void* data;
    Cardinal len;
    while (ok && Next(data, len)) {
      // Copies longer than the record are cut.
      const std::size_t n = len < rec.size() ? len : rec.size();
      if (n) std::memcpy(rec.data(), data, n);
      // The buffer is reused, so without this a short copy would carry the previous record's tail.
      std::memset(rec.data() + n, 0, rec.size() - n);
      ok = std::fwrite(rec.data(), 1, rec.size(), f.get()) == rec.size();
    }
    // FileCloser drops the result of fclose, so a late write error has to surface here, before the
    // rename.
    ok = ok && std::fflush(f.get()) == 0;
  }
  if (ok) ok = std::rename(tmp.c_str(), Path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

bool v4LoadBlockFile(const std::string& Path, Integer BlockSize,
                     const std::function<void(Cardinal Key, const Byte* Rec)>& Add) {
  if (Path.empty() || BlockSize < 4 || BlockSize > Tv4MemMng::MaxSize) return false;
  File f(std::fopen(Path.c_str(), "rb"));
  if (!f) return false;
  std::vector<Byte> rec(static_cast<std::size_t>(BlockSize));
  while (std::fread(rec.data(), 1, rec.size(), f.get()) == rec.size()) {
    // Bytes 01 02 00 00 give key 513.
    const Cardinal key = Cardinal{rec[0]} | Cardinal{rec[1]} << 8 | Cardinal{rec[2]} << 16 |
                         Cardinal{rec[3]} << 24;
    Add(key, rec.data());
  }
  // Tells a read error from the end of the file; records already passed to Add stay added.
  return !std::ferror(f.get());
}
