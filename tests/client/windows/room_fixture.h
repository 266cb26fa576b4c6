// The room window as the hall makes it, for the room's tests: the hall on
// a logged-in session, the room server peer (tests/peers/room_server.py on
// 127.0.0.91-99), packets built by hand, and the chat views' appended lines.
#pragma once

#include "ufrmRoomForm.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "../core/netpeer.h"
#include "../../support/alsa_fake.h"
#include "../../support/lsan_fonts.h"  // the skins lay out text with pango
#include "../../support/wire_bytes.h"
#include "forms.h"
#include "menus.h"
#include "net.h"
#include "uDataMng.h"
#include "uEmotionForm2.h"
#include "ufrmSealForm.h"
#include "uDbConfig.h"
#include "uLocalVideoForm.h"
#include "uPMicMng.h"
#include "uPortConst.h"
#include "uRoom3NetMng.h"
#include "uRoom3VclApp.h"
#include "uRoom3VclChat.h"
#include "uRoom3VclGiftList.h"
#include "uRoom3VclMicSet.h"
#include "uRoom3VclUserList.h"
#include "uRoom3VclView.h"
#include "uRoom3VclXiaolaba.h"
#include "uRoomFormSkinMng.h"
#include "uRoomPart.h"
#include "uRoomVideoSlot.h"
#include "uSkinForm.h"
#include "uUserAccountForm.h"
#include "uUserMng.h"
#include "ufrmBoxForm.h"
#include "ufrmCityForm.h"
#include "ufrmHall.h"
#include "ufrmMoney2MoneyForm.h"
#include "ufrmRoomMessage3Form.h"
#include "ufrmRunwayForm.h"
#include "ufrmScore2MoneyForm.h"
#include "ufrmWaitForm.h"
#include "ufrmWinForm.h"
#include "uIconNoteForm.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_statebutton.h"
#include "vg_v4.h"
#include "vg_v4panel.h"
#include "vg_vclhosts.h"
#include "webview.h"
#include "webview_headless.h"
#include "window_impl.h"
#include "windows_fixture.h"


namespace roomfix {

using winfix::WindowsFixture;
using wirebytes::Hex;
using wirebytes::PutU32;


inline constexpr Cardinal kUser = 10001;
inline constexpr const char* kPass = "secret";

// A user list or arrival packet: the count (records.size() + extra), then
// the 129-byte records.
inline std::vector<Byte> UsersPacket(Cardinal cmd, const std::vector<TRoomUserInfo>& records, int extra = 0) {
  std::vector<Byte> p(14 + TRoomUserInfo::Size * records.size());
  PutU32(p, 0, cmd);
  const std::size_t n = records.size() + static_cast<std::size_t>(extra);
  p[12] = static_cast<Byte>(n);
  p[13] = static_cast<Byte>(n >> 8);
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i].Write(std::span<Byte>(p).subspan(14 + TRoomUserInfo::Size * i, TRoomUserInfo::Size));
  return p;
}

inline TRoomUserInfo User(Cardinal id, const char* nick, Byte mic = 0) {
  TRoomUserInfo u;
  u.UserID = id;
  u.NickName.Set(nick);
  u.HeaderIndex = 1001;
  u.MicState = mic;
  return u;
}

inline std::vector<Byte> Departure(Cardinal id) {
  std::vector<Byte> p(16);
  PutU32(p, 0, 31014);
  PutU32(p, 12, id);
  return p;
}

// The microphone state: the three slots' holders and the order.
inline std::vector<Byte> MicState(const std::array<Cardinal, 3>& holders, Cardinal count, const std::vector<Cardinal>& order) {
  std::vector<Byte> p(392);
  PutU32(p, 0, 31023);
  for (std::size_t i = 0; i < 3; ++i) {
    p[12 + 14 * i] = static_cast<Byte>(i);
    PutU32(p, 12 + 14 * i + 1, holders[i]);
  }
  PutU32(p, 68, count);
  for (std::size_t i = 0; i < order.size() && i < 80; ++i) PutU32(p, 72 + 4 * i, order[i]);
  return p;
}

// A packet of `size` bytes with its command.
inline std::vector<Byte> Packet(Cardinal cmd, std::size_t size) {
  std::vector<Byte> p(size);
  PutU32(p, 0, cmd);
  return p;
}

inline bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::string Text(const UnicodeString& s) { return plat::ToUtf8(s); }

// The commands of the peer's reports, in the order it received them.
inline std::vector<unsigned> ReceivedOrder(TNetPeer& peer) {
  std::vector<unsigned> r;
  for (const auto& l : peer.Find({"RECV {\"cmd\": "})) r.push_back(static_cast<unsigned>(std::stoul(l.substr(13))));
  return r;
}

class RoomTest : public WindowsFixture {
 protected:
  void TearDown() override {
    hall.reset();
    HallWindows() = THallWindows{};
    plat::headless::SetScreen({0, 0, 1024, 768}, {0, 0, 1024, 768});
    WindowsFixture::TearDown();
  }

  // The screen (its width for the dialogs too), a logged-in session on the
  // line `ip`, then the hall, which makes the room window.
  void Open(int screenWidth = 1366, int screenHeight = 768) {
    // Opened again in one test: the hall and its room window go before the
    // session they were made on.
    if (hall) {
      hall.reset();
      HallWindows() = THallWindows{};
    }
    vgRegisterV4Classes();
    plat::HeadlessDialogBackend().SetScreenWidth(screenWidth);
    plat::headless::SetScreen({0, 0, screenWidth, screenHeight}, {0, 0, screenWidth, screenHeight - 30});
    Start({{"一线", "127.0.0.91"}});
    TCommon& c = *Common;
    c.CurLine = c.ConfigMng->Lines[0];
    c.CurLine.UserPayUrl = u"http://127.0.0.91:8021/pay";
    c.UserID = kUser;
    c.UserPass = plat::FromUtf8(kPass);
    TRoomUserInfo me;
    me.UserID = kUser;
    me.NickName.Set("小明");
    me.HeaderIndex = 1005;
    me.UserType = 2;
    me.Write(c.MyUser);
    secrets = {kPass, digest};
    ClearRoomPartJournal();
    hall = std::make_unique<TfrmHall>(nullptr);
  }
  TfrmRoomForm& Room() { return hall->RoomForm(); }
  TRoomFormSkinMng& Skin() { return Room().Skin(); }
  // Waits return as soon as their condition holds; the bound only matters
  // on a machine loaded by a whole parallel test run, where entering a
  // room (a peer process, its sockets and the start-up exchange) has been
  // seen to take more than ten seconds. The room's own time-outs (the
  // hall's 6 s wait for the start-up answers) run at the pace of the real
  // clock, as the scripted servers do.
  static bool Pump(const std::function<bool()>& done, int ms = 30000) {
    return manualpump::PumpUntilAtRealPace(done, ms);
  }

  // The room server on 127.0.0.<host>, for the session's user and password.
  static std::unique_ptr<TNetPeer> RoomServer(int host, const std::vector<std::string>& more = {}) {
    std::vector<std::string> a = {"--bind", "127.0.0." + std::to_string(host) + ":0", "--room", "501", "--user",
                                  "10001", "--password", kPass, "--own-nick", "小明"};
    a.insert(a.end(), more.begin(), more.end());
    auto p = std::make_unique<TNetPeer>("room_server.py", a);
    EXPECT_GT(p->Port(), 0);
    return p;
  }
  void Enter(TNetPeer& peer, int host) {
    Room().EnterRoom(501, plat::MakeIpv4(127, 0, 0, static_cast<std::uint8_t>(host)), static_cast<Word>(peer.Port()));
  }
  // Enters and waits for the whole start-up exchange (the microphone state
  // is its last answer).
  void EnterAndSettle(TNetPeer& peer, int host) {
    const std::size_t orders = dm->RoomCalls().CallsOf("SetMicOrderMenu").size();
    Enter(peer, host);
    ASSERT_TRUE(Pump([&] {
      return Common->IsInRoom && !hall->WaitForm().Visible() &&
             dm->RoomCalls().CallsOf("SetMicOrderMenu").size() > orders;
    })) << EntryState(peer);
  }
  // Where an entry stopped: the session's flags and what the server heard.
  std::string EntryState(TNetPeer& peer) {
    std::string heard;
    for (const auto& l : peer.Find({"RECV {\"cmd\": "})) {
      const auto at = l.find("\"cmd\": ") + 7;
      heard += " " + l.substr(at, l.find(',', at) - at);
    }
    // The packets the room handled (the data module sees each last), and
    // what the process logged (a handler's failure is logged and dropped).
    std::string handled;
    for (const auto& c : dm->RoomCalls().CallsOf("DoPack ")) handled += " " + c.substr(7, c.find(' ', 7) - 7);
    std::string logged;
    for (const auto& l : log.Lines()) logged += "\n  log: " + l;
    // The server's side of it: its last reliable messages, how often each
    // went out and whether the client acknowledged it.
    if (peer.Running()) {
      const std::string sends = peer.Ask("{\"report\": \"sends\"}", "SENDS ");
      logged += "\n  server: " + (sends.empty() ? std::string("no report of its sends") : sends);
    }
    return "in room " + std::to_string(Common->IsInRoom) + ", wait window shown " +
           std::to_string(hall->WaitForm().Visible()) + ", microphone states " +
           std::to_string(dm->RoomCalls().CallsOf("SetMicOrderMenu").size()) + ", server " +
           (peer.Running() ? "running" : "ended") + " and heard" +
           (heard.empty() ? std::string(" nothing") : heard) + ", the room handled" +
           (handled.empty() ? std::string(" nothing") : handled) + logged;
  }
  // Pushes a raw packet to the client that logged in last.
  static void PushRaw(TNetPeer& peer, const std::vector<Byte>& msg) {
    peer.Control("{\"push\": \"raw\", \"hex\": \"" + Hex(msg) + "\"}");
  }

  // The view inside a chat panel (the panel's own header belongs to the
  // layouts' framework, which cannot share this unit).
  static plat::HeadlessWebView& View(TvgWeb* w) {
    std::vector<plat::Control*> todo{w->BaseObj()};
    while (!todo.empty()) {
      plat::Control* c = todo.back();
      todo.pop_back();
      if (!c) continue;
      if (auto* web = dynamic_cast<plat::WebControl*>(c)) return dynamic_cast<plat::HeadlessWebView&>(web->View());
      todo.insert(todo.end(), c->Controls().begin(), c->Controls().end());
    }
    throw std::runtime_error("a chat panel without its view");
  }
  // Everything a chat view was given so far.
  static std::string Lines(TvgWeb* w) {
    std::string all;
    for (const auto& l : View(w).AppendedLog()) all += l + "\n";
    return all;
  }
  std::string Private() { return Lines(Skin().Web_Private); }
  std::string Public() { return Lines(Skin().Web_Pub); }
  bool PrivateHas(const std::string& s) { return Pump([&] { return Private().find(s) != std::string::npos; }, 3000); }
  bool PublicHas(const std::string& s) { return Pump([&] { return Public().find(s) != std::string::npos; }, 3000); }

  // Every part the dispatcher offers packets to, in its order.
  std::vector<TRoomPartLog*> DispatchParts() {
    TfrmRoomForm& r = Room();
    return {&r.Chat(),  &r.GiftList(), &r.MicSet(), &r.UserList(),       &r.App(),
            &r.Xiaolaba(), &r.Runway(), &r.City(),  &r.Box(),            &r.View(),
            &r.Video(0).SlotCalls(), &r.Video(1).SlotCalls(), &r.Video(2).SlotCalls(), &r.WinForm(),
            &dm->RoomCalls()};
  }
  // A packet handed to the dispatcher as the room client would.
  void Dispatch(const std::vector<Byte>& p) { Room().DoPack(0, 0, p.data(), static_cast<Integer>(p.size())); }

  // Groups and cars of the room configuration (read again on each entry).
  void WriteTables() {
    const std::span<Byte> img(Common->DbConfig);
    auto group = [&](std::size_t slot, Byte id, const char* name, Byte show) {
      TUserGroupInfo g;
      g.Id = id;
      g.Name.Set(name);
      g.ShowEnterMsg = show;
      g.Write(img.subspan(dbconfig::kUserGroups.Offset + 4 + slot * TUserGroupInfo::Size, TUserGroupInfo::Size));
    };
    dbconfig::PutU32(img, dbconfig::kUserGroups.Offset, 3);
    group(0, 2, "会员", 1);
    group(1, 3, "游客", 0);
    group(2, 60, "贵族", 1);
    TCarInfo car;
    car.Id = 3;
    car.Name.Set("宝马");
    dbconfig::PutU32(img, dbconfig::kCars.Offset, 1);
    car.Write(img.subspan(dbconfig::kCars.Offset + 4, TCarInfo::Size));
  }

  const std::string digest = fixture::RunPy({"md5", kPass}).substr(0, 32);
  std::unique_ptr<TfrmHall> hall;
};

}  // namespace roomfix
