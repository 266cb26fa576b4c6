// The client windows on a scratch application folder: a copy of the built
// folder with server lines of the test's own, the session object and data
// module, the manual loop on the virtual clock, headless windows and
// dialogs, and the captured log (no password or digest may reach it).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../fixtures/py_fixture.h"
#include "../../support/log_capture.h"
#include "../../support/net_test_util.h"
#include "clock.h"
#include "dialogs.h"
#include "gfx.h"
#include "loop.h"
#include "path.h"
#include "shell.h"
#include "text.h"
#include "uCommon.h"
#include "uDm.h"
#include "vg_sceneclasses.h"
#include "window.h"

namespace winfix {

using Lines = std::vector<std::pair<std::string, std::string>>;  // name, host

inline std::string ServerXml(const Lines& lines) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string n = "Server" + std::to_string(i);
    x += "<" + n + "><Name value=\"" + lines[i].first + "\"/><host value=\"" + lines[i].second +
         "\"/><UserFindPassWord value=\"http://" + lines[i].second + "/findpass\"/></" + n + ">\n";
  }
  return x + "</root>\n";
}

// The built application folder for one test, without the programs and the
// class library built into it beside the skins (the gift-effect player and
// the game clients, tens of megabytes each; libBrindle.so): no headless
// test starts them, and a test that needs one there puts its own.
inline void CopyBuiltAppFolder(const std::filesystem::path& dest) {
  namespace fs = std::filesystem;
  for (const fs::directory_entry& e : fs::directory_iterator(std::string(DUNSO_BINARY_DIR) + "/app")) {
    if (e.is_regular_file() && (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none) continue;
    fs::copy(e.path(), dest / e.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

class WindowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::UseUiBackend(plat::UiBackend::Headless);
    plat::UseVirtualClock(5000);
    plat::SelectLoop(plat::LoopBackend::Manual);
    plat::ClearQuitRequest();
    static const bool once = [] {
      plat::SetupFonts();
      vgRegisterSceneClasses();
      return true;
    }();
    (void)once;
    plat::HeadlessDialogBackend().Reset();
    plat::SetDialogBackend(nullptr);
    plat::RecordingShellBackend().Clear();
    plat::SetShellBackend(&plat::RecordingShellBackend());
    CopyBuiltAppFolder(dir.path());
    ::setenv("DUNSO_APPDIR", dir.app().c_str(), 1);
    plat::ClearPathCache();
  }
  // Writes the server lines, then makes the session and data module.
  void Start(const Lines& lines) {
    Stop();  // a second start in one test: the data module goes before its session
    fixture::WriteFile(dir.path() / "Config" / "server.xml", ServerXml(lines));
    plat::ClearPathCache();
    session = std::make_unique<TCommon>(dir.app());
    Common = session.get();
    data = std::make_unique<Tdm>(*session);
    dm = data.get();
  }
  void Stop() {
    dm = nullptr;
    data.reset();
    Common = nullptr;
    session.reset();
  }
  void TearDown() override {
    Stop();
    plat::SetShellBackend(nullptr);
    plat::SelectLoop(plat::LoopBackend::GLib);
    plat::UseSystemClock();
    plat::ClearQuitRequest();
    ::unsetenv("DUNSO_APPDIR");
    plat::ClearPathCache();
    for (const auto& l : log.Lines())
      for (const auto& s : secrets) EXPECT_EQ(l.find(s), std::string::npos) << l;
  }
  std::vector<UnicodeString> Boxes() {
    std::vector<UnicodeString> r;
    for (const auto& m : plat::HeadlessDialogBackend().Messages()) r.push_back(m.Text);
    return r;
  }

  test_support::LogCapture log;
  fixture::TempDir dir;
  std::unique_ptr<TCommon> session;
  std::unique_ptr<Tdm> data;
  std::vector<std::string> secrets;
};

}  // namespace winfix
