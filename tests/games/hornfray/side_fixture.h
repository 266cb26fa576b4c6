// Shared pieces of the tests of the table's lottery and bank windows: the
// scripted bull-game server logged in to through a real connection, a
// plain owner window, clicks on scene objects through the window, and the
// texts of scene objects.
#pragma once

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "skinned_fixture.h"
#include "forms.h"
#include "gfx.h"
#include "path.h"
#include "text.h"
#include "uHornText.h"
#include "uNetMng.h"
#include "uSkinMng.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_visual.h"
#include "window.h"

namespace sidetest {

using namespace bulltest;

inline std::string Text(const TvgVisualObject* o) { return plat::ToUtf8(horntext::GetObjText(o)); }

// A press and release at the centre of the object, through the window.
inline void ClickObj(plat::Form& f, TvgVisualObject* o) {
  ASSERT_NE(o, nullptr);
  const TvgRect r = o->AbsoluteRect();
  plat::headless::Click(f.GetWindow(), static_cast<int>((r.Left + r.Right) / 2),
                        static_cast<int>((r.Top + r.Bottom) / 2));
}

class SideFixture : public SkinnedFixture {
 protected:
  static constexpr Cardinal kUser = 10001;

  // Starts the server on ip with the arguments given, logs in to it and
  // leaves the connection's answers to disp.
  void Connect(const char* ip, std::vector<std::string> args = {}) {
    std::vector<std::string> a = {"--bind", ip, "--password", "pw", "--session", "31"};
    a.insert(a.end(), args.begin(), args.end());
    peer = std::make_unique<TNetPeer>("bull_server.py", a);
    owner = std::make_unique<plat::Form>();
    owner->SetBounds(100, 80, 648, 425);
    owner->Show();
    net = std::make_unique<TNetMng>();
    net->SetServerIP(Ip(ip));
    net->SetServerPort(TNetMng::kServerPort);
    bool in = false;
    disp.Handlers.OnLogin = [&](const TLoginAns& A) {
      net->SetSessionID(A.SessionID);
      in = true;
    };
    net->SetOnPack(disp.AsMethod());
    net->SendLogin(kUser, u"pw");
    ASSERT_TRUE(PumpUntil([&] { return in; }));
    disp.Handlers.OnLogin = nullptr;
  }
  void TearDown() override {
    net.reset();
    owner.reset();
    SkinnedFixture::TearDown();
  }
  // Waits a little for requests that must not come.
  void Settle() { PumpFor(300); }

  std::unique_ptr<TNetPeer> peer;
  std::unique_ptr<plat::Form> owner;
  std::unique_ptr<TNetMng> net;
  TBullDispatcher disp;
};

}  // namespace sidetest
