#include "path.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "text.h"

namespace plat {
namespace {

// One cached directory: its entries by lower-case name (several entries can
// fold to the same name; the first in directory order is used), and the
// directory's modification time when it was read.
struct Listing {
  std::unordered_map<std::string, std::string> by_folded;
  timespec mtime{};
  timespec read_at{};  // wall-clock time of the read
};

constexpr std::size_t kMaxCachedDirs = 4096;

std::mutex g_mutex;
std::unordered_map<std::string, Listing> g_cache;

// Paths as written whose real entry differs in letter case, with that
// entry ("Icon/u_2.gif" in a folder "icon"): the programs ask for the same
// few pictures over and over, and one look at the remembered entry replaces
// the walk through every folder on the way. An entry that has gone is
// forgotten and the path walked again; an entry written exactly as asked
// wins over a remembered one (it is looked for first, as without this).
constexpr std::size_t kMaxResolved = 4096;
std::unordered_map<std::string, std::string> g_resolved;
// The same for the folders on the way ("Seal" for a folder "seal"): a name
// missing from such a folder is looked for there at once, without a walk.
std::unordered_map<std::string, std::string> g_folders;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a listing can be trusted to say a name is absent: the directory
// has not changed since, and the listing was read long enough after the
// last change that a later change cannot carry the same coarse timestamp.
bool MissIsCurrent(const Listing& l, const timespec& mtime) {
  if (!SameTime(l.mtime, mtime)) return false;
  const long long read_ms = l.read_at.tv_sec * 1000LL + l.read_at.tv_nsec / 1000000;
  const long long mod_ms = mtime.tv_sec * 1000LL + mtime.tv_nsec / 1000000;
  return read_ms - mod_ms > 100;
}

bool ReadListing(const std::string& dir, Listing& out) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  Listing l;
  l.mtime = st.st_mtim;
  l.read_at = now;
  while (dirent* e = readdir(d)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    l.by_folded.emplace(AsciiLower(name), std::string(name));
  }
  closedir(d);
  out = std::move(l);
  return true;
}

bool Exists(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

// The real name of `name` inside the existing directory `dir` (which ends
// in '/'), or an empty string when there is none. `dirStat`, when given, is
// what the caller's stat of that directory returned a moment ago.
std::string MatchInDir(const std::string& dir, std::string_view name, const struct stat* dirStat = nullptr) {
  const std::string folded = AsciiLower(name);
  std::lock_guard lock(g_mutex);
  auto it = g_cache.find(dir);
  if (it != g_cache.end()) {
    auto hit = it->second.by_folded.find(folded);
    if (hit != it->second.by_folded.end()) {
      if (Exists(dir + hit->second)) return hit->second;
    } else {
      struct stat st {};
      if (dirStat) st = *dirStat;
      if ((dirStat || stat(dir.c_str(), &st) == 0) && MissIsCurrent(it->second, st.st_mtim)) return {};
    }
  }
  Listing l;
  if (!ReadListing(dir, l)) {
    if (it != g_cache.end()) g_cache.erase(it);
    return {};
  }
  auto hit = l.by_folded.find(folded);
  std::string real = hit != l.by_folded.end() ? hit->second : std::string();
  // The cache only saves directory reads; a program touches few folders,
  // so a crude bound is enough to keep it from growing without end.
  if (g_cache.size() >= kMaxCachedDirs) g_cache.clear();
  g_cache[dir] = std::move(l);
  return real;
}

// g_folders, by a folder's written form; same bound as g_resolved.
std::string KnownFolder(const std::string& written) {
  std::lock_guard lock(g_mutex);
  const auto it = g_folders.find(written);
  return it == g_folders.end() ? std::string() : it->second;
}

void RememberFolder(const std::string& written, const std::string& real) {
  std::lock_guard lock(g_mutex);
  if (g_folders.size() >= kMaxResolved) g_folders.clear();
  g_folders[written] = real;
}

void ForgetFolder(const std::string& written) {
  std::lock_guard lock(g_mutex);
  g_folders.erase(written);
}

// Full path of the running executable; empty when it cannot be read.
const std::string& ExecutableFile() {
  static const std::string file = [] {
    std::string buf(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    buf.resize(static_cast<std::size_t>(n));
    return buf;
  }();
  return file;
}

std::string ExecutableFolder() {
  const std::string& file = ExecutableFile();
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

}  // namespace

Utf8String AppPath() {
  const char* env = std::getenv("DUNSO_APPDIR");
  if (env && *env) {
    std::string p(env);
    if (p.back() != '/') p.push_back('/');
    return p;
  }
  return ExecutableFolder();
}

Utf8String ExecutableName() {
  const std::string& file = ExecutableFile();
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

Utf8String ModuleFile(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map)
    return {};
  // The program itself has an empty name in the loader's list.
  if (!map->l_name || !*map->l_name) return ExecutableFile();
  char* real = realpath(map->l_name, nullptr);
  std::string file = real ? real : map->l_name;
  std::free(real);
  return file;
}

Utf8String ModuleFolder(const void* address) {
  const std::string file = ModuleFile(address);
  if (file.empty()) return {};
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

namespace {

Utf8String Resolve(std::string_view path, bool lookAsWritten, bool* found = nullptr) {
  if (found) *found = true;
  std::string result;
  if (!path.empty() && path.front() == '/') {
    result = "/";
  } else {
    result = AppPath();
  }
  // Split on both separators; empty components (doubled separators) vanish.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  const bool folder = !path.empty() && (path.back() == '\\' || path.back() == '/');
  // Most paths name an existing entry exactly as written: one look at the
  // whole path settles those (every folder on the way exists then too, so
  // the walk below would give the same text).
  std::string asked;
  {
    std::string exact = result;
    for (const std::string_view part : parts) {
      if (exact.back() != '/') exact.push_back('/');
      exact += part;
    }
    if (folder && exact.back() != '/') exact.push_back('/');
    if (lookAsWritten && Exists(exact)) return exact;
    std::string known;
    {
      std::lock_guard lock(g_mutex);
      if (auto it = g_resolved.find(exact); it != g_resolved.end()) known = it->second;
    }
    if (!known.empty()) {
      if (Exists(known)) return known;
      std::lock_guard lock(g_mutex);
      g_resolved.erase(exact);
    }
    asked = std::move(exact);
  }
  // The folders before the longest part of the path that exists as written
  // need no walk: looking back from the end finds it in one or two looks
  // where a name is missing from an existing folder. Paths that step with
  // "." or ".." are walked from the start.
  // A folder found there is looked at once: the same look tells whether
  // its cached listing still holds (most missing names are a missing file
  // in an existing folder, asked for again and again).
  std::size_t first = 0;
  std::string written;  // the folders walked so far, as written
  struct stat firstStat {};
  bool firstIsDir = false;
  const bool plain = std::none_of(parts.begin(), parts.end(), [](std::string_view p) { return p == "." || p == ".."; });
  if (plain) {
    for (std::size_t k = parts.size(); k-- > 1;) {
      std::string prefix = result;
      for (std::size_t i = 0; i < k; ++i) {
        if (prefix.back() != '/') prefix.push_back('/');
        prefix += parts[i];
      }
      // A broken link on the way is not taken here: the walk below comes
      // to it from the folder before and gives the same path.
      if (stat(prefix.c_str(), &firstStat) == 0) {
        result = written = std::move(prefix);
        first = k;
        firstIsDir = S_ISDIR(firstStat.st_mode);
        break;
      }
      // A folder written in another letter case than on disk, found by an
      // earlier walk: the names in it are looked for there at once.
      std::string known = KnownFolder(prefix);
      if (!known.empty()) {
        if (stat(known.c_str(), &firstStat) == 0 && S_ISDIR(firstStat.st_mode)) {
          result = std::move(known);
          written = std::move(prefix);
          first = k;
          firstIsDir = true;
          break;
        }
        ForgetFolder(prefix);
      }
    }
  }
  if (first == 0) written = result;
  bool exists = true;  // whether `result` names an existing entry so far
  for (std::size_t i = first; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (result.back() != '/') result.push_back('/');
    if (exists && part != "." && part != "..") {
      // The whole path as written was looked for above.
      const bool lastOfFolder = i == first && first > 0 && i + 1 == parts.size();
      if (written.back() != '/') written.push_back('/');
      written += part;
      std::string exact = result + std::string(part);
      if (!lastOfFolder && Exists(exact)) {
        result = std::move(exact);
        continue;
      }
      std::string real = MatchInDir(result, part, lastOfFolder && firstIsDir ? &firstStat : nullptr);
      if (!real.empty()) {
        result += real;
        if (plain && i + 1 < parts.size() && real != part) RememberFolder(written, result);
        continue;
      }
      exists = false;
    }
    result += part;
  }
  // Keep a trailing separator the caller wrote: it names a folder.
  if (folder && result.back() != '/') {
    result.push_back('/');
  }
  if (found) *found = exists;
  if (exists && !parts.empty()) {
    std::lock_guard lock(g_mutex);
    if (g_resolved.size() >= kMaxResolved) g_resolved.clear();
    g_resolved[asked] = result;
  }
  return result;
}

}  // namespace

Utf8String ResolvePath(std::string_view path) { return Resolve(path, true); }
Utf8String ResolvePath(std::u16string_view path) { return Resolve(ToUtf8(path), true); }
Utf8String ResolvePathNotAsWritten(std::string_view path, bool* found) { return Resolve(path, false, found); }

void ClearPathCache() {
  std::lock_guard lock(g_mutex);
  g_cache.clear();
  g_resolved.clear();
  g_folders.clear();
}

int ReplaceFile(const std::string& file, std::string_view data, int mode) {
  std::string tmp = file + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return errno;
  int err = 0;
  struct stat st {};
  const mode_t want = mode >= 0                              ? static_cast<mode_t>(mode) & 07777
                      : ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777)
                                                          : 0644;
  if (::fchmod(fd, want) != 0) err = errno;
  for (std::size_t done = 0; !err && done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno != EINTR) err = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), file.c_str()) != 0) err = errno;
  if (err) ::unlink(tmp.c_str());
  return err;
}

}  // namespace plat
