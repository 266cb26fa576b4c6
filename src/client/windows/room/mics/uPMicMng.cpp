/*
 * Owns the private-microphone video windows and decides when each is made and freed. Open checks
 * the user against the room's list, builds and places a window, starts its stream and puts it into
 * FList. Windows leave the list through Close, CloseAll or the timer's Reap, which collects those
 * that have only marked themselves closed. SetRoomIntf must come before Open, which otherwise does
 * nothing. GetMidStr is a text helper apart from the windows.
 */
#include "uPMicMng.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "net.h"
#include "text.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uQuillet_Intf.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "uVideoPMicForm.h"
#include "ufrmHall.h"
#include "ufrmRoomForm.h"
#include "window.h"

namespace {

UnicodeString Dec(Cardinal v) { return plat::FromUtf8(std::to_string(v)); }

}  // namespace

TPMicMng::TPMicMng() : TRoomPartLog("TPMicMng") {
  FTimer = std::make_unique<TsTimer>();
  FTimer->SetInterval(kReaperMs);
  FTimer->SetOnTimer([this](TsTimer*) { Reap(); });
  FTimer->SetEnabled(true);
}

TPMicMng::~TPMicMng() {
  // The timer goes first, so that no Reap can run while the list is being cleared.
  FTimer.reset();
  FList.clear();
}

void TPMicMng::SetRoomIntf(IRoomInterface* Room) {
  FRoom = Room;
  Note("SetRoomIntf");
}

void TPMicMng::SetNextPlace(Integer Left, Integer Top) {
  FBaseX = Left;
  FBaseY = Top;
  Note("SetNextPlace " + std::to_string(Left) + "," + std::to_string(Top));
}

bool TPMicMng::IsOpen(Cardinal UserID) const { return Window(UserID) != nullptr; }

// A window closed by its own button is still found here until Reap takes it out. The list keeps
// ownership of the pointer returned.
TVideoPMicForm* TPMicMng::Window(Cardinal UserID) const {
  for (const auto& [id, w] : FList)
    if (id == UserID) return w.get();
  return nullptr;
}

std::vector<TVideoPMicForm*> TPMicMng::Windows() const {
  std::vector<TVideoPMicForm*> r;
  for (const auto& e : FList) r.push_back(e.second.get());
  return r;
}

void TPMicMng::TilePlace(int n, int ScreenWidth, int& Left, int& Top) {
  if (n < 1 || n > kMaxTiled) return;
  // The sum is the new window's right edge, which must stay inside the screen. With Left 100 and n
  // 4 it is 1655: a 1920 wide screen gives Left 1344 and Top 251 lower, while a 1280 wide one goes
  // to the switch and gives Left 411 and Top 251 lower.
  if (n * kTileWidth + Left + kTileWidth < ScreenWidth) {
    Left += n * kTileWidth;
    Top += (n / 3) * kTileHeight;
    return;
  }
  // Too wide for the screen: a second row under the first three.
  switch (n) {
    case 3: Top += kTileHeight; break;
    case 4: Left += kTileWidth; Top += kTileHeight; break;
    case 5: Left += 2 * kTileWidth; Top += kTileHeight; break;
    default: break;
  }
}

void TPMicMng::Open(Cardinal UserID, Cardinal ServerIP, bool OneToOne, Word Port) {
  Note("Open " + std::to_string(UserID) + " " + plat::Ipv4ToText(ServerIP) + ":" + std::to_string(Port) +
       (OneToOne ? " one-to-one" : ""));
  // The tables and the connection come from the concrete room window; the cast also gives null
  // when no room is set.
  auto* room = dynamic_cast<TfrmRoomForm*>(FRoom);
  if (!room || IsOpen(UserID)) return;
  const TRoomTables& t = room->Tables();
  TRoomUserInfo u;
  if (!t.Users.GetUser(UserID, u) || u.Mystery) return;
  const TCommon& c = t.Session;
  auto w = std::make_unique<TVideoPMicForm>(frmHall, &t.Users, &room->RoomNet(), c.UserID,
                                            c.ConfigMng ? c.ConfigMng->AudioMode : 0);
  w->SetRoomIntf(FRoom);
  // Must precede StartRecv, which names this user to the receiver as the remote one.
  w->SetUserID(UserID);
  w->StartRecv(ServerIP, Port);
  // From the hall's top left; side by side with the windows already open.
  int left = FBaseX, top = FBaseY;
  if (frmHall) {
    left += frmHall->Left();
    top += frmHall->Top();
  }
  // The new window is not in the list yet, so the first gets n 0 and stays at the base position.
  TilePlace(static_cast<int>(FList.size()), plat::ScreenRect().Width(), left, top);
  w->SetBounds(left, top, w->Width(), w->Height());
  const UnicodeString nick = t.Users.GetNickName(UserID);
  // Replaces the caption SetUserID made, leaving the nickname without the number.
  w->SetOwnerView(plat::FromUtf8(plat::AppPath()) + u"icon\\u_" + Dec(t.Users.GetShowType(UserID)) + u".gif", nick);
  w->Show();
  const UnicodeString who = nick + u"(" + Dec(UserID) + u")";
  if (FRoom) FRoom->AddHint(OneToOne ? u"您与" + who + u"的对聊已成功连接" : who + u" 正在私麦直播 已成功连接");
  FList.emplace_back(UserID, std::move(w));
}

void TPMicMng::Close(Cardinal UserID) {
  Note("Close " + std::to_string(UserID));
  auto it = std::find_if(FList.begin(), FList.end(), [&](const auto& e) { return e.first == UserID; });
  if (it == FList.end()) return;
  // Out of the list first: freeing the window may run the loop.
  std::unique_ptr<TVideoPMicForm> w = std::move(it->second);
  FList.erase(it);
  w.reset();
}

void TPMicMng::CloseAll() {
  Note("CloseAll");
  // Moved to a local first, so a call that comes in while the windows are freed finds an empty
  // list.
  auto all = std::move(FList);
  FList.clear();
  all.clear();
}

void TPMicMng::Reap() {
  // Runs from the back, so an erase does not shift entries still to be visited. The index is
  // tested again because freeing a window may let other calls shorten the list.
  for (std::size_t i = FList.size(); i-- > 0;) {
    if (i >= FList.size() || !FList[i].second->Closed()) continue;
    std::unique_ptr<TVideoPMicForm> w = std::move(FList[i].second);
    FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(i));
    w.reset();
  }
}

UnicodeString GetMidStr(const UnicodeString& Text, const UnicodeString& StartMark, const UnicodeString& EndMark) {
  // Positions from 1; 0 when not found.
  const std::size_t found = Text.find(StartMark);
  const std::size_t p = found == UnicodeString::npos ? 0 : found + 1;
  // With "RoomID:7;" and the marks "RoomID:" and ";", p is 1 and from is 7, which leaves "7;" and
  // returns "7". Without the start mark p is 0 and from is 6. The max keeps the unsigned
  // subtraction from wrapping below zero.
  const std::size_t from = std::max<std::size_t>(p + StartMark.size(), 1) - 1;
  const UnicodeString rest = from < Text.size() ? Text.substr(from) : UnicodeString();
  const std::size_t q = rest.find(EndMark);
  if (q == UnicodeString::npos) return UnicodeString();
  return rest.substr(0, q);
}
