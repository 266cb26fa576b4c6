// Machine and process facts (stands in for the system information calls:
// volume serials, adapter addresses, memory status, the process snapshot).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- Addresses. IPv4 addresses are 32-bit values in network byte order.

// Dotted decimal text.
std::string IPv4ToText(std::uint32_t ip);
// Dotted text or a host name; the first IPv4 address, or nothing.
std::optional<std::uint32_t> ResolveIPv4(const std::string& host);
// IPv4 addresses of this machine's interfaces that are up, loopback left
// out; when there is none, those the host name resolves to.
std::vector<std::uint32_t> LocalIPv4Addresses();
// Hardware address of the first interface that has a non-zero one:
// physical adapters before virtual ones, each in name order; loopback left
// out.
std::optional<std::array<std::uint8_t, 6>> FirstMacAddress();

// ---- Processes. Only processes of the calling user are seen or ended.

struct ProcessEntry {
  int pid = 0;
  std::string exe;  // full path of the executable
};
std::vector<ProcessEntry> OwnProcesses();
// exe_name matches a process when it equals, compared upper-cased (ASCII),
// the executable's bare file name or its full path.
bool ExeNameMatches(std::string_view exe_path, std::string_view exe_name);
bool FindProcessByExe(std::string_view exe_name);
// Ends every matching process at once (never the calling one); returns how
// many were signalled.
int EndProcessesByExe(std::string_view exe_name);

// ---- Machine.

// Processor clock estimate in MHz from the time-stamp counter over about
// half a second (blocks the caller that long; priorities are left alone).
double CpuSpeedMHz();

struct MemoryStatus {
  std::uint64_t total = 0;      // physical memory in bytes
  std::uint64_t available = 0;  // free plus reclaimable
};
MemoryStatus GetMemoryStatus();

// Drives in the Windows sense. This machine has one fixed drive, "C:" (the
// root file system); other letters are missing.
enum class DriveKind { Missing, Fixed };
DriveKind DriveType(std::string_view root);
// A stable 32-bit serial per drive, derived from the machine's identity
// (/etc/machine-id) through a one-way digest, so the identity itself never
// leaves the machine; 0 for a missing drive or when the identity is unknown.
std::uint32_t VolumeSerial(std::string_view root);

// Serial number of the machine's first whole disk, as the kernel reports it
// in sysfs (no disk is ever opened): among the disks under
// <sysfs_root>/block that are backed by a device and not removable, the
// first in name order; its "serial", "device/serial" or unit serial page
// "device/vpd_pg80", printable characters only, blanks trimmed. Empty when
// there is no such disk or it reports no serial.
std::string FirstDiskSerial(const std::string& sysfs_root = "/sys");

}  // namespace plat
