// The bull-game tests that build the table's windows: the headless window
// system, fonts and scene classes (set up once per test program) and the
// built application folder named by DUNSO_APPDIR while a test runs.
#pragma once

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "../../support/built_skins.h"
#include "bull_fixture.h"

namespace bulltest {

// The built application folder, named by DUNSO_APPDIR while it lives.
class AppFolder {
 public:
  AppFolder() { builtskins::UseBuiltAppFolder(); }
  ~AppFolder() {
    ::unsetenv("DUNSO_APPDIR");
    plat::ClearPathCache();
  }
  AppFolder(const AppFolder&) = delete;
  AppFolder& operator=(const AppFolder&) = delete;
};

// Fonts and the scene classes the skins name, once per test program.
inline void SetUpSkins() {
  static const bool once = [] {
    builtskins::SetUpHeadlessScenes();
    return true;
  }();
  (void)once;
}

class SkinnedFixture : public BullFixture {
 protected:
  void SetUp() override {
    BullFixture::SetUp();
    plat::UseUiBackend(plat::UiBackend::Headless);
    SetUpSkins();
    app = std::make_unique<AppFolder>();
  }
  // Subclasses free their windows first.
  void TearDown() override {
    app.reset();
    BullFixture::TearDown();
  }

  // A bull-game server at ip with the own account 10001 ("pw", session
  // 4242, nickname 我), the desk given as JSON fields.
  static std::unique_ptr<TNetPeer> Peer(const char* ip, const std::string& desk,
                                        std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--bind", ip, "--password", "pw", "--session", "4242", "--nick", "我",
                                     "--desk", desk};
    args.insert(args.end(), more.begin(), more.end());
    return std::make_unique<TNetPeer>("bull_server.py", args);
  }

  std::unique_ptr<AppFolder> app;
};

}  // namespace bulltest
