// Opening documents: what is handed to the opener and what is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
