// The web picture of the picture set against python's http.server
// (127.0.0.181) and the scripted HTTP peer (127.0.0.182), the GUI loop
// pumped by hand: the picture shows and sizes itself, a cached copy shows
// before any download, URLs ending alike show their own pictures, nothing
// happens in design mode, and a picture freed or given a new URL
// mid-download leaves no call and no file behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "ani_fixture.h"
#include "http_peers.h"
#include "net_test_util.h"
#include "lsan_fonts.h"
#include "vg_fake_scene.h"
#include "vg_v4httpimage.h"

using namespace v4test;
using anitest::kFace;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The two servers and the log folder are shared by the whole suite, while each test gets a program
// folder of its own. Downloads run on the real GUI loop, so tests wait by pumping it, and Run only
// serves to redraw the window.
class WebImageTest : public anitest::AniTest {
 protected:
  static void SetUpTestSuite() {
    // A proxy set in the environment could otherwise take the requests meant for the loopback
    // servers.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy"}) unsetenv(v);
    ASSERT_FALSE(anitest::AniAppDir().empty());
    const fs::path web = fs::path(anitest::AniAppDir()) / "web";
    // Named like a picture but holding plain text, for the test of downloads that cannot be shown.
    fixture::WriteFile(web / "text.png", "no picture");
    folder_ = new httppeer::THttpFolderServer("127.0.0.181", web);
    // The peer writes its log into this folder, so the folder is made before the peer and deleted
    // after it.
    log_ = new fixture::TempDir;
    peer_ = new httppeer::THttpPeer("127.0.0.182", log_->path() / "requests.log");
  }
  static void TearDownTestSuite() {
    delete peer_;
    delete folder_;
    delete log_;
  }
  void SetUp() override {
    AniTest::SetUp();
    // A program folder of its own for the cache and download folders.
    v4Func.AppPath = plat::FromUtf8(app_.app());
  }
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s) {
    return postpump::Until(plat::GuiLoop(), pred, limit);
  }
  void PumpFor(std::chrono::milliseconds ms) { postpump::For(plat::GuiLoop(), ms); }
  static std::size_t Files(const fs::path& dir) { return fixture::CountEntries(dir); }
  fs::path Cache() const { return app_.path() / "temp" / "Cache"; }
  fs::path Dl() const { return app_.path() / "temp" / "dl"; }
  // AutoSize is set before the URL because a cached picture shows within Setv4Url. The small start
  // size of 5 x 5 makes any resizing visible.
  TvgHttpImage4* Web(Single x, Single y, const std::string& path, bool autoSize = true) {
    auto* w = Add<TvgHttpImage4>(x, y, 5, 5);
    w->SetAutoSize(autoSize);
    w->Setv4Url(plat::FromUtf8(folder_->Url(path)));
    return w;
  }

  fixture::TempDir app_;
  static httppeer::THttpFolderServer* folder_;
  static httppeer::THttpPeer* peer_;
  static fixture::TempDir* log_;
};
httppeer::THttpFolderServer* WebImageTest::folder_ = nullptr;
httppeer::THttpPeer* WebImageTest::peer_ = nullptr;
fixture::TempDir* WebImageTest::log_ = nullptr;

TEST_F(WebImageTest, DownloadedPictureShowsAndSizesTheObject) {
  auto* w = Web(0, 0, "/face.png");
  // The loop has not been pumped since the URL was set, so only a cached copy could be showing
  // here.
  EXPECT_FALSE(w->HasInited) << "nothing cached yet";
  ASSERT_TRUE(PumpUntil([&] { return !w->Downloading(); }));
  EXPECT_TRUE(w->HasInited);
  EXPECT_EQ(w->Width(), 20);
  EXPECT_EQ(w->Height(), 10);
  Run(0);
  EXPECT_EQ(Pixel(10, 5), kFace[0]);
  EXPECT_EQ(Pixel(25, 5), kWhite);
  EXPECT_EQ(fs::path(w->FileName()).parent_path(), Cache());
  // A finished download leaves one file in the cache folder and none in the download folder.
  EXPECT_EQ(Files(Cache()), 1u);
  EXPECT_EQ(Files(Dl()), 0u);

  // A second picture of the same URL shows the cached copy before any
  // download, and the server's equal size stops the download.
  auto* again = Web(0, 20, "/face.png");
  // Checked before any pumping: the cached copy is loaded by setting the URL, not by the download
  // that follows.
  EXPECT_TRUE(again->HasInited);
  Run(0);
  EXPECT_EQ(Pixel(10, 25), kFace[0]);
  ASSERT_TRUE(PumpUntil([&] { return !again->Downloading(); }));
  EXPECT_EQ(Files(Dl()), 0u);
  EXPECT_EQ(Files(Cache()), 1u);
}

TEST_F(WebImageTest, UrlsEndingAlikeShowTheirOwnPictures) {
  auto* a = Web(0, 0, "/face.png");
  auto* b = Web(40, 0, "/other/face.png");
  ASSERT_TRUE(PumpUntil([&] { return !a->Downloading() && !b->Downloading(); }));
  Run(0);
  EXPECT_EQ(Pixel(10, 5), kFace[0]);
  // The second object starts at x = 40 and is 30 wide, so x = 60 falls inside it and beyond the
  // first picture.
  EXPECT_EQ(Pixel(60, 12), kFace[1]);
  EXPECT_EQ(b->Width(), 30);
  EXPECT_NE(a->FileName(), b->FileName());
}

TEST_F(WebImageTest, AutoSizeWaitsForAPictureAndTakesItsSizeWhenSet) {
  auto* w = Web(0, 0, "/face.png", false);
  ASSERT_TRUE(PumpUntil([&] { return !w->Downloading(); }));
  EXPECT_EQ(w->Width(), 5) << "without AutoSize the object keeps its size";
  // Switching AutoSize on with a picture already loaded resizes at once, from 5 to 20, without a
  // new download.
  w->SetAutoSize(true);
  EXPECT_EQ(w->Width(), 20);
  auto* empty = Add<TvgHttpImage4>(50, 50, 7, 7);
  empty->SetAutoSize(true);
  EXPECT_EQ(empty->Width(), 7) << "no picture yet";
}

TEST_F(WebImageTest, WhatIsNoPictureLeavesTheOldOne) {
  auto* w = Web(0, 0, "/face.png");
  ASSERT_TRUE(PumpUntil([&] { return !w->Downloading(); }));
  w->Setv4Url(plat::FromUtf8(folder_->Url("/text.png")));
  // A download that brings no picture still has to end, or this wait would run into its limit.
  ASSERT_TRUE(PumpUntil([&] { return !w->Downloading(); }));
  Run(0);
  EXPECT_EQ(Pixel(10, 5), kFace[0]);
  w->Setv4Url(plat::FromUtf8(folder_->Url("/missing.png")));
  ASSERT_TRUE(PumpUntil([&] { return !w->Downloading(); }));
  Run(0);
  EXPECT_EQ(Pixel(10, 5), kFace[0]);
  EXPECT_EQ(Files(Dl()), 0u);
}

TEST_F(WebImageTest, FreedMidDownloadLeavesNoCallAndNoFile) {
  auto* w = Add<TvgHttpImage4>(0, 0, 5, 5);
  w->Setv4Url(plat::FromUtf8(peer_->Url("/slow/200000/1000/20")));
  PumpFor(150ms);
  // Makes sure the delete really falls into a running download; a finished one would prove
  // nothing.
  ASSERT_TRUE(w->Downloading());
  delete w;
  // Gives a late call from the download the chance to arrive after the delete, where it would
  // reach a freed object.
  PumpFor(300ms);
  EXPECT_EQ(Files(Dl()), 0u);
}

TEST_F(WebImageTest, ANewUrlDuringADownloadWins) {
  auto* w = Add<TvgHttpImage4>(0, 0, 5, 5);
  w->SetAutoSize(true);
  w->Setv4Url(plat::FromUtf8(peer_->Url("/slow/200000/1000/20")));
  PumpFor(100ms);
  // The first download is still under way here. Colour and width below belong to the second
  // picture, so a late result of the first must not replace it.
  w->Setv4Url(plat::FromUtf8(folder_->Url("/other/face.png")));
  ASSERT_TRUE(PumpUntil([&] { return !w->Downloading(); }));
  Run(0);
  EXPECT_EQ(Pixel(10, 5), kFace[1]);
  EXPECT_EQ(w->Width(), 30);
  EXPECT_EQ(Files(Dl()), 0u);
}

TEST_F(WebImageTest, DesignModeOnlyStoresTheUrl) {
  // Declared before the root so that it outlives it.
  TRecordingScene scene;
  scene.design = true;
  TvgVisualObject root(nullptr);
  root.BindScene(&scene);
  auto* w = new TvgHttpImage4(nullptr);
  root.AddObject(w);
  w->Setv4Url(plat::FromUtf8(folder_->Url("/face.png")));
  EXPECT_EQ(w->v4Url(), plat::FromUtf8(folder_->Url("/face.png")));
  EXPECT_FALSE(w->Downloading());
  // The program folder is new for this test, so a temp folder could only come from this object
  // starting its cache or download work.
  EXPECT_FALSE(fs::exists(app_.path() / "temp"));
}

}  // namespace
