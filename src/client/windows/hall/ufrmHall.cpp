/*
 * Builds the session's tables, network client, skin, room window and wait box in dependency order,
 * then turns page links, button clicks and server packets into actions. Packets enter through
 * OnHallPack, which drops senders other than the current line and hands the rest by command number
 * to a handler that checks the size before reading further. A good login answer leads to
 * AfterLogin, which requests the configuration and hooks the pages after a delay. Entering a room
 * runs from EnterRoom through the wait box to DoRoomAnswer, with FRoomPending deciding whether an
 * answer still counts. Delayed callbacks hold a weak reference to FAlive and do nothing once the
 * hall is gone.
 */
#include "ufrmHall.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "dialogs.h"
#include "log.h"
#include "path.h"
#include "shell.h"
#include "text.h"
#include "uColorBarMng.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uGameLauncher.h"
#include "uHallFormSkinMng.h"
#include "uHallNetMng.h"
#include "uLocalVideoForm.h"
#include "uLoginForm.h"
#include "uMessageMng2.h"
#include "uPollex3_Intf.h"
#include "uQuillet_Intf.h"
#include "uPortConst.h"
#include "uUserMng.h"
#include "uv4Zlib.h"
#include "uRoomTables.h"
#include "ufrmRoomForm.h"
#include "ufrmWaitForm.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "vg_v4panel.h"
#include "vg_vclhosts.h"
#include "webview.h"

// Set at the very start of the constructor, so it is already non-null while most members are still
// missing; the destructor clears it last.
TfrmHall* frmHall = nullptr;

// The function-local static is built on the first call, so a unit may fill in its window before or
// after the hall exists, whatever the initialisation order.
THallWindows& HallWindows() {
  static THallWindows w;
  return w;
}

namespace {

// These numbers are the first four bytes of a packet, as OnHallPack reads them.
constexpr Cardinal kCmdLoginAnswer = 10104;
constexpr Cardinal kCmdOwnProfile = 10105;
constexpr Cardinal kCmdProfileSaved = 10108;
constexpr Cardinal kCmdRoomAnswer = 10112;
constexpr Cardinal kCmdElsewhere = 10122;
constexpr Cardinal kCmdRegisterAnswer = 20102;
constexpr Cardinal kCmdDbConfig = 32002;
// The room command whose right decides the pages' hide flag.
constexpr Cardinal kHideRightCmd = 15;
// The own user record: id, nickname string[30] at 4, face number at 35.
constexpr std::size_t kOwnBase = 48;
// The field is a length byte at 4 and thirty characters at 5 to 34, which is why the face number
// starts at 4 + 1 + 30 = 35.
constexpr std::size_t kNickOffset = 4;
constexpr std::size_t kNickMax = 30;
constexpr std::size_t kFaceOffset = 35;
// The record follows the 12 leading bytes and ends the packet: 12 + 536 = 548, the size
// DoOwnProfile insists on.
constexpr std::size_t kProfileOffset = 12;
constexpr std::size_t kProfileSize = 536;

// The span is made from a bare pointer, so the caller must already know that four bytes are
// readable at p; the handlers' size checks provide that.
Cardinal ReadU32(const Byte* p) { return dbconfig::GetU32(std::span<const Byte>(p, 4), 0); }

// The 64-bit parameter holds signed and unsigned 32-bit values alike, so a Cardinal of 3000000000
// does not turn negative.
UnicodeString Dec(std::int64_t v) { return plat::FromUtf8(std::to_string(v)); }

// Decimal text with an optional sign that fits 32 bits; false otherwise.
bool ParseInt(std::u16string_view s, Integer& Value) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  // Refuses empty text, a bare sign and more than ten digits. With at most ten digits v stays
  // below 10000000000, so the sum cannot overflow 64 bits. Leading zeros count as digits.
  if (i == s.size() || s.size() - i > 10) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    v = v * 10 + (s[i] - u'0');
  }
  if (neg) v = -v;
  // Tested after the sign is applied, so "-2147483648" passes while "2147483648" fails. On failure
  // Value keeps what the caller put there.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  Value = static_cast<Integer>(v);
  return true;
}

// Replaces the first "%<spec>" at or after From; returns where the
// replacement ends, npos when there was none.
std::size_t ReplaceFrom(Utf8String& Text, std::string_view Spec, const Utf8String& With, std::size_t From) {
  const std::size_t at = Text.find(Spec, From);
  if (at == Utf8String::npos) return at;
  Text.replace(at, Spec.size(), With);
  // Continuing from here keeps the caller's next search out of the text just inserted.
  return at + With.size();
}

}  // namespace

// ---- FormCreate / FormDestroy ----------------------------------------------------

TfrmHall::TfrmHall(plat::Form* Owner) : FSession(*Common) {
  frmHall = this;
  SetOwnerForm(Owner);
  GetWindow().SetTitle(u"聊天大厅");
  SetColor(0xFFFFFFFFu);
  // 1. No input until the pages are hooked.
  SetEnabled(false);
  // 2. The data module's room menus reach the hall's services.
  if (dm) dm->HallIntf = this;
  // 3. The data tables; the user manager reads groups and gifts.
  FUserGroupMng = std::make_unique<TUserGroupMng>();
  FGiftInfoMng = std::make_unique<TGiftInfoMng>();
  // Both tables must exist by now because they are passed by reference; their own LoadFromCommon
  // calls come further down.
  FUserMng = std::make_unique<TUserMng>(*FUserGroupMng, *FGiftInfoMng);
  FMngCmdMng = std::make_unique<TMngCmdMng>(*FUserMng);
  FRoomCmdMng = std::make_unique<TRoomCmdMng>(*FUserMng);
  FRoomCmdMng->LoadFromImage(FSession.DbConfig);
  FMngCmdMng->LoadFromImage(FSession.DbConfig);
  FGiftInfoMng->LoadFromCommon();
  FSealInfoMng = std::make_unique<TSealInfoMng>();
  FSealInfoMng->LoadFromCommon();
  FCarMng = std::make_unique<TCarMng>();
  FCarMng->LoadFromCommon();
  FVipMng = std::make_unique<TVipMng>();
  FVipMng->LoadFromCommon();
  FConfigMng = std::make_unique<TConfigMng>();
  FConfigMng->LoadFromCommon();
  FColorBarMng = std::make_unique<TColorBarMng>();
  FUserGroupMng->LoadFromCommon();
  // Comes after the group, gift, car and VIP tables have been loaded, so they are filled when
  // Messages.xml is read.
  FMessageMng = std::make_unique<TMessageMng2>(FSession.AppPath, *FUserGroupMng, *FGiftInfoMng, *FCarMng, *FVipMng);
  FMessageMng->LoadFromFile(FSession.AppPath + "config\\Messages.xml");
  // 4. The own-camera window, hidden.
  FLocalVideo = std::make_unique<TLocalVideoForm>(this);
  // 5. The hall client.
  FHallNet = std::make_unique<THallNetMng>(&FSession);
  // OnHallPack is static and has no this; this pointer comes back to it as Owner.
  FHallNet->OnPackData = this;
  FHallNet->OnPack = &TfrmHall::OnHallPack;
  FHallNet->ServerIP = FSession.CurLine.IP;
  // 6. The skin, its background in the theme list, the shared style.
  FSkin = std::make_unique<THallFormSkinMng>(nullptr);
  FSkin->LoadHallSkin(*this);
  if (dm) {
    dm->AddSkinBg(FSkin->bg);
    dm->ApplyStyle(this, FSkin.get());
    // Only a background that is an image with a bitmap yields a major colour; any other kind
    // leaves the colour alone.
    if (auto* pic = dynamic_cast<TvgImage4Base*>(FSkin->bg); pic && pic->Bitmap()) dm->CalcMajorColor(*pic->Bitmap());
  }
  // FormResized works with differences from this size, so it is recorded before the resize handler
  // is attached.
  FBaseWidth = Width();
  FBaseHeight = Height();
  if (FSkin->WindowBg) FSkin->WindowBg->OnFormResize = [this](TvgObject*) { FormResized(); };
  // 7.
  BindButtons();
  // 8. The room window, hidden.
  FRoomForm = std::make_unique<TfrmRoomForm>(
      this,
      TRoomTables{FSession, *FUserMng, *FUserGroupMng, *FGiftInfoMng, *FSealInfoMng, *FMngCmdMng, *FRoomCmdMng,
                  *FCarMng, *FVipMng, *FConfigMng, *FMessageMng},
      FLocalVideo.get());
  FRoomForm->SetHall(FSkin.get(), this);
  FRoomForm->InitEvents();
  // 9. The wait box.
  FWaitForm = std::make_unique<TfrmWaitForm>(this);
  // Closing and cancelling both go through HideWait, which also drops the pending room request.
  FWaitForm->Skin().B_Close->OnClick = [this](TvgObject*) { HideWait(); };
  FWaitForm->Skin().B_Cancel->OnClick = [this](TvgObject*) { HideWait(); };
  CreateGameLauncher();
  // The window's icon is the program's own (the tray's drawing).
  if (!FSession.TrayIconFile.empty()) (void)LoadIconFile(plat::ResolvePath(FSession.TrayIconFile));
  // Centred on the screen.
  const plat::Rect scr = plat::ScreenRect();
  SetBounds(scr.Left + (scr.Width() - Width()) / 2, scr.Top + (scr.Height() - Height()) / 2, Width(), Height());
}

TfrmHall::~TfrmHall() {
  *FAlive = false;
  // The comparison leaves the registration alone if another hall has taken it over.
  if (dm && dm->HallIntf == static_cast<IHallInterface*>(this)) dm->HallIntf = nullptr;
  // The background belongs to FSkin, so it leaves the theme list before the skin is freed below.
  if (dm && FSkin) dm->RemoveSkinBg(FSkin->bg);
  // Must precede the release of FHallNet, which sends it.
  if (FHallNet) FHallNet->SendLogout();
  // The room window goes first among the parts: it was handed the own-camera window, the skin and
  // references to the tables, all of which are freed after it.
  FRoomForm.reset();
  FLocalVideo.reset();
  FHallNet.reset();
  // The download handlers run on other threads and write into this state, so they are detached
  // here; the state object itself goes later with the members.
  if (FGameDownload) FGameDownload->Release();
  timer_Game_Download.reset();
  pnl_GameDownload.reset();
  FWaitForm.reset();
  FSkin.reset();
  FMngCmdMng.reset();
  FRoomCmdMng.reset();
  FGiftInfoMng.reset();
  FSealInfoMng.reset();
  FCarMng.reset();
  FVipMng.reset();
  FConfigMng.reset();
  FColorBarMng.reset();
  FUserMng.reset();
  FUserGroupMng.reset();
  FMessageMng.reset();
  if (frmHall == this) frmHall = nullptr;
}

// No interface is handed out for any id; a given output pointer is nulled so the caller is not
// left with a stale value.
std::int32_t TfrmHall::QueryInterface(const TGUID&, void** obj) {
  if (obj) *obj = nullptr;
  return E_NOINTERFACE;
}

plat::WebView& TfrmHall::WebGroup() { return FSkin->Web_Group->Obj()->View(); }
plat::WebView& TfrmHall::WebRoomList() { return FSkin->Web_RoomList->Obj()->View(); }

void TfrmHall::FormResized() {
  // The background fills the window; the room list keeps its margins to the
  // right and bottom edges, the group page its margin to the bottom.
  const Single dw = static_cast<Single>(Width() - FBaseWidth);
  const Single dh = static_cast<Single>(Height() - FBaseHeight);
  // The new size becomes the base, so each call applies just the latest change: growing from 1000
  // to 1200 moves the buttons by 200, shrinking to 1100 then moves them back by 100.
  FBaseWidth = Width();
  FBaseHeight = Height();
  FSkin->bg->SetWidth(static_cast<Single>(Width()));
  FSkin->bg->SetHeight(static_cast<Single>(Height()));
  FSkin->Web_RoomList->SetWidth(std::max<Single>(0, FSkin->Web_RoomList->Width() + dw));
  FSkin->Web_RoomList->SetHeight(std::max<Single>(0, FSkin->Web_RoomList->Height() + dh));
  FSkin->Web_Group->SetHeight(std::max<Single>(0, FSkin->Web_Group->Height() + dh));
  // The title bar's buttons keep their distance to the right edge.
  for (TvgVisualObject* b : {FSkin->B_Skin, FSkin->B_Min, FSkin->B_Max, FSkin->B_Close})
    if (b) b->Position()->SetX(b->Position()->X() + dw);
}

// Needs a loaded skin that has all these buttons, as they are used without a null test.
void TfrmHall::BindButtons() {
  THallFormSkinMng& s = *FSkin;
  s.B_Hd->OnClick = [this](TvgObject*) { B_HdClick(); };
  s.B_Pay->OnClick = [this](TvgObject*) { B_PayClick(); };
  s.B_Min->OnClick = [this](TvgObject*) { B_MinClick(); };
  s.B_Max->OnClick = [this](TvgObject*) { B_MaxClick(); };
  s.B_Skin->OnClick = [this](TvgObject*) { B_SkinClick(); };
  s.B_Close->OnClick = [this](TvgObject*) { B_CloseClick(); };
  s.B_User->OnClick = [this](TvgObject*) { B_UserClick(); };
  s.B_BackRoom->OnClick = [this](TvgObject*) { B_BackRoomClick(); };
  s.B_Find->OnClick = [this](TvgObject*) { B_FindClick(); };
  s.B_List->OnClick = [this](TvgObject*) { B_ListClick(); };
  s.B_Refresh->OnClick = [this](TvgObject*) { B_RefreshClick(); };
}

// ---- Pages -----------------------------------------------------------------------

UnicodeString TfrmHall::PasswordDigest() const { return v4Func.Md5(FSession.UserPass); }

// Each marker is replaced once, at its first occurrence, so the digest takes the first "%s" and a
// second one is left for the caller. For user 12, "?UserID=%d&UserPass=%s&Hide=%s" comes back with
// 12 and the digest filled in and "&Hide=%s" still open.
UnicodeString TfrmHall::PageQuery(const char16_t* Format) const {
  // Format holds "%d" then "%s" (then, for the pages, a second "%s").
  UnicodeString q = Format;
  auto put = [&q](std::u16string_view spec, const UnicodeString& v) {
    const std::size_t at = q.find(spec);
    if (at != UnicodeString::npos) q.replace(at, spec.size(), v);
  };
  put(u"%d", Dec(FSession.UserID));
  put(u"%s", PasswordDigest());
  return q;
}

void TfrmHall::LoadWebPages() {
  try {
    TRoomUserInfo me = TRoomUserInfo::Read(FSession.MyUser);
    const bool mng = RecMngType(me) != 0;
    const bool hide = FRoomCmdMng->CheckRight(me.UserType, kHideRightCmd, mng);
    UnicodeString query = PageQuery(u"?UserID=%d&UserPass=%s&Hide=%s");
    // PageQuery has used up the first "%s", so the one found here belongs to Hide.
    const std::size_t at = query.find(u"%s");
    if (at != UnicodeString::npos) query.replace(at, 2, hide ? u"1" : u"0");
    // Stored before the load starts, so that OnGroupBeforeNavigate can recognise this address. The
    // room list needs no such memory, because its hook lets through whatever lacks "[[[".
    FGroupPageUrl = plat::ToUtf8(FSession.CurLine.GroupUrl + query);
    WebGroup().LoadUri(FGroupPageUrl);
    WebRoomList().LoadUri(plat::ToUtf8(FSession.CurLine.HallUrl + query));
  } catch (const std::exception& e) {
    plat::LogLine(std::string("hall: pages not loaded: ") + e.what());
  }
}

void TfrmHall::ShowOwnUser() {
  const Byte* rec = FSession.MyUser.data();
  // The length byte could claim up to 255; the cap keeps the read inside the thirty-character
  // field.
  const std::size_t n = std::min<std::size_t>(rec[kNickOffset], kNickMax);
  if (FSkin->L_NickName)
    FSkin->L_NickName->SetText(plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(rec + kNickOffset + 1), n)));
  if (FSkin->L_UserID) FSkin->L_UserID->SetText(Dec(FSession.UserID));
  // Low byte first: the bytes 0x2C 0x01 give 300 and the picture "face\300_2.png".
  const Word face = static_cast<Word>(rec[kFaceOffset] | rec[kFaceOffset + 1] << 8);
  if (auto* img = dynamic_cast<TvgImage4*>(FSkin->img_hd))
    img->Setv4ResName(u"face\\" + Dec(face) + u"_2.png");
}

void TfrmHall::AfterLogin() {
  ShowOwnUser();
  // A new login may have chosen another line. This must be set before the request goes out, since
  // OnHallPack compares a packet's sender with it.
  FHallNet->ServerIP = FSession.CurLine.IP;
  FHallNet->SendGetDbConfig();
  // The event sits in the session's timer, not in one the hall owns, so it can come due after the
  // hall has been destroyed.
  const std::weak_ptr<bool> alive = FAlive;
  FSession.EventMng->AddEvent2(
      kHookDelayMs, this,
      [this, alive](void*, Cardinal, Cardinal, const UnicodeString&, double) {
        if (auto a = alive.lock(); a && *a) HookWebViews();
      },
      0, 0, UnicodeString(), 0);
}

// Calling it again after a further login just assigns the same handlers anew.
void TfrmHall::HookWebViews() {
  FSkin->Web_Group->OnEWeb4BeforeNavigate2 = [this](TvgEWeb4*, const UnicodeString& Url, bool& Cancel) {
    Cancel = OnGroupBeforeNavigate(plat::ToUtf8(Url));
  };
  FSkin->Web_RoomList->OnEWeb4BeforeNavigate2 = [this](TvgEWeb4*, const UnicodeString& Url, bool& Cancel) {
    Cancel = OnRoomListBeforeNavigate(plat::ToUtf8(Url));
  };
  // Ends the input block that the constructor set.
  SetEnabled(true);
}

Utf8String TfrmHall::FillFishGameLink(const Utf8String& Link, Cardinal UserID, const Utf8String& Digest) {
  Utf8String r = Link;
  // The search for "%s" starts behind the inserted id, so a "%s" standing before "%d" is left as
  // it is.
  std::size_t from = ReplaceFrom(r, "%d", std::to_string(UserID), 0);
  // Without a "%d" the result is npos, from which nothing could be found; the digest is then
  // looked for from the start.
  if (from == Utf8String::npos) from = 0;
  (void)ReplaceFrom(r, "%s", Digest, from);
  return r;
}

bool TfrmHall::OnGroupBeforeNavigate(const Utf8String& Link) {
  // The page's own first load may reach the hook when the view starts
  // slowly: it is no link, and goes on.
  if (!FGroupPageUrl.empty() && Link == FGroupPageUrl) {
    // The exemption holds once: if the page later links to its own address, that is treated as an
    // ordinary link and opens in the room list.
    FGroupPageUrl.clear();
    return false;
  }
  // Tested first, so a link carrying both markers starts a game instead of opening the fish page.
  if (Link.find("&type=") != Utf8String::npos) {
    RunGame(plat::FromUtf8(Link));
  } else if (Link.find("FishGame.html") != Utf8String::npos) {
    WebRoomList().LoadUri(FillFishGameLink(Link, FSession.UserID, plat::ToUtf8(PasswordDigest())));
  } else {
    WebRoomList().LoadUri(Link);
  }
  // The group page never leaves its place through a link; the target is a game or the room list
  // view.
  return true;
}

bool TfrmHall::RoomIdOfLink(const Utf8String& Link, Integer& RoomID) {
  // The pieces between "_" characters; an empty last piece does not count.
  std::size_t first = Link.find('_');
  if (first == Utf8String::npos) return false;
  const std::size_t end = Link.find('_', first + 1);
  const Utf8String piece = Link.substr(first + 1, end == Utf8String::npos ? Utf8String::npos : end - first - 1);
  // "[[[GO0_" ends here with false, as nothing follows its only underscore. "[[[GO0__" has an
  // empty piece that a second underscore closes, so it goes on and yields -1.
  if (piece.empty() && end == Utf8String::npos) return false;
  Integer v = 0;
  // "[[[GO0_1234_x" and "[[[GO0_1234" both give 1234; "[[[GO0_abc" gives -1 and still returns
  // true.
  RoomID = ParseInt(plat::FromUtf8(piece), v) ? v : -1;
  return true;
}

bool TfrmHall::OnRoomListBeforeNavigate(const Utf8String& Link) {
  const std::size_t mark = Link.find("[[[");
  // Links without the marker navigate normally inside the room list.
  if (mark == Utf8String::npos) return false;
  const std::string_view tail = std::string_view(Link).substr(mark);
  bool hidden = false;
  // The underscore right after the 0 keeps this from matching "[[[GO0H_". A "[[[" link with
  // neither form is cancelled and does nothing.
  if (tail.find("[[[GO0_") != std::string_view::npos) hidden = false;
  else if (tail.find("[[[GO0H_") != std::string_view::npos) hidden = true;
  else return true;
  Integer room = -1;
  if (!RoomIdOfLink(Link, room)) {
    plat::LogLine("hall: room link without a room id: " + plat::UrlForLog(Link));
    return true;
  }
  EnterRoom(room, hidden);
  return true;
}

// ---- Rooms and the wait box --------------------------------------------------------

void TfrmHall::EnterRoom(Integer RoomID, bool Hidden) {
  // Input stays blocked until HideWait gives it back, so no second request can be started from the
  // window meanwhile.
  SetEnabled(false);
  FSession.EnterHidden = Hidden;
  ShowWait(u"正在连接服务器...");
  // The current room is left before the new one is asked for, so a refusal leaves the user in no
  // room.
  FRoomForm->LeaveRoom();
  FRoomPending = true;
  // The cast wraps a negative id: -1 goes out as 4294967295.
  FHallNet->SendEnterRoom(FSession.LineCode, static_cast<Cardinal>(RoomID));
}

void TfrmHall::ShowWait(const UnicodeString& Text) {
  TfrmWaitForm& w = *FWaitForm;
  w.SetHint(Text);
  w.ShowOver(*this);
  TsTimerEvent* ev = w.EventMng();
  // Drops the time-out of an earlier wait, which would otherwise cut this one short.
  ev->Clear();
  const std::weak_ptr<bool> alive = FAlive;
  ev->AddEvent(kWaitTimeoutMs, this, [this, alive](void*, Integer) {
    if (auto a = alive.lock(); a && *a) OnWaitTimeout();
  }, 0);
  ev->SetEnabled(true);
}

void TfrmHall::HideWait() {
  // Whoever ends the wait (the user, the time-out, the answer) ends the
  // request: a late answer enters no room.
  FRoomPending = false;
  FWaitForm->SetVisible(false);
  // Stops the time-out, so it cannot report a failure for a wait that has already ended.
  FWaitForm->EventMng()->SetEnabled(false);
  SetEnabled(true);
}

void TfrmHall::OnWaitTimeout() {
  FRoomPending = false;
  HideWait();
  // The timer is still running after DoRoomAnswer has started an entry, so this may also have to
  // undo a connection that is only half made.
  FRoomForm->LeaveRoom();
  v4Func.ShowMessageBox(u"连接服务器失败，请检查网络");
}

// ---- Answers ----------------------------------------------------------------------

void STDCALL TfrmHall::OnHallPack(void* Owner, Cardinal IP, Word, const void* Data, Integer Size) {
  auto* self = static_cast<TfrmHall*>(Owner);
  // Four bytes are the least that hold a command number; each handler checks the rest of its own
  // packet.
  if (!self || !Data || Size < 4) return;
  // Only the current line speaks for the hall server.
  if (IP != self->FHallNet->ServerIP.load()) return;
  const auto* p = static_cast<const Byte*>(Data);
  switch (ReadU32(p)) {
    case kCmdLoginAnswer: self->DoLoginAnswer(p, Size); break;
    case kCmdOwnProfile: self->DoOwnProfile(p, Size); break;
    case kCmdProfileSaved: self->DoProfileSaved(p, Size); break;
    case kCmdRoomAnswer: self->DoRoomAnswer(p, Size); break;
    case kCmdElsewhere: self->DoElsewhere(p, Size); break;
    case kCmdRegisterAnswer: self->DoRegisterAnswer(p, Size); break;
    case kCmdDbConfig: self->DoDbConfig(p, Size); break;
    default: break;
  }
}

void TfrmHall::DoLoginAnswer(const Byte* Data, Integer Size) {
  if (Size != kLoginAnswerSize) {
    v4Func.ShowMessageBox(u"版本不匹配，请升级您的客户端程序");
    return;
  }
  const Byte result = Data[12];
  if (result != 0) {
    v4Func.ShowMessageBox(LoginErrorText(result));
    // These three results end the program; after the others the hall stays open with its session
    // unchanged.
    if (result == 11 || result == 12 || result == 13) plat::RequestQuit();
    return;
  }
  // Must come before AfterLogin, which reads the user record, the user id and the line from the
  // session.
  TfrmLoginForm::ApplyLoginAnswer(FSession, Data);
  AfterLogin();
  // DoMax toggles, so it is called only when the window is not maximised yet.
  if (FSkin->WindowBg && !FSkin->WindowBg->FormIsMaxed()) FSkin->WindowBg->DoMax();
}

void TfrmHall::DoOwnProfile(const Byte* Data, Integer Size) {
  if (Size != kOwnProfileSize) return;
  const std::span<const Byte> rec(Data + kProfileOffset, kProfileSize);
  if (HallWindows().ShowOwnProfile) HallWindows().ShowOwnProfile(*this, rec);
  else plat::LogLine("hall: own profile received; the profile window is not available");
}

void TfrmHall::DoProfileSaved(const Byte* Data, Integer Size) {
  if (Size != kProfileSavedSize) return;
  if (Data[12] != 0) {
    v4Func.ShowMessageBox(u"修改个人资料失败");
    return;
  }
  // Only the 48-byte own record at the front of the profile is taken into the session, and only on
  // success. The copied bytes are 13 to 60 of the packet, after the result byte at 12.
  std::copy(Data + 13, Data + 13 + kOwnBase, FSession.MyUser.begin());
  ShowOwnUser();
  v4Func.ShowMessageBox(u"修改个人资料成功");
}

void TfrmHall::DoRoomAnswer(const Byte* Data, Integer Size) {
  if (Size != kRoomAnswerSize) return;
  // Only the answer to a request still waited for.
  if (!FRoomPending) return;
  // Cleared before any box opens, so a repeated answer arriving meanwhile is ignored.
  FRoomPending = false;
  if (Data[12] != 0) {
    HideWait();
    v4Func.ShowMessageBox(u"登陆房间失败");
    SetEnabled(true);
    return;
  }
  const Integer room = static_cast<Integer>(ReadU32(Data + 16));
  // The address as it stands on the wire: network byte order.
  Cardinal ip = 0;
  // Copied byte by byte, which keeps the wire order and needs no alignment of Data + 24.
  std::memcpy(&ip, Data + 24, 4);
  // Unlike the address, the port comes low byte first: 0x90 0x1F gives 0x1F90, that is 8080.
  const Word port = static_cast<Word>(Data[28] | Data[29] << 8);
  TsTimerEvent* ev = FWaitForm->EventMng();
  if (Data[22] != 0) {
    // The room wants a password; the time-out is stopped so that typing it is not limited to the
    // six seconds of the wait.
    ev->SetEnabled(false);
    HideWait();
    UnicodeString pass;
    const std::weak_ptr<bool> alive = FAlive;
    // Cancelling needs no further cleanup: HideWait has already given input back and the request
    // is no longer pending.
    if (!FSession.InputText(u"密码", u"房间密码:", pass)) return;
    // The hall may have been destroyed while the input box was open; from here on no member could
    // be touched.
    if (alive.expired()) return;
    // The time-out now watches the connection to the room, although the wait box itself stays
    // hidden.
    ev->SetEnabled(true);
    FSession.RoomPass = pass;
  } else {
    // Keeps the password of an earlier room from being used for this one.
    FSession.RoomPass.clear();
  }
  FRoomForm->EnterRoom(room, ip, port);
  FRoomForm->Show();
}

void TfrmHall::DoElsewhere(const Byte* Data, Integer Size) {
  if (Size != kElsewhereSize) return;
  const Cardinal id = ReadU32(Data + 12);
  // The notice must name this user; ids above 2147483647, negative as Integer, are ignored.
  if (id != FSession.UserID || static_cast<Integer>(id) < 0) return;
  // The room is left before the message box, so the user is not still in it while the box waits.
  FRoomForm->LeaveRoom();
  v4Func.ShowMessageBox(u"您的帐号已在别处登陆，如果不是本人操作，请及时修改密码");
  ShowQuitDialog(false);
}

void TfrmHall::DoRegisterAnswer(const Byte* Data, Integer Size) {
  if (Size != kRegisterAnswerSize) return;
  if (Data[12] != 0) {
    v4Func.ShowMessageBox(u"注册帐号失败");
    return;
  }
  // The new id stands in the last four bytes, 13 + 4 = 17. It is stored first because the login
  // sent below uses it with the password already in the session; the answer then takes the path of
  // an ordinary login.
  FSession.UserID = ReadU32(Data + 13);
  FSession.IsGuest = false;
  FHallNet->SendLogin(FSession.UserID, FSession.UserPass);
}

void TfrmHall::DoDbConfig(const Byte* Data, Integer Size) {
  if (Size < kDbConfigHeader) return;
  const Cardinal n = ReadU32(Data + 12);
  // The length field must match the payload exactly: a packet of 116 bytes has to state 100. The
  // check above keeps the subtraction from going negative.
  if (n != static_cast<Cardinal>(Size - kDbConfigHeader)) return;
  try {
    const quillet::ZInflateResult r = quillet::ZlibInflate(Data + kDbConfigHeader, n, kDbConfigInflateMax);
    if (!r.ok()) {
      plat::LogLine(std::string("hall: room configuration not inflated: ") + quillet::ZInflateStatusText(r.status));
    } else if (r.data.size() != TCommon::kDbConfigSize) {
      plat::LogLine("hall: room configuration of " + std::to_string(r.data.size()) + " bytes not saved");
    } else {
      // Written beside the file and renamed over it: a reader sees the old
      // image or the new one, never a part.
      const std::string file = plat::ResolvePath(FSession.TempPath + "dbConfig.dat");
      std::error_code ec;
      // The error code is not looked at: if the folder is missing, replacing the file fails and
      // that is what gets logged.
      std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
      const std::string_view bytes(reinterpret_cast<const char*>(r.data.data()), r.data.size());
      if (const int err = plat::ReplaceFile(file, bytes))
        throw std::runtime_error("cannot replace " + file + ": " + std::strerror(err));
    }
  } catch (const std::exception& e) {
    plat::LogLine(std::string("hall: room configuration not saved: ") + e.what());
  }
  // Runs whether or not the new image was saved, so a bad payload does not skip the reload.
  FSession.LoadDbConfig();
  FUserGroupMng->LoadFromCommon();
  if (FSkin->WindowBg && plat::ScreenRect().Width() != static_cast<int>(FSkin->bg->Width())) FSkin->WindowBg->DoMax();
}

// ---- Buttons and the interface --------------------------------------------------------

void TfrmHall::B_HdClick() { FHallNet->SendGetUserInfo(FSession.UserID); }

void TfrmHall::B_PayClick() {
  (void)plat::OpenDocument(FSession.CurLine.UserPayUrl + PageQuery(u"?uid=%d&pas=%s&ctype=pay"));
}

void TfrmHall::B_UserClick() {
  v4Func.ShellExecute(FSession.CurLine.UserCenterUrl + PageQuery(u"?uid=%d&pas=%s&ctype=center"));
}

void TfrmHall::B_ListClick() { v4Func.ShellExecute(FSession.CurLine.RankingUrl + PageQuery(u"?uid=%d&pas=%s")); }

void TfrmHall::B_FindClick() {
  UnicodeString text;
  if (!FSession.InputText(u"查找房间", u"请输入房间号：", text)) return;
  Integer room = 0;
  // The same 32-bit check as for links, but text that is no number stops here instead of becoming
  // -1.
  if (!ParseInt(text, room)) {
    v4Func.ShowMessageBox(u"请输入正确的房间号");
    return;
  }
  EnterRoom(room, false);
}

void TfrmHall::B_BackRoomClick() {
  if (!FSession.IsInRoom) {
    v4Func.ShowMessageBox(u"您未进入房间不能返回");
    return;
  }
  Hide();
  FRoomForm->Show();
  FRoomForm->RefreshMoney();
}

void TfrmHall::B_RefreshClick() { WebRoomList().LoadUri(plat::ToUtf8(FSession.CurLine.HallUrl)); }

void TfrmHall::B_MinClick() { Minimize(); }

void TfrmHall::B_MaxClick() {
  // Maximised: back to the size it had before; else the whole work area.
  if (FSkin->WindowBg) FSkin->WindowBg->DoMax();
}

void TfrmHall::B_SkinClick() {
  if (HallWindows().ShowSkin) HallWindows().ShowSkin(*this);
  else plat::LogLine("hall: the theme chooser is not available");
}

void TfrmHall::B_CloseClick() { ShowQuitDialog(true); }

void TfrmHall::ShowQuitDialog(bool FromQuitButton) {
  if (HallWindows().ShowQuit) {
    HallWindows().ShowQuit(*this, FromQuitButton);
  } else if (FromQuitButton) {
    // Reached only from the quit button. After a login elsewhere, an empty ShowQuit leaves the
    // program running.
    plat::RequestQuit();
  }
}

void TfrmHall::ShowRoom(Integer AKind) {
  // Other kinds, and kind 2 outside a room, are silently ignored.
  if (AKind == 2 && FSession.IsInRoom) FRoomForm->Show();
}

void TfrmHall::GetMyUserInfo() { FHallNet->SendGetUserInfo(FSession.UserID); }
