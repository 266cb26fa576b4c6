/*
 * Holds what the client's windows share: the style book, the background picture with the panels
 * that show it, and the room's popup menus. SetRoomForm ties the menus to a room; without one,
 * room commands are logged and dropped and rights count as missing. The user and slot menus copy
 * the current selection when they open and set their items from the rights; their click handlers
 * go through StillValid, which prepares the items again, before acting. Windows are opened through
 * the hooks in DmWindows. The filter check marks mirror the session's flags and are written back
 * after a filter click and on destruction.
 */
#include "uDm.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "clipboard.h"
#include "dialogs.h"
#include "forms.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "ufrmRoomForm.h"
#include "uLocalVideoForm.h"
#include "uRoom3NetMng.h"
#include "uRoomOpeners.h"
#include "uUserMng.h"
#include "vg_bitmap.h"
#include "vg_function.h"
#include "vg_menustyler.h"
#include "vg_object.h"
#include "vg_resources.h"
#include "vg_scene.h"

// Neither the constructor nor the destructor touches this pointer, so whoever makes or frees the
// Tdm has to set or clear it.
Tdm* dm = nullptr;

namespace {

// Nothing is put between app and name, so one of them must bring the separator. An empty name or a
// directory gives false, and so does a file-system error, because the error_code overload does not
// throw.
bool AppFileExists(const std::string& app, const UnicodeString& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(plat::ResolvePath(app + plat::ToUtf8(name)), ec);
}

}  // namespace

// The N_ members are bound through Item, which throws for a name no menu holds. The table's rows
// must therefore be in the menus before these initialisers run.
Tdm::Tdm(TCommon& Session)
    : TComponent(nullptr),
      N_UserSet_DisablePrivateChat(Item(u"N_UserSet_DisablePrivateChat")),
      N_UserSet_DisablePubChat(Item(u"N_UserSet_DisablePubChat")),
      N_UserSet_DisableRoomBroadcast(Item(u"N_UserSet_DisableRoomBroadcast")),
      N_UserSet_DisableRoomBackImage(Item(u"N_UserSet_DisableRoomBackImage")),
      N_UserSet_DisableInOutMessage(Item(u"N_UserSet_DisableInOutMessage")),
      N_UserSet_DisableGive(Item(u"N_UserSet_DisableGive")),
      N_UserSet_DisableGuest(Item(u"N_UserSet_DisableGuest")),
      N_UserSet_DisableMicControl(Item(u"N_UserSet_DisableMicControl")),
      N_UserSet_DisableFireWork(Item(u"N_UserSet_DisableFireWork")),
      N_UserSet_DisableAni(Item(u"N_UserSet_DisableAni")),
      N_UserSet_ViewPrivateChat(Item(u"N_UserSet_ViewPrivateChat")),
      N_UserSet_DisableSound(Item(u"N_UserSet_DisableSound")),
      N_UserSet_DisableGiveLuck(Item(u"N_UserSet_DisableGiveLuck")),
      N_UserSet_DisableGuess(Item(u"N_UserSet_DisableGuess")),
      N_SendAudio_Enable(Item(u"N_SendAudio_Enable")),
      N_SendVideo_Enable(Item(u"N_SendVideo_Enable")),
      FSession(Session) {
  // The book object exists even when its file is absent; it then simply has no file name, and
  // ApplyStyle still has a book to hand out.
  FStyleBook = std::make_unique<TvgResources>(nullptr);
  const std::string book = AppFile(Session.AppPath, kStyleBookFile);
  std::error_code ec;
  if (std::filesystem::is_regular_file(book, ec)) FStyleBook->SetFileName(plat::Utf8ToAnsi(book));
  // A saved background whose picture is gone would leave every window
  // without one: keep the default then.
  const UnicodeString saved = Session.ConfigMng ? Session.ConfigMng->SkinName : UnicodeString();
  // An empty saved name means no choice was stored, so FBgName keeps its initial value without a
  // log line.
  if (!saved.empty()) {
    if (AppFileExists(Session.AppPath, saved)) FBgName = saved;
    else plat::LogLine("dm: background " + plat::ToUtf8(saved) + " is missing; the default stays");
  }
  // Until the first room entry the filters show the saved flags.
  N_UserSet_DisablePrivateChat.Checked = Session.DisablePrivateChat;
  N_UserSet_DisablePubChat.Checked = Session.DisablePubChat;
  N_UserSet_DisableRoomBroadcast.Checked = Session.DisableRoomBroadcast;
  N_UserSet_DisableRoomBackImage.Checked = Session.DisableRoomBackImage;
  N_UserSet_DisableInOutMessage.Checked = Session.DisableInOutMessage;
  N_UserSet_DisableGive.Checked = Session.DisableGive;
  N_UserSet_DisableMicControl.Checked = Session.DisableMicControl;
  N_UserSet_DisableFireWork.Checked = Session.DisableFireWork;
  N_UserSet_DisableAni.Checked = Session.DisableAni;
  N_UserSet_ViewPrivateChat.Checked = Session.ViewPrivateChat;
  N_UserSet_DisableSound.Checked = Session.DisableSound;
  N_UserSet_DisableGiveLuck.Checked = Session.DisableGiveLuck;
  N_UserSet_DisableGuess.Checked = Session.DisableGuess;
}

// Both pointers are borrowed and may be null. They must be set again, or cleared, when either
// window goes away, because N_LocalVideoClick uses them directly.
void Tdm::SetLocalVideo(plat::Form* Hall, TLocalVideoForm* Window) {
  FHallForm = Hall;
  FLocalVideo = Window;
}

// Without a window nothing happens. Without a hall its left and height count as 0, so the window
// starts at 50 from the left; with the hall's left at 200 it starts at 250.
void Tdm::N_LocalVideoClick() {
  if (!FLocalVideo) return;
  // Above the bottom of the hall by the window's height and 30 pixels, 50
  // pixels in from the hall's left.
  const int left = (FHallForm ? FHallForm->Left() : 0) + 50;
  const int top = (FHallForm ? FHallForm->Height() : 0) - FLocalVideo->Height() - 30;
  FLocalVideo->SetBounds(left, top, FLocalVideo->Width(), FLocalVideo->Height());
  FLocalVideo->Show(plat::Activation::Activate);
  FRoomCalls.Note("N_LocalVideoClick " + std::to_string(left) + "," + std::to_string(top));
}

// The openers go first because their closures hold this object and its menus. The check marks are
// saved while the menu items still exist, and the panels that outlive this object are told to stop
// notifying it.
Tdm::~Tdm() {
  UnregisterOpeners();
  SaveUserSetFlags();
  for (TvgObject* o : FBgList) o->RemoveFreeNotify(this);
  FBgList.clear();
  FStyleBook.reset();
}

// The scene gets a plain pointer while the book stays owned here, so no scene may use its style
// after this object is destroyed.
void Tdm::ApplyStyle(plat::Form*, TvgCustomScene* Scene) {
  if (Scene) Scene->SetStyle(FStyleBook.get());
}

// Walks from the object's own class up through its parents and compares names, so a class derived
// from either of the two also counts.
bool Tdm::IsPictureBg(const TvgObject& Obj) {
  for (const TvgClassInfo* c = &Obj.ClassType(); c; c = c->Parent()) {
    if (c->Name() == "TvgWindowBackground" || c->Name() == "TvgCutImage4") return true;
  }
  return false;
}

// The picture is set through the property's name, which needs no knowledge of the concrete class.
// Other objects are left as they are, although they may stand in the list.
void Tdm::ShowBg(TvgObject* Obj, const UnicodeString& Name) {
  if (IsPictureBg(*Obj)) vgSetPropValue(*Obj, "v4ResName", TvgValue::OfString(Name));
}

// A null or an already listed panel is ignored, so a panel is listed once and erasing one entry is
// enough. The free notification lets Notification drop a panel that dies while listed; the current
// picture is shown at once.
void Tdm::AddSkinBg(TvgObject* Panel) {
  if (!Panel || std::find(FBgList.begin(), FBgList.end(), Panel) != FBgList.end()) return;
  FBgList.push_back(Panel);
  Panel->AddFreeNotify(this);
  ShowBg(Panel, FBgName);
}

// The name is stored before the panels are repainted, so a panel added later gets the same
// picture. The configuration field written here is the one the constructor reads.
void Tdm::SetSkinBg(const UnicodeString& Name) {
  FBgName = Name;
  if (FSession.ConfigMng) FSession.ConfigMng->SkinName = Name;
  for (TvgObject* o : FBgList) ShowBg(o, Name);
}

// A panel that is not listed is left alone, so calling this twice does no harm; the notification
// is withdrawn only for a panel that was really registered.
void Tdm::RemoveSkinBg(TvgObject* Obj) {
  auto it = std::find(FBgList.begin(), FBgList.end(), Obj);
  if (it == FBgList.end()) return;
  FBgList.erase(it);
  Obj->RemoveFreeNotify(this);
}

// The component is on its way out, so it is only compared by address and nothing is called on it.
// RemoveFreeNotify is not needed here, unlike in RemoveSkinBg.
void Tdm::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove) return;
  // A background freed with its skin without being unregistered.
  FBgList.erase(std::remove_if(FBgList.begin(), FBgList.end(),
                               [&](TvgObject* o) { return static_cast<TComponent*>(o) == AComponent; }),
                FBgList.end());
}

// Looks at the top left corner, at most kMajorColorSide on each side and less for a smaller
// picture. Both colours come from the same rectangle; an empty bitmap keeps the previous ones.
void Tdm::CalcMajorColor(const TvgBitmap& Bitmap) {
  const plat::Rect r{0, 0, std::min(kMajorColorSide, Bitmap.Width()), std::min(kMajorColorSide, Bitmap.Height())};
  if (Bitmap.IsEmpty() || r.Right <= 0 || r.Bottom <= 0) return;
  MajorColor = vgFunction().Get_Major_Color(Bitmap, r);
  MajorColor32 = vgFunction().Get_Major_Color32(Bitmap, r);
}

// ---- The room's popup menus ----------------------------------------------------
// One table makes every item (menu, name, caption, default state,
// handler); the preparations set what
// shows for the user a menu is opened on; the handlers turn a choice into
// a room command, a hint or a window.
//
// Our menus are not modal: packets go on while one is open. A user- or
// video-menu choice therefore acts on the user its preparation saw, and
// only when that user is still in the room and the item would still show
// for them; otherwise nothing is sent and a line is logged.
namespace {

// Bits for the Flags column of the menu table: they can be combined, and 0 means visible and
// unchecked.
constexpr unsigned kChecked = 1;
constexpr unsigned kHidden = 2;
// Offset of the room name inside FSession.CurRoom; the room number is read from offset 0 of the
// same record.
constexpr std::size_t kRoomNameAt = 9;

UnicodeString Dec(std::int64_t v) { return plat::FromUtf8(std::to_string(v)); }

// Item name for the log lines, with "?" standing in for a null item.
std::string Name8(const plat::MenuItem* Item) { return Item ? plat::ToUtf8(Item->Name) : std::string("?"); }

// Replaces the first "%s" and "%d" of a caption template.
UnicodeString Format(UnicodeString Pattern, const UnicodeString& S, std::int64_t D) {
  // Only the first of each mark is replaced, so "%s(%d)" with Ann and 5 gives "Ann(5)". A template
  // without one of the marks ignores that argument, which is why callers may pass an empty text or
  // 0 for it.
  if (const auto at = Pattern.find(u"%s"); at != UnicodeString::npos) Pattern.replace(at, 2, S);
  if (const auto at = Pattern.find(u"%d"); at != UnicodeString::npos) Pattern.replace(at, 2, Dec(D));
  return Pattern;
}

// True when the line is empty or holds nothing but white space; the line itself is not changed.
// RebuildFastReply takes such a line as the end of the list.
bool Trimmed(const std::string& Line) {
  return Line.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace

// One shared set of window hooks, made at the first call. A hook may be empty, so callers test it
// before calling and otherwise log or do nothing.
TDmWindows& DmWindows() {
  static TDmWindows windows;
  return windows;
}

// ---- The table ------------------------------------------------------------

bool Tdm::BuildMenus() {
  // Menu and Click are pointers to members, so one static table can serve the object being built.
  // Tag is data for the handler: often the command code itself, as 27 to 29 for the microphone
  // queue, sometimes an offset, as 0 to 2 for the public microphones.
  struct Row {
    plat::PopupMenu Tdm::*Menu;
    const char16_t* Name;
    const char16_t* Caption;  // "-": a separator
    unsigned Flags;
    void (Tdm::*Click)(plat::MenuItem*);
    std::int64_t Tag;
  };
  using T = Tdm;
  // Rows are appended in this order, which is therefore the order inside each menu. Name is the
  // key for Item and for the comparisons in the click handlers, so a renamed row must be renamed
  // there as well.
  static const Row kRows[] = {
      // The user menu.
      {&T::pop_User, u"N_UserInfo", u"守麦员(8001)", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_Hide_ED", u"隐身(&H)", kHidden, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_ClearSeal", u"清除印章", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_OpenPVideo", u"连接私麦", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_UserLine1", u"-", 0, nullptr, 0},
      {&T::pop_User, u"N_AddToMic_Pub1", u"递到一麦", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_AddToMic_Pub2", u"递到二麦", 0, &T::UserMenuClick, 1},
      {&T::pop_User, u"N_AddToMic_Pub3", u"递到三麦", 0, &T::UserMenuClick, 2},
      {&T::pop_User, u"N_PutToPMic", u"抱上私麦", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_AddToMic_First", u"准备接麦", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_AddToMicList", u"加入到麦序", 0, nullptr, 0},
      {&T::pop_User, u"N_ReqChat", u"邀请对聊", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_MicOrderMoveToFirst", u"麦序置顶", 0, &T::UserMenuClick, 27},
      {&T::pop_User, u"N_MicOrderUp", u"麦序上升", 0, &T::UserMenuClick, 28},
      {&T::pop_User, u"N_MicOrderDown", u"麦序下降", 0, &T::UserMenuClick, 29},
      {&T::pop_User, u"N_Mic_Replace", u"夺麦", kHidden, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_Mic_Cancel", u"收麦", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_UserLine2", u"-", 0, nullptr, 0},
      {&T::pop_User, u"N_Drop", u"踢出房间", 0, &T::UserMenuClick, 8},
      {&T::pop_User, u"N_Drop_No", u"封号", 0, &T::UserMenuClick, 9},
      {&T::pop_User, u"N_Drop_Computer", u"封电脑", 0, &T::UserMenuClick, 11},
      {&T::pop_User, u"N_AddToBlankList", u"加入黑名单", 0, &T::UserMenuClick, 14},
      {&T::pop_User, u"N_Chat_ED", u"禁止发言", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_TempMng_ED", u"设为临时管理", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_User_SetFixedMng", u"设为固定管理", 0, &T::UserMenuClick, 16},
      {&T::pop_User, u"N_GetUserIPAddr", u"查IP", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_UserLine3", u"-", 0, nullptr, 0},
      {&T::pop_User, u"N_Seal", u"盖章", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_CopyNickName", u"复制用户昵称", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_CopyUserID", u"复制用户ID", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_ViewUserInfo", u"查看用户资料", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_TransMoney", u"转账", 0, &T::UserMenuClick, 0},
      {&T::pop_User, u"N_NoChat_", u"-", 0, nullptr, 0},
      {&T::pop_User, u"N_NoChat", u"禁止和我聊天", 0, &T::UserMenuClick, 0},
      // The video-slot menu.
      {&T::pop_Video, u"N_Video_UserInfo", u"用户信息", 0, &T::VideoMenuClick, 0},
      {&T::pop_Video, u"N_Video_CopyUserID", u"复制用户ID", 0, &T::VideoMenuClick, 0},
      {&T::pop_Video, u"N_Video_CopyNickName", u"复制用户昵称", 0, &T::VideoMenuClick, 0},
      {&T::pop_Video, u"N_Video_Seal", u"盖章", 0, &T::VideoMenuClick, 0},
      {&T::pop_Video, u"N_VideoLine1", u"-", 0, nullptr, 0},
      {&T::pop_Video, u"N_Video_SetMicType_Mng", u"设为管理麦", 0, &T::VideoMenuClick, 1},
      {&T::pop_Video, u"N_Video_SetMicType_Free", u"设为自由麦", 0, &T::VideoMenuClick, 0},
      {&T::pop_Video, u"N_Video_SetTime", u"设置麦序时长", 0, &T::VideoMenuClick, 0},
      {&T::pop_Video, u"N_VideoLine2", u"-", 0, nullptr, 0},
      {&T::pop_Video, u"N_Video_CancelMic", u"收麦", 0, &T::VideoMenuClick, 0},
      {&T::pop_Video, u"N_Video_Replace", u"夺麦", 0, &T::VideoMenuClick, 0},
      // The microphone button's menu.
      {&T::pop_Mic, u"N_Mic_Pub1", u"公麦排麦", 0, &T::MicMenuClick, 2},
      {&T::pop_Mic, u"N_Mic_PAll", u"私麦(所有人可连接)", 0, &T::MicMenuClick, 4},
      {&T::pop_Mic, u"N_Mic_PVip", u"私麦(VIP可连接)", 0, &T::MicMenuClick, 5},
      {&T::pop_Mic, u"N_Mic_PFriend", u"私麦(需验证)", 0, &T::MicMenuClick, 6},
      // The managers' menu.
      {&T::pop_Mng, u"N_Mng_SetMng", u"设置管理员", 0, &T::MngMenuClick, 0},
      {&T::pop_Mng, u"N_Mng_RoomSetAdv", u"房间管理", 0, &T::MngMenuClick, 0},
      {&T::pop_Mng, u"N_Mng_RoomSetBase", u"房间设置 ", 0, &T::MngMenuClick, 0},
      {&T::pop_Mng, u"N_Mng_Message", u"临时公告", kHidden, &T::MngMenuClick, 0},
      {&T::pop_Mng, u"N_system_Message", u"系统广播", 0, &T::MngMenuClick, 0},
      {&T::pop_Mng, u"N_Mng_Pay", u"领工资", 0, &T::MngMenuClick, 0},
      {&T::pop_Mng, u"N_Mng_TimerMessage", u"房间定时广播", 0, &T::MngMenuClick, 0},
      {&T::pop_Mng, u"N_Mng_FindRoom", u"查看房间路径", 0, &T::MngMenuClick, 0},
      // Audio and video.
      {&T::pop_AvSet, u"N_RecAudio_Enable", u"允许录音", kChecked, &T::AvSetClick, 40},
      {&T::pop_AvSet, u"N_RecVideo_Enable", u"允许录像", kChecked, &T::AvSetClick, 42},
      {&T::pop_AvSet, u"N_SendAudio_Enable", u"打开麦克风", kChecked, &T::AvSetClick, 0},
      {&T::pop_AvSet, u"N_SendVideo_Enable", u"发送本地视频", kChecked, &T::AvSetClick, 0},
      {&T::pop_AvSet, u"N_AvSet", u"音视频设置...", 0, &T::AvSetClick, 0},
      // Clearing the views.
      {&T::pop_Clear, u"N_Clear_PubView", u"清公屏", 0, &T::ClearClick, 0},
      {&T::pop_Clear, u"N_Clear_PrivateView", u"清私屏", 0, &T::ClearClick, 0},
      {&T::pop_Clear, u"N_Clear_All", u"全部清除", 0, &T::ClearClick, 0},
      // The display filters.
      {&T::pop_UserSet, u"N_UserSet_DisablePrivateChat", u"屏蔽私聊", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisablePubChat", u"屏蔽公聊", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableRoomBroadcast", u"不显示房间广播 ", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableRoomBackImage", u"屏蔽房间背景", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableInOutMessage", u"屏蔽进出消息", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableGive", u"屏蔽道具", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableGuest", u"屏蔽游客", kChecked, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableMicControl", u"拒绝抱麦", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableFireWork", u"屏蔽烟花", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableAni", u"屏蔽动画", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_ViewPrivateChat", u"查悄悄", kChecked, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableSound", u"屏蔽其它声音(喇叭和礼物)", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableGiveLuck", u"屏蔽幸运礼物中奖提示", 0, &T::UserSetClick, 0},
      {&T::pop_UserSet, u"N_UserSet_DisableGuess", u"屏蔽猜拳游戏提示", 0, &T::UserSetClick, 0},
      // Room information.
      {&T::pop_RoomInfo, u"N_RoomInfo", u"房间名称:%s 房间号:%d", 0, &T::RoomInfoClick, 0},
      {&T::pop_RoomInfo, u"N_RoomName", u"房间名称:%s -->点击复制", 0, &T::RoomInfoClick, 0},
      {&T::pop_RoomInfo, u"N_RoomID", u"房间号码:%d -->点击复制", 0, &T::RoomInfoClick, 0},
      // Flower greetings.
      {&T::pop_Flower, u"N_Flower1", u"好听", 0, &T::FlowerClick, 1},
      {&T::pop_Flower, u"N_Flower2", u"亲嘴", 0, &T::FlowerClick, 2},
      {&T::pop_Flower, u"N_Flower3", u"加油", 0, &T::FlowerClick, 3},
      {&T::pop_Flower, u"N_Flower4", u"冒泡", 0, &T::FlowerClick, 4},
      {&T::pop_Flower, u"N_Flower5", u"很棒", 0, &T::FlowerClick, 5},
      {&T::pop_Flower, u"N_Flower6", u"啪啪", 0, &T::FlowerClick, 6},
      {&T::pop_Flower, u"N_Flower7", u"撒花", 0, &T::FlowerClick, 7},
      {&T::pop_Flower, u"N_Flower8", u"很牛", 0, &T::FlowerClick, 8},
      {&T::pop_Flower, u"N_Flower9", u"美女", 0, &T::FlowerClick, 9},
      {&T::pop_Flower, u"N_Flower10", u"再来", 0, &T::FlowerClick, 10},
  };
  for (const Row& r : kRows) {
    auto item = std::make_unique<plat::MenuItem>();
    item->Name = r.Name;
    item->Caption = r.Caption;
    item->Checked = (r.Flags & kChecked) != 0;
    item->Visible = (r.Flags & kHidden) == 0;
    item->Tag = r.Tag;
    // A row without a handler is a separator or N_AddToMicList, whose entries get their own
    // handler in SetMicOrderMenu. The member pointer is copied into the closure together with this
    // object.
    if (r.Click) item->OnClick = [this, click = r.Click](plat::MenuItem* Sender) { (this->*click)(Sender); };
    (this->*r.Menu).Items().Add(std::move(item));
  }
  plat::PopupMenu* all[] = {&pop_User, &pop_UserSet, &pop_AvSet, &pop_Clear,    &Pop_FastReply, &pop_Mng,
                            &pop_Mic,  &pop_Video,   &pop_RoomInfo, &pop_Flower, &pop_Colorbar};
  // Captions must stay exactly as set: FastReplyClick puts one into the chat line and
  // UserMenuClick reads the state of N_Hide_ED from its caption.
  for (plat::PopupMenu* m : all) m->AutoHotkeys = false;
  // The preparations hang on OnPopup, so the items are set from the state at opening time and not
  // from when the menus were built.
  pop_User.OnPopup = [this](plat::PopupMenu*) { pop_UserPopup(); };
  pop_Video.OnPopup = [this](plat::PopupMenu*) { pop_VideoPopup(); };
  pop_Mng.OnPopup = [this](plat::PopupMenu*) { pop_MngPopup(); };
  pop_Colorbar.OnPopup = [this](plat::PopupMenu*) {
    // The receiver is fixed when the menu opens; ColorBarClick sends to this user even if the
    // selection changes before the click.
    FColorBarUser = FSession.SelUserID;
    pop_MngPopup();
  };
  pop_UserSet.OnPopup = [this](plat::PopupMenu*) { pop_UserSetPopup(); };
  pop_RoomInfo.OnPopup = [this](plat::PopupMenu*) { pop_RoomInfoPopup(); };
  // Ten of them take the owner-drawn look; the colour bars keep the plain one.
  for (plat::PopupMenu* m : {&pop_User, &pop_UserSet, &pop_AvSet, &pop_Clear, &Pop_FastReply, &pop_Mng, &pop_Mic,
                             &pop_Video, &pop_RoomInfo, &pop_Flower})
    V2Menu().SetPopMenu(*m, false);
  return true;
}

// For names that must exist: a misspelt one throws std::logic_error at its first use instead of
// handing out a null pointer.
plat::MenuItem& Tdm::Item(const char16_t* Name) {
  plat::MenuItem* item = FindItem(Name);
  if (!item) throw std::logic_error("dm: no menu item " + plat::ToUtf8(Name));
  return *item;
}

// Goes through the menus in this fixed order and asks each top-level item's Find; the first match
// wins, so names must be unique across all the menus. Gives null when nothing matches.
plat::MenuItem* Tdm::FindItem(const UnicodeString& Name) {
  for (plat::PopupMenu* m : {&pop_User, &pop_UserSet, &pop_AvSet, &pop_Clear, &Pop_FastReply, &pop_Mng, &pop_Mic,
                             &pop_Video, &pop_RoomInfo, &pop_Flower, &pop_Colorbar}) {
    for (int i = 0; i < m->Items().Count(); ++i)
      if (plat::MenuItem* f = m->Items().Items(i)->Find(Name)) return f;
  }
  return nullptr;
}

// ---- What the handlers work with -------------------------------------------

TRoom3NetMng* Tdm::Net() const { return FRoom ? &FRoom->RoomNet() : nullptr; }
// Null without a room, like Net. Both depend on FRoom alone, so when one of them is there the
// other is too, and handlers rely on that after checking only one.
TUserMng* Tdm::Users() const { return FRoom ? &FRoom->Tables().Users : nullptr; }
// Asks for the user's right in the room as a whole, while MngRight asks for a right over one
// particular user. Without a room both answer false.
bool Tdm::RoomRight(Cardinal Right) const { return FRoom && FRoom->Tables().RoomCmds.CanDo(Right); }
bool Tdm::MngRight(Cardinal Target, Cardinal Right) const {
  return FRoom && FRoom->Tables().MngCmds.CanDo(Target, Right);
}

// Without a room window the text goes to the log, so callers can give a hint without checking for
// a room first.
void Tdm::Hint(const UnicodeString& Text) {
  if (FRoomForm) FRoomForm->AddHint(Text);
  else plat::LogLine("dm: hint without a room: " + plat::ToUtf8(Text));
}

// Room commands with a code are sent from here. Without a room the command is logged and dropped;
// it is not kept for the next room.
void Tdm::RoomCmd(Byte Code, Cardinal Target, Cardinal Arg1, Cardinal Arg2) {
  TRoom3NetMng* net = Net();
  if (!net) {
    plat::LogLine("dm: room command " + std::to_string(Code) + " without a room: not sent");
    return;
  }
  net->SendRoomCmd(Code, Target, Arg1, Arg2);
}

// ---- Binding to the room ---------------------------------------------------

void Tdm::SetRoomForm(IRoomInterface* Room) {
  FRoomForm = Room;
  // A null room, or one that is not a TfrmRoomForm, leaves FRoom null: commands and rights are
  // then off, while hints and view calls still go through FRoomForm. FRoom must be set before the
  // preparations below, which read it.
  FRoom = dynamic_cast<TfrmRoomForm*>(Room);
  FRoomCalls.Note("SetRoomForm");
  RegisterOpeners();
  RebuildFastReply();
  pop_UserPopup();
  // The bars are added once; without the check each room entry would append the whole set again.
  if (pop_Colorbar.Items().Count() == 0) FillColorBars();
  // Here the session's flags win over the check marks, the opposite direction of SaveUserSetFlags.
  for (const TUserSetFlag& f : UserSetFlags()) f.Item->Checked = *f.Flag;
}

// The closures keep this object and its menus, so each name registered here must also be in
// UnregisterOpeners, or the table would keep calling into a destroyed Tdm.
void Tdm::RegisterOpeners() {
  TRoomOpenerTable& t = TRoomOpenerTable::Instance();
  // The captured reference stands for the menu member itself, not for the parameter, so it stays
  // valid after this function returns.
  auto popup = [](plat::PopupMenu& m) {
    return [&m](const TRoomOpenArgs& a) {
      m.Popup(a.X, a.Y);
      return true;
    };
  };
  t.Register(RoomOpeners::kPopFlower, popup(pop_Flower));
  t.Register(RoomOpeners::kPopFastReply, popup(Pop_FastReply));
  t.Register(RoomOpeners::kPopUserSet, popup(pop_UserSet));
  // Goes straight to the handler with the item that is hidden in the menu; MngMenuClick exempts it
  // from the visibility check and tests the rights itself.
  t.Register(RoomOpeners::kRoomMessage, [this](const TRoomOpenArgs&) {
    MngMenuClick(&Item(u"N_Mng_Message"));
    return true;
  });
  t.Register(RoomOpeners::kOpenRoomMessage, [this](const TRoomOpenArgs& a) {
    OpenRoomMessage(a.Text, a.Title);
    return true;
  });
}

void Tdm::UnregisterOpeners() {
  TRoomOpenerTable& t = TRoomOpenerTable::Instance();
  for (const char* n : {RoomOpeners::kPopFlower, RoomOpeners::kPopFastReply, RoomOpeners::kPopUserSet,
                        RoomOpeners::kRoomMessage, RoomOpeners::kOpenRoomMessage})
    t.Unregister(n);
}

// Pairs each saved filter with its session flag, for copying either way. N_UserSet_DisableGuest
// has no flag and is left out. The size must match the rows: with fewer rows the spare pairs would
// hold null pointers, which the loops dereference.
std::array<Tdm::TUserSetFlag, 13> Tdm::UserSetFlags() {
  return {{
      {&N_UserSet_DisablePrivateChat, &FSession.DisablePrivateChat},
      {&N_UserSet_DisablePubChat, &FSession.DisablePubChat},
      {&N_UserSet_DisableRoomBroadcast, &FSession.DisableRoomBroadcast},
      {&N_UserSet_DisableRoomBackImage, &FSession.DisableRoomBackImage},
      {&N_UserSet_DisableInOutMessage, &FSession.DisableInOutMessage},
      {&N_UserSet_DisableGive, &FSession.DisableGive},
      {&N_UserSet_DisableMicControl, &FSession.DisableMicControl},
      {&N_UserSet_DisableFireWork, &FSession.DisableFireWork},
      {&N_UserSet_DisableAni, &FSession.DisableAni},
      {&N_UserSet_ViewPrivateChat, &FSession.ViewPrivateChat},
      {&N_UserSet_DisableSound, &FSession.DisableSound},
      {&N_UserSet_DisableGiveLuck, &FSession.DisableGiveLuck},
      {&N_UserSet_DisableGuess, &FSession.DisableGuess},
  }};
}

// Copies the check marks into the session's flags. It must not run between a change of the flags
// and the refresh of the marks, or the old marks would overwrite the new flags.
void Tdm::SaveUserSetFlags() {
  for (const TUserSetFlag& f : UserSetFlags()) *f.Flag = f.Item->Checked;
}

// Sends 31 to refuse being put on a microphone and 30 to allow it. A check mark without right 26
// counts as off, so 30 goes out even though the item is checked.
void Tdm::SendMicControlState() {
  FRoomCalls.Note("SendMicControlState");
  RoomCmd(N_UserSet_DisableMicControl.Checked && RoomRight(26) ? 31 : 30, FSession.UserID);
}

void Tdm::N_Mic_PutDownClick() { RoomCmd(3, FSession.UserID); }

// Rebuilds the submenu for queueing the selected user at a given place. Each entry's Tag is a
// place: with users 9001 and 9002 waiting, the top entry gets -1, 9001 gets 0 and 9002 gets 1.
// Users past kMicOrderMax get no entry.
void Tdm::SetMicOrderMenu(const std::vector<Cardinal>& Order) {
  const std::size_t n = std::min(Order.size(), kMicOrderMax);
  std::string ids;
  for (std::size_t i = 0; i < n; ++i) ids += (ids.empty() ? "" : ",") + std::to_string(Order[i]);
  FRoomCalls.Note("SetMicOrderMenu " + std::to_string(n) + " " + ids);
  plat::MenuItem& list = Item(u"N_AddToMicList");
  // The old entries go first, as their places and names belong to the previous queue.
  list.Clear();
  auto add = [&](const UnicodeString& caption, std::int64_t position) {
    plat::MenuItem* it = list.Add(caption, [this](plat::MenuItem* s) { MicOrderClick(s); });
    it->Tag = position;
  };
  add(u"置顶", -1);
  // Without a room the names are empty and the entries show just the number in brackets.
  TUserMng* users = Users();
  for (std::size_t i = 0; i < n; ++i)
    add(Format(u"%s(%d)", users ? users->GetNickName(Order[i]) : UnicodeString(), Order[i]),
        static_cast<std::int64_t>(i));
  // The entries are new, so the menu is styled again; otherwise they would miss the look
  // BuildMenus gave the rest.
  V2Menu().SetPopMenu(pop_User, false);
}

// Hands the bytes on to the SetMngPack hook as they came; with no hook set, the pack is merely
// noted.
void Tdm::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  FRoomCalls.Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
  if (const auto& pass = DmWindows().SetMngPack) pass(Cmd, Data, Len);
}

void Tdm::OpenRoomMessage(const UnicodeString& Text, const UnicodeString& Title) {
  const auto& show = DmWindows().ShowRoomMessage;
  if (!show) {
    plat::LogLine("dm: no room announcement window yet for \"" + plat::ToUtf8(Title) + "\"");
    return;
  }
  // The last argument is true for a user without right 12. The menu's way to the same window
  // passes false, as it has already tested that right.
  show(FRoomForm, Title, Text, !RoomRight(12));
}

// ---- The user menu ---------------------------------------------------------

void Tdm::pop_UserPopup() {
  // The user and the queue place are copied here; the click handlers work with these copies, so a
  // selection that moves while the menu is open does not redirect the command.
  FMenuUser = FSession.SelUserID;
  FMenuOrderIndex = FSession.SelMicOrderIndex;
  PrepareUser(FMenuUser);
}

// Sets the user menu's items for Sel from both users' records and the rights. The steps build on
// each other and a later one may override an earlier one, so their order matters. StillValid runs
// it again at the click.
void Tdm::PrepareUser(Cardinal Sel) {
  // Hidden before the early return below, so the address item cannot stay visible from an earlier
  // user; the other items keep their last state when a record is missing.
  Item(u"N_GetUserIPAddr").Visible = false;
  TUserMng* users = Users();
  TRoomUserInfo me, rec;
  if (!users || !users->GetUser(FSession.UserID, me) || !users->GetUser(Sel, rec)) return;
  const bool self = Sel == FSession.UserID;
  auto show = [&](const char16_t* n, bool v) { Item(n).Visible = v; };
  auto enable = [&](const char16_t* n, bool v) { Item(n).Enabled = v; };
  // 2, 3.
  Item(u"N_UserInfo").Caption = self ? UnicodeString(u"修改我的资料") : Format(u"%s(%d)", users->GetNickName(Sel), Sel);
  // None of these makes sense on oneself. N_TransMoney is not final yet: the last step hides it
  // again for the numbers 8001 to 8003.
  show(u"N_Seal", !self);
  show(u"N_TransMoney", !self);
  show(u"N_NoChat_", !self);
  show(u"N_NoChat", !self);
  if (!self) {
    const bool ignored = std::find(FSession.IgnoreList.begin(), FSession.IgnoreList.end(), Sel) != FSession.IgnoreList.end();
    Item(u"N_NoChat").Caption = ignored ? u"允许和我聊天" : u"禁止和我聊天";
  }
  // 4, 5.
  show(u"N_Hide_ED", self && RoomRight(15));
  // The caption doubles as state: UserMenuClick reads it to choose between the two commands.
  Item(u"N_Hide_ED").Caption = me.Mystery ? u"显身" : u"隐身";
  show(u"N_ClearSeal", rec.SealID != 0);
  // Kept for N_ClearSeal, which sends both numbers: who clears and whose seal is cleared.
  SealActorID = FSession.UserID;
  SealTargetID = Sel;
  // 6.
  const char16_t* pubs[] = {u"N_AddToMic_Pub1", u"N_AddToMic_Pub2", u"N_AddToMic_Pub3"};
  // For oneself the room rights 10 and 11 decide; for somebody else it is right 5 over that user.
  // Making a fixed manager needs the room-wide right 5 and a target whose MngType and UserType are
  // both not 2.
  if (self) {
    for (auto* n : pubs) show(n, RoomRight(10));
    show(u"N_Mic_Cancel", RoomRight(10));
    show(u"N_PutToPMic", RoomRight(11));
    show(u"N_User_SetFixedMng", false);
    show(u"N_ReqChat", false);
  } else {
    const bool r5 = MngRight(Sel, 5);
    for (auto* n : pubs) show(n, r5);
    show(u"N_PutToPMic", r5);
    show(u"N_Mic_Cancel", r5);
    show(u"N_ReqChat", r5);
    show(u"N_User_SetFixedMng", RoomRight(5) && rec.MngType != 2 && rec.UserType != 2);
  }
  // 7.
  const bool pub = Item(u"N_AddToMic_Pub1").Visible;
  // N_AddToMic_Pub1 speaks for its group: when it is hidden, the enabled states below do not
  // matter and are left alone.
  show(u"N_Mic_Replace", pub);
  show(u"N_AddToMic_First", pub);
  show(u"N_AddToMicList", pub);
  if (pub) {
    const Byte m = rec.MicState;
    // MicState decides what is possible now. At 0 the items that put the user on a microphone or
    // into the queue work; at 1 the three public ones and N_ReqChat remain, plus N_Mic_Cancel; at
    // 3 just N_Mic_Replace and N_Mic_Cancel are enabled.
    for (auto* n : pubs) enable(n, m < 2);
    enable(u"N_ReqChat", m < 2);
    enable(u"N_PutToPMic", m == 0);
    enable(u"N_AddToMic_First", m == 0);
    enable(u"N_AddToMicList", m == 0);
    enable(u"N_Mic_Replace", m >= 2 && m <= 4);
    enable(u"N_Mic_Cancel", m >= 1 && m <= 7);
  }
  // 8.
  const bool manageable = rec.UserType != 2;
  // A target of UserType 2 loses this whole group whatever rights the user has; for others each
  // item asks for its own right over the target.
  show(u"N_Drop", manageable && MngRight(Sel, 1));
  show(u"N_Drop_No", manageable && MngRight(Sel, 3));
  show(u"N_Drop_Computer", manageable && MngRight(Sel, 2));
  show(u"N_AddToBlankList", manageable && MngRight(Sel, 4));
  show(u"N_Chat_ED", manageable && MngRight(Sel, 9));
  show(u"N_TempMng_ED", manageable && MngRight(Sel, 8));
  show(u"N_GetUserIPAddr", manageable && MngRight(Sel, 13));
  Item(u"N_Chat_ED").Caption = rec.Muted ? u"允许发言" : u"禁止发言";
  // MngType 1 turns the item into its opposite, as the caption shows, and 2 switches it off
  // because the temporary rank does not apply to a fixed manager.
  enable(u"N_TempMng_ED", !self && rec.MngType != 2);
  Item(u"N_TempMng_ED").Caption = rec.MngType == 1 ? u"取消临时管理" : u"设为临时管理";
  // 9.
  show(u"N_OpenPVideo", !self && rec.MicState >= 5 && rec.MicState <= 7 && rec.UserType != 2);
  // 10.
  if (rec.Mystery) {
    // Must come after the microphone steps, since it takes back what they allowed. N_PutToPMic is
    // not touched here; its click answers with a hint for a hidden user.
    for (auto* n : pubs) enable(n, false);
    enable(u"N_AddToMic_First", false);
    show(u"N_AddToMicList", false);
    show(u"N_Mic_Replace", false);
    show(u"N_Mic_Cancel", false);
    show(u"N_ReqChat", false);
  }
  // 11.
  show(u"N_MicOrderMoveToFirst", FMenuOrderIndex > 0);
  // Places count from 0. With three users waiting, place 0 offers just moving down, 1 offers all
  // three moves, and 2 offers the top and up. A negative place, outside the queue, offers none.
  show(u"N_MicOrderUp", FMenuOrderIndex > 0);
  show(u"N_MicOrderDown", FMenuOrderIndex >= 0 && FMenuOrderIndex < FSession.MicOrderCount - 1);
  // 12.
  if (Sel >= 8001 && Sel <= 8003) show(u"N_TransMoney", false);
}

// Gate for the user and slot menu clicks. A true result also means that Users is not null, and
// with it Net, so handlers may use both without another test. For the user menu it further means
// the remembered user is in the room.
bool Tdm::StillValid(plat::MenuItem* Sender, bool Video) {
  const Cardinal user = Video ? FMenuMicUser : FMenuUser;
  TUserMng* users = Users();
  // The remaining slot items concern the slot itself, such as its type or time, and work on an
  // empty one, so they do not need a user in the room.
  const bool needsUser = !Video || Sender->Name == u"N_Video_UserInfo" || Sender->Name == u"N_Video_CopyUserID" ||
                         Sender->Name == u"N_Video_CopyNickName" || Sender->Name == u"N_Video_Seal" ||
                         Sender->Name == u"N_Video_CancelMic";
  if (!users || (needsUser && !users->HasUser(user))) {
    plat::LogLine("dm: " + Name8(Sender) + " for user " + std::to_string(user) + ", who is no longer in the room: nothing done");
    return false;
  }
  // The item as the menu would show it now, for the same user.
  if (Video) PrepareVideo(user, FMenuMic);
  else PrepareUser(user);
  // Entries of the queue submenu are built without a visibility rule of their own; the preparation
  // sets the state of their parent, so that is what gets tested.
  const plat::MenuItem* shown = Sender;
  if (Sender->Parent() && Sender->Parent()->Name == u"N_AddToMicList") shown = Sender->Parent();
  if (!shown->Visible || !shown->Enabled) {
    plat::LogLine("dm: " + Name8(Sender) + " for user " + std::to_string(user) + " no longer allowed: nothing done");
    return false;
  }
  return true;
}

// Finds the action by the item's name. Sender's caption, visibility and enabled state were
// refreshed by StillValid, but rec is read afresh because the preparation keeps its own copy.
void Tdm::UserMenuClick(plat::MenuItem* Sender) {
  if (!StillValid(Sender, false)) return;
  const Cardinal sel = FMenuUser;
  const Cardinal own = FSession.UserID;
  TUserMng& users = *Users();
  TRoomUserInfo rec;
  users.GetUser(sel, rec);
  TRoom3NetMng* net = Net();
  const UnicodeString& n = Sender->Name;
  if (n == u"N_UserInfo") {
    // The own profile is opened through the hall, while another user's data is requested from the
    // server.
    if (sel == own) {
      if (HallIntf) HallIntf->GetMyUserInfo();
      else plat::LogLine("dm: no hall to show the own profile");
    } else {
      net->SendGetUserInfo(sel);
    }
  } else if (n == u"N_Hide_ED") {
    // A caption offering to reappear means the user is hidden now, so code 1 goes out; otherwise
    // 0.
    RoomCmd(Sender->Caption == u"显身" ? 1 : 0, 0);
  } else if (n == u"N_ClearSeal") {
    net->SendClearSeal(SealActorID, SealTargetID);
  } else if (n == u"N_OpenPVideo") {
    net->SendOpenPVideo(sel);
  } else if (n == u"N_AddToMic_Pub1" || n == u"N_AddToMic_Pub2" || n == u"N_AddToMic_Pub3") {
    // The tags 0, 1 and 2 give the codes 18, 19 and 20 for the three public microphones. A target
    // who refuses to be put on one gets no command, just a hint for the sender.
    if (rec.RefuseMic) Hint(u"对方禁止抱麦");
    else RoomCmd(static_cast<Byte>(18 + Sender->Tag), sel);
  } else if (n == u"N_PutToPMic") {
    if (rec.Mystery) Hint(u"不能对隐身用户操作！");
    else if (rec.RefuseMic) Hint(u"对方禁止抱麦！");
    else RoomCmd(46, sel);
  } else if (n == u"N_AddToMic_First") {
    // Same command as in MicOrderClick, with place 0 given outright.
    if (rec.RefuseMic) Hint(u"对方禁止抱麦");
    else RoomCmd(26, sel, 0);
  } else if (n == u"N_ReqChat") {
    // The menu looked at the target's state; this looks at the user's own, which must also be
    // below 2 for a video chat request.
    TRoomUserInfo me;
    users.GetUser(own, me);
    if (me.MicState < 2) RoomCmd(22, sel);
    else Hint(u"请您在下麦之后再请求视频对聊！");
  } else if (n == u"N_MicOrderMoveToFirst" || n == u"N_MicOrderUp" || n == u"N_MicOrderDown") {
    // Tag is the command itself, 27 to 29, and the queue place goes along as its argument. The
    // items show only for places from 0 up, so the conversion does not meet a negative number.
    RoomCmd(static_cast<Byte>(Sender->Tag), sel, static_cast<Cardinal>(FMenuOrderIndex));
  } else if (n == u"N_Mic_Replace") {
    // Shown for managers; it does nothing.
  } else if (n == u"N_Mic_Cancel") {
    if (rec.MicState >= 1 && rec.MicState <= 7) RoomCmd(24, sel);
  } else if (n == u"N_Drop" || n == u"N_Drop_No" || n == u"N_Drop_Computer" || n == u"N_AddToBlankList" ||
             n == u"N_User_SetFixedMng") {
    // The codes come from the table: 8, 9, 11, 14 and 16 in the order of the names tested above.
    RoomCmd(static_cast<Byte>(Sender->Tag), sel);
  } else if (n == u"N_Chat_ED") {
    // 33 forbids speaking and 32 allows it again, chosen by the record and not by the caption.
    RoomCmd(rec.Muted == 0 ? 33 : 32, sel);
  } else if (n == u"N_TempMng_ED") {
    // 12 grants the temporary rank and 13 takes it back; any other MngType sends nothing.
    if (rec.MngType == 0) RoomCmd(12, sel);
    else if (rec.MngType == 1) RoomCmd(13, sel);
  } else if (n == u"N_GetUserIPAddr") {
    net->SendGetUserIP(sel);
  } else if (n == u"N_Seal") {
    if (const auto& h = DmWindows().ShowSeal) h(sel);
    else plat::LogLine("dm: no seal window yet");
  } else if (n == u"N_CopyNickName") {
    plat::SetClipboardText(users.GetNickName(sel));
  } else if (n == u"N_CopyUserID") {
    plat::SetClipboardText(Dec(sel));
  } else if (n == u"N_ViewUserInfo") {
    net->SendGetUserInfo(sel);
  } else if (n == u"N_TransMoney") {
    if (const auto& h = DmWindows().ShowTransMoney) h(sel);
    else plat::LogLine("dm: no money-transfer window yet");
  } else if (n == u"N_NoChat") {
    // Each click flips the user's place in the ignore list. No command is sent; the caption
    // follows at the next preparation.
    auto& list = FSession.IgnoreList;
    const auto it = std::find(list.begin(), list.end(), sel);
    if (it == list.end()) list.push_back(sel);
    else list.erase(it);
  }
}

// Queues the remembered user at the place in Tag. The top entry's -1 passes through a signed
// 32-bit value and goes out as 4294967295; the other entries send their index as it is.
void Tdm::MicOrderClick(plat::MenuItem* Sender) {
  if (!StillValid(Sender, false)) return;
  TRoomUserInfo rec;
  Users()->GetUser(FMenuUser, rec);
  if (rec.RefuseMic) Hint(u"对方禁止抱麦");
  else RoomCmd(26, FMenuUser, static_cast<Cardinal>(static_cast<std::int32_t>(Sender->Tag)));
}

// ---- The video-slot menu ---------------------------------------------------

void Tdm::pop_VideoPopup() {
  // The slot's whole record is copied along with the user, so the handler knows the slot, its type
  // and its time even if the session's selection moves on.
  FMenuMicUser = FSession.SelUserID;
  FMenuMic = FSession.SelMic;
  PrepareVideo(FMenuMicUser, FMenuMic);
}

// Mic holds the slot number at byte 0, the user's number from byte 1, a managed flag at byte 5 and
// the time limit in milliseconds from byte 6.
void Tdm::PrepareVideo(Cardinal Sel, const std::array<Byte, 14>& Mic) {
  const Cardinal entryUser = dbconfig::GetU32(Mic, 1);
  const bool managed = Mic[5] != 0;
  // An entry with user number 0 is an empty slot, so there is nobody to show, copy or seal.
  for (const char16_t* n : {u"N_Video_UserInfo", u"N_Video_CopyUserID", u"N_Video_CopyNickName", u"N_Video_Seal"})
    Item(n).Visible = entryUser > 0;
  const bool r4 = RoomRight(4);
  for (const char16_t* n : {u"N_Video_SetMicType_Mng", u"N_Video_SetMicType_Free", u"N_Video_SetTime"})
    Item(n).Visible = r4;
  // The type the slot already has is greyed out, so just the change to the other one can be
  // chosen.
  Item(u"N_Video_SetMicType_Mng").Enabled = !managed;
  Item(u"N_Video_SetMicType_Free").Enabled = managed;
  // For one's own slot, leaving needs room right 10 and replacing makes no sense; for another
  // user's slot right 5 over that user decides both.
  if (Sel == FSession.UserID) {
    Item(u"N_Video_CancelMic").Visible = RoomRight(10);
    Item(u"N_Video_Replace").Visible = false;
  } else {
    const bool r5 = MngRight(Sel, 5);
    Item(u"N_Video_CancelMic").Visible = r5;
    Item(u"N_Video_Replace").Visible = r5;
  }
}

// Turns typed text into minutes. Blanks around the number and a leading sign are accepted; empty
// text, a lone "+", "12a", "-5" and a value above kMicMinutesMax all give kMicMinutesDefault.
Integer Tdm::MicMinutes(const UnicodeString& Text) {
  std::string t = plat::ToUtf8(Text);
  const auto a = t.find_first_not_of(" \t");
  const auto b = t.find_last_not_of(" \t");
  t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  // The limit of 12 characters keeps std::stoll inside its range, so it cannot throw for overflow;
  // the loop below makes sure it sees digits.
  if (i >= t.size() || t.size() > 12) return kMicMinutesDefault;
  for (std::size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return kMicMinutesDefault;
  const long long v = std::stoll(t);
  return v >= 0 && v <= kMicMinutesMax ? static_cast<Integer>(v) : kMicMinutesDefault;
}

// Works on the record copied at opening time. The first check covers the items in general;
// N_Video_SetTime repeats it because its input box lets time pass.
void Tdm::VideoMenuClick(plat::MenuItem* Sender) {
  if (!StillValid(Sender, true)) return;
  const Cardinal sel = FMenuMicUser;
  const Byte slot = FMenuMic[0];
  const Byte managed = FMenuMic[5];
  const Cardinal time = dbconfig::GetU32(FMenuMic, 6);
  TRoom3NetMng* net = Net();
  const UnicodeString& n = Sender->Name;
  if (n == u"N_Video_UserInfo") {
    if (sel == FSession.UserID) {
      if (HallIntf) HallIntf->GetMyUserInfo();
      else plat::LogLine("dm: no hall to show the own profile");
    } else {
      net->SendGetUserInfo(sel);
    }
  } else if (n == u"N_Video_CopyUserID") {
    plat::SetClipboardText(Dec(sel));
  } else if (n == u"N_Video_CopyNickName") {
    plat::SetClipboardText(Users()->GetNickName(sel));
  } else if (n == u"N_Video_Seal") {
    if (const auto& h = DmWindows().ShowSeal) h(sel);
    else plat::LogLine("dm: no seal window yet");
  } else if (n == u"N_Video_SetMicType_Mng" || n == u"N_Video_SetMicType_Free") {
    // Tag is the new type, 1 for managed and 0 for free; the time limit is sent back unchanged, as
    // the command carries both.
    net->SendSetMicType(slot, static_cast<Byte>(Sender->Tag), time);
  } else if (n == u"N_Video_SetTime") {
    if (!RoomRight(4)) return;
    // Managed slots have no time limit to set, so the box is not even opened.
    if (managed) {
      Hint(u"该麦为管理麦，只有管理员可上，不允许设置麦时");
      return;
    }
    // The record counts milliseconds and the box minutes: 900000 shows as 15, while a rest is
    // dropped, so 90000 shows as 1.
    UnicodeString text = Dec(time / 60000);
    if (!FSession.InputText(u"麦时", u"非管理麦时(分钟):", text)) return;
    // The slot may have changed hands while the box was up.
    if (!StillValid(Sender, true)) return;
    // Back to milliseconds, 15 becoming 900000. The slot's type goes along unchanged.
    net->SendSetMicType(slot, managed, static_cast<Cardinal>(MicMinutes(text)) * 60000u);
  } else if (n == u"N_Video_CancelMic") {
    // Narrower than the user menu's 1 to 7: from here a user with MicState 5 to 7 is not taken
    // off.
    TRoomUserInfo rec;
    if (Users()->GetUser(sel, rec) && rec.MicState >= 1 && rec.MicState <= 4) RoomCmd(24, sel);
  } else if (n == u"N_Video_Replace") {
    // Slots 0 to 2 give the codes 18 to 20, the same as for the public microphone items, but with
    // the user as target: they take the slot themselves.
    if (slot <= 2) RoomCmd(static_cast<Byte>(18 + slot), FSession.UserID);
  }
}

// ---- Microphone, managers, audio and video, views --------------------------

void Tdm::MicMenuClick(plat::MenuItem* Sender) {
  // Tag is the command. Queueing for the public microphone, 2, needs no right here; the private
  // kinds, 4 to 6, need right 11.
  if (Sender->Tag == 2) {
    RoomCmd(2, FSession.UserID);
  } else if (RoomRight(11)) {
    RoomCmd(static_cast<Byte>(Sender->Tag), FSession.UserID);
  } else {
    Hint(u"您没有上私麦权限！请升级");
  }
}

// Also run for the colour bar menu and again by MngMenuClick, so it must depend on the present
// state alone. Without an own record the items bound to role or pay are hidden.
void Tdm::pop_MngPopup() {
  Item(u"N_Mng_SetMng").Enabled = RoomRight(5);
  Item(u"N_Mng_RoomSetAdv").Enabled = RoomRight(5);
  Item(u"N_Mng_RoomSetBase").Enabled = RoomRight(4);
  Item(u"N_Mng_Message").Visible = false;
  TRoomUserInfo me;
  const bool known = Users() && Users()->GetUser(FSession.UserID, me);
  Item(u"N_system_Message").Visible = known && me.RoomRole > 17;
  Item(u"N_Mng_Pay").Visible = known && Users()->CanGetPay(FSession.UserID);
  Item(u"N_Mng_TimerMessage").Visible = known && me.RoomRole > 4;
  Item(u"N_Mng_FindRoom").Visible = true;
}

void Tdm::MngMenuClick(plat::MenuItem* Sender) {
  TRoom3NetMng* net = Net();
  if (!net) {
    plat::LogLine("dm: " + Name8(Sender) + " without a room: nothing done");
    return;
  }
  const UnicodeString& n = Sender->Name;
  // The item as the menu would show it now (the announcement item is
  // always hidden: the chat bar's button reaches it with its own checks).
  if (n != u"N_Mng_Message") {
    // Rights may have changed while the menu was open, so the items are set again before Sender is
    // judged.
    pop_MngPopup();
    if (!Sender->Visible || !Sender->Enabled) {
      plat::LogLine("dm: " + Name8(Sender) + " no longer allowed: nothing done");
      return;
    }
  }
  TRoomUserInfo me;
  // Users is there because Net was. Should the own record be missing, me keeps its default values.
  Users()->GetUser(FSession.UserID, me);
  if (n == u"N_Mng_SetMng") {
    if (const auto& h = DmWindows().ShowSetMng) h();
    else plat::LogLine("dm: no manager-list window yet");
    // The list is requested whether or not a window was opened; the menu code does not wait for
    // the answer.
    net->SendGetMngList();
  } else if (n == u"N_Mng_RoomSetAdv") {
    if (!RoomRight(5)) Hint(u"您没有房间设置权限");
    else if (const auto& h = DmWindows().ShowRoomSetAdv) h();
    else plat::LogLine("dm: no advanced room-settings window yet");
  } else if (n == u"N_Mng_RoomSetBase") {
    if (!RoomRight(4)) Hint(u"您没有管理房间的权限");
    else if (const auto& h = DmWindows().ShowRoomSetStd) h();
    else plat::LogLine("dm: no room-settings window yet");
  } else if (n == u"N_Mng_Message") {
    // This item skipped the check above, so the hidden state and right 12 are tested here, each
    // with its own hint.
    if (me.Mystery) Hint(u"隐身状态下禁止发送临时公告");
    else if (!RoomRight(12)) Hint(u"您没有权限发布房间公告，请升级您的身份!");
    else if (const auto& h = DmWindows().ShowRoomMessage) h(FRoomForm, UnicodeString(), UnicodeString(), false);
    else plat::LogLine("dm: no room announcement window yet");
  } else if (n == u"N_system_Message") {
    OpenSystemMessage();
  } else if (n == u"N_Mng_Pay") {
    net->SendGetPayInfo();
  } else if (n == u"N_Mng_TimerMessage") {
    net->SendGetTimerMessages();
  } else if (n == u"N_Mng_FindRoom") {
    net->SendFindRoom();
  }
}

// Cancelling the box ends it silently. A text above the limit is refused as a whole, not cut, and
// the length counts UTF-16 units, so a character outside the basic plane counts as two.
void Tdm::OpenSystemMessage() {
  UnicodeString text;
  if (!FSession.InputMemo(u"系统广播", u"内容(可使用Html代码，全站可见)", text)) return;
  if (text.size() > static_cast<std::size_t>(kSystemMessageMax)) {
    Hint(u"信息过长发送失败！最多可以输入1200个字符");
    return;
  }
  // Net is asked after the box has closed, so if the room went away meanwhile nothing is sent.
  if (TRoom3NetMng* net = Net()) net->SendSystemMessage(Users()->GetNickName(FSession.UserID), text);
}

void Tdm::AvSetClick(plat::MenuItem* Sender) {
  const UnicodeString& n = Sender->Name;
  if (n == u"N_AvSet") {
    if (const auto& h = DmWindows().ShowAvSet) h(FRoomForm);
    else plat::LogLine("dm: no audio/video settings window yet");
    return;
  }
  // The mark is flipped first and the new state is what gets sent. The settings entry returned
  // earlier, as it has no state.
  Sender->Checked = !Sender->Checked;
  if (n == u"N_RecAudio_Enable" || n == u"N_RecVideo_Enable") {
    // Tag is the code for on and the next number the one for off: recording sound sends 40 or 41,
    // recording video 42 or 43.
    RoomCmd(static_cast<Byte>(Sender->Tag + (Sender->Checked ? 0 : 1)), FSession.UserID);
  } else if (FRoomForm && n == u"N_SendAudio_Enable") {
    FRoomForm->SetSendAudio(Sender->Checked);
  } else if (FRoomForm && n == u"N_SendVideo_Enable") {
    FRoomForm->SetSendVideo(Sender->Checked);
  }
}

// Without a room window there is no view to clear; any item other than the two named ones clears
// them all.
void Tdm::ClearClick(plat::MenuItem* Sender) {
  if (!FRoomForm) return;
  if (Sender->Name == u"N_Clear_PubView") FRoomForm->ClearPubView();
  else if (Sender->Name == u"N_Clear_PrivateView") FRoomForm->ClearPrivateView();
  else FRoomForm->ClearAllView();
}

// ---- Display filters ---------------------------------------------------------

void Tdm::pop_UserSetPopup() {
  // Changed only while the own record is known; before that RoomRight would say no and grey out
  // the item for want of data.
  if (Users() && Users()->HasUser(FSession.UserID)) N_UserSet_DisableMicControl.Enabled = RoomRight(26);
}

void Tdm::UserSetClick(plat::MenuItem* Sender) {
  Sender->Checked = !Sender->Checked;
  if (Sender == &N_UserSet_DisablePrivateChat || Sender == &N_UserSet_DisablePubChat ||
      Sender == &N_UserSet_DisableRoomBackImage || Sender == &N_UserSet_DisableGuest) {
    if (FRoomForm) FRoomForm->SetRoomBackImage(!Sender->Checked);
  } else if (Sender == &N_UserSet_DisableGive) {
    // The queue is emptied only when the filter is switched on; switching it off has nothing to
    // undo.
    if (Sender->Checked) {
      if (const auto& h = DmWindows().ClearGiftShow) h();
      else plat::LogLine("dm: no gift show queue to empty yet");
    }
  } else if (Sender == &N_UserSet_DisableMicControl) {
    // Same codes as SendMicControlState, but taken from the check mark alone.
    RoomCmd(Sender->Checked ? 31 : 30, FSession.UserID);
  } else if (Sender == &N_UserSet_ViewPrivateChat) {
    // 44 switches the viewing of private chat on and 45 off, with no target user.
    RoomCmd(Sender->Checked ? 44 : 45, 0);
  }
  // Comes after the mark was flipped, so the session's flag already has the new state; all paired
  // flags are copied, not just the clicked one.
  SaveUserSetFlags();
}

// ---- Quick replies, colour bars, room information, flowers ------------------

void Tdm::RebuildFastReply() {
  // The menu is built anew each time: the replies of the file, then the user's own, then the edit
  // entry. The clearing keeps a second call from doubling them.
  plat::MenuItem& root = Pop_FastReply.Items();
  root.Clear();
  auto add = [&](const UnicodeString& caption, std::int64_t tag) {
    root.Add(caption, [this](plat::MenuItem* s) { FastReplyClick(s); })->Tag = tag;
  };
  // The program's own replies; the file is optional.
  std::ifstream in(AppFile(FSession.AppPath, kFastReplyFile), std::ios::binary);
  if (in) {
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The UTF-8 byte order mark would otherwise become part of the first reply.
    if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);
    // If repairing changes nothing, the bytes were valid UTF-8; otherwise the whole file is read
    // in the system code page. Plain ASCII passes as UTF-8.
    const bool utf8 = plat::RepairUtf8(all) == all;
    std::size_t at = 0;
    // For "Hi\r\nBye\n" the rounds give "Hi", "Bye" and an empty line at the very end, which stops
    // the loop. Without the last line break, the next start lies past the end and stops it
    // instead.
    while (at <= all.size()) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(at, end - at);
      // The search stops at the line feed, so a Windows line end leaves its carriage return
      // behind.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A blank line ends the list and is not skipped, so anything after it in the file is left
      // out.
      if (Trimmed(line)) break;
      add(utf8 ? plat::FromUtf8(line) : plat::FromAnsi(line), 0);
      at = end + 1;
    }
  }
  for (int i = 0; i < TCommon::kFastReplyCount; ++i) {
    // The user's replies are taken to be filled from the front: the first empty place ends them.
    if (FSession.FastReply[static_cast<std::size_t>(i)].empty()) break;
    add(FSession.FastReply[static_cast<std::size_t>(i)], 0);
  }
  // The -1 tells FastReplyClick to open the editor; real replies have 0.
  add(u"编辑快捷回复...", -1);
  V2Menu().SetPopMenu(Pop_FastReply, false);
}

void Tdm::FastReplyClick(plat::MenuItem* Sender) {
  // After the editor hook returns, the menu is rebuilt to take up changed replies. A normal entry
  // puts its caption into the chat line and does not send it.
  if (Sender->Tag == -1) {
    if (const auto& h = DmWindows().EditFastReply) h();
    else plat::LogLine("dm: no quick-reply editor yet");
    RebuildFastReply();
  } else if (FRoomForm) {
    FRoomForm->InsertChatText(Sender->Caption);
  }
}

// Tag carries the bar's Index, the number ColorBarClick sends, so it does not depend on the place
// in the menu.
void Tdm::FillColorBars() {
  for (const TColroBarItem& bar : FColorBars.Items())
    pop_Colorbar.Items().Add(bar.Text, [this](plat::MenuItem* s) { ColorBarClick(s); })->Tag = bar.Index;
}

void Tdm::ColorBarClick(plat::MenuItem* Sender) {
  TUserMng* users = Users();
  TRoom3NetMng* net = Net();
  if (!users || !net) return;
  // Milliseconds left before the user may send the next bar. At 0 or below a new period starts and
  // the bar goes out; otherwise the hint shows whole seconds, 12500 giving 12.
  const Int64 wait = users->GetColorBarWait(FSession.UserID);
  if (wait <= 0) {
    users->SetColorBarTimeOf(FSession.UserID);
    net->SendColorBar(FColorBarUser, static_cast<Cardinal>(Sender->Tag));
  } else {
    Hint(Format(u"您还需要%d秒才能刷出彩条，请升级到更高级别，可以大大缩短等待的时间哦", u"", wait / 1000));
  }
}

void Tdm::pop_RoomInfoPopup() {
  TShortStr<60> name;
  // Name and number are read from the session's room record at every opening, so the captions
  // follow a change of room.
  name.Read(FSession.CurRoom, kRoomNameAt);
  const UnicodeString room = plat::FromUtf8(name.view());
  const Cardinal id = dbconfig::GetU32(FSession.CurRoom, 0);
  Item(u"N_RoomInfo").Caption = Format(u"房间名称:%s 房间号:%d", room, id);
  Item(u"N_RoomName").Caption = Format(u"房间名称:%s -->点击复制", room, 0);
  Item(u"N_RoomID").Caption = Format(u"房间号码:%d -->点击复制", u"", id);
}

void Tdm::RoomInfoClick(plat::MenuItem* Sender) {
  TShortStr<60> name;
  name.Read(FSession.CurRoom, kRoomNameAt);
  const UnicodeString room = plat::FromUtf8(name.view());
  const Cardinal id = dbconfig::GetU32(FSession.CurRoom, 0);
  // The texts are built from the record again, not taken from the captions, which carry the extra
  // words about copying. The name is copied bare, the number with its label.
  if (Sender->Name == u"N_RoomInfo") plat::SetClipboardText(Format(u"房间名称:%s 房间号:%d", room, id));
  else if (Sender->Name == u"N_RoomName") plat::SetClipboardText(room);
  else plat::SetClipboardText(Format(u"房间号码:%d", u"", id));
  // Has to follow the copying: it pastes the clipboard into the chat line, so the chosen text
  // lands there too.
  if (FRoomForm) FRoomForm->PasteChatText();
}

void Tdm::FlowerClick(plat::MenuItem* Sender) {
  // The receiver is read from the session at the click, not when the menu opened; Tag, 1 to 10,
  // picks the greeting. Without a room nothing is sent.
  if (TRoom3NetMng* net = Net()) net->SendFlower(FSession.FlowerToUserID, static_cast<Cardinal>(Sender->Tag));
}
