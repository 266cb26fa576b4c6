// The web picture's loader against python's http.server and the scripted
// HTTP peer on loopback, with the GUI loop pumped by hand: cached copies
// first, equal sizes not fetched again, pictures replaced by rename, URLs
// ending alike kept apart, the size cap, and a loader destroyed or given a
// new URL mid-download.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "http_peers.h"
#include "net_test_util.h"
#include "loop.h"
#include "py_fixture.h"
#include "vg_v4http.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Drives the loader through a loop that runs only while a test pumps it, so whatever a test sees
// right after SetUrl was done inside that call. The servers and the served folder are static and
// shared by the suite, while app_ is new for each test, which therefore starts with an empty
// cache. Record makes the callback that logs deliveries in shown_. Tests wait for Downloading to
// turn false, then compare shown_ with the files left under Cache and Dl.
class WebPicLoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // HTTP clients commonly take a proxy from these variables, which could send the loopback
    // requests elsewhere.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy"}) unsetenv(v);
    served_ = new fixture::TempDir;
    Put("a/face.png", "picture A");
    Put("b/face.png", "picture B, longer");
    folder_ = new httppeer::THttpFolderServer("127.0.0.61", served_->path());
    peer_ = new httppeer::THttpPeer("127.0.0.62", served_->path() / "requests.log");
  }
  static void TearDownTestSuite() {
    // The servers go before the folder that one serves from and the other was given its log path
    // in.
    delete peer_;
    delete folder_;
    delete served_;
  }
  void SetUp() override { loop_ = &plat::SelectLoop(plat::LoopBackend::Manual); }
  void TearDown() override { plat::SelectLoop(plat::LoopBackend::Manual); }

  static void Put(const std::string& name, const std::string& data) { fixture::WriteFile(served_->path() / name, data); }
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s) {
    return postpump::Until(*loop_, pred, limit);
  }
  void PumpFor(std::chrono::milliseconds ms) { postpump::For(*loop_, ms); }
  static std::size_t Files(const fs::path& dir) { return fixture::CountEntries(dir); }

  fixture::TempDir app_;
  plat::Loop* loop_ = nullptr;
  std::vector<std::string> shown_;  // cache files handed to the picture, with their contents
  // Reads the file during the call, so a later replacement under the same name cannot change what
  // was recorded. It captures the fixture, so a loader must not outlive the test.
  vgweb::TWebPicLoader::TOnPicture Record() {
    return [this](const Utf8String& f) { shown_.push_back(f + "=" + fixture::ReadFile(f)); };
  }
  fs::path Cache() const { return app_.path() / "temp" / "Cache"; }
  fs::path Dl() const { return app_.path() / "temp" / "dl"; }

  static fixture::TempDir* served_;
  static httppeer::THttpFolderServer* folder_;
  static httppeer::THttpPeer* peer_;
};
fixture::TempDir* WebPicLoaderTest::served_ = nullptr;
httppeer::THttpFolderServer* WebPicLoaderTest::folder_ = nullptr;
httppeer::THttpPeer* WebPicLoaderTest::peer_ = nullptr;

TEST_F(WebPicLoaderTest, CachedCopyFirstEqualSizeNotFetchedChangedSizeReplaced) {
  const std::string url = folder_->Url("/a/face.png");
  {
    // Each block destroys its loader before the next one starts, so only the file on disk carries
    // over.
    vgweb::TWebPicLoader l(app_.app(), Record());
    l.SetUrl(url);
    EXPECT_TRUE(shown_.empty());  // nothing cached yet
    ASSERT_TRUE(PumpUntil([&] { return !l.Downloading(); }));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], l.FileName() + "=picture A");
    EXPECT_EQ(fs::path(l.FileName()).parent_path(), Cache());
    EXPECT_EQ(Files(Dl()), 0u);
  }
  shown_.clear();
  {
    // Same size on the server: the cached copy shows and stays.
    vgweb::TWebPicLoader l(app_.app(), Record());
    l.SetUrl(url);
    // Checked before pumping: the cached copy is handed over inside SetUrl itself.
    ASSERT_EQ(shown_.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return !l.Downloading(); }));
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(Files(Dl()), 0u);
  }
  shown_.clear();
  // The served file grows from 9 to 21 bytes, and the difference in size is what makes the loader
  // fetch it again.
  Put("a/face.png", "picture A, now larger");
  {
    vgweb::TWebPicLoader l(app_.app(), Record());
    l.SetUrl(url);
    ASSERT_TRUE(PumpUntil([&] { return !l.Downloading(); }));
    // The old copy comes first, then the new one under the same file name, so the cache still
    // holds a single file.
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], l.FileName() + "=picture A");
    EXPECT_EQ(shown_[1], l.FileName() + "=picture A, now larger");
    EXPECT_EQ(Files(Dl()), 0u);
    EXPECT_EQ(Files(Cache()), 1u);
  }
  // The served folder is shared, and other tests expect the short content here.
  Put("a/face.png", "picture A");
}

TEST_F(WebPicLoaderTest, UrlsEndingAlikeShowTheirOwnPictures) {
  // Both downloads run at once in the same app folder, so a name built from "face.png" alone would
  // make them collide.
  vgweb::TWebPicLoader a(app_.app(), Record()), b(app_.app(), Record());
  a.SetUrl(folder_->Url("/a/face.png"));
  b.SetUrl(folder_->Url("/b/face.png"));
  ASSERT_TRUE(PumpUntil([&] { return !a.Downloading() && !b.Downloading(); }));
  EXPECT_NE(a.FileName(), b.FileName());
  EXPECT_EQ(fixture::ReadFile(a.FileName()), "picture A");
  EXPECT_EQ(fixture::ReadFile(b.FileName()), "picture B, longer");
}

TEST_F(WebPicLoaderTest, EndingsLikeDotsStayInTheCacheFolder) {
  for (const char* tail : {"/", "/.", "/..", "/a/.."}) {
    SCOPED_TRACE(tail);
    vgweb::TWebPicLoader l(app_.app(), Record());
    l.SetUrl(folder_->Url(tail));
    EXPECT_EQ(fs::path(l.FileName()).parent_path(), Cache());
    EXPECT_EQ(fs::path(l.TempFileName()).parent_path(), Dl());
    ASSERT_TRUE(PumpUntil([&] { return !l.Downloading(); }));
  }
  // parent_path works on the text alone, so a name of ".." would pass the checks above. Listing
  // the folder shows what was really written.
  for (const auto& e : fs::directory_iterator(app_.path() / "temp"))
    EXPECT_TRUE(e.path() == Cache() || e.path() == Dl()) << e.path();
}

TEST_F(WebPicLoaderTest, OverTheSizeCapStops) {
  vgweb::TWebPicLoader l(app_.app(), Record());
  l.SetUrl(peer_->Url("/file/9000000.png"));
  ASSERT_TRUE(PumpUntil([&] { return !l.Downloading(); }, 10s));
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Files(Dl()), 0u);
  // FileName is known even when no picture was stored under it.
  EXPECT_FALSE(fs::exists(l.FileName()));
}

TEST_F(WebPicLoaderTest, DestroyedMidDownloadLeavesNoCallAndNoFile) {
  {
    vgweb::TWebPicLoader l(app_.app(), Record());
    l.SetUrl(peer_->Url("/slow/200000/1000/20"));
    PumpFor(150ms);
    // Makes sure the loader dies while still busy; a finished download would prove nothing here.
    ASSERT_TRUE(l.Downloading());
  }
  // Gives a late callback time to run; it would show up in shown_.
  PumpFor(500ms);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Files(Dl()), 0u);
}

TEST_F(WebPicLoaderTest, ANewUrlDuringADownloadWins) {
  vgweb::TWebPicLoader l(app_.app(), Record());
  l.SetUrl(peer_->Url("/slow/200000/1000/20"));
  PumpFor(100ms);
  // The same loader is reused without being destroyed, so the single entry in shown_ below also
  // proves that the first download delivered nothing, and the empty Dl that its partial file is
  // gone.
  l.SetUrl(folder_->Url("/b/face.png"));
  ASSERT_TRUE(PumpUntil([&] { return !l.Downloading(); }));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], l.FileName() + "=picture B, longer");
  EXPECT_EQ(Files(Dl()), 0u);
}

}  // namespace
