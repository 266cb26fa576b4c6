/*
 * Answers questions about the machine from the C library, /proc and /sys: its IPv4 and hardware
 * addresses, the user's processes, processor speed, memory, and drive and disk serials. The
 * process functions build on one fresh listing of /proc, filtered by owner and matched by
 * executable name. The volume serial is derived from the machine identity through Sha256, while
 * the disk serial is read from sysfs. Failures come back as empty, zero or missing values. Apart
 * from the machine identity, which is read once and kept, results are gathered anew on each call.
 */
#include "sys.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netpacket/packet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "sha256.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace plat {

std::string IPv4ToText(std::uint32_t ip) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&ip);  // network order in memory
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return buf;
}

std::optional<std::uint32_t> ResolveIPv4(const std::string& host) {
  if (host.empty()) return std::nullopt;
  in_addr a{};
  if (::inet_pton(AF_INET, host.c_str(), &a) == 1) return a.s_addr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::nullopt;
  std::optional<std::uint32_t> ip;
  for (addrinfo* p = res; p; p = p->ai_next) {
    if (p->ai_family == AF_INET) {
      ip = reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  ::freeaddrinfo(res);
  return ip;
}

std::vector<std::uint32_t> LocalIPv4Addresses() {
  std::vector<std::uint32_t> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* p = list; p; p = p->ifa_next) {
      if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET) continue;
      if (!(p->ifa_flags & IFF_UP) || (p->ifa_flags & IFF_LOOPBACK)) continue;
      const std::uint32_t ip = reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr;
      // Duplicates are dropped but the system's order is kept, so the first entry is the first
      // usable interface's.
      if (std::find(out.begin(), out.end(), ip) == out.end()) out.push_back(ip);
    }
    ::freeifaddrs(list);
  }
  // With no usable interface, the addresses the host name resolves to are taken as they come,
  // without the interface tests above.
  if (out.empty()) {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) == 0) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_DGRAM;
      addrinfo* res = nullptr;
      if (::getaddrinfo(name, nullptr, &hints, &res) == 0) {
        for (addrinfo* p = res; p; p = p->ai_next) {
          const std::uint32_t ip = reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
          if (std::find(out.begin(), out.end(), ip) == out.end()) out.push_back(ip);
        }
        ::freeaddrinfo(res);
      }
    }
  }
  return out;
}

std::optional<std::array<std::uint8_t, 6>> FirstMacAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  // Adapters backed by a device come first (virtual bridges and tunnels
  // after them), each group in name order.
  std::map<std::pair<int, std::string>, std::array<std::uint8_t, 6>> found;
  for (ifaddrs* p = list; p; p = p->ifa_next) {
    // AF_PACKET entries are the ones that carry the link-layer address; the same interface is
    // listed again for its IP addresses.
    if (!p->ifa_addr || p->ifa_addr->sa_family != AF_PACKET) continue;
    if (p->ifa_flags & IFF_LOOPBACK) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
    if (ll->sll_halen != 6) continue;
    std::array<std::uint8_t, 6> mac;
    std::memcpy(mac.data(), ll->sll_addr, 6);
    if (std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0; })) continue;
    const std::string dev = std::string("/sys/class/net/") + p->ifa_name + "/device";
    const int rank = ::access(dev.c_str(), F_OK) == 0 ? 0 : 1;
    found.emplace(std::make_pair(rank, std::string(p->ifa_name)), mac);
  }
  ::freeifaddrs(list);
  if (found.empty()) return std::nullopt;
  // The map sorts by rank, then name, so its first entry wins: "eth0" with a device (0) comes
  // before "br0" without one (1), though "br0" sorts first by name.
  return found.begin()->second;
}

namespace {

// Both the real and the effective user must be ours, so a set-uid program started by this user but
// running as root is left out. A process that ended meanwhile has no status to read and counts as
// not ours.
bool OwnedByUs(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const uid_t me = ::getuid();
  while (std::getline(f, line)) {
    if (line.rfind("Uid:", 0) == 0) {
      std::istringstream in(line.substr(4));
      unsigned long real = 0, effective = 0;
      in >> real >> effective;
      return real == me && effective == me;
    }
  }
  return false;
}

// Changes ASCII letters only, whatever the locale; bytes of UTF-8 sequences pass unchanged and so
// must match exactly.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool EqualUpper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

}  // namespace

std::vector<ProcessEntry> OwnProcesses() {
  std::vector<ProcessEntry> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* ent = ::readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(ent->d_name, &end, 10);
    // Process folders are named by number alone: "self" parses as 0 and "12x" leaves a rest, so
    // both are skipped.
    if (pid <= 0 || *end != '\0') continue;
    char target[4096];
    const std::string link = std::string("/proc/") + ent->d_name + "/exe";
    // readlink writes no terminator; the string is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;  // kernel threads and other users' processes
    if (!OwnedByUs(static_cast<int>(pid))) continue;
    std::string exe(target, static_cast<std::size_t>(n));
    // The kernel adds this suffix once the running file has been removed or replaced, as an update
    // does. Without the cut, "/opt/app/run (deleted)" would no longer match "run".
    static constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
      exe.resize(exe.size() - kDeleted.size());
    out.push_back({static_cast<int>(pid), std::move(exe)});
  }
  ::closedir(d);
  return out;
}

// Accepts the full path or the bare file name, ignoring ASCII case: "/opt/App/Run" matches both
// "/opt/app/run" and "RUN", but not "App/Run".
bool ExeNameMatches(std::string_view exe_path, std::string_view exe_name) {
  if (exe_name.empty()) return false;
  if (EqualUpper(exe_path, exe_name)) return true;
  const auto slash = exe_path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? exe_path : exe_path.substr(slash + 1);
  return EqualUpper(base, exe_name);
}

bool FindProcessByExe(std::string_view exe_name) {
  for (const auto& p : OwnProcesses())
    if (ExeNameMatches(p.exe, exe_name)) return true;
  return false;
}

int EndProcessesByExe(std::string_view exe_name) {
  const int self = static_cast<int>(::getpid());
  int ended = 0;
  for (const auto& p : OwnProcesses()) {
    // The calling process is passed over even when its name matches, so a program can end its
    // other instances.
    if (p.pid == self || !ExeNameMatches(p.exe, exe_name)) continue;
    // SIGKILL cannot be caught, so the ended programs get no chance to save or clean up. Only
    // signals that were accepted are counted.
    if (::kill(p.pid, SIGKILL) == 0) ++ended;
  }
  return ended;
}

// On x86 this blocks the caller for at least 510 ms, so it should stay off a GUI thread.
double CpuSpeedMHz() {
  using Clock = std::chrono::steady_clock;
#if defined(__x86_64__) || defined(__i386__)
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto t0 = Clock::now();
  const std::uint64_t c0 = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::uint64_t c1 = __rdtsc();
  const auto t1 = Clock::now();
  const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
  // Ticks per microsecond are MHz: 1,500,000,000 ticks in 500,000 µs give 3000. Dividing by the
  // measured time, not the nominal 500 ms, allows for a sleep that overruns.
  return us > 0 ? static_cast<double>(c1 - c0) / us : 0.0;
#else
  std::ifstream f("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  double khz = 0;
  if (f >> khz) return khz / 1000.0;
  return 0.0;
#endif
}

MemoryStatus GetMemoryStatus() {
  MemoryStatus m;
  struct sysinfo si {};
  if (::sysinfo(&si) == 0) {
    // The sysinfo counts are in units of mem_unit bytes; 0 is read as 1 so the totals don't
    // vanish.
    const std::uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    m.total = static_cast<std::uint64_t>(si.totalram) * unit;
    m.available = (static_cast<std::uint64_t>(si.freeram) + si.bufferram) * unit;
  }
  // The kernel's own estimate of available memory counts the page cache too.
  std::ifstream f("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  std::string unit;
  // Each line is read as name, number and unit. The kernel lists MemAvailable near the top, before
  // the lines that have no unit and would end this loop. If it isn't found, the sysinfo figure
  // stands.
  while (f >> key >> kb >> unit) {
    if (key == "MemAvailable:") {
      m.available = kb * 1024;
      break;
    }
  }
  return m;
}

namespace {

// "C:", "c:\", "C:/" -> 'C'; anything else -> 0.
char DriveLetter(std::string_view root) {
  if (root.size() < 2 || root[1] != ':') return 0;
  if (root.size() > 3 || (root.size() == 3 && root[2] != '\\' && root[2] != '/')) return 0;
  const char c = Upper(root[0]);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

std::string MachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream f(path);
    std::string id;
    if (f >> id && !id.empty()) return id;
  }
  return {};
}

}  // namespace

DriveKind DriveType(std::string_view root) {
  // Only C: exists here; other letters and malformed roots, such as "C:\dir", are Missing.
  return DriveLetter(root) == 'C' ? DriveKind::Fixed : DriveKind::Missing;
}

std::uint32_t VolumeSerial(std::string_view root) {
  const char letter = DriveLetter(root);
  if (DriveType(root) != DriveKind::Fixed) return 0;
  // Read once per process, so an identity missing at the first call stays missing until restart.
  static const std::string id = MachineId();
  if (id.empty()) return 0;
  // Digest of a fixed label, the drive and the identity: stable per
  // machine, and the identity cannot be read back from it.
  const std::string text = std::string("volume-serial/") + letter + '/' + id;
  const auto md = Sha256(text);
  // The first four digest bytes, highest first: 12 34 56 78 gives 0x12345678. Changing the label,
  // the order or this packing would change the serial of every machine.
  const std::uint32_t serial = (std::uint32_t{md[0]} << 24) | (std::uint32_t{md[1]} << 16) |
                               (std::uint32_t{md[2]} << 8) | md[3];
  // 0 is the answer for no serial, so a digest that happens to give 0 becomes 1.
  return serial ? serial : 1;
}

namespace {

// Reads at most 512 bytes; a file that is missing or can't be opened gives an empty string.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string s;
  char buf[512];
  f.read(buf, sizeof buf);
  s.assign(buf, static_cast<std::size_t>(f.gcount()));
  return s;
}

std::string PrintableTrimmed(std::string_view s) {
  std::string out;
  // Unprintable bytes go wherever they stand, and spaces only at the ends: " AB 12\n" becomes "AB
  // 12".
  for (char c : s)
    if (c >= ' ' && c <= '~') out += c;
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Serial text of one disk folder of sysfs; empty when it reports none.
std::string DiskSerial(const std::string& disk) {
  for (const char* name : {"/serial", "/device/serial"}) {
    const std::string s = PrintableTrimmed(ReadSmallFile(disk + name));
    if (!s.empty()) return s;
  }
  // Unit serial number page: a 4-byte header whose last two bytes are the
  // page length (big-endian), then the serial.
  const std::string page = ReadSmallFile(disk + "/device/vpd_pg80");
  // Byte 1 is the page code and must be 0x80; a shorter or different page gives no serial.
  if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80) return {};
  const std::size_t len = static_cast<std::size_t>(static_cast<unsigned char>(page[2]) << 8 |
                                                   static_cast<unsigned char>(page[3]));
  // A length beyond the data read is cut by substr to what is there, and the size test above keeps
  // offset 4 valid.
  return PrintableTrimmed(std::string_view(page).substr(4, len));
}

}  // namespace

std::string FirstDiskSerial(const std::string& sysfs_root) {
  const std::string block = sysfs_root + "/block";
  DIR* d = ::opendir(block.c_str());
  if (!d) return {};
  std::vector<std::string> disks;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    const std::string dir = block + "/" + name;
    // Loop, RAM and mapper devices have no device behind them.
    if (::access((dir + "/device").c_str(), F_OK) != 0) continue;
    // A disk without a readable "removable" file counts as fixed and stays in.
    if (PrintableTrimmed(ReadSmallFile(dir + "/removable")) == "1") continue;
    disks.push_back(name);
  }
  ::closedir(d);
  if (disks.empty()) return {};
  // readdir promises no order, so sorting keeps the choice the same from call to call: "nvme0n1"
  // comes before "sda".
  std::sort(disks.begin(), disks.end());
  // Only this disk is asked; if it reports no serial the result is empty, and the next one isn't
  // tried.
  return DiskSerial(block + "/" + disks.front());
}

}  // namespace plat
