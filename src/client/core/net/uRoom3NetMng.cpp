/*
 * Turns room requests into byte records with fields at fixed offsets and passes the server's
 * messages back to the room window. Most requests start from Header, a few lay out their own
 * record, and all go out through Send, which adds the room id and picks the current server
 * address. Incoming data is filtered by source and queued on the receive thread, then handed over
 * by Poll on the GUI thread. SetActive opens and closes this path; the server address has to be
 * set before it is turned on for a room.
 */
#include "uRoom3NetMng.h"

#include <cstdio>

#include "clock.h"
#include "log.h"
#include "net.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uNetRecord.h"
#include "uPollex3_Intf.h"

extern "C" void __Get_PackUdp_Server_Class(Iv4PackUdpServer** out);
extern "C" void __Get_Function_Class(Iv4Function** out);
extern "C" void __Get_Crc32_Class(Iv4Crc32** out);

namespace {

constexpr Integer kAcked = 30;
constexpr Integer kOnce = 1;
// Command at 0, zero at 4, room id at 8, user id at 12 and session key at 16, four bytes each.
constexpr std::size_t kHeaderSize = 20;

std::string HardwareDigest() {
  TIntf<Iv4Function> f;
  __Get_Function_Class(f.put());
  char buf[v4AddrTextSize] = {};
  if (f) f->GetHardWareMd5Str(buf);
  buf[v4AddrTextSize - 1] = 0;
  return buf;
}

Cardinal FileCrc(const std::string& Path) {
  TIntf<Iv4Crc32> c;
  __Get_Crc32_Class(c.put());
  // The library takes paths in the system code page.
  return c ? c->FileCrc(plat::Utf8ToAnsi(Path).c_str()) : 0;
}

// Builds the value lowest byte first, whatever the alignment or host byte order: 10 27 00 00 gives
// 0x2710, or 10000.
Cardinal ReadU32(const Byte* p) {
  return static_cast<Cardinal>(p[0]) | (static_cast<Cardinal>(p[1]) << 8) |
         (static_cast<Cardinal>(p[2]) << 16) | (static_cast<Cardinal>(p[3]) << 24);
}

}  // namespace

TRoom3NetMng::TRoom3NetMng(TCommon* Session) : FSession(Session ? Session : Common) {
  __Get_PackUdp_Server_Class(Transport.put());
  Transport->Open(200);
  Transport->SetOnPack(&TRoom3NetMng::OnTransportPack, this);
  Transport->SetActive(true);
  // The server address is still 0 here, so the owner sets ServerIP and ServerPort and calls
  // SetActive(true) again for a real room.
  SetActive(true);
  Timer = std::make_unique<TsTimer>();
  Timer->SetInterval(1);
  Timer->SetOnTimer([this](TsTimer*) { Poll(); });
  Timer->SetEnabled(true);
  LastKeepAlive = plat::GetTickCount();
}

// The receive callback and the timer handler both hold a bare pointer to this object, so both end
// before the members they use.
TRoom3NetMng::~TRoom3NetMng() {
  Transport->SetActive(false);  // joins the receive thread first
  Transport.reset();
  Timer.reset();
}

void TRoom3NetMng::SetActive(bool Value) {
  if (!Value) {
    // A room that was left must not reach the room window afterwards, nor
    // in the next room: the queue is emptied once the receive thread has
    // stopped, so nothing it was still adding survives.
    Active = false;
    FAccepting = false;
    Transport->SetActive(false);
    Queue.Clear();
    return;
  }
  // Set before the transport starts, so that the first message is not turned away. This branch
  // does not empty the queue: a change of room has to pass through SetActive(false), or the old
  // room's messages would still be dispatched.
  FAccepting = true;
  Transport->SetPort(0);
  Transport->SetActive(true);
  Transport->SetRemote(ServerIP.load(), ServerPort.load());
  Active = true;
  // The keep-alive period counts from the start of the new session.
  LastKeepAlive = plat::GetTickCount();
  // Port 0 asked the system for a free port, so the real number is read back after the start.
  FLocalPort = Transport->GetPort();
  char line[64];
  std::snprintf(line, sizeof line, "set active Port:%d", static_cast<int>(FLocalPort.load()));
  plat::LogLine(line);
}

// ----- Sending --------------------------------------------------------------------

TNetRecord TRoom3NetMng::Header(Cardinal Cmd, std::size_t Size) const {
  TNetRecord r(Size);
  r.U32(0, Cmd);
  r.U32(12, UserID);
  r.U32(16, SessionKey);
  return r;
}

// Offsets 4 to 11 are written here for every request, so senders with their own layout start their
// fields at 12. Room id and server address are read at this moment, not when the record was begun.
void TRoom3NetMng::Send(TNetRecord& R, Integer Tries) {
  R.U32(4, 0);
  R.U32(8, RoomID);
  Transport->SendPack(ServerIP.load(), ServerPort.load(), R.Data(), R.Size(), Tries);
}

void TRoom3NetMng::SendHeader(Cardinal Cmd, Integer Tries) {
  TNetRecord r = Header(Cmd, kHeaderSize);
  Send(r, Tries);
}

void TRoom3NetMng::SendValue(Cardinal Cmd, Cardinal Value) {
  TNetRecord r = Header(Cmd, 24);
  r.U32(20, Value);
  Send(r, kAcked);
}

void TRoom3NetMng::SendLeaveRoom() {
  // Each copy gets a single try; as datagrams can be lost, the repeats raise the chance that one
  // gets through.
  for (Integer i = 0; i < kLeaveRepeats; ++i) SendHeader(30103, kOnce);
}
void TRoom3NetMng::SendKeepAlive() { SendHeader(30104, kOnce); }
void TRoom3NetMng::SendGetWelcome() { SendHeader(30105, kAcked); }
void TRoom3NetMng::SendGetMicState() { SendHeader(31022, kAcked); }
void TRoom3NetMng::SendGetUserList() { SendHeader(31101, kAcked); }
void TRoom3NetMng::SendGetTimerMessages() { SendHeader(35006, kAcked); }
void TRoom3NetMng::SendGetPMicConnectList() { SendHeader(42011, kAcked); }
void TRoom3NetMng::SendGetPMicFriendList() { SendHeader(42013, kAcked); }
void TRoom3NetMng::SendOpenBox() { SendHeader(44001, kAcked); }
void TRoom3NetMng::SendGetPayInfo() { SendHeader(46003, kAcked); }
void TRoom3NetMng::SendGetPay() { SendHeader(46005, kAcked); }
void TRoom3NetMng::SendFindRoom() { SendHeader(46009, kAcked); }
void TRoom3NetMng::SendDig() { SendHeader(54001, kAcked); }

void TRoom3NetMng::SendGetUserInfo(Cardinal AUserID) { SendValue(10105, AUserID); }
void TRoom3NetMng::SendOpenPVideo(Cardinal AUserID) { SendValue(42001, AUserID); }
void TRoom3NetMng::SendPMicClose(Cardinal OwnerID) { SendValue(42003, OwnerID); }
void TRoom3NetMng::SendPMicDisconnect(Cardinal AUserID) { SendValue(42004, AUserID); }
void TRoom3NetMng::SendBuyCar(Cardinal CarID) { SendValue(45011, CarID); }
void TRoom3NetMng::SendBuyVip(Cardinal VipIndex) { SendValue(45031, VipIndex); }
void TRoom3NetMng::SendGetUserIP(Cardinal AUserID) { SendValue(46001, AUserID); }
void TRoom3NetMng::SendAddFavorite() { SendValue(48001, RoomID); }
void TRoom3NetMng::SendGetMngList() { SendValue(50001, RoomID); }
void TRoom3NetMng::SendSmashEgg(Cardinal EggIndex) { SendValue(51001, EggIndex); }

void TRoom3NetMng::SendScore2Money(double Amount) {
  TNetRecord r = Header(20103, 28);
  r.F64(20, Amount);
  Send(r, kAcked);
}

void TRoom3NetMng::SendHorn(Cardinal LinkRoomID, const UnicodeString& RoomName,
                            const UnicodeString& Text, Byte Size) {
  // Header does not fit: bytes 16 to 46 hold the room name, a length byte plus 30, and the session
  // key moves to 122. The text field takes 251 bytes from 127 and so ends exactly at 378.
  TNetRecord r(378);
  r.U32(0, 20107);
  r.U32(12, UserID);
  // The name goes out as ANSI, the text below as UTF-8. Both are cut before ShortStr, which alone
  // could split a character.
  const AnsiString name = plat::ToAnsi(RoomName);
  r.ShortStr(16, 30, plat::CutAnsi(name, 30));
  r.F64(49, plat::Now());
  r.U32(57, LinkRoomID);
  r.U32(122, SessionKey);
  r.U8(126, Size);
  const Utf8String text = plat::ToUtf8(Text);
  const std::string_view kept = plat::CutUtf8(text, 250);
  // The editor refuses longer lines; a caller that did not is seen here.
  if (kept.size() < text.size())
    plat::LogLine("SendHorn: message cut from " + std::to_string(text.size()) + " to " + std::to_string(kept.size()) +
                  " bytes");
  r.ShortStr(127, 250, kept);
  Send(r, kAcked);
}

void TRoom3NetMng::SendRoomBroadcast(const AnsiString& Text) {
  if (Text.size() > static_cast<std::size_t>(kMaxBroadcastBytes)) return;
  TNetRecord r = Header(20113, Text.size() + 22);
  r.U16(20, static_cast<std::uint16_t>(Text.size()));
  r.Bytes(22, Text.data(), Text.size());
  Send(r, kAcked);
}

void TRoom3NetMng::SendTransMoney(Cardinal ToUserID, double Amount) {
  TNetRecord r = Header(20114, 32);
  r.U32(20, ToUserID);
  r.F64(24, Amount);
  Send(r, kAcked);
}

void TRoom3NetMng::SendMoney2Money(Cardinal Mode, double Amount) {
  TNetRecord r = Header(20116, 32);
  r.F64(20, Amount);
  r.U32(28, Mode);
  Send(r, kAcked);
}

void TRoom3NetMng::SendRoomLogin(const UnicodeString& UserPass, bool EnterHidden, bool IsGuest) {
  // Offset 16 carries the password digest instead of the session key, so Header is not used. The
  // three strings take 33 bytes each, from 16, 49 and 83, and byte 125 stays zero.
  TNetRecord r(126);
  r.U32(0, 30101);
  r.U32(12, UserID);
  r.ShortStr(16, 32, sFunc.Md5(plat::ToAnsi(UserPass)));
  if (FSession) {
    const AnsiString pass = plat::ToAnsi(FSession->RoomPass);
    r.ShortStr(49, 32, plat::CutAnsi(pass, 32));
  }
  r.U8(82, EnterHidden ? 1 : 0);
  r.ShortStr(83, 32, HardwareDigest());
  r.U8(116, IsGuest ? 1 : 0);
  r.U32(117, kClientVersion);
  const std::string app = FSession ? FSession->AppPath : plat::AppPath();
  r.U32(121, FileCrc(app + "skin/ui/ui.zip"));
  Send(r, kAcked);
}

void TRoom3NetMng::SendChat(Cardinal ToUserID, const UnicodeString& Text, Byte IsPublic,
                            Byte Reserved, Byte IsPrivate, Byte IsAutoReply) {
  const std::size_t n = Text.size();
  if (n > static_cast<std::size_t>(kMaxChatUnits)) return;
  // The two bytes after the text stay zero: 5 units give 48 bytes, with the text in 36 to 45.
  TNetRecord r = Header(33001, 2 * n + 38);
  r.U32(20, ToUserID);
  r.U8(24, IsPublic);
  r.U8(25, Reserved);
  r.U8(26, IsPrivate);
  r.U8(28, IsAutoReply);
  r.U32(32, static_cast<Cardinal>(n));
  r.Utf16(36, Text);
  Send(r, kAcked);
}

void TRoom3NetMng::SendSystemMessage(const UnicodeString& SenderName, const UnicodeString& Text) {
  const std::size_t n = Text.size();
  if (n > static_cast<std::size_t>(kMaxSystemUnits)) return;
  TNetRecord r = Header(33002, 2 * n + 62);
  const Utf8String name = plat::ToUtf8(SenderName);
  r.ShortStr(20, 30, plat::CutUtf8(name, 30));
  // Taken from the first four bytes of the session's CurRoom, independently of the RoomID that
  // Send writes at 8.
  r.U32(52, FSession ? ReadU32(FSession->CurRoom.data()) : 0);
  r.U32(56, static_cast<Cardinal>(n));
  r.Utf16(60, Text);
  Send(r, kAcked);
}

void TRoom3NetMng::SendFlower(Cardinal AUserID, Cardinal FlowerIndex) {
  TNetRecord r = Header(33004, 28);
  r.U32(20, AUserID);
  r.U32(24, FlowerIndex);
  Send(r, kAcked);
}

void TRoom3NetMng::SendSetMicType(Byte Slot, Byte Type, Cardinal Time) {
  TNetRecord r = Header(33005, 26);
  r.U8(20, Slot);
  r.U8(21, Type);
  r.U32(22, Time);
  Send(r, kAcked);
}

void TRoom3NetMng::SendRoomCmd(Byte Code, Cardinal TargetUserID, Cardinal Arg1, Cardinal Arg2) {
  // The one-byte code at 12 pushes the user id to 13 and the key to 17; the fields are packed
  // without padding up to 33.
  TNetRecord r(33);
  r.U32(0, 34001);
  r.U8(12, Code);
  r.U32(13, UserID);
  r.U32(17, SessionKey);
  r.U32(21, TargetUserID);
  r.U32(25, Arg1);
  r.U32(29, Arg2);
  Send(r, kAcked);
}

void TRoom3NetMng::SendRoomSet(const std::array<Byte, kRoomSetSize>& Settings) {
  TNetRecord r = Header(35003, 20 + kRoomSetSize);
  r.Bytes(20, Settings.data(), Settings.size());
  Send(r, kAcked);
}

void TRoom3NetMng::SendTimerMessages(const std::array<Byte, kTimerBlockSize>& Block) {
  TNetRecord r = Header(35008, 20 + kTimerBlockSize);
  r.Bytes(20, Block.data(), Block.size());
  Send(r, kAcked);
}

void TRoom3NetMng::SendDice(Cardinal Value, Cardinal Stake) {
  // User id and key sit four bytes later than in Header; bytes 12 to 15 stay zero.
  TNetRecord r(32);
  r.U32(0, 36001);
  r.U32(16, UserID);
  r.U32(20, SessionKey);
  r.U32(24, Value);
  r.U32(28, Stake);
  Send(r, kAcked);
}

void TRoom3NetMng::SendGiveGift(Cardinal Target, Cardinal GiftID, Cardinal Count, Byte Kind,
                                Integer Amount, const UnicodeString& Text) {
  if (Text.size() > static_cast<std::size_t>(kMaxGiftTextUnits)) return;
  // The text has 100 bytes from 37. Shorter text is followed by zeros, but 50 units fill the
  // record with no terminator.
  TNetRecord r = Header(41001, 137);
  r.U32(20, Target);
  r.U32(24, GiftID);
  r.U32(28, Count);
  r.U8(32, Kind);
  r.U32(33, static_cast<Cardinal>(Amount));
  r.Utf16(37, Text);
  Send(r, kAcked);
}

void TRoom3NetMng::SendGiveGiftToGroup(Byte Group, Cardinal GiftID, Cardinal Count) {
  TNetRecord r = Header(41011, 29);
  r.U8(20, Group);
  r.U32(21, GiftID);
  r.U32(25, Count);
  Send(r, kAcked);
}

void TRoom3NetMng::SendGiveFirework(Cardinal GiftID, Cardinal Count) {
  TNetRecord r = Header(41014, 28);
  r.U32(20, GiftID);
  r.U32(24, Count);
  Send(r, kAcked);
}

void TRoom3NetMng::SendSeal(Cardinal AUserID, Cardinal SealID) {
  TNetRecord r = Header(41031, 28);
  r.U32(20, AUserID);
  r.U32(24, SealID);
  Send(r, kAcked);
}

void TRoom3NetMng::SendClearSeal(Cardinal ActorID, Cardinal TargetID) {
  // ActorID takes the user id's place and TargetID the key's, which moves the key to 20.
  TNetRecord r(24);
  r.U32(0, 41034);
  r.U32(12, ActorID);
  r.U32(16, TargetID);
  r.U32(20, SessionKey);
  Send(r, kAcked);
}

bool TRoom3NetMng::SendBatchGive(Cardinal GiftID, Cardinal Count,
                                 const std::vector<Cardinal>& Users) {
  // 2552 users give 4 * 2552 + 30 = 10238 bytes; one more would pass 10,240. An empty list is
  // still sent, with count 0.
  if (Users.size() > kMaxBatchUsers) {
    char line[96];
    std::snprintf(line, sizeof line, "batch give to %zu users refused (at most %zu)", Users.size(),
                  kMaxBatchUsers);
    plat::LogLine(line);
    return false;
  }
  TNetRecord r = Header(41037, 4 * Users.size() + 30);
  r.U32(20, GiftID);
  r.U32(24, Count);
  r.U16(28, static_cast<std::uint16_t>(Users.size()));
  for (std::size_t i = 0; i < Users.size(); ++i) r.U32(30 + 4 * i, Users[i]);
  Send(r, kAcked);
  return true;
}

void TRoom3NetMng::SendFindUserGift(Cardinal GiftID, const UnicodeString& Text) {
  if (Text.size() > static_cast<std::size_t>(kMaxGiftTextUnits)) return;
  TNetRecord r = Header(41041, 124);
  r.U32(20, GiftID);
  r.Utf16(24, Text);
  Send(r, kAcked);
}

void TRoom3NetMng::SendPMicCertify(Cardinal AUserID, Byte Answer) {
  TNetRecord r = Header(42002, 27);
  r.U32(20, AUserID);
  r.U8(24, Answer);
  Send(r, kAcked);
}

void TRoom3NetMng::SendColorBar(Cardinal AUserID, Cardinal BarIndex) {
  TNetRecord r = Header(45001, 28);
  r.U32(20, AUserID);
  r.U32(24, BarIndex);
  Send(r, kAcked);
}

void TRoom3NetMng::SendStartGuess(Cardinal Fist, double Stake) {
  TNetRecord r = Header(52001, 32);
  r.U32(20, Fist);
  r.F64(24, Stake);
  Send(r, kAcked);
}

void TRoom3NetMng::SendAcceptGuess(Cardinal Fist) {
  TNetRecord r = Header(52003, 32);
  r.U32(20, Fist);
  // Same layout as SendStartGuess, with the challenge id in place of the stake, so CurGuessID must
  // be set before the call.
  r.F64(24, CurGuessID);
  Send(r, kAcked);
}

// ----- Receiving ------------------------------------------------------------------

void STDCALL TRoom3NetMng::OnTransportPack(void* Data, Cardinal IP, Word Port, const void* Buf,
                                           Integer Size) {
  auto* self = static_cast<TRoom3NetMng*>(Data);
  // The library calls this on the receive thread, so a standard exception ends in a log line here
  // instead of passing into the library.
  try {
    const Cardinal server = self->ServerIP.load();
    const Word server_port = self->ServerPort.load();
    if (IP == server && Port == server_port) {
      if (!self->FAccepting.load()) return;
      if (!self->Queue.Add(IP, Port, Buf, Size)) plat::LogLine("room: received message not queued");
      return;
    }
    std::uint32_t held = 0;
    if (!self->FDropLog.Allow(held)) return;
    char line[200];
    std::snprintf(line, sizeof line, "Error IP aip:%s proxyip:%s aport:%d ProxyPort:%d lPort:%d",
                  plat::Ipv4ToText(IP).c_str(), plat::Ipv4ToText(server).c_str(),
                  static_cast<int>(Port), static_cast<int>(server_port),
                  static_cast<int>(self->FLocalPort.load()));
    plat::LogLine(line);
    if (held) {
      std::snprintf(line, sizeof line, "room: %u more datagrams from other sources dropped",
                    static_cast<unsigned>(held));
      plat::LogLine(line);
    }
  } catch (const std::exception& e) {
    plat::LogLine(std::string("room: receive failed: ") + e.what());
  }
}

void TRoom3NetMng::Poll() {
  // Without a handler no keep-alive goes out and messages stay queued until SetOnPack supplies
  // one.
  if (!FOnPack) return;
  const Cardinal now = plat::GetTickCount();
  // The unsigned difference survives a wrap of the tick count: from 0xFFFFFF00 to 9745 is 256 +
  // 9745 = 10001, just over the limit.
  if (Active && SessionKey != 0 && now - LastKeepAlive > kKeepAliveMs) {
    LastKeepAlive = now;
    SendKeepAlive();
  }
  if (!Queue.TakeFirst()) return;
  // Tested after the take, so a message that comes up while inactive is dropped, not kept for the
  // next session.
  if (!Active) return;
  const TPackItem& it = Queue.Item();
  // The pointer leads into the queue's own buffer, which the next successful take overwrites, so
  // the handler must copy what it keeps. SetActive(false) inside the handler leaves that buffer
  // alone.
  FOnPack(it.IP, it.Port, it.Data(), static_cast<Integer>(it.Size));
}
