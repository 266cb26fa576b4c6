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
// with the first archive, not at start.
constinit LazyLibrary g_zip("libzip.so.4");
PLAT_LAZY_FUNCTION(g_zip, zip_discard);
PLAT_LAZY_FUNCTION(g_zip, zip_error_clear);
PLAT_LAZY_FUNCTION(g_zip, zip_error_code_zip);
PLAT_LAZY_FUNCTION(g_zip, zip_error_fini);
PLAT_LAZY_FUNCTION(g_zip, zip_error_init_with_code);
PLAT_LAZY_FUNCTION(g_zip, zip_error_strerror);
PLAT_LAZY_FUNCTION(g_zip, zip_fclose);
PLAT_LAZY_FUNCTION(g_zip, zip_file_get_error);
PLAT_LAZY_FUNCTION(g_zip, zip_file_get_external_attributes);
PLAT_LAZY_FUNCTION(g_zip, zip_fopen_index);
PLAT_LAZY_FUNCTION(g_zip, zip_fread);
PLAT_LAZY_FUNCTION(g_zip, zip_get_error);
PLAT_LAZY_FUNCTION(g_zip, zip_get_name);
PLAT_LAZY_FUNCTION(g_zip, zip_get_num_entries);
PLAT_LAZY_FUNCTION(g_zip, zip_open);
PLAT_LAZY_FUNCTION(g_zip, zip_stat_index);
PLAT_LAZY_FUNCTION(g_zip, zip_stat_init);
PLAT_LAZY_FUNCTION(g_zip, zip_strerror);

}  // namespace

struct ZipArchive::Impl {
  zip_t* za = nullptr;
  ~Impl() {
    if (za) zip_discard(za);  // read-only: nothing to write back
  }
};

namespace {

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

}  // namespace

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
  if (!g_zip.Open()) {
    if (error) *error = "the zip library (libzip) is not installed";
    return ZipStatus::OpenFailed;
  }
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!za) {
    if (error) {
      zip_error_t ze;
      zip_error_init_with_code(&ze, err);
      *error = zip_error_strerror(&ze);
      zip_error_fini(&ze);
    }
    return ZipStatus::OpenFailed;
  }
  auto impl = std::make_unique<Impl>();
  impl->za = za;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  std::vector<ZipEntryInfo> entries;
  entries.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const auto idx = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    const char* raw = zip_get_name(za, idx, ZIP_FL_ENC_RAW);
    if (!raw || zip_stat_index(za, idx, ZIP_FL_ENC_RAW, &st) != 0) {
      if (error) *error = zip_strerror(za);
      return ZipStatus::OpenFailed;
    }
    ZipEntryInfo e;
    e.raw_name = raw;
    if (HasHighBytes(e.raw_name)) {
      // A name flagged UTF-8, or one that is valid UTF-8 as it stands, is
      // UTF-8 (libzip's guess then hands the raw bytes back unchanged);
      // any other is code page 936.
      const char* guess = zip_get_name(za, idx, ZIP_FL_ENC_GUESS);
      e.utf8 = guess && e.raw_name == guess;
    }
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.comp_size = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    e.method = (st.valid & ZIP_STAT_COMP_METHOD) ? static_cast<std::uint16_t>(st.comp_method) : 0xFFFF;
    e.is_dir = !e.raw_name.empty() && (e.raw_name.back() == '/' || e.raw_name.back() == '\\');
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za, idx, 0, &opsys, &attr) == 0 && opsys == ZIP_OPSYS_UNIX) {
      const mode_t mode = static_cast<mode_t>(attr >> 16);
      e.is_symlink = S_ISLNK(mode);
      e.unix_mode = mode & 07777;
    }
    entries.push_back(std::move(e));
  }
  impl_ = std::move(impl);
  entries_ = std::move(entries);
  return ZipStatus::Ok;
}

ZipStatus ZipArchive::Stream(std::size_t index, void* ctx,
                             bool (*sink)(void* ctx, const std::uint8_t* data, std::size_t n)) {
  if (!impl_ || index >= entries_.size()) return ZipStatus::BadIndex;
  const ZipEntryInfo& e = entries_[index];
  if (e.encrypted) return ZipStatus::Unsupported;
  // Streamed through libzip, which checks the CRC when the end is reached;
  // the size is checked here against the directory.
  zip_file_t* zf = zip_fopen_index(impl_->za, index, 0);
  if (!zf) {
    const int code = zip_error_code_zip(zip_get_error(impl_->za));
    zip_error_clear(impl_->za);
    return code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP ? ZipStatus::Unsupported
                                                                     : ZipStatus::Corrupt;
  }
  std::uint8_t buf[65536];
  std::uint64_t total = 0;
  ZipStatus status = ZipStatus::Ok;
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
    if (n < 0) {
      const int code = zip_error_code_zip(zip_file_get_error(zf));
      status = code == ZIP_ER_CRC ? ZipStatus::CrcMismatch : ZipStatus::Corrupt;
      break;
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > e.size) {
      status = ZipStatus::SizeMismatch;
      break;
    }
    if (!sink(ctx, buf, static_cast<std::size_t>(n))) {
      status = ZipStatus::WriteFailed;
      break;
    }
  }
  zip_fclose(zf);
  if (status == ZipStatus::Ok && total != e.size) status = ZipStatus::SizeMismatch;
  return status;
}

ZipStatus ZipArchive::ReadTo(std::size_t index, void* out, std::size_t capacity, std::size_t* got) {
  if (got) *got = 0;
  if (!impl_ || index >= entries_.size()) return ZipStatus::BadIndex;
  const ZipEntryInfo& e = entries_[index];
  if (e.size > capacity) return ZipStatus::TooLarge;
  if (e.encrypted) return ZipStatus::Unsupported;
  if (e.method == ZIP_CM_DEFLATE || e.method == ZIP_CM_STORE) {
    const ZipStatus s = ReadRawTo(index, out);
    if (s == ZipStatus::Ok && got) *got = static_cast<std::size_t>(e.size);
    return s;
  }
  zip_file_t* zf = zip_fopen_index(impl_->za, index, 0);
  if (!zf) {
    const int code = zip_error_code_zip(zip_get_error(impl_->za));
    zip_error_clear(impl_->za);
    return code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP ? ZipStatus::Unsupported
                                                                     : ZipStatus::Corrupt;
  }
  // Read straight into the caller's memory, never more than the entry's
  // size; one probe byte more tells whether the data runs longer.
  auto* dst = static_cast<std::uint8_t*>(out);
  const auto want = static_cast<std::size_t>(e.size);
  std::size_t have = 0;
  ZipStatus status = ZipStatus::Ok;
  while (have < want) {
    const zip_int64_t n = zip_fread(zf, dst + have, want - have);
    if (n < 0) {
      const int code = zip_error_code_zip(zip_file_get_error(zf));
      status = code == ZIP_ER_CRC ? ZipStatus::CrcMismatch : ZipStatus::Corrupt;
      break;
    }
    if (n == 0) {
      status = ZipStatus::SizeMismatch;
      break;
    }
    have += static_cast<std::size_t>(n);
  }
  if (status == ZipStatus::Ok) {
    std::uint8_t probe;
    const zip_int64_t n = zip_fread(zf, &probe, 1);
    if (n > 0) {
      status = ZipStatus::SizeMismatch;
    } else if (n < 0) {
      const int code = zip_error_code_zip(zip_file_get_error(zf));
      status = code == ZIP_ER_CRC ? ZipStatus::CrcMismatch : ZipStatus::Corrupt;
    }
  }
  zip_fclose(zf);
  if (status == ZipStatus::Ok && got) *got = have;
  return status;
}

// Stored and deflated entries: the stored bytes are read as they are and
// inflated straight into the caller's memory, which saves the library's own
// buffer and copy; the size and CRC are then checked against the directory.
ZipStatus ZipArchive::ReadRawTo(std::size_t index, void* out) {
  const ZipEntryInfo& e = entries_[index];
  zip_file_t* zf = zip_fopen_index(impl_->za, index, ZIP_FL_COMPRESSED);
  if (!zf) {
    zip_error_clear(impl_->za);
    return ZipStatus::Corrupt;
  }
  auto* dst = static_cast<std::uint8_t*>(out);
  const auto want = static_cast<std::size_t>(e.size);
  ZipStatus status = ZipStatus::Ok;
  if (e.method == ZIP_CM_STORE) {
    std::size_t have = 0;
    while (have < want) {
      const zip_int64_t n = zip_fread(zf, dst + have, want - have);
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    std::uint8_t probe;
    const zip_int64_t extra = have == want ? zip_fread(zf, &probe, 1) : 0;
    if (extra < 0) {
      // libzip checks stored data itself when the end is reached.
      const int code = zip_error_code_zip(zip_file_get_error(zf));
      status = code == ZIP_ER_CRC ? ZipStatus::CrcMismatch : ZipStatus::Corrupt;
    } else if (have != want || extra > 0) {
      status = ZipStatus::SizeMismatch;
    }
  } else {
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
      zip_fclose(zf);
      return ZipStatus::Corrupt;
    }
    std::uint8_t in[65536];
    std::uint8_t probe;
    std::size_t have = 0;
    bool ended = false;
    while (status == ZipStatus::Ok && !ended) {
      if (zs.avail_in == 0) {
        const zip_int64_t n = zip_fread(zf, in, sizeof in);
        if (n < 0) {
          status = ZipStatus::Corrupt;
          break;
        }
        if (n == 0) {
          status = ZipStatus::Corrupt;  // compressed data cut short
          break;
        }
        zs.next_in = in;
        zs.avail_in = static_cast<uInt>(n);
      }
      // Output goes to the caller's memory; once that is full, into one
      // probe byte, which must stay empty.
      const bool full = have == want;
      zs.next_out = full ? &probe : dst + have;
      const std::size_t room = full ? 1 : std::min<std::size_t>(want - have, UINT_MAX);
      zs.avail_out = static_cast<uInt>(room);
      const int rc = inflate(&zs, Z_NO_FLUSH);
      const std::size_t made = room - zs.avail_out;
      if (full && made) {
        status = ZipStatus::SizeMismatch;
        break;
      }
      have += full ? 0 : made;
      if (rc == Z_STREAM_END) {
        ended = true;
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        status = ZipStatus::Corrupt;
      }
    }
    inflateEnd(&zs);
    if (status == ZipStatus::Ok && have != want) status = ZipStatus::SizeMismatch;
  }
  zip_fclose(zf);
  if (status == ZipStatus::Ok && static_cast<std::uint32_t>(crc32_z(0L, dst, want)) != e.crc)
    status = ZipStatus::CrcMismatch;
  return status;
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
