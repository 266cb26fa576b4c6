// Machine facts and process helpers of the platform module.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>

#include "prim_test_util.h"
#include "sha256.h"
#include "sys.h"

using namespace primtest;

namespace {

// The hex SHA-256 of data by the openssl command; empty when it cannot run.
std::string OpensslSha256(const std::string& data) {
  TempDir dir;
  const std::string in = dir / "in.bin", out = dir / "out.txt";
  std::ofstream(in, std::ios::binary) << data;
  const std::string cmd = "openssl dgst -sha256 -r " + Quote(in) + " > " + Quote(out);
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadFile(out).substr(0, 64);
}

}  // namespace

TEST(PlatSys, AddressesAndResolution) {
  EXPECT_EQ(plat::IPv4ToText(htonl(0xC0A80102)), "192.168.1.2");
  EXPECT_EQ(plat::ResolveIPv4("10.1.2.3").value(), htonl(0x0A010203));
  EXPECT_EQ(plat::ResolveIPv4("localhost").value(), htonl(0x7F000001));
  EXPECT_FALSE(plat::ResolveIPv4("no-such-host.invalid").has_value());
  EXPECT_FALSE(plat::ResolveIPv4("").has_value());
  for (uint32_t ip : plat::LocalIPv4Addresses()) EXPECT_NE(ip, 0u);
}

TEST(PlatSys, MacAddressIsOneOfTheInterfaces) {
  const auto mac = plat::FirstMacAddress();
  if (!mac) GTEST_SKIP() << "no network adapter with a hardware address";
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", (*mac)[0], (*mac)[1], (*mac)[2], (*mac)[3],
                (*mac)[4], (*mac)[5]);
  bool seen = false;
  for (const auto& e : fs::directory_iterator("/sys/class/net"))
    if (Trim(ReadFile((e.path() / "address").string())) == text) seen = true;
  EXPECT_TRUE(seen) << text;
}

TEST(PlatSys, MemoryAndCpu) {
  const auto m = plat::GetMemoryStatus();
  struct sysinfo si {};
  ASSERT_EQ(sysinfo(&si), 0);
  EXPECT_EQ(m.total, static_cast<uint64_t>(si.totalram) * si.mem_unit);
  EXPECT_GT(m.available, 0u);
  EXPECT_LE(m.available, m.total);
  const double mhz = plat::CpuSpeedMHz();
  EXPECT_GT(mhz, 100.0);
  EXPECT_LT(mhz, 20000.0);
}

TEST(PlatSys, VolumeSerialsAreStableAndOnlyCIsFixed) {
  EXPECT_EQ(plat::DriveType("C:\\"), plat::DriveKind::Fixed);
  EXPECT_EQ(plat::DriveType("c:"), plat::DriveKind::Fixed);
  EXPECT_EQ(plat::DriveType("D:\\"), plat::DriveKind::Missing);
  EXPECT_EQ(plat::DriveType("/"), plat::DriveKind::Missing);
  EXPECT_EQ(plat::VolumeSerial("D:\\"), 0u);
  const std::string id = Trim(ReadFile("/etc/machine-id"));
  if (id.empty()) GTEST_SKIP() << "no machine identity";
  const uint32_t c = plat::VolumeSerial("C:\\");
  EXPECT_NE(c, 0u);
  EXPECT_EQ(c, plat::VolumeSerial("c:/"));
  // Not a slice of the identity itself.
  EXPECT_NE(c, static_cast<uint32_t>(std::stoul(id.substr(0, 8), nullptr, 16)));
  // The first four bytes of the SHA-256 of a fixed label, the drive and the
  // identity, as OpenSSL computes it.
  const std::string digest = OpensslSha256("volume-serial/C/" + id);
  ASSERT_EQ(digest.size(), 64u);
  EXPECT_EQ(c, static_cast<uint32_t>(std::stoul(digest.substr(0, 8), nullptr, 16)));
}

// Digests against the openssl command over every padding case: empty, one
// block, the 55/56/63/64-byte edges where the length spills into a second
// block, several blocks.
TEST(PlatSys, Sha256AgreesWithOpenssl) {
  for (const std::size_t n : {0, 1, 3, 55, 56, 63, 64, 65, 119, 120, 1000, 100000}) {
    std::string data(n, '\0');
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 7 + n) & 0xFF);
    const auto md = plat::Sha256(data);
    std::string hex;
    for (const uint8_t b : md) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    EXPECT_EQ(hex, OpensslSha256(data)) << n << " bytes";
  }
}

// The digest of data fed in pieces of any size, across block edges, is
// the digest of the whole.
TEST(PlatSys, Sha256StreamMatchesTheWholeDigest) {
  for (const std::size_t n : {0, 55, 64, 65, 127, 128, 1000, 70000}) {
    std::string data(n, '\0');
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 13 + n) & 0xFF);
    for (const std::size_t piece : {1, 7, 63, 64, 65, 4096}) {
      plat::Sha256Stream s;
      for (std::size_t at = 0; at < n; at += piece) s.Update(std::string_view(data).substr(at, piece));
      EXPECT_EQ(s.Final(), plat::Sha256(data)) << n << " bytes in pieces of " << piece;
    }
  }
}

TEST(PlatSys, FindsAndEndsOwnProcessByExeName) {
  TempDir dir;
  const std::string exe = dir / "PrimTestSleeper.exe";
  fs::copy_file("/bin/sleep", exe);
  fs::permissions(exe, fs::perms::owner_all);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(exe.c_str(), exe.c_str(), "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until the child runs the copied program.
  bool found = false;
  for (int i = 0; i < 200 && !found; ++i) {
    found = plat::FindProcessByExe("primtestsleeper.EXE");
    if (!found) usleep(10000);
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(plat::FindProcessByExe(exe));
  EXPECT_FALSE(plat::FindProcessByExe("PrimTestSleeper"));
  EXPECT_FALSE(plat::FindProcessByExe(""));
  EXPECT_EQ(plat::EndProcessesByExe("PRIMTESTSLEEPER.EXE"), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(plat::FindProcessByExe("PrimTestSleeper.exe"));
  EXPECT_EQ(plat::EndProcessesByExe("PrimTestSleeper.exe"), 0);
}

TEST(PlatSys, ExeNameMatchingTable) {
  EXPECT_TRUE(plat::ExeNameMatches("/opt/app/MorvellFlash.exe", "morvellflash.exe"));
  EXPECT_TRUE(plat::ExeNameMatches("/opt/app/a.exe", "/OPT/APP/A.EXE"));
  EXPECT_FALSE(plat::ExeNameMatches("/opt/app/a.exe", "app/a.exe"));
  EXPECT_FALSE(plat::ExeNameMatches("/opt/app/a.exe", "a"));
}

// The disk serial comes from the files the kernel shows in sysfs: a fake
// tree stands in for /sys.
TEST(PlatSys, DiskSerialOfTheFirstWholeDiskFromSysfs) {
  TempDir root;
  auto disk = [&](const std::string& name, const std::string& removable) {
    fs::create_directories(root.path() / "block" / name / "device");
    std::ofstream(root.path() / "block" / name / "removable") << removable << "\n";
  };
  EXPECT_EQ(plat::FirstDiskSerial(root.path().string()), "") << "no block folder";

  fs::create_directories(root.path() / "block" / "loop0");  // no device behind it
  std::ofstream(root.path() / "block" / "loop0" / "serial") << "LOOP\n";
  disk("sr0", "1");  // removable
  std::ofstream(root.path() / "block" / "sr0" / "device" / "serial") << "CDROM\n";
  EXPECT_EQ(plat::FirstDiskSerial(root.path().string()), "");

  disk("vdb", "0");
  std::ofstream(root.path() / "block" / "vdb" / "serial") << "  VDB-SERIAL \n";
  EXPECT_EQ(plat::FirstDiskSerial(root.path().string()), "VDB-SERIAL");

  disk("sda", "0");  // first in name order, its serial on the unit serial page
  const char page[] = {0x00, static_cast<char>(0x80), 0x00, 0x0A, ' ', ' ', 'W', 'D', '-', '1',
                       '2', '3', '\x01', ' ', 'x', 'x'};
  std::ofstream(root.path() / "block" / "sda" / "device" / "vpd_pg80", std::ios::binary)
      .write(page, sizeof page);
  EXPECT_EQ(plat::FirstDiskSerial(root.path().string()), "WD-123") << "page length and control bytes";

  disk("nvme0n1", "0");  // now first, with no serial at all: empty, not the next disk's
  EXPECT_EQ(plat::FirstDiskSerial(root.path().string()), "");
  std::ofstream(root.path() / "block" / "nvme0n1" / "device" / "serial") << "S4EWNX0N123456      \n";
  EXPECT_EQ(plat::FirstDiskSerial(root.path().string()), "S4EWNX0N123456");
}
