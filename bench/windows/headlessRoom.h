// What the in-process room benchmarks share: the client as the room window
// sees it (a scratch copy of the built program folder, the session, the
// data module and the hall with its room window, on the manual loop and the
// virtual clock, headless), the own user in the room's list, and the
// packets handed to the window as the room network client hands them on.
// Each benchmark adds its own users and gifts.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "clock.h"
#include "dialogs.h"
#include "gfx.h"
#include "loop.h"
#include "path.h"
#include "shell.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uRoom3VclView.h"
#include "uRoomFormSkinMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmHall.h"
#include "ufrmRoomForm.h"
#include "vg_objects.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_vclhosts.h"
#include "webview_headless.h"
#include "window.h"

namespace headlessroom {

namespace fs = std::filesystem;

// A user of the room as the benchmarks list them.
inline TRoomUserInfo User(Cardinal id, const char* nick) {
  TRoomUserInfo u;
  u.UserID = id;
  u.NickName.Set(nick);
  u.HeaderIndex = 1001;
  u.UserType = 2;
  return u;
}

class TRoom {
 public:
  // scratch: the name of the scratch folder under /tmp, ending in XXXXXX.
  TRoom(std::string scratch, const TRoomUserInfo& me) {
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::UseVirtualClock(5000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::SetupFonts();
    vgRegisterSceneClasses();
    vgRegisterV4Classes();
    plat::SetShellBackend(&plat::RecordingShellBackend());
    plat::HeadlessDialogBackend().SetScreenWidth(1366);
    plat::headless::SetScreen({0, 0, 1366, 768}, {0, 0, 1366, 738});
    std::string tmpl = "/tmp/" + scratch;
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("no scratch folder");
    FDir = tmpl;
    fs::copy(fs::path(DUNSO_BUILD_DIR) / "app", FDir, fs::copy_options::recursive);
    std::ofstream(FDir / "Config" / "server.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Server0><Name value=\"一线\"/><host "
           "value=\"127.0.0.1\"/></Server0>\n</root>\n";
    const std::string app = FDir.string() + "/";
    ::setenv("DUNSO_APPDIR", app.c_str(), 1);
    plat::ClearPathCache();
    FSession = std::make_unique<TCommon>(app);
    Common = FSession.get();
    FData = std::make_unique<Tdm>(*FSession);
    dm = FData.get();
    TCommon& c = *FSession;
    c.CurLine = c.ConfigMng->Lines[0];
    c.UserID = me.UserID;
    me.Write(c.MyUser);
    FHall = std::make_unique<TfrmHall>(nullptr);
    Users().Add(me);
  }
  ~TRoom() {
    FHall.reset();
    HallWindows() = THallWindows{};
    dm = nullptr;
    FData.reset();
    Common = nullptr;
    FSession.reset();
    plat::SetShellBackend(nullptr);
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }
  TRoom(const TRoom&) = delete;
  TRoom& operator=(const TRoom&) = delete;

  TCommon& Session() { return *FSession; }
  TUserMng& Users() { return FHall->UserMng(); }
  TfrmRoomForm& Room() { return FHall->RoomForm(); }
  const fs::path& Folder() const { return FDir; }
  TRoom3VclView& View() { return Room().View(); }
  TvgWeb& Pub() { return *Room().Skin().Web_Pub; }

  // The gift table of the room: count slots, the given gifts at theirs.
  void Gifts(Cardinal count, const std::vector<std::pair<std::size_t, TGiftInfo>>& gifts) {
    const std::span<Byte> img(FSession->DbConfig);
    dbconfig::PutU32(img, dbconfig::kGifts.Offset, count);
    for (const auto& [slot, g] : gifts)
      g.Write(img.subspan(dbconfig::kGifts.Offset + 4 + slot * TGiftInfo::Size, TGiftInfo::Size));
    Room().Tables().Gifts.LoadFromImage(FSession->DbConfig);
  }

  // The public view's page.
  plat::HeadlessWebView& Page() {
    std::vector<plat::Control*> todo{Pub().BaseObj()};
    while (!todo.empty()) {
      plat::Control* c = todo.back();
      todo.pop_back();
      if (!c) continue;
      if (auto* web = dynamic_cast<plat::WebControl*>(c)) return dynamic_cast<plat::HeadlessWebView&>(web->View());
      todo.insert(todo.end(), c->Controls().begin(), c->Controls().end());
    }
    throw std::runtime_error("a chat panel without its view");
  }
  void Dispatch(const std::vector<Byte>& p) { Room().DoPack(0, 0, p.data(), static_cast<Integer>(p.size())); }
  // One tick of the loop: the next packet comes on the next tick.
  static void Tick() { plat::GuiManualLoop().RunFor(1); }

 private:
  fs::path FDir;
  std::unique_ptr<TCommon> FSession;
  std::unique_ptr<Tdm> FData;
  std::unique_ptr<TfrmHall> FHall;
};

}  // namespace headlessroom
