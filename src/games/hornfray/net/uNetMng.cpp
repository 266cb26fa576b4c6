/*
 * Carries messages between the game window and one server over the class library's UDP endpoint.
 * Incoming data passes the sender check on the receive thread, waits in the cache under
 * FCacheLock, and reaches the handler when the timer drains it on the GUI thread. Outgoing
 * requests are built as records and leave through Send, which reads the current server address for
 * each one. Server address, port, user id and session id must therefore be set before a request
 * that depends on them.
 */
#include "uNetMng.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "clock.h"
#include "log.h"
#include "text.h"

extern "C" void __Get_PackUdp_Server_Class(Iv4PackUdpServer** out);
extern "C" void __Get_PackCache_Class(Iv4PackCache** out);

namespace {

// Characters of the machine fingerprint the login carries.
constexpr std::size_t kFingerprintChars = 20;

}  // namespace

TNetMng::TNetMng()
    : FItem((PackItemHeaderSize + kMaxMessage + 7) / 8, 0) {
  __Get_PackCache_Class(_PackCache.put());
  __Get_PackUdp_Server_Class(_udp.put());
  if (!_PackCache || !_udp) throw std::runtime_error("TNetMng: the class library gave no object");
  _udp->Open(kResendMs);
  // Registered before the endpoint is activated, so the first message already finds its callback.
  _udp->SetOnPack(&TNetMng::OnUdpPack, this);
  _Timer = std::make_unique<TsTimer>();
  _Timer->SetOnTimer(plat::Method(this, &TNetMng::DoTimer));
  _Timer->SetInterval(1);
  _Timer->SetEnabled(true);
  _udp->SetPort(0);
  _udp->SetActive(true);
}

TNetMng::~TNetMng() {
  // The timer goes first because DoTimer uses the cache and the lock that are torn down below.
  _Timer.reset();
  if (_udp) {
    // An exception leaving a destructor would end the program, so a failed shutdown is logged and
    // the endpoint is still released.
    try {
      _udp->SetActive(false);  // joins the receive thread
      _udp->SetOnPack(nullptr, nullptr);
    } catch (const std::exception& e) {
      plat::LogLine(std::string("TNetMng.Destroy: ") + e.what());
    }
    _udp = nullptr;  // the last reference: its work thread is joined
  }
  std::lock_guard lock(FCacheLock);
  if (_PackCache) _PackCache->Clear();
  _PackCache = nullptr;
}

Word TNetMng::LocalPort() { return _udp ? _udp->GetPort() : 0; }

Integer TNetMng::CachedCount() {
  std::lock_guard lock(FCacheLock);
  return _PackCache->GetCount();
}

// ----- Receiving ---------------------------------------------------------------------

bool TNetMng::FromServer(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  const Cardinal server = _ServerIP.load();
  // An address of 0 means that no server is set yet; until then each sender is refused.
  if (server != 0 && IP == server && Port == _ServerPort.load()) return true;
  // The first four bytes are logged as the command; a message too short to hold them is logged
  // with 0.
  const Cardinal cmd = Size >= 4 ? TNetReader(Buf, static_cast<std::size_t>(Size)).U32(0) : 0;
  LogDropped(FDropLog, "TNetMng", cmd, IP, Port);
  return false;
}

// Owner is the object pointer handed to SetOnPack. Standard exceptions are caught here so that
// they do not travel back into the library's receive thread.
void STDCALL TNetMng::OnUdpPack(void* Owner, Cardinal IP, Word Port, const void* Buf,
                                Integer Size) {
  auto* self = static_cast<TNetMng*>(Owner);
  try {
    if (!self->FromServer(IP, Port, Buf, Size)) return;
    // A message over 51,200 bytes is refused by the cache and dropped.
    std::lock_guard lock(self->FCacheLock);
    self->_PackCache->PushLarge(1, IP, Port, Buf, Size);
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TNetMng: receive failed: ") + e.what());
  }
}

// Hands on waiting messages through one reused buffer, so the handler must copy whatever it wants
// to keep beyond its call. With 25 messages waiting and no new ones, three ticks deliver 10, 10
// and 5.
void TNetMng::DoTimer(TsTimer*) {
  auto* item = reinterpret_cast<TPackItem*>(FItem.data());
  const auto capacity = static_cast<Integer>(FItem.size() * 8);
  for (Integer i = 0; i < kDrainPerTick; ++i) {
    {
      std::lock_guard lock(FCacheLock);
      if (_PackCache->GetCount() == 0 || !_PackCache->Pop(item, capacity)) break;
    }
    // The handler runs outside the lock: the receive thread keeps filling
    // the cache meanwhile. What it throws ends this tick.
    if (FOnPack) FOnPack(item->IP, item->Port, item->Data(), static_cast<Integer>(item->Size));
  }
  const Cardinal now = plat::GetTickCount();
  // Unsigned subtraction keeps the interval right when the tick counter wraps: a last value of
  // 4294960000 and a current 5000 give 12296 ms, and the heartbeat goes out.
  if (now - _LastShakTick > kHeartbeatMs) {
    SendShake();
    _LastShakTick = plat::GetTickCount();
  }
}

// ----- Sending -----------------------------------------------------------------------

void TNetMng::Send(const TNetRecord& R, Integer Tries) {
  _udp->SendPack(_ServerIP.load(), _ServerPort.load(), R.Data(), R.Size(), Tries);
}

void TNetMng::SendHeader(Cardinal Cmd, Integer Tries) {
  Send(bull::WriteHeader(Cmd, _UserID, _SessionID), Tries);
}

void TNetMng::SendShake() { SendHeader(bull::cmdHeartbeat, kOnce); }

void TNetMng::SendLogin(Cardinal AUserID, const UnicodeString& AUserPass) {
  // Stored before the record is built, because the login and the later requests read the id from
  // here.
  _UserID = AUserID;
  const UnicodeString digest = v4Func.Md5(AUserPass);
  const UnicodeString fingerprint = v4Func.GetHardWareMd5Str().substr(0, kFingerprintChars);
  Send(bull::WriteLogin(_UserID, plat::ToAnsi(digest), plat::ToAnsi(fingerprint)), kTries);
}

void TNetMng::SendLogOut() {
  // Each copy gets a single try, so the repetition takes the place of resending.
  for (Integer i = 0; i < kLogOutRepeats; ++i) SendHeader(bull::cmdLogOut, kOnce);
}

void TNetMng::SendChat(const UnicodeString& s) {
  // Measured before the conversion, so the limit counts characters of the wide text and not
  // encoded bytes.
  if (s.size() > bull::kMaxChatChars) return;
  const AnsiString text = plat::ToAnsi(s);
  Send(bull::WriteChat(_UserID, _SessionID, text), kTries);
}

void TNetMng::SendBankerGet() { SendHeader(bull::cmdBankerGet, kTries); }

void TNetMng::SendBankerCancel() { SendHeader(bull::cmdBankerCancel, kTries); }

void TNetMng::SendBetting(Integer iCard, double iMoney) {
  Send(bull::WriteBetting(_UserID, _SessionID, iCard, iMoney), kTries);
}

void TNetMng::SendRefresh() { SendHeader(bull::cmdRefresh, kTries); }

void TNetMng::SendGetCHis() { SendHeader(bull::cmdGetCHis, kTries); }

void TNetMng::SendGetBank(double AMoney, const UnicodeString& APassword) {
  const AnsiString digest = plat::ToAnsi(v4Func.Md5(APassword));
  Send(bull::WriteGetBank(_UserID, _SessionID, digest, AMoney), kTries);
}

void TNetMng::SendSaveBank(double AMoney) {
  Send(bull::WriteMoney(bull::cmdSaveBank, _UserID, _SessionID, AMoney), kTries);
}

void TNetMng::SendLogGetMoney(double AMoney) {
  Send(bull::WriteMoney(bull::cmdLogGetMoney, _UserID, _SessionID, AMoney), kTries);
}

bool TNetMng::SendCBet(const TCItemA& AList, double AMoney) {
  // Checked before a record is built from the list; a count of 0 passes, while 21 is refused.
  if (AList.Count < 0 || AList.Count > bull::kListMax) {
    char line[96];
    std::snprintf(line, sizeof line, "TNetMng.SendCBet: %d tickets refused (0..%d)",
                  static_cast<int>(AList.Count), static_cast<int>(bull::kListMax));
    plat::LogLine(line);
    return false;
  }
  Send(bull::WriteCBet(_UserID, _SessionID, AList, AMoney), kTries);
  return true;
}
