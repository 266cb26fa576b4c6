/*
 * Reads zip archives through one shared TZipReader, which TUnZip and TUnZip2 wrap with their own
 * calling and return conventions. Open builds a list of names and a lookup by key, and later calls
 * find an entry by index or by name and have plat::ZipArchive inflate it. Position i in entries_
 * is position i in the archive's own entry list, and sizes, extraction and flags all depend on
 * that match. Open must succeed before there are entries to use. Problems are logged under the
 * name the caller passes as who.
 */
#include "uv4UnZip.h"

#include <cstdlib>
#include <cstring>

#include "log.h"
#include "text.h"
#include "uv4AnsiPath.h"

namespace quillet {
namespace {

void Log(const char* who, const std::string& what) { plat::LogLine(std::string(who) + " " + what); }

// Copies text with its terminator when it fits size bytes; else leaves an
// empty text (a cut name would name another file).
void CopyIfFits(const std::string& text, char* dest, Integer size) {
  if (!dest || size <= 0) return;
  // Strictly less, to leave room for the terminator: 259 characters fit a size of 260, 260 do not.
  if (text.size() < static_cast<std::size_t>(size)) {
    std::memcpy(dest, text.c_str(), text.size() + 1);
  } else {
    dest[0] = '\0';
  }
}

}  // namespace

bool TZipReader::Open(const char* who, const char* zip_file_name) {
  // The old archive is dropped before anything can fail, so a failed Open leaves an empty list and
  // not the previous entries.
  entries_.clear();
  by_key_.clear();
  zip_.Close();
  if (!zip_file_name) return false;
  std::string error;
  const std::string path = AnsiPathToNative(zip_file_name);
  if (zip_.Open(path, &error) != plat::ZipStatus::Ok) {
    Log(who, "cannot open archive " + plat::AnsiToUtf8(zip_file_name) + ": " + error);
    return false;
  }
  entries_.reserve(zip_.Count());
  for (const auto& e : zip_.Entries()) {
    Entry out;
    std::string ansi = e.raw_name;
    if (e.utf8) {
      // Shown in the code page when it carries every character; otherwise
      // the UTF-8 bytes stay, so the name still finds its entry.
      std::string converted = plat::Utf8ToAnsi(e.raw_name);
      // The name is converted to the code page and back; a difference means a character was lost,
      // and then the raw UTF-8 bytes are kept.
      if (plat::AnsiToUtf8(converted) == e.raw_name) ansi = std::move(converted);
      out.native = e.raw_name;
    } else {
      out.native = plat::AnsiToUtf8(e.raw_name);
    }
    auto parts = SplitAnsiName(ansi);
    // Built before the two parts are moved from below.
    out.full = parts.folder + parts.file;
    out.folder = std::move(parts.folder);
    out.file = std::move(parts.file);
    out.key = AnsiNameKey(out.full);
    // The size before push_back is the index this entry is about to get. emplace keeps an existing
    // key, so of two entries with equal keys the lookup finds the first; the later one is
    // reachable by index only.
    by_key_.emplace(out.key, static_cast<Integer>(entries_.size()));
    entries_.push_back(std::move(out));
  }
  return true;
}

// Size does no range check of its own, so callers with an outside index come through here first.
// An index from IndexOf is already in range.
const TZipReader::Entry* TZipReader::At(const char* who, Integer Index) const {
  if (Index < 0 || static_cast<std::size_t>(Index) >= entries_.size()) {
    Log(who, "list index out of bounds (" + std::to_string(Index) + ")");
    return nullptr;
  }
  return &entries_[static_cast<std::size_t>(Index)];
}

Integer TZipReader::IndexOf(const char* Name) const {
  if (!Name) return -1;
  const auto it = by_key_.find(AnsiNameKey(Name));
  return it == by_key_.end() ? -1 : it->second;
}

// Returns the bytes written, or -1. An entry exactly as large as capacity is accepted here;
// TUnZip2 applies a stricter test before it calls.
std::int64_t TZipReader::ExtractTo(const char* who, void*& Buf, std::uint64_t capacity, Integer Index) {
  if (!At(who, Index)) return -1;
  const std::uint64_t size = Size(Index);
  if (size > capacity || size > SIZE_MAX / 2) return -1;
  const bool allocate = Buf == nullptr;
  // malloc(0) may return null, which would look like running out of memory below. Buf stays null
  // and the result is 0, which is still a success.
  if (allocate && size == 0) return 0;  // nothing to hand out, nothing to free
  void* dest = allocate ? std::malloc(static_cast<std::size_t>(size)) : Buf;
  if (!dest) {
    Log(who, "out of memory for " + std::to_string(size) + " bytes");
    return -1;
  }
  std::size_t got = 0;
  // The entry's size is passed, not the capacity, so a larger caller buffer is not offered to the
  // archive as room to fill.
  const plat::ZipStatus s = zip_.ReadTo(static_cast<std::size_t>(Index), dest, static_cast<std::size_t>(size), &got);
  if (s != plat::ZipStatus::Ok) {
    Log(who, "entry " + entries_[static_cast<std::size_t>(Index)].native + ": " + plat::ZipStatusText(s));
    if (allocate) std::free(dest);
    return -1;
  }
  // Buf is set only after success, so after a failure the caller's pointer is still null and there
  // is nothing to free.
  if (allocate) Buf = dest;
  return static_cast<std::int64_t>(got);
}

bool TZipReader::ExtractVector(const char* who, Integer Index, std::vector<std::uint8_t>& out,
                               std::size_t max_size) {
  out.clear();
  if (!At(who, Index)) return false;
  const plat::ZipStatus s = zip_.ReadAll(static_cast<std::size_t>(Index), out, max_size);
  if (s != plat::ZipStatus::Ok) {
    // TooLarge only means the caller's max_size was exceeded, so it is returned as false without a
    // log line.
    if (s != plat::ZipStatus::TooLarge)
      Log(who, "entry " + entries_[static_cast<std::size_t>(Index)].native + ": " + plat::ZipStatusText(s));
    return false;
  }
  return true;
}

// Works through the whole list: an entry that is refused or fails is logged and skipped, and the
// rest are still written. The result can therefore be lower than the number of file entries
// without any other sign to the caller.
Integer TZipReader::ExtractAll(const char* who, const char* DestDir) {
  if (!DestDir || !zip_.IsOpen()) return 0;
  const std::string root = AnsiPathToNative(DestDir);
  Integer written = 0;
  const auto& infos = zip_.Entries();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string& name = entries_[i].native;
    if (infos[i].is_symlink) {
      Log(who, "refused symbolic link entry " + name);
      continue;
    }
    // The check yields the relative path to use, or nothing when the name is refused; ExtractUnder
    // gets that path and not the raw entry name.
    const auto rel = plat::SafeEntryPath(name);
    if (!rel) {
      Log(who, "refused entry outside the destination: " + name);
      continue;
    }
    const plat::ZipStatus s = zip_.ExtractUnder(i, root, *rel);
    if (s != plat::ZipStatus::Ok) {
      Log(who, "entry " + name + ": " + plat::ZipStatusText(s));
      continue;
    }
    // Folders are created but not counted: a folder entry with two files in it gives 2.
    if (!infos[i].is_dir) ++written;
  }
  return written;
}

}  // namespace quillet

// ---- TUnZip --------------------------------------------------------------

void TUnZip::Open(const char* ZipFileName) { zip_.Open("TUnZip.Open", ZipFileName); }

void TUnZip::ExtractAll(const char* DestDir) { zip_.ExtractAll("TUnZip.ExtractAll", DestDir); }

Integer TUnZip::GetCount() { return zip_.Count(); }

void TUnZip::GetFileName(Integer Index, char* Dest, Integer DestSize) {
  // Emptied first, so a bad index leaves an empty text rather than the caller's old content.
  if (Dest && DestSize > 0) Dest[0] = '\0';
  if (const auto* e = zip_.At("TUnZip.GetFileName", Index)) quillet::CopyIfFits(e->file, Dest, DestSize);
}

Int64 TUnZip::GetSize(Integer Index) {
  // At runs before Size because Size indexes the list unchecked; a bad index is logged and gives
  // 0.
  return zip_.At("TUnZip.GetSize", Index) ? static_cast<Int64>(zip_.Size(Index)) : 0;
}

Integer TUnZip::ExtractToBuffer(void*& Buf, Integer Index) {
  if (!zip_.At("TUnZip.ExtractToBuffer", Index)) return 0;
  // The entry's own size serves as capacity, so the fit test passes by definition and a non-null
  // Buf must really be that large.
  const std::int64_t n = zip_.ExtractTo("TUnZip.ExtractToBuffer", Buf, zip_.Size(Index), Index);
  return n > 0 && n <= INT32_MAX ? static_cast<Integer>(n) : 0;
}

Integer TUnZip::ExtractToBuffer(void*& Buf, Integer Capacity, Integer Index) {
  // A negative value would turn into a huge unsigned capacity in the cast below.
  if (Capacity < 0) return 0;
  const std::int64_t n = zip_.ExtractTo("TUnZip.ExtractToBuffer", Buf, static_cast<std::uint64_t>(Capacity), Index);
  return n > 0 ? static_cast<Integer>(n) : 0;
}

Integer TUnZip::ExtractByName(void*& Buf, const char* Name) {
  const Integer i = zip_.IndexOf(Name);
  if (i < 0) return 0;
  // Returns a flag and not a count; the test is >= 0 so that an empty entry counts as found and
  // extracted.
  return zip_.ExtractTo("TUnZip.ExtractByName", Buf, zip_.Size(i), i) >= 0 ? 1 : 0;
}

// ---- TUnZip2 -------------------------------------------------------------

void TUnZip2::Open(const char* ZipFileName) { zip_.Open("TUnZip2.Open", ZipFileName); }

void TUnZip2::ExtractAll(const char* DestDir) { zip_.ExtractAll("TUnZip2.ExtractAll", DestDir); }

Integer TUnZip2::GetCount() { return zip_.Count(); }

void TUnZip2::GetFileName(Integer Index, Tv4Strings& Dest) {
  // The whole array is cleared, so the bytes behind a short name are zero as well, and a bad index
  // or a name that does not fit reads as empty.
  std::memset(Dest, 0, sizeof(Tv4Strings));
  if (const auto* e = zip_.At("TUnZip2.GetFileName", Index)) quillet::CopyIfFits(e->file, Dest, sizeof(Tv4Strings));
}

void TUnZip2::GetPathName(Integer Index, Tv4Strings& Dest) {
  std::memset(Dest, 0, sizeof(Tv4Strings));
  if (const auto* e = zip_.At("TUnZip2.GetPathName", Index)) quillet::CopyIfFits(e->folder, Dest, sizeof(Tv4Strings));
}

void TUnZip2::GetFullName(Integer Index, Tv4Strings& Dest) {
  std::memset(Dest, 0, sizeof(Tv4Strings));
  if (const auto* e = zip_.At("TUnZip2.GetFullName", Index)) quillet::CopyIfFits(e->full, Dest, sizeof(Tv4Strings));
}

Integer TUnZip2::IndexOf(const char* Name) { return zip_.IndexOf(Name); }

Int64 TUnZip2::GetSize(Integer Index) {
  return zip_.At("TUnZip2.GetSize", Index) ? static_cast<Int64>(zip_.Size(Index)) : 0;
}

Integer TUnZip2::ExtractToBuffer(void*& Buf, Integer Capacity, Integer Index) {
  if (!zip_.At("TUnZip2.ExtractToBuffer", Index)) return 0;
  // The entry must be strictly smaller than Capacity: 99 bytes fit a Capacity of 100, 100 bytes do
  // not. The result is 1 or 0, not a length.
  if (Capacity <= 0 || zip_.Size(Index) >= static_cast<std::uint64_t>(Capacity)) return 0;
  return zip_.ExtractTo("TUnZip2.ExtractToBuffer", Buf, static_cast<std::uint64_t>(Capacity), Index) >= 0 ? 1 : 0;
}

Integer TUnZip2::ExtractByName(void*& Buf, Integer Capacity, const Tv4Strings& Name) {
  // The name may fill the fixed array without a terminator, so its length is bounded by the array
  // size before it becomes a string.
  const std::string name(Name, strnlen(Name, sizeof(Tv4Strings)));
  const Integer i = zip_.IndexOf(name.c_str());
  if (i < 0 || Capacity <= 0 || zip_.Size(i) >= static_cast<std::uint64_t>(Capacity)) return 0;
  const std::int64_t n = zip_.ExtractTo("TUnZip2.ExtractByName", Buf, static_cast<std::uint64_t>(Capacity), i);
  // Gives the byte count, unlike ExtractToBuffer above; an empty entry returns 0, the same as a
  // missing one.
  return n > 0 ? static_cast<Integer>(n) : 0;
}

bool TUnZip2::ExtractByName(const std::string& Name, std::vector<std::uint8_t>& out, std::size_t max_size) {
  const Integer i = zip_.IndexOf(Name.c_str());
  if (i < 0) {
    // Cleared here because ExtractVector, which clears out itself, is not reached for an unknown
    // name.
    out.clear();
    return false;
  }
  return zip_.ExtractVector("TUnZip2.ExtractByName", i, out, max_size);
}
