// The chat-room client's connection to the server of the room the user is
// in: builds every room request, keeps the session alive, accepts messages
// only from the room server and hands them one per 1 ms tick to the room
// window's dispatcher on the GUI thread.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "uNetPackQueue.h"
#include "uQuillet_Intf.h"

class TCommon;
class TNetRecord;

// The room window's dispatcher: (IP, Port, Buf, Size) on the GUI thread.
using TRoomPackMethod = TMethod<Cardinal, Word, const void*, Integer>;

class TRoom3NetMng {
 public:
  static constexpr Cardinal kKeepAliveMs = 10000;
  static constexpr Integer kLeaveRepeats = 21;
  static constexpr Cardinal kClientVersion = 261;
  static constexpr Integer kMaxChatUnits = 800;
  static constexpr Integer kMaxSystemUnits = 1200;
  static constexpr Integer kMaxBroadcastBytes = 800;
  static constexpr Integer kMaxGiftTextUnits = 50;
  // User ids that fit the batch-give record (4 k + 30 bytes of 10,240).
  static constexpr std::size_t kMaxBatchUsers = 2552;
  static constexpr std::size_t kRoomSetSize = 1095;
  static constexpr std::size_t kTimerBlockSize = 1464;

  // Session: the session object read for the room password, the current
  // room and the program folder (the global one when none is given).
  explicit TRoom3NetMng(TCommon* Session = nullptr);
  ~TRoom3NetMng();
  TRoom3NetMng(const TRoom3NetMng&) = delete;
  TRoom3NetMng& operator=(const TRoom3NetMng&) = delete;

  // On: a new local port, messages from the room server only, and with a
  // session key a keep-alive every 10 s counted from now. Off: the
  // transport closes; what was received and not yet handed over, or arrives
  // until it is on again, is dropped, and no keep-alive goes out.
  void SetActive(bool Value);
  void SetOnPack(TRoomPackMethod Handler) { FOnPack = Handler; }

  // Header-only requests.
  void SendLeaveRoom();
  void SendKeepAlive();
  void SendGetWelcome();
  void SendGetMicState();
  void SendGetUserList();
  void SendGetTimerMessages();
  void SendGetPMicConnectList();
  void SendGetPMicFriendList();
  void SendOpenBox();
  void SendGetPayInfo();
  void SendGetPay();
  void SendFindRoom();
  void SendDig();

  // One value at 20.
  void SendGetUserInfo(Cardinal UserID);
  void SendOpenPVideo(Cardinal UserID);
  void SendPMicClose(Cardinal OwnerID);
  void SendPMicDisconnect(Cardinal UserID);
  void SendBuyCar(Cardinal CarID);
  void SendBuyVip(Cardinal VipIndex);
  void SendGetUserIP(Cardinal UserID);
  void SendAddFavorite();
  void SendGetMngList();
  void SendSmashEgg(Cardinal EggIndex);

  // The rest.
  void SendScore2Money(double Amount);
  void SendHorn(Cardinal LinkRoomID, const UnicodeString& RoomName, const UnicodeString& Text,
                Byte Size);
  void SendRoomBroadcast(const AnsiString& Text);
  void SendTransMoney(Cardinal ToUserID, double Amount);
  void SendMoney2Money(Cardinal Mode, double Amount);
  void SendRoomLogin(const UnicodeString& UserPass, bool EnterHidden, bool IsGuest);
  void SendChat(Cardinal ToUserID, const UnicodeString& Text, Byte IsPublic, Byte Reserved,
                Byte IsPrivate, Byte IsAutoReply);
  void SendSystemMessage(const UnicodeString& SenderName, const UnicodeString& Text);
  void SendFlower(Cardinal UserID, Cardinal FlowerIndex);
  void SendSetMicType(Byte Slot, Byte Type, Cardinal Time);
  void SendRoomCmd(Byte Code, Cardinal TargetUserID, Cardinal Arg1, Cardinal Arg2);
  void SendRoomSet(const std::array<Byte, kRoomSetSize>& Settings);
  void SendTimerMessages(const std::array<Byte, kTimerBlockSize>& Block);
  void SendDice(Cardinal Value, Cardinal Stake);
  void SendGiveGift(Cardinal Target, Cardinal GiftID, Cardinal Count, Byte Kind, Integer Amount,
                    const UnicodeString& Text);
  void SendGiveGiftToGroup(Byte Group, Cardinal GiftID, Cardinal Count);
  void SendGiveFirework(Cardinal GiftID, Cardinal Count);
  void SendSeal(Cardinal UserID, Cardinal SealID);
  void SendClearSeal(Cardinal ActorID, Cardinal TargetID);
  // False (and a log line) when the list does not fit the record.
  bool SendBatchGive(Cardinal GiftID, Cardinal Count, const std::vector<Cardinal>& Users);
  void SendFindUserGift(Cardinal GiftID, const UnicodeString& Text);
  void SendPMicCertify(Cardinal UserID, Byte Answer);
  void SendColorBar(Cardinal UserID, Cardinal BarIndex);
  void SendStartGuess(Cardinal Fist, double Stake);
  void SendAcceptGuess(Cardinal Fist);

  // Session fields, written by the room window.
  Cardinal UserID = 0;
  Cardinal SessionKey = 0;
  Cardinal RoomID = 0;
  std::atomic<Cardinal> ServerIP{0};  // network byte order
  std::atomic<Word> ServerPort{0};
  double CurGuessID = 0;  // the challenge being answered, sent as its 8 bytes
  bool Active = false;

  Word LocalPort() const { return FLocalPort.load(); }
  // Messages received and not yet handed to the dispatcher (any thread).
  Integer QueuedCount() { return Queue.Count(); }
  // Receive callback handed to the transport (receive thread).
  static void STDCALL OnTransportPack(void* Data, Cardinal IP, Word Port, const void* Buf,
                                      Integer Size);

 private:
  void Poll();
  void Send(TNetRecord& R, Integer Tries);
  void SendHeader(Cardinal Cmd, Integer Tries);
  void SendValue(Cardinal Cmd, Cardinal Value);
  TNetRecord Header(Cardinal Cmd, std::size_t Size) const;

  TCommon* FSession;
  TIntf<Iv4PackUdpServer> Transport;
  TRoomPackMethod FOnPack;
  TNetPackQueue Queue;
  std::unique_ptr<TsTimer> Timer;
  Cardinal LastKeepAlive = 0;
  std::atomic<Word> FLocalPort{0};
  // Whether the receive callback queues what the room server sends.
  std::atomic<bool> FAccepting{false};
  TLogLimiter FDropLog;
};
