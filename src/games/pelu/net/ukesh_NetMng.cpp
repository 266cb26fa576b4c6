/*
 * Links the client to its game server through the reliable message endpoint. Requests are built by
 * the kesh writers, stamped with the stored user and session ids and passed to Server. Incoming
 * messages take the other way: the endpoint's callback checks the sender's address and queues a
 * copy in Packs for the GUI side to collect. SendLogin has to come before the other requests,
 * since it stores the user id they carry.
 */
#include "ukesh_NetMng.h"

#include <cstdio>
#include <exception>
#include <string>

#include "clock.h"
#include "net.h"
#include "uqzLog.h"
#include "ukesh_Proto.h"
#include "uv4Md5.h"

Tkesh_NetMng::Tkesh_NetMng() : Tkesh_NetMng(TOptions{}) {}

Tkesh_NetMng::Tkesh_NetMng(TOptions Options) {
  // The list first: the socket's first message must find it.
  Packs = std::make_unique<TThreadSafesPackList>();
  Packs->SetName("kesh_NetMng.Packs.");
  Server = std::make_unique<TqzudpServer>(Options.Mode);
  if (Options.Socket)
    Server->InitOn(std::move(Options.Socket), kResendMs);
  else
    Server->Init(kResendMs);
  // Registered before SetActive, so a message that arrives as soon as the socket opens already has
  // its receiver.
  Server->SetOnPack(&Tkesh_NetMng::DoRecvPack, this);
  try {
    Server->SetActive(true);
  } catch (const std::exception& e) {
    // Without a socket every send does nothing; the table still comes up.
    QzLog(std::string("kesh_NetMng SetActive Error:") + e.what());
  }
}

Tkesh_NetMng::~Tkesh_NetMng() {
  // Joins the endpoint's threads and closes its socket: no callback runs
  // after this, so the list can go.
  Server.reset();
  Packs.reset();
}

Word Tkesh_NetMng::LocalPort() { return Server ? Server->GetPort() : 0; }

Integer Tkesh_NetMng::QueuedCount() {
  TqzLocked<TsPackList> list(*Packs);
  return list->Count();
}

// ----- Receiving ---------------------------------------------------------------------

void Tkesh_NetMng::DoRecvPack(void* Owner, Cardinal IP, Word Port, const void* Buf, Integer Size) {
  // The callback is static; Owner is the this pointer handed to SetOnPack.
  auto* self = static_cast<Tkesh_NetMng*>(Owner);
  // Address and port must both match. ServerIP starts at 0, so messages from a real address are
  // dropped until it is set.
  if (IP != self->ServerIP.load() || Port != self->ServerPort.load()) {
    std::uint32_t held = 0;
    if (self->drop_log_.Allow(held)) {
      // Fewer than four bytes hold no command, so the line then shows 0.
      const Cardinal cmd = Size >= 4 ? TNetReader(Buf, static_cast<std::size_t>(Size)).U32(0) : 0;
      char line[160];
      std::snprintf(line, sizeof line, "kesh_NetMng dropped Cmd:%u from %s:%u (%u more dropped before)",
                    static_cast<unsigned>(cmd), plat::Ipv4ToText(IP).c_str(),
                    static_cast<unsigned>(Port), static_cast<unsigned>(held));
      QzLog(line);
    }
    return;
  }
  // Locked only after the address check, so dropped messages never make the GUI thread wait for
  // the list.
  TqzLocked<TsPackList> list(*self->Packs);
  list->Add(0, IP, Port, Buf, Size);  // a refusal is logged by the list
}

// ----- Sending -----------------------------------------------------------------------

void Tkesh_NetMng::Send(const void* Buf, Integer Size) {
  Server->SendPack(ServerIP.load(), ServerPort.load(), Buf, Size, kTries);
}

void Tkesh_NetMng::SendHeader(Cardinal Cmd) { Send(kesh::WriteHeader(Cmd, UserID, SessionID)); }

void Tkesh_NetMng::SendLogin(Cardinal AUserID, const AnsiString& APassword) {
  UserID = AUserID;
  // The digest goes into the record, not the password itself.
  Send(kesh::WriteLogin(UserID, quillet::Md5Hex(APassword)));
}

void Tkesh_NetMng::SendKeepAlive() { SendHeader(kesh::cmdKeepAlive); }
void Tkesh_NetMng::SendGameInfoRequest() { SendHeader(kesh::cmdGameInfoReq); }
void Tkesh_NetMng::SendWinnersRequest() { SendHeader(kesh::cmdWinnersReq); }
void Tkesh_NetMng::SendBankerListRequest() { SendHeader(kesh::cmdBankerListReq); }
void Tkesh_NetMng::SendApplyBanker() { SendHeader(kesh::cmdApplyBanker); }
void Tkesh_NetMng::SendResignBanker() { SendHeader(kesh::cmdResignBanker); }
void Tkesh_NetMng::SendDrawDone() { SendHeader(kesh::cmdDrawDone); }

void Tkesh_NetMng::SendDeskSwitch(Byte On) { Send(kesh::WriteDeskSwitch(UserID, SessionID, On)); }

bool Tkesh_NetMng::SendChat(const AnsiString& Text) {
  // The limit counts bytes, not characters, so a multi-byte text reaches it sooner.
  if (Text.size() > kesh::kMaxChatText) return false;
  Send(kesh::WriteChat(UserID, SessionID, Text));
  return true;
}

void Tkesh_NetMng::SendBet(Integer Area, double Amount) {
  Send(kesh::WriteBet(UserID, SessionID, Area, Amount));
}

void Tkesh_NetMng::SendLogout() {
  const TNetRecord r = kesh::WriteHeader(kesh::cmdLogout, UserID, SessionID);
  for (Integer i = 0; i < kLogoutSends; ++i) {
    // No wait before the first send: five sends have four gaps of 15 ms, so the caller is blocked
    // for about 60 ms.
    if (i > 0) plat::Sleep(kLogoutGapMs);
    Server->SendPack(ServerIP.load(), ServerPort.load(), r.Data(), r.Size(), 1);
  }
}
