/*
 * Turns the platform layer's network and disk queries into texts and numbers for two interface
 * objects. The functions in namespace ip do the shared work and signal failure by 0 or an empty
 * string. TsNetFunc assigns their results to strings, while TsNetFunc2 passes them through
 * CopyOut, whose False stands for an empty text. The local address list is fetched anew on each
 * call, so a count and a later lookup by index may see different lists.
 */
#include "usNetFunc.h"

#include <cstdio>
#include <cstring>

#include "portcheck.h"
#include "sys.h"

namespace pollex {
namespace ip {

// Width of the serial number field of a drive's identify data.
constexpr std::size_t kDiskSerialChars = 20;

AnsiString IPToText(Cardinal IP) { return plat::IPv4ToText(IP); }

Cardinal HostToIP(const AnsiString& Host) {
  // A name with a zero byte inside cannot be a host name.
  if (Host.find('\0') != AnsiString::npos) return 0;
  return plat::ResolveIPv4(Host).value_or(0);
}

AnsiString HostToIPText(const AnsiString& Host) {
  const Cardinal ip = HostToIP(Host);
  return ip ? IPToText(ip) : AnsiString();
}

std::vector<Cardinal> LocalAddresses() { return plat::LocalIPv4Addresses(); }

AnsiString LocalIPByIndex(Integer Index) {
  const std::vector<Cardinal> all = LocalAddresses();
  if (all.empty()) return {};
  if (Index < 0) return IPToText(all.front());
  const auto i = static_cast<std::size_t>(Index);
  // An index past the end is clamped: with two addresses, Index 5 gives the second one. The empty
  // list has to be ruled out before this, as back() needs an element.
  return IPToText(i < all.size() ? all[i] : all.back());
}

AnsiString LocalIP() {
  const std::vector<Cardinal> all = LocalAddresses();
  return all.empty() ? AnsiString() : IPToText(all.back());
}

AnsiString MacText() {
  const auto mac = plat::FirstMacAddress();
  if (!mac) return {};
  // Six pairs of hex digits, five dashes and the closing zero: 12 + 5 + 1 = 18.
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", (*mac)[0], (*mac)[1],
                (*mac)[2], (*mac)[3], (*mac)[4], (*mac)[5]);
  return text;
}

AnsiString DiskSerialText() {
  AnsiString s = plat::FirstDiskSerial();
  if (s.empty()) return s;
  // Pads or cuts in one step: an 8-character serial gains 12 blanks, a 25-character one loses its
  // last 5.
  s.resize(kDiskSerialChars, ' ');
  return s;
}

}  // namespace ip

namespace {

// Copies Text into the caller's buffer (cut to fit); True when not empty.
Boolean CopyOut(const AnsiString& Text, Tv4Strings& Dest) {
  // One place is kept for the closing zero, so Dest is terminated even when the text is cut.
  const std::size_t n = std::min<std::size_t>(Text.size(), v4StringsSize - 1);
  std::memcpy(Dest, Text.data(), n);
  Dest[n] = '\0';
  return n > 0;
}

// A null pointer becomes an empty host name, since building a string from null is undefined.
AnsiString FromC(const char* s) { return s ? AnsiString(s) : AnsiString(); }

}  // namespace

// ----- TsNetFunc ------------------------------------------------------------------------

Boolean TsNetFunc::UdpPortInUse(Word Port) { return plat::UdpPortInUse(Port); }

Boolean TsNetFunc::TcpPortInUse(Word Port) { return plat::TcpPortInUse(Port); }

Boolean TsNetFunc::HostToIPText(const AnsiString& Host, AnsiString& Text) {
  Text = ip::HostToIPText(Host);
  return !Text.empty();
}

void TsNetFunc::LocalIP(AnsiString& Text) { Text = ip::LocalIP(); }

void TsNetFunc::IPToText(Cardinal IP, AnsiString& Text) { Text = ip::IPToText(IP); }

Cardinal TsNetFunc::HostToIP(const AnsiString& Host) { return ip::HostToIP(Host); }

void TsNetFunc::GetMac(AnsiString& Text) { Text = ip::MacText(); }

Integer TsNetFunc::LocalIPCount() { return static_cast<Integer>(ip::LocalAddresses().size()); }

void TsNetFunc::LocalIPByIndex(Integer Index, AnsiString& Text) { Text = ip::LocalIPByIndex(Index); }

// ----- TsNetFunc2 -----------------------------------------------------------------------

Boolean TsNetFunc2::UdpPortInUse(Word Port) { return plat::UdpPortInUse(Port); }

Boolean TsNetFunc2::TcpPortInUse(Word Port) { return plat::TcpPortInUse(Port); }

Boolean TsNetFunc2::HostToIPText(const char* Host, Tv4Strings& Text) {
  return CopyOut(ip::HostToIPText(FromC(Host)), Text);
}

Boolean TsNetFunc2::LocalIP(Tv4Strings& Text) { return CopyOut(ip::LocalIP(), Text); }

Boolean TsNetFunc2::IPToText(Cardinal IP, Tv4Strings& Text) {
  return CopyOut(ip::IPToText(IP), Text);
}

Cardinal TsNetFunc2::HostToIP(const char* Host) { return ip::HostToIP(FromC(Host)); }

Boolean TsNetFunc2::GetMac(Tv4Strings& Text) { return CopyOut(ip::MacText(), Text); }

Integer TsNetFunc2::LocalIPCount() { return static_cast<Integer>(ip::LocalAddresses().size()); }

Boolean TsNetFunc2::LocalIPByIndex(Integer Index, Tv4Strings& Text) {
  return CopyOut(ip::LocalIPByIndex(Index), Text);
}

const char* TsNetFunc2::GetDiskSerial() {
  // Kept in the object because the caller gets a bare pointer, which holds only until the next
  // call here or the object's release.
  FDiskSerial = ip::DiskSerialText();
  return FDiskSerial.c_str();
}

}  // namespace pollex
