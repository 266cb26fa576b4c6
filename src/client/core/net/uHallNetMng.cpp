/*
 * Builds the hall client's requests as fixed-size records, sends them to the chosen server over
 * the packet-UDP transport and filters what comes back. Incoming messages arrive on the
 * transport's receive thread, pass Accept and wait in Queue; a timer runs Poll, which hands them
 * to OnPack. The two sides also share the line list, guarded by FLinesMu, the server address and
 * the two pending flags that tie login and registration answers to a request.
 */
#include "uHallNetMng.h"

#include <algorithm>

#include "clock.h"
#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uNetRecord.h"
#include "uPollex3_Intf.h"

extern "C" void __Get_PackUdp_Server_Class(Iv4PackUdpServer** out);
extern "C" void __Get_Function_Class(Iv4Function** out);

namespace {

constexpr Cardinal kCmdLogin = 10103;
constexpr Cardinal kCmdLoginAnswer = 10104;
constexpr Cardinal kCmdGetUserInfo = 10105;
constexpr Cardinal kCmdSaveUserInfo = 10107;
constexpr Cardinal kCmdEnterRoom = 10111;
constexpr Cardinal kCmdLogout = 10121;
constexpr Cardinal kCmdKeepAlive = 10123;
constexpr Cardinal kCmdRegister = 20101;
constexpr Cardinal kCmdRegisterAnswer = 20102;
constexpr Cardinal kCmdGetDbConfig = 32001;
constexpr Cardinal kCmdPing = 49001;
constexpr Cardinal kCmdPingAnswer = 49002;
constexpr Integer kAcked = 30;
constexpr Integer kOnce = 1;
constexpr std::size_t kProfileSize = 536;

// Text of a string[n] field in the system code page, cut on a character.
std::string AnsiField(const UnicodeString& s, std::size_t cap) {
  const AnsiString a = plat::ToAnsi(s);
  // The cut comes after the conversion because cap counts bytes of the code page text, not UTF-16
  // units.
  return std::string(plat::CutAnsi(a, cap));
}

// The machine's hardware digest (32 hexadecimal characters).
std::string HardwareDigest() {
  TIntf<Iv4Function> f;
  __Get_Function_Class(f.put());
  char buf[v4AddrTextSize] = {};
  if (f) f->GetHardWareMd5Str(buf);
  // A terminator is forced so that building the string stops inside buf; with no function object
  // the zeroed buffer yields an empty digest.
  buf[v4AddrTextSize - 1] = 0;
  return buf;
}

}  // namespace

// A null Session falls back to the global Common, which may be null too, hence the checks in
// SessionUserID and SessionKey. The receive callback is set before the transport goes active, so
// no message arrives without a receiver.
THallNetMng::THallNetMng(TCommon* Session) : FSession(Session ? Session : Common) {
  Timer = std::make_unique<TsTimer>();
  Timer->SetInterval(1);
  Timer->SetOnTimer([this](TsTimer*) { Poll(); });
  Timer->SetEnabled(true);
  __Get_PackUdp_Server_Class(Transport.put());
  Transport->Open(300);
  Transport->SetOnPack(&THallNetMng::OnTransportPack, this);
  Transport->SetPort(0);
  Transport->SetActive(true);
  LastKeepAlive = LastTrim = plat::GetTickCount();
  if (FSession && FSession->ConfigMng) {
    std::vector<Cardinal> ips;
    for (const TLineItem& l : FSession->ConfigMng->Lines)
      if (!l.Name.empty() && l.IP) ips.push_back(l.IP);
    SetLines(ips);
  }
}

THallNetMng::~THallNetMng() {
  // The timer stops first, so Poll no longer runs while the transport is shut down and released.
  Timer->SetEnabled(false);
  Transport->SetActive(false);  // joins the receive thread: no callback after this
  Timer.reset();
  Transport.reset();
}

Word THallNetMng::LocalPort() { return Transport->GetPort(); }

void THallNetMng::SetLines(const std::vector<Cardinal>& IPs) {
  // Accept searches this list on the receive thread, so it is replaced under the same lock.
  std::lock_guard lock(FLinesMu);
  FLines = IPs;
}

Cardinal THallNetMng::SessionUserID() const { return FSession ? FSession->UserID : 0; }
Cardinal THallNetMng::SessionKey() const { return FSession ? FSession->SessionKey : 0; }

void THallNetMng::Send(Cardinal IP, const TNetRecord& R, Integer Tries) {
  Transport->SendPack(IP, kHallPort, R.Data(), R.Size(), Tries);
}

// Each text field takes a length byte and its characters: the password digest fills 16 to 48 and
// the hardware digest starts at 49.
void THallNetMng::SendLogin(Cardinal UserID, const UnicodeString& Password) {
  TNetRecord r(84);
  r.U32(0, kCmdLogin);
  r.U32(12, UserID);
  r.ShortStr(16, 32, sFunc.Md5(plat::ToAnsi(Password)));
  r.ShortStr(49, 32, HardwareDigest());
  // Set before sending, since the answer may reach the receive thread before Send returns, and
  // Accept drops a login answer while the flag is false.
  FLoginPending = true;
  Send(ServerIP, r, kAcked);
}

void THallNetMng::SendGetUserInfo(Cardinal UserID) {
  TNetRecord r(24);
  r.U32(0, kCmdGetUserInfo);
  r.U32(20, UserID);
  Send(ServerIP, r, kAcked);
}

// The profile is cut to 536 bytes so that it ends at 548, where the password flag sits. The two
// texts follow at 549 and 582, and the second ends exactly at the record size, 582 + 33 = 615.
void THallNetMng::SendSaveUserInfo(const void* Profile, Integer ProfileSize, bool ChangePassword,
                                   const UnicodeString& PassA, const UnicodeString& PassB) {
  TNetRecord r(615);
  r.U32(0, kCmdSaveUserInfo);
  if (Profile && ProfileSize > 0)
    r.Bytes(12, Profile, std::min<std::size_t>(static_cast<std::size_t>(ProfileSize), kProfileSize));
  r.U8(548, ChangePassword ? 1 : 0);
  r.ShortStr(549, 32, AnsiField(PassA, 32));
  r.ShortStr(582, 32, AnsiField(PassB, 32));
  Send(ServerIP, r, kAcked);
}

void THallNetMng::SendEnterRoom(Byte LineCode, Cardinal RoomID) {
  TNetRecord r(24);
  r.U32(0, kCmdEnterRoom);
  r.U32(8, RoomID);
  r.U32(12, SessionUserID());
  r.U32(16, RoomID);
  r.U8(20, LineCode);
  Send(ServerIP, r, kAcked);
}

void THallNetMng::SendLogout() {
  TNetRecord r(20);
  r.U32(0, kCmdLogout);
  r.U32(12, SessionUserID());
  r.U32(16, SessionKey());
  // Each copy is given a single try, so the repeats make up for datagrams that get lost.
  for (Integer i = 0; i < kLogoutRepeats; ++i) Send(ServerIP, r, kOnce);
}

void THallNetMng::SendKeepAlive() {
  const Cardinal key = SessionKey();
  // The key is also 0 without a session, so no keep-alive goes out then.
  if (key == 0) return;
  TNetRecord r(20);
  r.U32(0, kCmdKeepAlive);
  r.U32(12, SessionUserID());
  r.U32(16, key);
  Send(ServerIP, r, kOnce);
}

void THallNetMng::SendRegister(Cardinal Sex, const UnicodeString& NickName,
                               const UnicodeString& Password, const UnicodeString& EMail) {
  TNetRecord r(164);
  r.U32(0, kCmdRegister);
  r.U32(12, Sex);
  r.ShortStr(16, 30, AnsiField(NickName, 30));
  r.ShortStr(47, 32, AnsiField(Password, 32));
  r.ShortStr(80, 50, AnsiField(EMail, 50));
  // Raised before the send for the same reason as the login flag.
  FRegisterPending = true;
  Send(ServerIP, r, kAcked);
}

void THallNetMng::SendGetDbConfig() {
  TNetRecord r(20);
  r.U32(0, kCmdGetDbConfig);
  r.U32(12, SessionUserID());
  r.U32(16, SessionKey());
  Send(ServerIP, r, kAcked);
}

void THallNetMng::SendPing(Cardinal IP) {
  TNetRecord r(16);
  r.U32(0, kCmdPing);
  r.U32(12, plat::GetTickCount());
  Send(IP, r, kAcked);
}

// Line probe answers come from any configured line; everything else only
// from the selected line, and login and registration answers only while
// one is outstanding.
bool THallNetMng::Accept(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  Cardinal cmd = 0;
  // The command is read low byte first, so 78 27 00 00 in hex gives 10104. Shorter messages keep
  // command 0 and are judged by their source alone.
  if (Size >= 4) {
    const auto* p = static_cast<const Byte*>(Buf);
    cmd = static_cast<Cardinal>(p[0]) | (static_cast<Cardinal>(p[1]) << 8) |
          (static_cast<Cardinal>(p[2]) << 16) | (static_cast<Cardinal>(p[3]) << 24);
  }
  const Cardinal server = ServerIP.load();
  bool ok = Port == kHallPort && IP != 0;
  if (ok && cmd == kCmdPingAnswer) {
    std::lock_guard lock(FLinesMu);
    ok = IP == server || std::find(FLines.begin(), FLines.end(), IP) != FLines.end();
  } else {
    ok = ok && IP == server;
  }
  // The exchange tests and clears the flag in one step, so a second copy of the answer is dropped.
  // It runs only once the source has passed, so a message from elsewhere can't use up the flag.
  if (ok && cmd == kCmdLoginAnswer) ok = FLoginPending.exchange(false);
  if (ok && cmd == kCmdRegisterAnswer) ok = FRegisterPending.exchange(false);
  if (!ok) LogDropped(FDropLog, "hall", cmd, IP, Port);
  return ok;
}

void STDCALL THallNetMng::OnTransportPack(void* Data, Cardinal IP, Word Port, const void* Buf,
                                          Integer Size) {
  auto* self = static_cast<THallNetMng*>(Data);
  // Standard exceptions are logged here instead of passing through the transport that made the
  // call.
  try {
    if (self->Accept(IP, Port, Buf, Size) && !self->Queue.Add(IP, Port, Buf, Size))
      plat::LogLine("hall: received message not queued");
  } catch (const std::exception& e) {
    plat::LogLine(std::string("hall: receive failed: ") + e.what());
  }
}

void THallNetMng::Poll() {
  // Without a handler nothing below runs, so keep-alives stop too and messages stay queued.
  if (!OnPack) return;
  const Cardinal now = plat::GetTickCount();
  // Unsigned subtraction keeps the interval right when the tick counter wraps: 5 - 0xFFFFFFFB
  // gives 10.
  if (now - LastKeepAlive > kKeepAliveMs) {
    LastKeepAlive = now;
    SendKeepAlive();
  }
  if (now - LastTrim > kTrimMs) {
    LastTrim = now;
    sFunc.ClearMemory();
  }
  // At most one message is delivered per timer tick, in the order the queue yields them.
  if (!Queue.TakeFirst()) return;
  const TPackItem& it = Queue.Item();
  OnPack(OnPackData, it.IP, it.Port, it.Data(), static_cast<Integer>(it.Size));
}
