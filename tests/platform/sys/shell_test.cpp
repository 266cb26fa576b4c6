// Opening documents: what is handed to the opener and what is refused,
// and what the user and the log hear of an opener that failed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "path.h"
#include "shell.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("shell_test_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "Pic");
    std::ofstream(dir_ / "Pic" / "Show.swf") << "x";
    setenv("DUNSO_APPDIR", dir_.c_str(), 1);
    plat::ClearPathCache();
    plat::SetShellBackend(&shell_);
  }
  void TearDown() override {
    plat::SetShellBackend(nullptr);
    unsetenv("DUNSO_APPDIR");
    plat::ClearPathCache();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  plat::RecordingShell shell_;
};

}  // namespace

TEST_F(ShellTest, WebAddressesPassUnchanged) {
  const char* ok[] = {"http://example.com/", "https://pay.example.com/a?b=1&c=%20d",
                      "HTTPS://Example.com"};
  for (const char* url : ok) {
    shell_.Clear();
    EXPECT_EQ(plat::OpenDocumentUtf8(url), plat::OpenResult::Opened) << url;
    ASSERT_EQ(shell_.Opened().size(), 1u);
    EXPECT_EQ(shell_.Opened()[0].kind, plat::OpenKind::WebAddress);
    EXPECT_EQ(shell_.Opened()[0].target, url);
  }
}

TEST_F(ShellTest, RefusesWhatIsNeitherWebAddressNorLocalFile) {
  const char* bad[] = {
      "",
      "ftp://example.com/x",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "http://",
      "http:///path",
      "http://example.com/ --new-window",   // a blank would end the address
      "http://example.com/\nhttp://b.com",  // a control character
      "C:\\Windows\\notepad.exe",
      "pic\\missing.swf",
      "; rm -rf ~",
      "$(touch pwned)",
  };
  for (const char* t : bad) EXPECT_EQ(plat::OpenDocumentUtf8(t), plat::OpenResult::Refused) << t;
  EXPECT_TRUE(shell_.Opened().empty());
}

TEST_F(ShellTest, LocalFilesAreResolvedToTheirRealPath) {
  // Windows-style, relative to the application folder, any letter case.
  EXPECT_EQ(plat::OpenDocument(u"pic\\show.SWF"), plat::OpenResult::Opened);
  EXPECT_EQ(plat::OpenDocument(u"Pic"), plat::OpenResult::Opened);
  const auto opened = shell_.Opened();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].kind, plat::OpenKind::LocalFile);
  EXPECT_EQ(opened[0].target, (dir_ / "Pic" / "Show.swf").string());
  EXPECT_EQ(opened[1].target, (dir_ / "Pic").string());
}

TEST_F(ShellTest, HeadlessProcessesRecordByDefault) {
  plat::SetShellBackend(nullptr);  // the default: tests run headless
  plat::RecordingShellBackend().Clear();
  EXPECT_EQ(plat::OpenDocumentUtf8("https://example.com/room/1"), plat::OpenResult::Opened);
  ASSERT_EQ(plat::RecordingShellBackend().Opened().size(), 1u);
  EXPECT_EQ(plat::RecordingShellBackend().Opened()[0].target, "https://example.com/room/1");
}

// The real opener's backend with stand-ins for xdg-open: one that fails the
// way xdg-open does without a browser (the whole address on its standard
// error, status 3) and one that succeeds. What this process writes on its
// own standard error meanwhile (log lines included) is caught in a file.
TEST_F(ShellTest, AnOpenerThatFailsIsReportedWithoutTheQueryAndItsOutputGoesNowhere) {
  const fs::path failing = dir_ / "no-browser";
  const fs::path working = dir_ / "browser";
  const fs::path seen = dir_ / "seen.txt";
  std::ofstream(failing) << "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                            "echo \"$1\" >\"" << seen.string() << "\"\nexit 3\n";
  std::ofstream(working) << "#!/bin/sh\necho \"opening $1\"\necho \"$1\" >\"" << seen.string() << "\"\nexit 0\n";
  fs::permissions(failing, fs::perms::owner_all);
  fs::permissions(working, fs::perms::owner_all);

  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> reported;
  plat::SetOpenFailedHandler([&](const Utf8String& shown) {
    std::lock_guard lock(m);
    reported.push_back(shown);
    cv.notify_all();
  });
  const std::string digest = "5ebe2294ecd0e0f08eab7690d2a6ee69";
  const std::string url = "http://127.0.0.21:8021/pay.html?uid=10001&pas=" + digest + "&ctype=pay";

  const fs::path caught = dir_ / "stderr.txt";
  fflush(stderr);
  const int saved = dup(2);
  const int to = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(to, 0);
  dup2(to, 2);
  close(to);
  {
    struct Case {
      fs::path opener;
      bool reported;
    };
    for (const Case& c : {Case{failing, true}, Case{working, false}}) {
      fs::remove(seen);
      plat::XdgShell shell(c.opener.string());
      plat::SetShellBackend(&shell);
      EXPECT_EQ(plat::OpenDocumentUtf8(url), plat::OpenResult::Opened);
      // The opener ran with the whole address (it is the browser's).
      for (int i = 0; i < 1000 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::unique_lock lock(m);
      if (c.reported) {
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return !reported.empty(); }));
      }
    }
    // A missing opener is a failure told the same way.
    plat::XdgShell missing((dir_ / "absent").string());
    plat::SetShellBackend(&missing);
    EXPECT_EQ(plat::OpenDocumentUtf8(url), plat::OpenResult::Failed);
    plat::SetShellBackend(&shell_);
  }
  // The working opener's status is in once the failing one's report is
  // there and the working one has ended: give its watcher the same room.
  plat::XdgShell last(working.string());
  plat::SetShellBackend(&last);
  fs::remove(seen);
  EXPECT_EQ(plat::OpenDocumentUtf8("https://example.com/"), plat::OpenResult::Opened);
  for (int i = 0; i < 1000 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  plat::SetShellBackend(&shell_);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  plat::SetOpenFailedHandler(nullptr);

  EXPECT_EQ(std::ifstream(seen).good(), true);
  {
    std::lock_guard lock(m);
    // The failing opener and the missing one; never the working one.
    ASSERT_EQ(reported.size(), 2u);
    for (const std::string& r : reported) EXPECT_EQ(r, "http://127.0.0.21:8021/pay.html");
  }
  std::stringstream text;
  text << std::ifstream(caught).rdbuf();
  EXPECT_EQ(text.str().find('?'), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find(digest), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("opening"), std::string::npos) << "the opener's output reached the terminal";
  EXPECT_NE(text.str().find("shell: no program opened http://127.0.0.21:8021\n"), std::string::npos) << text.str();
}

TEST(ShellLog, TargetsAreLoggedByTheirSchemeAndHostOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.21:8021/pay.html?uid=1&pas=abc", "http://127.0.0.21:8021"},
      {"https://user:pw@example.com/a#frag", "https://example.com"},
      {"https://example.com?x=1", "https://example.com"},
      {"/home/u/app/Pic/Show.swf", "Show.swf"},
      {"Pic\\Show.swf", "Show.swf"},
  };
  for (const auto& [target, logged] : cases) EXPECT_EQ(plat::TargetForLog(target), logged) << target;
}
