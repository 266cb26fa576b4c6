#include "ziparchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "lazylib.h"

namespace plat {
namespace {

// libzip, and the crypto and compression libraries it brings, are opened
// only when an entry compressed with a method other than stored or deflated
// is read: the directory and the common entries are read here.
constinit LazyLibrary g_zip("libzip.so.4");
PLAT_LAZY_FUNCTION(g_zip, zip_discard);
PLAT_LAZY_FUNCTION(g_zip, zip_error_clear);
PLAT_LAZY_FUNCTION(g_zip, zip_error_code_zip);
PLAT_LAZY_FUNCTION(g_zip, zip_fclose);
PLAT_LAZY_FUNCTION(g_zip, zip_fdopen);
PLAT_LAZY_FUNCTION(g_zip, zip_file_get_error);
PLAT_LAZY_FUNCTION(g_zip, zip_fopen_index);
PLAT_LAZY_FUNCTION(g_zip, zip_fread);
PLAT_LAZY_FUNCTION(g_zip, zip_get_error);
PLAT_LAZY_FUNCTION(g_zip, zip_get_name);

// Record signatures and fixed lengths of the zip format (APPNOTE).
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64LocatorSig = 0x07064b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::size_t kLocalLen = 30;
constexpr std::size_t kCentralLen = 46;
constexpr std::size_t kEndLen = 22;
constexpr std::size_t kEnd64LocatorLen = 20;
constexpr std::size_t kEnd64Len = 56;
// The archive comment's length field is 16 bits: the end record lies
// within this many bytes of the end of the file.
constexpr std::size_t kEndSearch = kEndLen + 0xFFFF;
// Extra fields: zip64 sizes and offset, and Info-ZIP's UTF-8 name.
constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraUnicodeName = 0x7075;
// General purpose flags.
constexpr std::uint16_t kFlagEncrypted = 1u << 0;
// "Version made by" high byte of an archiver on Unix: the external
// attributes' high 16 bits are then the file's mode.
constexpr int kHostUnix = 3;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Entries reserved at once while the directory is read; more grow the
// vectors as they come.
constexpr std::uint64_t kReserveEntries = 65536;
// Read and inflate chunk: large enough that a skin picture takes a few
// calls, small enough for a thread's stack.
constexpr std::size_t kChunk = 65536;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Le64(const std::uint8_t* p) { return Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32; }

// Reads exactly n bytes at off; false on an error or an early end.
bool ReadAt(int fd, std::uint64_t off, void* buf, std::size_t n) {
  auto* dst = static_cast<std::uint8_t*>(buf);
  while (n) {
    const ssize_t r = ::pread(fd, dst, n, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    dst += r;
    off += static_cast<std::uint64_t>(r);
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// Owns a descriptor and closes it when leaving scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

bool HasHighBytes(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// Whether a name reads as UTF-8: printable ASCII, tab and line breaks, and
// well-formed multi-byte sequences; any other control byte, a stray
// continuation byte or a cut sequence makes it a code page name.
bool LooksUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t') continue;
    std::size_t more;
    if ((c & 0xE0) == 0xC0) {
      more = 1;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
    } else {
      return false;
    }
    if (s.size() - i <= more) return false;
    for (std::size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += more;
  }
  return true;
}

// The data of extra field id within an entry's extra bytes; the fields are
// walked only as far as they are well formed (some archivers pad the
// extra bytes).
std::optional<std::string_view> FindExtra(std::string_view extra, std::uint16_t id) {
  std::size_t at = 0;
  while (extra.size() - at >= 4) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(extra.data() + at);
    const std::uint16_t len = Le16(p + 2);
    if (extra.size() - at - 4 < len) break;
    if (Le16(p) == id) return extra.substr(at + 4, len);
    at += 4 + std::size_t{len};
  }
  return std::nullopt;
}

// Where the central directory lies, from the end records.
struct DirectoryPlace {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t count = 0;
  std::uint64_t limit = 0;  // the directory ends at or before this offset
};

// Finds the end of central directory record (and the zip64 one when its
// locator stands before it); an empty string when found, else the reason.
std::string FindDirectory(int fd, std::uint64_t file_size, DirectoryPlace& out) {
  if (file_size < kEndLen) return "not a zip archive (too short)";
  const std::size_t tail_len = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kEndSearch));
  const std::uint64_t tail_at = file_size - tail_len;
  std::vector<std::uint8_t> tail(tail_len);
  if (!ReadAt(fd, tail_at, tail.data(), tail_len)) return "cannot read the end of the archive";
  // Scanning back from the end, the first record whose comment runs exactly
  // to the end of the file; failing that (bytes appended after the
  // archive), the first whose comment fits the file.
  std::optional<std::size_t> exact, fits;
  for (std::size_t i = tail_len - kEndLen + 1; i-- > 0 && !exact;) {
    if (Le32(&tail[i]) != kEndSig) continue;
    const std::size_t end = i + kEndLen + Le16(&tail[i + 20]);
    if (end == tail_len) exact = i;
    else if (end < tail_len && !fits) fits = i;
  }
  const std::optional<std::size_t> found = exact ? exact : fits;
  if (!found) return "not a zip archive (no end of central directory record)";
  const std::uint8_t* e = &tail[*found];
  const std::uint64_t end_at = tail_at + *found;
  std::uint32_t disk = Le16(e + 4), dir_disk = Le16(e + 6);
  std::uint64_t disk_count = Le16(e + 8);
  out.count = Le16(e + 10);
  out.size = Le32(e + 12);
  out.offset = Le32(e + 16);
  out.limit = end_at;

  // A zip64 locator right before the end record: its record's values hold
  // (the 16- and 32-bit fields then read 0xFFFF and 0xFFFFFFFF).
  std::uint8_t loc[kEnd64LocatorLen];
  if (end_at >= kEnd64LocatorLen && ReadAt(fd, end_at - kEnd64LocatorLen, loc, sizeof loc) &&
      Le32(loc) == kEnd64LocatorSig) {
    const std::uint64_t loc_at = end_at - kEnd64LocatorLen;
    const std::uint64_t rec_at = Le64(loc + 8);
    if (rec_at > loc_at || loc_at - rec_at < kEnd64Len) return "zip64 end record lies outside the archive";
    std::uint8_t rec[kEnd64Len];
    if (!ReadAt(fd, rec_at, rec, sizeof rec)) return "cannot read the zip64 end record";
    if (Le32(rec) != kEnd64Sig) return "zip64 locator points to no zip64 end record";
    disk = Le32(rec + 16);
    dir_disk = Le32(rec + 20);
    disk_count = Le64(rec + 24);
    out.count = Le64(rec + 32);
    out.size = Le64(rec + 40);
    out.offset = Le64(rec + 48);
    out.limit = rec_at;
  }
  if (disk != 0 || dir_disk != 0 || disk_count != out.count) return "multi-volume archives are not supported";
  if (out.offset > out.limit || out.limit - out.offset < out.size)
    return "central directory runs past its end record (truncated archive?)";
  if (out.count > out.size / kCentralLen) return "entry count does not fit the central directory";
  return {};
}

ZipStatus LibzipReadError(zip_file_t* zf) {
  return zip_error_code_zip(zip_file_get_error(zf)) == ZIP_ER_CRC ? ZipStatus::CrcMismatch
                                                                   : ZipStatus::Corrupt;
}

// The bytes of a stored or deflated entry, in the pieces the caller asks
// for: stored data is read straight into them, deflated data inflated into
// them, so no copy stands between the file and the caller.
class EntryReader {
 public:
  EntryReader(int fd, std::uint64_t start, std::uint64_t comp_size, bool deflated)
      : fd_(fd), at_(start), left_(comp_size), deflated_(deflated) {}
  // An entry of another method, read by libzip (owned from here on).
  explicit EntryReader(zip_file_t* zf) : zf_(zf) {}
  ~EntryReader() {
    if (zs_ready_) inflateEnd(&zs_);
    if (zf_) zip_fclose(zf_);
  }
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // libzip checks the CRC itself when the end is reached (a read then
  // fails); the caller checks the others.
  bool ChecksCrc() const { return zf_ != nullptr; }

  // Fills out with up to room bytes; *made is 0 once the entry's data ends.
  ZipStatus Read(std::uint8_t* out, std::size_t room, std::size_t* made) {
    *made = 0;
    if (zf_) {
      const zip_int64_t n = zip_fread(zf_, out, room);
      if (n < 0) return LibzipReadError(zf_);
      *made = static_cast<std::size_t>(n);
      return ZipStatus::Ok;
    }
    if (!deflated_) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(room, left_));
      if (n && !ReadAt(fd_, at_, out, n)) return ZipStatus::Corrupt;
      at_ += n;
      left_ -= n;
      *made = n;
      return ZipStatus::Ok;
    }
    if (!zs_ready_) {
      if (inflateInit2(&zs_, -MAX_WBITS) != Z_OK) return ZipStatus::Corrupt;
      zs_ready_ = true;
    }
    while (!ended_ && room) {
      if (zs_.avail_in == 0) {
        if (left_ == 0) return ZipStatus::Corrupt;  // compressed data cut short
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof in_, left_));
        if (!ReadAt(fd_, at_, in_, n)) return ZipStatus::Corrupt;
        at_ += n;
        left_ -= n;
        zs_.next_in = in_;
        zs_.avail_in = static_cast<uInt>(n);
      }
      const auto give = static_cast<uInt>(std::min<std::size_t>(room, UINT_MAX));
      zs_.next_out = out;
      zs_.avail_out = give;
      const int rc = inflate(&zs_, Z_NO_FLUSH);
      const std::size_t n = give - zs_.avail_out;
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs_.avail_in == 0)) {
        return ZipStatus::Corrupt;
      }
      if (n) {
        *made = n;
        return ZipStatus::Ok;
      }
    }
    return ZipStatus::Ok;
  }

 private:
  zip_file_t* zf_ = nullptr;
  int fd_ = -1;
  std::uint64_t at_ = 0;
  std::uint64_t left_ = 0;  // compressed bytes not read yet
  bool deflated_ = false;
  bool zs_ready_ = false;
  bool ended_ = false;
  z_stream zs_{};
  std::uint8_t in_[kChunk];
};

}  // namespace

struct ZipArchive::Impl {
  int fd = -1;
  std::uint64_t file_size = 0;
  std::vector<std::uint64_t> local;  // local header offset of each entry
  zip_t* za = nullptr;               // libzip, for other methods only
  ~Impl() {
    if (za) zip_discard(za);  // read-only: nothing to write back
    if (fd >= 0) ::close(fd);
  }

  std::string ReadDirectory(std::vector<ZipEntryInfo>& entries);
  ZipStatus DataStart(std::size_t index, const ZipEntryInfo& e, std::uint64_t* start) const;
  zip_file_t* OpenInLibzip(std::size_t index, const ZipEntryInfo& e, ZipStatus* status);
  // The reader of an entry's bytes, here or through libzip by its method.
  ZipStatus OpenEntry(std::size_t index, const ZipEntryInfo& e, std::unique_ptr<EntryReader>& reader);
};

// Walks the central directory: every header, name, extra field and comment
// must lie inside it, and every local header before it.
std::string ZipArchive::Impl::ReadDirectory(std::vector<ZipEntryInfo>& entries) {
  if (file_size == 0) return {};  // an empty file is an empty archive
  DirectoryPlace place;
  std::string why = FindDirectory(fd, file_size, place);
  if (!why.empty()) return why;
  std::vector<std::uint8_t> dir(static_cast<std::size_t>(place.size));
  if (!ReadAt(fd, place.offset, dir.data(), dir.size())) return "cannot read the central directory";
  // Room for the count the end record claims, up to a bound: a directory
  // that lies about it fails below before the vectors grow much.
  const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(place.count, kReserveEntries));
  entries.reserve(room);
  local.reserve(room);
  std::size_t at = 0;
  std::uint64_t i = 0;
  auto bad = [&i](const char* what) { return "entry " + std::to_string(i) + ": " + what; };
  for (; i < place.count; ++i) {
    if (dir.size() - at < kCentralLen) return bad("central directory cut short");
    const std::uint8_t* h = &dir[at];
    if (Le32(h) != kCentralSig) return bad("bad central header signature");
    const std::uint16_t made_by = Le16(h + 4);
    const std::uint16_t flags = Le16(h + 8);
    const std::size_t name_len = Le16(h + 28), extra_len = Le16(h + 30), comment_len = Le16(h + 32);
    if (dir.size() - at - kCentralLen < name_len + extra_len + comment_len)
      return bad("name, extra field or comment runs past the central directory");
    const auto* var = reinterpret_cast<const char*>(h + kCentralLen);
    const std::string_view raw(var, name_len);
    const std::string_view extra(var + name_len, extra_len);

    ZipEntryInfo e;
    e.method = Le16(h + 10);
    e.crc = Le32(h + 16);
    e.comp_size = Le32(h + 20);
    e.size = Le32(h + 24);
    std::uint64_t offset = Le32(h + 42);
    // Values too large for their field read all ones and stand in the zip64
    // extra field, in this order, each only when its field is full.
    if (e.size == 0xFFFFFFFFu || e.comp_size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu) {
      if (const auto z = FindExtra(extra, kExtraZip64)) {
        std::size_t zat = 0;
        for (std::uint64_t* v : {&e.size, &e.comp_size, &offset}) {
          if (*v != 0xFFFFFFFFu) continue;
          if (z->size() - zat < 8) return bad("zip64 extra field too short");
          *v = Le64(reinterpret_cast<const std::uint8_t*>(z->data() + zat));
          zat += 8;
        }
      }
    }
    if (offset > place.offset || place.offset - offset < kLocalLen)
      return bad("local header offset lies past the central directory");

    e.raw_name.assign(raw);
    // A NUL inside a name would end it early for any C caller.
    std::replace(e.raw_name.begin(), e.raw_name.end(), '\0', ' ');
    // Info-ZIP's UTF-8 name, when it belongs to this name (its CRC matches),
    // replaces a code page name.
    if (const auto u = FindExtra(extra, kExtraUnicodeName); u && u->size() >= 5 && (*u)[0] == 1) {
      const auto* ub = reinterpret_cast<const std::uint8_t*>(u->data());
      const std::string_view uname = u->substr(5, u->substr(5).find('\0'));
      if (Le32(ub + 1) == static_cast<std::uint32_t>(crc32_z(0L, h + kCentralLen, name_len)) &&
          LooksUtf8(uname))
        e.raw_name.assign(uname);
    }
    // A name with bytes above ASCII is UTF-8 when it reads as UTF-8 (when
    // flagged, it must as well); any other is code page 936.
    if (HasHighBytes(e.raw_name)) e.utf8 = LooksUtf8(e.raw_name);
    e.encrypted = (flags & kFlagEncrypted) != 0;
    e.is_dir = !e.raw_name.empty() && (e.raw_name.back() == '/' || e.raw_name.back() == '\\');
    if (made_by >> 8 == kHostUnix) {
      const auto mode = static_cast<mode_t>(Le32(h + 38) >> 16);
      e.is_symlink = S_ISLNK(mode);
      e.is_special = S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
      e.unix_mode = mode & 07777;
    }
    entries.push_back(std::move(e));
    local.push_back(offset);
    at += kCentralLen + name_len + extra_len + comment_len;
  }
  return {};
}

// The offset of an entry's data: after its local header, name and extra
// field (whose lengths may differ from the central directory's), with the
// whole compressed range inside the file.
ZipStatus ZipArchive::Impl::DataStart(std::size_t index, const ZipEntryInfo& e, std::uint64_t* start) const {
  std::uint8_t h[kLocalLen];
  const std::uint64_t at = local[index];
  if (!ReadAt(fd, at, h, sizeof h) || Le32(h) != kLocalSig) return ZipStatus::Corrupt;
  const std::uint64_t data = at + kLocalLen + Le16(h + 26) + Le16(h + 28);
  if (data > file_size || file_size - data < e.comp_size) return ZipStatus::Corrupt;
  *start = data;
  return ZipStatus::Ok;
}

// Entries compressed with other methods are read by libzip, opened on the
// first such entry on a second descriptor of the same file.
zip_file_t* ZipArchive::Impl::OpenInLibzip(std::size_t index, const ZipEntryInfo& e, ZipStatus* status) {
  *status = ZipStatus::Unsupported;
  if (!za) {
    if (!g_zip.Open()) return nullptr;
    const int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) {
      *status = ZipStatus::Corrupt;
      return nullptr;
    }
    int err = 0;
    za = zip_fdopen(dup, 0, &err);
    if (!za) {
      ::close(dup);
      *status = ZipStatus::Corrupt;
      return nullptr;
    }
  }
  // Both must read the directory alike, else the index means another entry.
  const char* name = zip_get_name(za, index, ZIP_FL_ENC_RAW);
  if (!name || e.raw_name != name) {
    zip_error_clear(za);
    *status = ZipStatus::Corrupt;
    return nullptr;
  }
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (!zf) {
    const int code = zip_error_code_zip(zip_get_error(za));
    zip_error_clear(za);
    *status = code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP ? ZipStatus::Unsupported
                                                                     : ZipStatus::Corrupt;
  }
  return zf;
}

ZipStatus ZipArchive::Impl::OpenEntry(std::size_t index, const ZipEntryInfo& e,
                                     std::unique_ptr<EntryReader>& reader) {
  ZipStatus status = ZipStatus::Ok;
  if (e.method == kStored || e.method == kDeflated) {
    std::uint64_t start = 0;
    status = DataStart(index, e, &start);
    if (status == ZipStatus::Ok) reader = std::make_unique<EntryReader>(fd, start, e.comp_size, e.method == kDeflated);
    return status;
  }
  zip_file_t* zf = OpenInLibzip(index, e, &status);
  if (!zf) return status;
  reader = std::make_unique<EntryReader>(zf);
  return ZipStatus::Ok;
}

const char* ZipStatusText(ZipStatus s) {
  switch (s) {
    case ZipStatus::Ok: return "ok";
    case ZipStatus::OpenFailed: return "archive cannot be opened";
    case ZipStatus::BadIndex: return "entry index out of range";
    case ZipStatus::TooLarge: return "entry larger than the buffer";
    case ZipStatus::Corrupt: return "entry data corrupt";
    case ZipStatus::SizeMismatch: return "entry size differs from the directory";
    case ZipStatus::CrcMismatch: return "entry CRC differs from the directory";
    case ZipStatus::Unsupported: return "entry encrypted or compressed with an unknown method";
    case ZipStatus::WriteFailed: return "destination cannot be written";
    case ZipStatus::UnsafePath: return "entry would land outside the destination";
  }
  return "?";
}

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

void ZipArchive::Close() {
  impl_.reset();
  entries_.clear();
}

ZipStatus ZipArchive::Open(const std::string& path, std::string* error) {
  Close();
  auto impl = std::make_unique<Impl>();
  impl->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  std::string why;
  if (impl->fd < 0 || ::fstat(impl->fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else {
    impl->file_size = static_cast<std::uint64_t>(st.st_size);
    std::vector<ZipEntryInfo> entries;
    why = impl->ReadDirectory(entries);
    if (why.empty()) {
      impl_ = std::move(impl);
      entries_ = std::move(entries);
      return ZipStatus::Ok;
    }
  }
  if (error) *error = std::move(why);
  return ZipStatus::OpenFailed;
}

ZipStatus ZipArchive::Stream(std::size_t index, void* ctx,
                             bool (*sink)(void* ctx, const std::uint8_t* data, std::size_t n)) {
  if (!impl_ || index >= entries_.size()) return ZipStatus::BadIndex;
  const ZipEntryInfo& e = entries_[index];
  if (e.encrypted) return ZipStatus::Unsupported;
  std::unique_ptr<EntryReader> reader;
  ZipStatus status = impl_->OpenEntry(index, e, reader);
  if (status != ZipStatus::Ok) return status;
  // The size is checked against the directory as it goes, the CRC at the end.
  std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[kChunk]);
  std::uint64_t total = 0;
  std::uint32_t crc = 0;
  for (;;) {
    std::size_t n = 0;
    status = reader->Read(buf.get(), kChunk, &n);
    if (status != ZipStatus::Ok || n == 0) break;
    total += n;
    if (total > e.size) {
      status = ZipStatus::SizeMismatch;
      break;
    }
    if (!reader->ChecksCrc()) crc = static_cast<std::uint32_t>(crc32_z(crc, buf.get(), n));
    if (!sink(ctx, buf.get(), n)) {
      status = ZipStatus::WriteFailed;
      break;
    }
  }
  if (status == ZipStatus::Ok && total != e.size) status = ZipStatus::SizeMismatch;
  if (status == ZipStatus::Ok && !reader->ChecksCrc() && crc != e.crc) status = ZipStatus::CrcMismatch;
  return status;
}

ZipStatus ZipArchive::ReadTo(std::size_t index, void* out, std::size_t capacity, std::size_t* got) {
  if (got) *got = 0;
  if (!impl_ || index >= entries_.size()) return ZipStatus::BadIndex;
  const ZipEntryInfo& e = entries_[index];
  if (e.size > capacity) return ZipStatus::TooLarge;
  if (e.encrypted) return ZipStatus::Unsupported;
  std::unique_ptr<EntryReader> reader;
  ZipStatus status = impl_->OpenEntry(index, e, reader);
  if (status != ZipStatus::Ok) return status;
  // Read, or inflated, straight into the caller's memory, never past the
  // entry's size; one probe byte more tells whether the data runs longer.
  auto* dst = static_cast<std::uint8_t*>(out);
  const auto want = static_cast<std::size_t>(e.size);
  std::size_t have = 0;
  while (have < want) {
    std::size_t n = 0;
    status = reader->Read(dst + have, want - have, &n);
    if (status != ZipStatus::Ok) return status;
    if (n == 0) return ZipStatus::SizeMismatch;
    have += n;
  }
  std::uint8_t probe;
  std::size_t extra = 0;
  status = reader->Read(&probe, 1, &extra);
  if (status != ZipStatus::Ok) return status;
  if (extra) return ZipStatus::SizeMismatch;
  if (!reader->ChecksCrc() && static_cast<std::uint32_t>(crc32_z(0L, dst, want)) != e.crc)
    return ZipStatus::CrcMismatch;
  if (got) *got = want;
  return ZipStatus::Ok;
}

ZipStatus ZipArchive::ReadAll(std::size_t index, std::vector<std::uint8_t>& out, std::size_t max_size) {
  out.clear();
  if (!impl_ || index >= entries_.size()) return ZipStatus::BadIndex;
  const std::uint64_t size = entries_[index].size;
  if (size > max_size) return ZipStatus::TooLarge;
  out.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  const ZipStatus s = ReadTo(index, out.data(), out.size(), &got);
  if (s != ZipStatus::Ok) out.clear();
  return s;
}

namespace {

// Opens (creating when missing) one folder below dir without following a
// symbolic link.
int OpenSubdir(int dir, const std::string& name) {
  if (::mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  return ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

struct FileSink {
  int fd;
  static bool Write(void* ctx, const std::uint8_t* data, std::size_t n) {
    const int fd = static_cast<FileSink*>(ctx)->fd;
    while (n) {
      const ssize_t w = ::write(fd, data, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
};

}  // namespace

ZipStatus ZipArchive::ExtractUnder(std::size_t index, const std::string& dest_root,
                                   const std::vector<std::string>& rel) {
  if (!impl_ || index >= entries_.size()) return ZipStatus::BadIndex;
  if (rel.empty()) return ZipStatus::UnsafePath;
  for (const auto& c : rel)
    if (c.empty() || c == "." || c == ".." || c.find('/') != std::string::npos ||
        c.find('\0') != std::string::npos)
      return ZipStatus::UnsafePath;
  const ZipEntryInfo& e = entries_[index];
  if (e.is_symlink) return ZipStatus::UnsafePath;

  // The root itself may be reached through links (the caller chose it).
  std::string root = dest_root.empty() ? "." : dest_root;
  ::mkdir(root.c_str(), 0755);
  Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return ZipStatus::WriteFailed;
  const std::size_t folders = e.is_dir ? rel.size() : rel.size() - 1;
  for (std::size_t i = 0; i < folders; ++i) {
    const int sub = OpenSubdir(dir.fd, rel[i]);
    if (sub < 0) return errno == ELOOP || errno == ENOTDIR ? ZipStatus::UnsafePath : ZipStatus::WriteFailed;
    ::close(dir.fd);
    dir.fd = sub;
  }
  if (e.is_dir) return ZipStatus::Ok;

  // Replace the file: write a temporary sibling, then rename it over the
  // target, so a failed extraction leaves the old file as it was and an
  // existing link at the target is replaced, not followed.
  const std::string& name = rel.back();
  std::string tmp(1, '.');
  tmp.append(name, 0, 200);
  tmp.append(".part");
  tmp.append(std::to_string(::getpid()));
  const mode_t mode = e.unix_mode ? static_cast<mode_t>((e.unix_mode & 0755) | 0600) : 0644;
  ::unlinkat(dir.fd, tmp.c_str(), 0);  // a leftover keeps its old mode otherwise
  Fd out(::openat(dir.fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (out.fd < 0) return ZipStatus::WriteFailed;
  FileSink sink{out.fd};
  ZipStatus s = Stream(index, &sink, &FileSink::Write);
  if (s == ZipStatus::Ok) {
    struct stat st;
    if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      s = ZipStatus::WriteFailed;  // a folder stands where the file goes
  }
  if (s == ZipStatus::Ok && ::renameat(dir.fd, tmp.c_str(), dir.fd, name.c_str()) != 0)
    s = ZipStatus::WriteFailed;
  if (s != ZipStatus::Ok) ::unlinkat(dir.fd, tmp.c_str(), 0);
  return s;
}

std::optional<std::vector<std::string>> SafeEntryPath(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&]() -> bool {
    if (cur.empty() || cur == ".") {
      cur.clear();
      return true;
    }
    if (cur == "..") return false;
    parts.push_back(std::move(cur));
    cur.clear();
    return true;
  };
  for (char c : name) {
    if (c == '\0' || c == ':') return std::nullopt;
    if (c == '/' || c == '\\') {
      if (!flush()) return std::nullopt;
    } else {
      cur.push_back(c);
    }
  }
  if (!flush()) return std::nullopt;
  if (parts.empty()) return std::nullopt;
  return parts;
}

}  // namespace plat
