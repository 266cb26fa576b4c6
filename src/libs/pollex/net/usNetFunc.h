// Network and machine helpers: address texts, host names, the local
// addresses, the adapter's hardware address, port checks and the disk
// serial. TsNetFunc gives its texts as AnsiString values, TsNetFunc2 copies
// them into the caller's buffers. Both hold no state but TsNetFunc2's last
// disk serial.
#pragma once

#include <string>
#include <vector>

#include "uPollex_Intf.h"

namespace pollex {

// The plain functions under both objects.
namespace ip {

AnsiString IPToText(Cardinal IP);  // dotted text
Cardinal HostToIP(const AnsiString& Host);  // first address; 0 when it does not resolve
// Dotted text of the first address; empty when the name does not resolve.
AnsiString HostToIPText(const AnsiString& Host);
std::vector<Cardinal> LocalAddresses();
// The address at Index: past the end the last, before the start the first;
// empty when there is none.
AnsiString LocalIPByIndex(Integer Index);
AnsiString LocalIP();  // the last local address
AnsiString MacText();  // "00-1A-2B-3C-4D-5E", empty without an adapter
// The first disk's serial as the 20-character field the drive reports
// (blank padded, longer ones cut); empty when there is none.
AnsiString DiskSerialText();

}  // namespace ip

class TsNetFunc : public TIntfImpl<IsNetFunc> {
 public:
  Boolean UdpPortInUse(Word Port) override;
  Boolean TcpPortInUse(Word Port) override;
  Boolean HostToIPText(const AnsiString& Host, AnsiString& Text) override;
  void LocalIP(AnsiString& Text) override;
  void IPToText(Cardinal IP, AnsiString& Text) override;
  Cardinal HostToIP(const AnsiString& Host) override;
  void GetMac(AnsiString& Text) override;
  Integer LocalIPCount() override;
  void LocalIPByIndex(Integer Index, AnsiString& Text) override;
};

class TsNetFunc2 : public TIntfImpl<IsNetFunc2> {
 public:
  Boolean UdpPortInUse(Word Port) override;
  Boolean TcpPortInUse(Word Port) override;
  Boolean HostToIPText(const char* Host, Tv4Strings& Text) override;
  Boolean LocalIP(Tv4Strings& Text) override;
  Boolean IPToText(Cardinal IP, Tv4Strings& Text) override;
  Cardinal HostToIP(const char* Host) override;
  Boolean GetMac(Tv4Strings& Text) override;
  Integer LocalIPCount() override;
  Boolean LocalIPByIndex(Integer Index, Tv4Strings& Text) override;
  const char* GetDiskSerial() override;

 private:
  AnsiString FDiskSerial;
};

}  // namespace pollex
