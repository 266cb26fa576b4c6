/*
 * Decodes room session packets at fixed byte offsets and turns them into user table updates, chat
 * lines, video streams and windows. DoPack checks the exact length first, and the handlers rely on
 * that instead of checking their own reads. Most handlers then compare the ids in the packet with
 * the session's own user id, since the same broadcast means different things to the user who acts,
 * the user acted on and a bystander. Windows opened for an answer are owned by this object in one
 * list per kind.
 */
#include "uRoomSessionPacks.h"

#include <algorithm>
#include <string>

#include "dialogs.h"
#include "loop.h"
#include "text.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uLocalVideoForm.h"
#include "uMessageMng2.h"
#include "uPMicMng.h"
#include "uPollex3_Intf.h"
#include "uRoom3NetMng.h"
#include "uRoom3VclView.h"
#include "uRoomFormSkinMng.h"
#include "uUserMng.h"
#include "ufrmPayForm.h"
#include "ufrmRoomForm.h"
#include "ufrmRoomMessage3Form.h"
#include "ufrmRoomTimerMessageForm.h"
#include "uRoomNoticeWindows.h"
#include "ufrmUserInfoForm.h"
#include "vg_vclhosts.h"
#include "uRoomShared.h"

namespace {

constexpr Cardinal kCmdUserInfo = 10105;
constexpr Cardinal kCmdUserState = 31015;
constexpr Cardinal kCmdPMicHint = 31016;
// Has the layout and size of 31015, but is only stored: no stream or window follows from it.
constexpr Cardinal kCmdUserStateStored = 31018;
constexpr Cardinal kCmdRoomSet = 35005;
constexpr Cardinal kCmdTimerMsgs = 35007;
constexpr Cardinal kCmdTimerMsgsStored = 35009;
constexpr Cardinal kCmdPVideoOpened = 42001;
constexpr Cardinal kCmdPVideoAnswer = 42002;
constexpr Cardinal kCmdPVideoClosed = 42004;
constexpr Cardinal kCmdUserIp = 46002;
constexpr Cardinal kCmdPayOffer = 46004;

// Every packet's own fields start behind the room header.
constexpr std::size_t kBody = 12;
// User state: the id, then the state part of the user record; a private
// microphone's port over the part's last two bytes.
constexpr std::size_t kStateAt = 16;
// The state packet is 92 bytes long, so the port fills bytes 90 and 91, its very end.
constexpr std::size_t kStatePortAt = 90;
// The own microphone stream's base port in the room record.
constexpr std::size_t kRoomBasePortAt = 1086;
// Room commands: code, actor, session key, target, two arguments.
constexpr std::size_t kCodeAt = 12, kActorAt = 13, kTargetAt = 21, kArg1At = 25;
// Room settings: the changer, then the room record and the two values
// behind it (the block the room login answer brings).
constexpr std::size_t kRoomSetAt = 16;
// Private video: requester (or closer) and owner, the answer's result and
// port.
constexpr std::size_t kPVideoOwnerAt = 20, kPVideoResultAt = 24, kPVideoPortAt = 25;
// A user's address: the id, the IP text and the place.
constexpr std::size_t kIpUserAt = 16, kIpTextAt = 20, kIpPlaceAt = 41;

// Microphone states.
constexpr Byte kMicNone = 0;
constexpr Byte kMicPublicFirst = 2, kMicPublicLast = 4;
constexpr Byte kMicPrivateFirst = 5, kMicPrivateLast = 7;
constexpr Byte kMicPrivateApproved = 7;
constexpr Byte kMicPrivateOther = 10;
// Invitations to a one-to-one video chat go to users below this state.
constexpr Byte kMicChatFree = 2;

// Room command codes.
constexpr Byte kCodeKick = 8, kCodeBan = 9, kCodeBanMac = 11;
constexpr Byte kCodePutOnMicFirst = 18, kCodePutOnMicLast = 20;
constexpr Byte kCodeChatInvite = 22, kCodeChatAnswer = 23;
constexpr Byte kCodeTakeMic = 24, kCodeAddToOrder = 26;
constexpr Byte kCodePutOnPrivateMic = 46;
constexpr Cardinal kChatRefused = 1;

// The private-video answer's results.
constexpr Byte kPVideoRefused = 1;
constexpr Byte kPVideoManaged = 2;

// True for 5, 6 and 7 only. State 10 lies outside, so DoUserState tests it separately for the own
// user, and for another user it closes an open window like any other non-private state.
bool IsPrivateMic(Byte State) { return State >= kMicPrivateFirst && State <= kMicPrivateLast; }

UnicodeString Dec(std::int64_t v) { return plat::FromUtf8(std::to_string(v)); }

// Drops the windows of a kind that were closed, then keeps a new one.
template <class T>
T& Keep(std::vector<std::unique_ptr<T>>& Windows, plat::Form* Owner) {
  // Visibility decides what is still in use, so a caller must show its new window before the next
  // Keep of the same kind, or that call destroys it. The returned reference survives growth of the
  // list, because the vector moves only the pointers.
  std::erase_if(Windows, [](const std::unique_ptr<T>& w) { return !w->Visible(); });
  Windows.push_back(std::make_unique<T>(Owner));
  return *Windows.back();
}

}  // namespace

TRoomSessionPacks::TRoomSessionPacks(TfrmRoomForm& Room) : FRoom(Room) {}

// Defined here, where the window classes are complete; the header only declares them, and
// unique_ptr needs the full type to delete them.
TRoomSessionPacks::~TRoomSessionPacks() = default;

bool TRoomSessionPacks::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  // A negative length becomes 0; cast directly to size_t it would give a span of enormous size.
  const Bytes p(Data, static_cast<std::size_t>(std::max<Integer>(Len, 0)));
  switch (Cmd) {
    case kCmdUserInfo: if (Len == kUserInfoSize) DoUserInfo(p); return true;
    case kCmdUserState: if (Len == kUserStateSize) DoUserState(p); return true;
    case kCmdPMicHint: if (Len == kPMicHintSize) DoPMicHint(p); return true;
    case kCmdUserStateStored: if (Len == kUserStateSize) DoUserStateStored(p); return true;
    case kCmdRoomCmd: if (Len == kRoomCmdSize) DoRoomCmd(p); return true;
    case kCmdRoomSet: if (Len == kRoomSetSize) DoRoomSet(p); return true;
    case kCmdTimerMsgs: if (Len == kTimerMsgsSize) DoTimerMessages(p); return true;
    // Nothing is read from this packet, so its length is not checked.
    case kCmdTimerMsgsStored: DoTimerMessagesStored(); return true;
    case kCmdPVideoOpened: if (Len == kPVideoSize) DoPVideoOpened(p); return true;
    case kCmdPVideoAnswer: if (Len == kPVideoAnswerSize) DoPVideoAnswer(p); return true;
    case kCmdPVideoClosed: if (Len == kPVideoSize) DoPVideoClosed(p); return true;
    case kCmdUserIp: if (Len == kUserIpSize) DoUserIp(p); return true;
    case kCmdPayOffer: if (Len == kPayOfferSize) DoPayOffer(p); return true;
    default: return false;
  }
}

UnicodeString TRoomSessionPacks::NameId(Cardinal UserID) const {
  // The id is shown as a signed number: 4294967295 prints as -1.
  return FRoom.FTables.Users.GetNickName(UserID) + u"(" + Dec(static_cast<Integer>(UserID)) + u")";
}

// ---- Users -------------------------------------------------------------------------------

void TRoomSessionPacks::DoUserInfo(Bytes p) {
  TfrmUserInfoForm& f = Keep(FUserInfoForms, &FRoom);
  f.SetUserInfo(p.subspan(kBody).first<TfrmUserInfoForm::kRecordSize>());
  f.Show();
}

void TRoomSessionPacks::DoUserStateStored(Bytes p) {
  // The id sits in bytes 12 to 15 and the state part starts at 16. The microphone state is the
  // first byte of what is stored.
  FRoom.FTables.Users.SetUserState(dbconfig::GetU32(p, kBody),
                                   p.subspan(kStateAt).first<TRoomUserInfo::StateSize>());
}

void TRoomSessionPacks::DoUserState(Bytes p) {
  // The table is updated first, for every user, so it holds the new state even where the code
  // below returns early.
  DoUserStateStored(p);
  const Cardinal id = dbconfig::GetU32(p, kBody);
  // The microphone state leads the state part.
  const Byte mic = p[kStateAt];
  TPMicMng& pmic = *FRoom.FPMicMng;
  if (id != FRoom.FSession.UserID) {
    // Someone who left the private microphone: the window on it goes.
    if (!IsPrivateMic(mic) && pmic.IsOpen(id)) pmic.Close(id);
    return;
  }
  TLocalVideoForm* own = FRoom.FLocalVideo;
  // There may be no local video window; the state is stored all the same.
  if (!own) return;
  // States outside the three branches, such as 1, 8 or 9, leave the own stream as it is.
  if (mic == kMicNone) {
    if (own->Sending()) {
      own->StopSend();
      own->Hide();
    }
  } else if (mic >= kMicPublicFirst && mic <= kMicPublicLast) {
    const Word base = dbconfig::GetU16(FRoom.FSession.CurRoom, kRoomBasePortAt);
    // Each public microphone has its own port, counted from the room's base port: state 2 sends to
    // base, 3 to base + 1 and 4 to base + 2. Unlike the private branch, this calls StartSend even
    // while already sending.
    own->StartSend(static_cast<Word>(base + (mic - kMicPublicFirst)));
  } else if (IsPrivateMic(mic) || mic == kMicPrivateOther) {
    // A stream already running keeps its port; the port in the packet is used only when sending
    // starts.
    if (!own->Sending()) {
      own->StartSend(dbconfig::GetU16(p, kStatePortAt));
      if (dm) dm->N_LocalVideoClick();
    }
  }
}

void TRoomSessionPacks::AddPMicHint(Cardinal UserID, Byte State) {
  TRoomUserInfo u;
  // Other states, and users missing from the table, add no line.
  if (!IsPrivateMic(State) || !FRoom.FTables.Users.GetUser(UserID, u)) return;
  TMessageMng2& m = FRoom.FTables.Messages;
  // The template number counts from the first private state: 5 takes pMicHint1, 6 pMicHint2 and 7
  // pMicHint3.
  UnicodeString html = m.GetMsg(u"pMicHint" + Dec(State - kMicPrivateFirst + 1));
  html = m.Replace_Sys4(std::move(html));
  html = m.Replace_NickName(std::move(html), u);
  html = m.Replace_UserID(std::move(html), u.UserID);
  html = m.Replace_OpenPVideo(std::move(html), u);
  if (!html.empty()) FRoom.AddPrivateHtml(html);
}

// The state is byte 16, the last of the 17, right behind the four id bytes.
void TRoomSessionPacks::DoPMicHint(Bytes p) { AddPMicHint(dbconfig::GetU32(p, kBody), p[16]); }

// ---- Room commands -------------------------------------------------------------------------

void TRoomSessionPacks::DoRoomCmd(Bytes p) {
  const Cardinal me = FRoom.FSession.UserID;
  // Commands are ignored while the own user is not in the user table.
  if (!FRoom.FTables.Users.HasUser(me)) return;
  const Byte code = p[kCodeAt];
  const Cardinal actor = dbconfig::GetU32(p, kActorAt);
  const Cardinal target = dbconfig::GetU32(p, kTargetAt);
  const Cardinal arg1 = dbconfig::GetU32(p, kArg1At);
  // Chooses the wording below: the target is addressed directly, everyone else reads both names.
  const bool own = target == me;
  switch (code) {
    case kCodeKick:
    case kCodeBan:
    case kCodeBanMac: {
      if (own) {
        // For the own user a kick, a ban and a MAC ban all end the program; they differ only in
        // the message.
        DoKicked(code, actor);
        return;
      }
      const char16_t* what = code == kCodeKick ? u" 请出房间" : code == kCodeBan ? u" 封号" : u" 封MAC";
      FRoom.AddPubHint(NameId(target) + u"已被管理员 " + NameId(actor) + what);
      return;
    }
    // Codes 18, 19 and 20 are the public microphones and share one text; 46 is the private one.
    case kCodePutOnMicFirst:
    case kCodePutOnMicFirst + 1:
    case kCodePutOnMicLast:
    case kCodePutOnPrivateMic: {
      const bool pub = code != kCodePutOnPrivateMic;
      // Someone who took the microphone by themselves.
      if (actor == target) {
        FRoom.AddHint(NameId(actor) + (pub ? u"已上公麦进行直播" : u"已上私麦"));
        return;
      }
      const UnicodeString what = pub ? u"抱上公麦" : u"抱上私麦";
      if (own) FRoom.AddHint(u"您已被" + NameId(actor) + what);
      else FRoom.AddHint(NameId(target) + u"已被" + NameId(actor) + what);
      return;
    }
    case kCodeTakeMic:
    case kCodeAddToOrder: {
      const UnicodeString what = code == kCodeTakeMic ? u"收麦" : u"加入到麦序";
      if (own) FRoom.AddHint(u"您已被" + NameId(actor) + what);
      else FRoom.AddHint(NameId(target) + u"已被" + NameId(actor) + what);
      return;
    }
    case kCodeChatInvite: DoChatInvite(actor, target); return;
    case kCodeChatAnswer: DoChatAnswer(actor, target, arg1); return;
    default: return;  // the view shows some of the others
  }
}

void TRoomSessionPacks::DoKicked(Byte Code, Cardinal Actor) {
  // The name before leaving empties the user table.
  const UnicodeString by = NameId(Actor);
  const char16_t* what = Code == kCodeKick ? u" 请出房间" : Code == kCodeBan ? u" 封号" : u" 封MAC";
  // The room is left before the message appears, and quitting is requested last, after the user
  // has been told.
  FRoom.LeaveRoom();
  sFunc.ShowInfoBox(u"您已被管理员 " + by + what);
  plat::RequestQuit();
}

void TRoomSessionPacks::DoChatInvite(Cardinal Actor, Cardinal Target) {
  const Cardinal me = FRoom.FSession.UserID;
  TUserMng& users = FRoom.FTables.Users;
  TRoomUserInfo mine, from;
  // Both users must be in state 0 or 1. GetUser fills mine and from inside the condition, so each
  // lookup has to stand before the test of its MicState.
  if (Target == me && users.GetUser(me, mine) && mine.MicState < kMicChatFree && users.GetUser(Actor, from) &&
      from.MicState < kMicChatFree) {
    TMessageMng2& m = FRoom.FTables.Messages;
    UnicodeString html = m.GetMsg(u"ReqChat");
    html = m.Replace_UserTypePic(std::move(html), from);
    html = m.Replace_sNickNameIDA(std::move(html), from);
    html = m.Replace_noReqChat(std::move(html), Actor);
    if (!html.empty()) FRoom.AddPrivateHtml(html);
  }
  // Separate from the invitation above: this is the inviter's own confirmation, shown whatever the
  // two microphone states are.
  if (Actor == me) FRoom.AddHint(u"对聊邀请已发送！正在等待对方的回应...");
}

void TRoomSessionPacks::DoChatAnswer(Cardinal Actor, Cardinal Target, Cardinal Arg1) {
  const Cardinal me = FRoom.FSession.UserID;
  TRoom3NetMng& net = *FRoom.FRoomNet;
  // Any answer other than 1 counts as consent. Both sides then ask for the other's video: the one
  // who agreed here, the inviter in the last branch.
  if (Actor == me && Arg1 != kChatRefused) {
    FRoom.AddHint(u"您同意了与" + NameId(Target) + u"对聊请求！正在链接...");
    net.SendOpenPVideo(Target);
  }
  // The user who refused stops here and sees no line; only the inviter is told.
  if (Target != me) return;
  if (Arg1 == kChatRefused) {
    FRoom.AddHint(NameId(Actor) + u"拒绝了您的对聊！");
  } else {
    FRoom.AddHint(NameId(Actor) + u"同意了您的对聊请求！正在链接...");
    net.SendOpenPVideo(Actor);
  }
}

// ---- Room settings and timed broadcasts -------------------------------------------------

void TRoomSessionPacks::DoRoomSet(Bytes p) {
  const Cardinal changer = dbconfig::GetU32(p, kBody);
  auto& room = FRoom.FSession.CurRoom;
  // The count comes from the session's block, not from the packet. That block must not be larger
  // than the 1095 bytes behind offset 16 (1111 - 16), or the copy would read past the packet.
  // DoUserState takes the public base port from this block, so new settings also move the next
  // public stream.
  std::copy_n(p.begin() + kRoomSetAt, room.size(), room.begin());
  FRoom.FView->LoadBackImage();
  // The announcement window is refreshed only if it exists.
  if (FRoom.FRoomMessage) FRoom.FRoomMessage->RefreshNotice();
  FRoom.AddHint(NameId(changer) + u"修改了房间设置");
}

void TRoomSessionPacks::DoTimerMessages(Bytes p) {
  // A layout list asked for this copy: it takes it, no scene list opens.
  if (FillWaitingTimerList(p.subspan(kBody).first<TfrmRoomTimerMessageForm::kBlockSize>())) return;
  TfrmRoomTimerMessageForm& f = Keep(FTimerMessageForms, &FRoom);
  // The block is filled in before the window is shown, so it never appears empty.
  f.SetMessages(p.subspan(kBody).first<TfrmRoomTimerMessageForm::kBlockSize>());
  f.ShowPart();
}

void TRoomSessionPacks::DoTimerMessagesStored() { FRoom.AddHint(u"房间定时广播已设置成功"); }

// ---- Private video -------------------------------------------------------------------------

void TRoomSessionPacks::DoPVideoOpened(Bytes p) {
  const Cardinal requester = dbconfig::GetU32(p, kBody);
  const Cardinal owner = dbconfig::GetU32(p, kPVideoOwnerAt);
  TUserMng& users = FRoom.FTables.Users;
  TRoomUserInfo mine, from;
  // Only the owner of the video reacts, and both users must be known, because the texts need their
  // records.
  if (owner != FRoom.FSession.UserID || !users.GetUser(owner, mine) || !users.GetUser(requester, from)) return;
  // In states 5 and 6 the owner is merely told of the connection. In state 7 the owner gets a chat
  // line built from the pMicCertify template instead, and in other states nothing happens.
  if (mine.MicState == kMicPrivateFirst || mine.MicState == kMicPrivateFirst + 1) {
    FRoom.AddHint(NameId(requester) + u"连接了您的视频");
  } else if (mine.MicState == kMicPrivateApproved) {
    TMessageMng2& m = FRoom.FTables.Messages;
    UnicodeString html = m.GetMsg(u"pMicCertify");
    html = m.Replace_Sys1(std::move(html));
    html = m.Replace_Sys2(std::move(html));
    html = m.Replace_Sys3(std::move(html));
    html = m.Replace_Sys4(std::move(html));
    html = m.Replace_UserID(std::move(html), requester);
    html = m.Replace_NickNameID(std::move(html), from);
    html = m.Replace_NickNameIDA(std::move(html), from);
    html = m.Replace_FriendPVideoCertify(std::move(html), requester);
    if (!html.empty()) FRoom.AddPrivateHtml(html);
  }
}

void TRoomSessionPacks::DoPVideoAnswer(Bytes p) {
  const Cardinal requester = dbconfig::GetU32(p, kBody);
  const Cardinal owner = dbconfig::GetU32(p, kPVideoOwnerAt);
  const Byte result = p[kPVideoResultAt];
  // Only the user who asked opens a window. Results other than 1 are accepted, and 2 is passed on
  // to Open as a flag.
  if (requester != FRoom.FSession.UserID || result == kPVideoRefused) return;
  TPMicMng& pmic = *FRoom.FPMicMng;
  // The window opens over the public view's top left corner.
  auto* view = FRoom.FSkin->Web_Pub;
  const TRect r = view->AbsDispRect();
  const TvgPoint at =
      FRoom.FSkin->LocalToScreen({static_cast<Single>(r.Left), static_cast<Single>(r.Top)});
  // The place must be set before Open, which creates the window it applies to. The view's corner
  // is converted from skin to screen coordinates first.
  pmic.SetNextPlace(static_cast<Integer>(at.X), static_cast<Integer>(at.Y));
  pmic.Open(owner, FRoom.FRoomNet->ServerIP.load(), result == kPVideoManaged,
            dbconfig::GetU16(p, kPVideoPortAt));
}

void TRoomSessionPacks::DoPVideoClosed(Bytes p) {
  const Cardinal closer = dbconfig::GetU32(p, kBody);
  // The mirror of DoPVideoOpened: the first id is the one who closed, and only the owner acts.
  if (dbconfig::GetU32(p, kPVideoOwnerAt) != FRoom.FSession.UserID) return;
  FRoom.FPMicMng->Close(closer);
  FRoom.AddHint(NameId(closer) + u"关闭了你的私麦连接");
}

// ---- A user's address and the wage offer ---------------------------------------------------

void TRoomSessionPacks::DoUserIp(Bytes p) {
  // The id is at offset 16 here, not directly behind the header as in most packets.
  const Cardinal id = dbconfig::GetU32(p, kIpUserAt);
  // Each length byte is held to its field (the IP's 20 characters) and to
  // the packet (the place runs to its end).
  TShortStr<20> ip;
  // The text is a length byte at 20 and up to 20 characters, bytes 21 to 40, so the place's length
  // byte follows at 41. In a 162-byte packet the place can hold at most 120 characters, bytes 42
  // to 161.
  ip.Read(p, kIpTextAt);
  TShortStr<255> place;
  place.Read(p, kIpPlaceAt);
  FRoom.AddHint(u"查IP：用户ID:" + Dec(static_cast<Integer>(id)) + u" IP地址:" + plat::FromUtf8(ip.view()) +
                u" 地理位置:" + plat::FromUtf8(place.view()));
}

void TRoomSessionPacks::DoPayOffer(Bytes p) {
  // Checked before Keep, so an invalid offer neither creates a window nor releases closed ones.
  // The offer is read from byte 0, header included, so its offsets differ from those of handlers
  // that skip the first 12 bytes.
  if (!TfrmPayForm::OfferIsValid(p.first<TfrmPayForm::kOfferSize>())) return;
  TfrmPayForm& f = Keep(FPayForms, &FRoom);
  f.Fill(p.first<TfrmPayForm::kOfferSize>());
  f.ShowPart();
}
