// The network and machine helpers through both interfaces: address texts,
// local addresses, the adapter address, port checks and the disk serial.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "net.h"
#include "pollex_test_util.h"
#include "sys.h"
#include "uPollexExports.h"

namespace fs = std::filesystem;

namespace {

// The tests ask both interface classes the same question and hold the answers against plat's own
// functions, sysfs or a socket opened here. One interface writes into an AnsiString, while the
// other fills a Tv4Strings buffer and returns whether it found an answer. Dotted turns a plat
// address into the expected text by reading its bytes in memory order, so the first byte is the
// first octet. Holder occupies a port for as long as it lives, which is why the port test puts its
// holders in inner scopes. Where the machine has no address, adapter or usable tracer, a test
// checks the empty answer if it can and then skips.
std::string Dotted(Cardinal ip) {
  const auto* b = reinterpret_cast<const unsigned char*>(&ip);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

// A socket holding a port, as another program would.
struct Holder {
  int fd;
  Word port = 0;
  Holder(int type, bool reuse) : fd(socket(AF_INET, type, 0)) {
    int on = 1;
    if (reuse) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The address is all zeros apart from the family, so the socket binds every interface and port
    // 0 lets the kernel choose a free port.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (type == SOCK_STREAM) listen(fd, 1);
    socklen_t len = sizeof a;
    // The chosen port is known only to the kernel, so it is read back here and turned from network
    // to host order.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Holder() { close(fd); }
};

}  // namespace

TEST(NetFunc, AddressTextsAndHostNames) {
  auto net = PollexMake(__Get_sNetFunc_Class);
  auto net2 = PollexMake(__Get_sNetFunc2_Class);
  // Presetting "old" shows that the call replaces the text instead of appending to it or leaving
  // it.
  AnsiString text = "old";
  net->IPToText(plat::MakeIpv4(192, 168, 1, 2), text);
  EXPECT_EQ(text, "192.168.1.2");
  Tv4Strings buf = "old";
  EXPECT_TRUE(net2->IPToText(plat::MakeIpv4(10, 0, 0, 255), buf));
  EXPECT_STREQ(buf, "10.0.0.255");

  EXPECT_EQ(net->HostToIP("localhost"), plat::kIpv4Loopback);
  EXPECT_EQ(net2->HostToIP("127.0.0.2"), plat::MakeIpv4(127, 0, 0, 2));
  EXPECT_TRUE(net->HostToIPText("localhost", text));
  EXPECT_EQ(text, "127.0.0.1");
  EXPECT_TRUE(net2->HostToIPText("localhost", buf));
  EXPECT_STREQ(buf, "127.0.0.1");

  // A name that does not resolve: 0, False and an empty text.
  EXPECT_EQ(net->HostToIP("no-such-host.invalid"), 0u);
  // A null name gives 0, the same answer as a name that does not resolve.
  EXPECT_EQ(net2->HostToIP(nullptr), 0u);
  // The explicit length of 10 keeps the zero byte and the "host" after it, so a name with a zero
  // inside must be refused and not looked up as "local".
  EXPECT_EQ(net->HostToIP(AnsiString("local\0host", 10)), 0u);
  text = "old";
  EXPECT_FALSE(net->HostToIPText("no-such-host.invalid", text));
  EXPECT_EQ(text, "");
  std::strcpy(buf, "old");
  EXPECT_FALSE(net2->HostToIPText("no-such-host.invalid", buf));
  EXPECT_STREQ(buf, "");
}

TEST(NetFunc, LocalAddressesInOrderTheLastForLocalIP) {
  auto net = PollexMake(__Get_sNetFunc_Class);
  auto net2 = PollexMake(__Get_sNetFunc2_Class);
  const auto all = plat::LocalIPv4Addresses();
  ASSERT_EQ(net->LocalIPCount(), static_cast<Integer>(all.size()));
  EXPECT_EQ(net2->LocalIPCount(), static_cast<Integer>(all.size()));
  AnsiString text;
  Tv4Strings buf;
  // This branch must leave the test before all.back() and all.front() are used, since both are
  // undefined on an empty vector.
  if (all.empty()) {
    net->LocalIP(text);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(net2->LocalIP(buf));
    GTEST_SKIP() << "no local address";
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    net->LocalIPByIndex(static_cast<Integer>(i), text);
    EXPECT_EQ(text, Dotted(all[i]));
    EXPECT_TRUE(net2->LocalIPByIndex(static_cast<Integer>(i), buf));
    EXPECT_STREQ(buf, Dotted(all[i]).c_str());
  }
  net->LocalIP(text);
  EXPECT_EQ(text, Dotted(all.back()));
  EXPECT_TRUE(net2->LocalIP(buf));
  EXPECT_STREQ(buf, Dotted(all.back()).c_str());
  net->LocalIPByIndex(static_cast<Integer>(all.size()), text);  // past the end: the last
  EXPECT_EQ(text, Dotted(all.back()));
  // Indexes outside the range go to the nearest end: with three addresses, index 3 gives the third
  // and -1 the first.
  net->LocalIPByIndex(-1, text);
  EXPECT_EQ(text, Dotted(all.front()));
}

TEST(NetFunc, MacIsTheFirstAdaptersAddressInSixUpperCaseGroups) {
  auto net = PollexMake(__Get_sNetFunc_Class);
  auto net2 = PollexMake(__Get_sNetFunc2_Class);
  AnsiString text = "old";
  net->GetMac(text);
  Tv4Strings buf;
  const bool some = net2->GetMac(buf);
  // The interfaces must agree before the skip below, so with no adapter "old" has to become an
  // empty text in both.
  EXPECT_EQ(text, buf);
  if (!plat::FirstMacAddress()) {
    EXPECT_EQ(text, "");
    EXPECT_FALSE(some);
    GTEST_SKIP() << "no adapter with a hardware address";
  }
  EXPECT_TRUE(some);
  EXPECT_TRUE(std::regex_match(text, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}"))) << text;
  // It is the address of one of the machine's adapters.
  bool seen = false;
  for (const auto& e : fs::directory_iterator("/sys/class/net")) {
    std::string addr;
    std::ifstream(e.path() / "address") >> addr;
    // Sysfs writes lower case with colons, so 0a:1b becomes 0A-1B before the comparison. The cast
    // to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : addr) c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    seen |= addr == text;
  }
  EXPECT_TRUE(seen) << text;
}

TEST(NetFunc, PortChecksSeeHeldPortsAndLeaveFreeOnesFree) {
  auto net = PollexMake(__Get_sNetFunc_Class);
  auto net2 = PollexMake(__Get_sNetFunc2_Class);
  {
    Holder tcp(SOCK_STREAM, false);
    EXPECT_TRUE(net->TcpPortInUse(tcp.port));
    EXPECT_TRUE(net2->TcpPortInUse(tcp.port));
  }
  // Two UDP sockets that both set SO_REUSEADDR can share a port on Linux, so a check that bound
  // with that option itself would miss the holder in the second round.
  for (bool reuse : {false, true}) {
    Holder udp(SOCK_DGRAM, reuse);  // with address reuse too
    EXPECT_TRUE(net->UdpPortInUse(udp.port)) << reuse;
    EXPECT_TRUE(net2->UdpPortInUse(udp.port)) << reuse;
  }
  Word free_port;
  {
    // The kernel picks a port and the end of the scope releases it, which yields a number that was
    // free a moment ago.
    Holder probe(SOCK_DGRAM, false);
    free_port = probe.port;
  }
  EXPECT_FALSE(net->UdpPortInUse(free_port));
  EXPECT_FALSE(net->TcpPortInUse(free_port));
  // A check that kept its own probing socket open would make this bind fail.
  plat::UdpSocket after;  // still free: binds without address reuse
  EXPECT_EQ(after.Open({.port = free_port}), 0);
}

TEST(NetFunc, DiskSerialIsTheFirstDisksTwentyCharacterFieldAndStaysUntilTheNextCall) {
  auto net2 = PollexMake(__Get_sNetFunc2_Class);
  const std::string raw = plat::FirstDiskSerial();
  const char* serial = net2->GetDiskSerial();
  ASSERT_NE(serial, nullptr);
  // The characters are copied because the test later needs to see whether the memory behind serial
  // has changed.
  const std::string first = serial;
  if (raw.empty()) {
    EXPECT_EQ(first, "");
  } else {
    ASSERT_EQ(first.size(), 20u);
    // A 14-character serial must fill the first 14 places and leave 6 blanks, while one of 25 is
    // cut to its first 20.
    EXPECT_EQ(first.substr(0, std::min<std::size_t>(raw.size(), 20)), raw.substr(0, 20));
    EXPECT_EQ(first.find_first_not_of(' ', std::min<std::size_t>(raw.size(), 20)), std::string::npos);
  }
  // Other calls leave the text alone.
  Tv4Strings buf;
  net2->LocalIP(buf);
  net2->GetMac(buf);
  EXPECT_EQ(std::string(serial), first);
}

// The serial comes from sysfs: no device file is ever opened, let alone for
// writing.
TEST(NetFunc, DiskSerialOpensNoDevice) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace";
  // The process id keeps test programs running at the same time from sharing a trace file.
  const std::string trace = fs::temp_directory_path() / ("diskserial." + std::to_string(getpid()));
  // The leak checker cannot run under a tracer (it stops the program at exit
  // before its output is flushed), so a sanitizer build runs the probe
  // without it.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 /usr/bin/strace -f -qq -e trace=open,openat,openat2,creat -o " + trace +
                          " " + DISKSERIAL_PROBE + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256];
  std::string out;
  while (fgets(line, sizeof line, p)) out += line;
  const int rc = pclose(p);
  // Without the start line the probe never ran, for example where tracing is forbidden, so the
  // test skips instead of failing.
  if (out.find("probe: start") == std::string::npos) {
    fs::remove(trace);
    GTEST_SKIP() << "strace cannot trace here (" << rc << ")";
  }
  EXPECT_NE(out.find("probe: serial ["), std::string::npos) << out;
  std::ifstream f(trace);
  std::string l;
  int sysfs = 0;
  while (std::getline(f, l)) {
    // strace prints paths in quotes, so the leading quote limits the match to paths that begin
    // with /dev/.
    EXPECT_EQ(l.find("\"/dev/"), std::string::npos) << l;
    if (l.find("\"/sys/") != std::string::npos) {
      ++sysfs;
      EXPECT_EQ(l.find("O_RDWR"), std::string::npos) << l;
      EXPECT_EQ(l.find("O_WRONLY"), std::string::npos) << l;
    }
  }
  fs::remove(trace);
  // Without this count an empty trace would pass the loop above unnoticed.
  if (fs::exists("/sys/block")) {
    EXPECT_GT(sysfs, 0) << "read from sysfs";
  }
}
