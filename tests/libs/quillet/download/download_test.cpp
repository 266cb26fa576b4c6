// THttpDownload against the scripted HTTP peer (127.0.0.43) and python's
// http.server (127.0.0.44): what arrives, the progress steps, which
// handler runs where, failures, stops, redirects and releases while the
// download runs. The end step runs on the manual GUI loop of the test
// thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "http_peers.h"
#include "net_test_util.h"
#include "loop.h"
#include "uv4DownloadExports.h"
#include "uv4HttpDownload.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string, so tests that care whether it exists ask
// fs::exists as well.
std::string ReadAll(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the handlers saw, and on which thread.
struct Recorder {
  // Guards the vectors, since handlers add to them from the download thread and from the GUI loop.
  std::mutex lock;
  std::vector<std::pair<int, int>> progress;
  std::vector<std::thread::id> progressThreads;
  std::vector<std::thread::id> doneThreads;
  std::vector<std::string> doneFiles;
  std::vector<int> doneSizes;
  std::vector<std::thread::id> errorThreads;
  std::atomic<int> ends{0};  // calls on the GUI loop (done or error)
  // Taken when the recorder is built, so a Recorder has to be created on the thread that pumps the
  // loop.
  std::thread::id gui = std::this_thread::get_id();
  std::function<void(int total, int received)> onProgress;  // extra action

  static void Progress(void* self, void*, Integer total, Integer received) {
    auto* r = static_cast<Recorder*>(self);
    {
      std::lock_guard<std::mutex> g(r->lock);
      r->progress.emplace_back(total, received);
      r->progressThreads.push_back(std::this_thread::get_id());
    }
    // Runs after the lock is released, so the extra action may block or call into the download
    // while the test thread still reads the recorder.
    if (r->onProgress) r->onProgress(total, received);
  }
  static void Done(void* self, void*, const char* file, Integer size) {
    auto* r = static_cast<Recorder*>(self);
    std::lock_guard<std::mutex> g(r->lock);
    r->doneThreads.push_back(std::this_thread::get_id());
    r->doneFiles.emplace_back(file);
    r->doneSizes.push_back(size);
    // A successful download calls Done twice, first on its own thread and then in the end step.
    // Counting just the GUI call makes ends > 0 mean that the end step has run, and the vectors
    // are already filled by then.
    if (std::this_thread::get_id() == r->gui) ++r->ends;
  }
  static void Error(void* self, void*, Integer) {
    auto* r = static_cast<Recorder*>(self);
    std::lock_guard<std::mutex> g(r->lock);
    r->errorThreads.push_back(std::this_thread::get_id());
    if (std::this_thread::get_id() == r->gui) ++r->ends;
  }
  // The download keeps a plain pointer to this recorder. The recorder must therefore outlive the
  // calls, or its handlers must be cleared before it goes.
  void Attach(Iv4HttpDownload* d) {
    d->SetOnProgress({&Recorder::Progress, this});
    d->SetOnDone({&Recorder::Done, this});
    d->SetOnError({&Recorder::Error, this});
  }
  int DoneOn(std::thread::id t) {
    std::lock_guard<std::mutex> g(lock);
    return static_cast<int>(std::count(doneThreads.begin(), doneThreads.end(), t));
  }
  // Progress calls so far; the transfer thread may be adding one.
  std::size_t Progressed() {
    std::lock_guard<std::mutex> g(lock);
    return progress.size();
  }
  int DoneOffGui() {
    std::lock_guard<std::mutex> g(lock);
    // Uses DoneOnLocked because the mutex is already held here and is not recursive; calling
    // DoneOn would lock it a second time.
    return static_cast<int>(doneThreads.size()) - DoneOnLocked(gui);
  }
  // The caller must hold the lock.
  int DoneOnLocked(std::thread::id t) {
    return static_cast<int>(std::count(doneThreads.begin(), doneThreads.end(), t));
  }
};

TIntf<Iv4HttpDownload> NewDownload() {
  TIntf<Iv4HttpDownload> d;
  __Get_Http_DownLoad_Class(d.put());
  return d;
}

// One peer and one temporary folder serve the whole suite. The peer's request log grows from test
// to test, so tests compare it with a count taken beforehand.
class DownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A proxy set in the environment could draw the requests away from the loopback peer, so these
    // variables are removed before the first download.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy"})
      unsetenv(v);
    // The process id keeps test runs that overlap from sharing a folder.
    dir_ = new fs::path(fs::temp_directory_path() / ("download_test_" + std::to_string(getpid())));
    fs::create_directories(*dir_ / "served");
    peer_ = new httppeer::THttpPeer("127.0.0.43", *dir_ / "requests.log");
  }
  static void TearDownTestSuite() {
    // The peer goes before the folder, because its request log lies inside it.
    delete peer_;
    fs::remove_all(*dir_);
    delete dir_;
  }
  void SetUp() override {
    ASSERT_GT(peer_->Port(), 0);
    loop_ = &plat::SelectLoop(plat::LoopBackend::Manual);
  }
  void TearDown() override { plat::SelectLoop(plat::LoopBackend::Manual); }

  // Runs the GUI loop until pred holds; false after `limit`.
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s) {
    return postpump::Until(*loop_, pred, limit);
  }
  std::string File(const std::string& name) const { return (*dir_ / name).string(); }

  static fs::path* dir_;
  static httppeer::THttpPeer* peer_;
  plat::Loop* loop_ = nullptr;
};
fs::path* DownloadTest::dir_ = nullptr;
httppeer::THttpPeer* DownloadTest::peer_ = nullptr;

TEST_F(DownloadTest, SizesArriveIntact) {
  // The sizes sit around the 1,025-byte piece: 1,025 is exactly one piece and 1,026 needs a second
  // one for a single byte. 5 MiB gives (5242880 + 1024) / 1025 = 5,116 pieces, the last of 5
  // bytes.
  for (std::size_t n : {std::size_t{1}, std::size_t{1025}, std::size_t{1026}, std::size_t{5} << 20}) {
    SCOPED_TRACE(n);
    auto d = NewDownload();
    Recorder rec;
    rec.Attach(d.get());
    // Each round writes to the same name, so the exact comparison below also shows that the old
    // content is replaced and not added to.
    const std::string file = File("sizes.bin");
    // The return value is the stored result of an earlier download, not of this one. A new object
    // has none yet, so it is false even though this download succeeds.
    EXPECT_FALSE(d->Download(peer_->Url("/file/" + std::to_string(n)).c_str(), file.c_str(), 0));
    ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
    EXPECT_EQ(ReadAll(file), httppeer::Pattern(n));
    // Once on the download thread, once more in the end step.
    EXPECT_EQ(rec.DoneOffGui(), 1);
    EXPECT_EQ(rec.DoneOn(rec.gui), 1);
    EXPECT_TRUE(rec.errorThreads.empty());
    for (int s : rec.doneSizes) EXPECT_EQ(s, static_cast<int>(n));
    for (const auto& f : rec.doneFiles) EXPECT_EQ(f, file);
    // Pieces of 1,025 bytes, the last one shorter.
    ASSERT_EQ(rec.progress.size(), (n + 1024) / 1025);
    // The second number is a running total, so the last call must report the full size.
    EXPECT_EQ(rec.progress.back().second, static_cast<int>(n));
    for (const auto& t : rec.progressThreads) EXPECT_NE(t, rec.gui);
    EXPECT_FALSE(static_cast<THttpDownload*>(d.get())->Running());
    // The stored result answers the next call.
    EXPECT_TRUE(d->Download(peer_->Url("/file/1").c_str(), File("again.bin").c_str(), 0));
    // The recorder was declared after the download and is destroyed first. Waiting for the second
    // end step keeps its handlers from being called on a dead object.
    ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 1; }));
  }
}

TEST_F(DownloadTest, ProgressOncePerPieceWithTheRunningTotal) {
  auto d = NewDownload();
  Recorder rec;
  rec.Attach(d.get());
  d->Download(peer_->Url("/file/3000").c_str(), File("p.bin").c_str(), 0);
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
  // 3,000 bytes arrive as 1,025 + 1,025 + 950, and each call carries the sum so far: 1,025, 2,050,
  // 3,000.
  const std::vector<std::pair<int, int>> want = {{3000, 1025}, {3000, 2050}, {3000, 3000}};
  EXPECT_EQ(rec.progress, want);
}

TEST_F(DownloadTest, FailuresGiveOneErrorOnTheGuiLoopAndNoDone) {
  struct Case {
    const char* path;
    bool fileKept;   // a body started to arrive
    std::size_t kept;
  };
  // Most cases fail before any body is accepted and leave no file. 2147483648 is one more than a
  // signed 32-bit size can hold, and %2B16 stands for +16. The first redirect leads to a file:
  // address. Only /short gets as far as writing, and its first 5,000 bytes stay on disk.
  const Case cases[] = {
      {"/nolm/3000", false, 0},
      {"/chunked/3000", false, 0},
      {"/len/0", false, 0},
      {"/len/-5", false, 0},
      {"/len/%2B16", false, 0},
      {"/len/abc", false, 0},
      {"/len/0x10", false, 0},
      {"/len/2147483648", false, 0},
      {"/len/99999999999999999999", false, 0},
      {"/missing", false, 0},
      {"/status/201/100", false, 0},
      {"/status/206/100", false, 0},
      {"/status/500/100", false, 0},
      {"/short/10000/5000", true, 5000},
      {"/redirect-to/file%3A%2F%2F%2Fetc%2Fpasswd", false, 0},
      {"/loop", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto d = NewDownload();
    Recorder rec;
    rec.Attach(d.get());
    // The cases share one name. The /short case leaves its partial file there, so the redirect
    // case after it also shows that a new download removes an old file.
    const std::string file = File("fail.bin");
    d->Download(peer_->Url(c.path).c_str(), file.c_str(), 0);
    ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
    // Give a stray second call the chance to show up.
    std::this_thread::sleep_for(20ms);
    // Runs whatever was still queued for the loop, so a second error or a late Done would be
    // recorded before the checks.
    loop_->ProcessPending();
    EXPECT_TRUE(rec.doneThreads.empty());
    ASSERT_EQ(rec.errorThreads.size(), 1u);
    EXPECT_EQ(rec.errorThreads[0], rec.gui);
    EXPECT_EQ(fs::exists(file), c.fileKept);
    if (c.fileKept) {
      EXPECT_EQ(ReadAll(file), httppeer::Pattern(c.kept));
    }
    // The stored result after a failure is false; after a success the same call returns true.
    EXPECT_FALSE(d->Download(peer_->Url("/file/1").c_str(), File("next.bin").c_str(), 0));
    // Lets the follow-up download finish before the recorder goes out of scope.
    ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 1; }));
  }
}

// Other schemes, a user name in the host part and an empty address are each reported through the
// error handler, once and without a Done call.
TEST_F(DownloadTest, OtherSchemesGoToTheErrorHandler) {
  const auto before = peer_->Requests().size();
  for (const char* url : {"https://127.0.0.43/file/1", "ftp://127.0.0.43/file/1", "file:///etc/passwd",
                          "http://user@127.0.0.43/file/1", ""}) {
    SCOPED_TRACE(url);
    auto d = NewDownload();
    Recorder rec;
    rec.Attach(d.get());
    d->Download(url, File("scheme.bin").c_str(), 0);
    ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
    EXPECT_EQ(rec.errorThreads.size(), 1u);
    EXPECT_TRUE(rec.doneThreads.empty());
  }
  EXPECT_EQ(peer_->Requests().size(), before);
}

TEST_F(DownloadTest, PeerSeesTheRequestOfTheDownload) {
  auto d = NewDownload();
  Recorder rec;
  rec.Attach(d.get());
  const auto before = peer_->Requests().size();
  // Without the scheme, port in the host part.
  const std::string url = "127.0.0.43:" + std::to_string(peer_->Port()) + "/file/10";
  d->Download(url.c_str(), File("req.bin").c_str(), 0);
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
  const auto reqs = peer_->Requests();
  // Exactly one more request: the download asks for the file directly, with no probe before it.
  ASSERT_EQ(reqs.size(), before + 1);
  // Refers into the local copy reqs, which has to stay alive as long as r is used. The entry is
  // text, with the request line in quotes and each header as a name and value pair.
  const std::string& r = reqs.back();
  EXPECT_NE(r.find("\"GET /file/10 HTTP/1.1\""), std::string::npos) << r;
  EXPECT_NE(r.find("[\"User-Agent\", \"UtilMind HTTPGet\"]"), std::string::npos) << r;
  EXPECT_NE(r.find("[\"Accept\", \"*/*\"]"), std::string::npos) << r;
  EXPECT_NE(r.find("[\"Cache-Control\", \"no-cache\"]"), std::string::npos) << r;
  EXPECT_NE(r.find("[\"Host\", \"127.0.0.43:" + std::to_string(peer_->Port()) + "\"]"),
            std::string::npos)
      << r;
}

// Two redirects lead to the file, and what lands on disk is the final body alone.
TEST_F(DownloadTest, RedirectsToHttpAreFollowed) {
  auto d = NewDownload();
  Recorder rec;
  rec.Attach(d.get());
  const std::string file = File("redir.bin");
  d->Download(peer_->Url("/redirect/2/file/4000").c_str(), file.c_str(), 0);
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
  EXPECT_TRUE(rec.errorThreads.empty());
  EXPECT_EQ(ReadAll(file), httppeer::Pattern(4000));
}

TEST_F(DownloadTest, StopFromTheProgressHandlerEndsWithinASecondWithoutFile) {
  auto d = NewDownload();
  Recorder rec;
  rec.Attach(d.get());
  Iv4HttpDownload* raw = d.get();
  // The default value means "not stopped yet", so Stop is called once even if another piece still
  // arrives. It is written on the download thread and read here after the end step has run.
  Clock::time_point stoppedAt;
  rec.onProgress = [&](int, int received) {
    // 2,050 is the total after the second piece, so the stop falls in the middle of the transfer.
    if (received >= 2050 && stoppedAt == Clock::time_point{}) {
      stoppedAt = Clock::now();
      raw->Stop();
    }
  };
  const std::string file = File("slow.bin");
  d->Download(peer_->Url("/slow/200000/1000/20").c_str(), file.c_str(), 0);
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
  EXPECT_LT(Clock::now() - stoppedAt, 1s);
  EXPECT_EQ(rec.errorThreads.size(), 1u);
  EXPECT_TRUE(rec.doneThreads.empty());
  EXPECT_FALSE(fs::exists(file));
  // Two pieces before the stop and at most one after it. The full 200,000 bytes would have made
  // 196.
  EXPECT_LE(rec.progress.size(), 3u);
}

TEST_F(DownloadTest, StopDuringAStallEndsWithinASecond) {
  auto d = NewDownload();
  Recorder rec;
  rec.Attach(d.get());
  const std::string file = File("stall.bin");
  d->Download(peer_->Url("/stall/3000").c_str(), file.c_str(), 0);
  // Two progress calls mean that at least 2,050 of the 3,000 bytes are in, so the transfer is well
  // under way before the quiet spell.
  ASSERT_TRUE(PumpUntil([&] { return rec.Progressed() >= 2; }));
  std::this_thread::sleep_for(200ms);  // the server has gone quiet
  const auto stop = Clock::now();
  // No more data arrives to wake the transfer, so the stop has to take effect while it waits, not
  // at the next piece.
  d->Stop();
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }, 5s));
  EXPECT_LT(Clock::now() - stop, 1s);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(rec.errorThreads.size(), 1u);
}

TEST_F(DownloadTest, DownloadWhileRunningStartsNothingButDeletesItsFile) {
  auto d = NewDownload();
  Recorder rec;
  rec.Attach(d.get());
  const std::string first = File("first.bin"), second = File("second.bin");
  const auto before = peer_->Requests().size();
  d->Download(peer_->Url("/slow/20000/1025/10").c_str(), first.c_str(), 0);
  // Makes sure the first download is really running; otherwise the call below could count as a
  // fresh start.
  ASSERT_TRUE(PumpUntil([&] { return rec.Progressed() > 0; }));
  { std::ofstream(second) << "old"; }
  // The call is turned down, yet the file under its target name is deleted all the same.
  EXPECT_FALSE(d->Download(peer_->Url("/file/10").c_str(), second.c_str(), 0));
  EXPECT_FALSE(fs::exists(second));
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
  EXPECT_EQ(ReadAll(first), httppeer::Pattern(20000));
  // Still absent after the first download has ended, so the second was not queued for later
  // either. The single new request in the log says the same.
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(peer_->Requests().size(), before + 1);
  // The running download's own name is reported.
  for (const auto& f : rec.doneFiles) EXPECT_EQ(f, first);
}

TEST_F(DownloadTest, DoneHandlerMayStartTheNextDownload) {
  auto d = NewDownload();
  Recorder rec;
  Iv4HttpDownload* raw = d.get();
  rec.Attach(d.get());
  const std::string a = File("a.bin"), b = File("b.bin");
  bool second = false;
  // Handlers are plain functions with a self pointer and cannot capture, so this struct carries
  // what the handler needs. It passes each call on to the recorder first and then starts the
  // second download.
  struct Next {
    Recorder* rec;
    Iv4HttpDownload* d;
    std::string b;
    std::string url;
    bool* started;
    static void Done(void* self, void* sender, const char* file, Integer size) {
      auto* n = static_cast<Next*>(self);
      Recorder::Done(n->rec, sender, file, size);
      // Done also comes on the download thread, where the first download is still running and a
      // new one would be turned down, so the start waits for the GUI call. The flag keeps the
      // second download's own Done from starting a third.
      if (std::this_thread::get_id() == n->rec->gui && !*n->started) {
        *n->started = true;
        // True is the stored result of the first download; that the second really started shows in
        // the 777 bytes checked at the end.
        EXPECT_TRUE(n->d->Download(n->url.c_str(), n->b.c_str(), 0));
      }
    }
  } next{&rec, raw, b, peer_->Url("/file/777"), &second};
  // Replaces the Done handler set by Attach, so it has to come after it.
  d->SetOnDone({&Next::Done, &next});
  d->Download(peer_->Url("/file/100").c_str(), a.c_str(), 0);
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 1; }));
  EXPECT_TRUE(second);
  EXPECT_EQ(ReadAll(b), httppeer::Pattern(777));
}

TEST_F(DownloadTest, ReleasingMidDownloadIsSafe) {
  // The last outside reference goes while the thread runs: the download
  // finishes, its end step still runs, then the object goes.
  Recorder rec;
  {
    auto d = NewDownload();
    rec.Attach(d.get());
    d->Download(peer_->Url("/slow/30000/1025/2").c_str(), File("rel.bin").c_str(), 0);
    // The reference must go while the thread is at work, so the block does not end before the
    // first piece has been reported.
    ASSERT_TRUE(PumpUntil([&] { return rec.Progressed() > 0; }));
  }
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
  EXPECT_EQ(ReadAll(File("rel.bin")), httppeer::Pattern(30000));

  // An owner that goes first clears its handlers and stops.
  {
    auto d = NewDownload();
    auto gone = std::make_unique<Recorder>();
    gone->Attach(d.get());
    d->Download(peer_->Url("/slow/300000/1025/5").c_str(), File("rel2.bin").c_str(), 0);
    ASSERT_TRUE(PumpUntil([&] { return gone->Progressed() > 0; }));
    // The order matters: clearing a handler waits for a call that is still running in it, so after
    // these three lines no thread is inside the recorder. Stop comes next, and only then is the
    // recorder freed.
    d->SetOnProgress({});
    d->SetOnDone({});
    d->SetOnError({});
    d->Stop();
    gone.reset();
  }
  // Nothing reaches the freed recorder; the loop still runs the end step.
  std::this_thread::sleep_for(300ms);
  // With the handlers cleared there is no end count to wait for, so the test sleeps for a fixed
  // time and then runs what the loop has queued.
  loop_->ProcessPending();
  EXPECT_FALSE(fs::exists(File("rel2.bin")));
}

TEST_F(DownloadTest, ProgramEndingMidDownloadStopsItAndLeavesNoFile) {
  // A child ends the program while its download writes: the download is
  // stopped and its thread waited for (deleting the partial file) before
  // the GUI loop and the HTTP layer go, so the end is clean.
  const std::string file = File("atexit.bin");
  // The block runs in a child process, so its exit does not end the test program. std::exit does
  // not destroy local objects, so d is never released there; the stop has to come from the cleanup
  // at program end.
  EXPECT_EXIT(
      {
        auto d = NewDownload();
        d->Download(peer_->Url("/slow/3000000/1025/5").c_str(), file.c_str(), 0);
        const auto end = Clock::now() + 10s;
        std::error_code ec;
        while (fs::file_size(file, ec) < 5000 && Clock::now() < end) std::this_thread::sleep_for(5ms);
        std::exit(fs::file_size(file, ec) >= 5000 ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
  // Checked by the parent once the child has ended, so the child's cleanup is already complete.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(DownloadTest, ReleasingInsideAHandlerIsSafe) {
  Recorder rec;
  // The shared holder is the one outside reference, placed where the progress handler can drop it.
  auto holder = std::make_shared<TIntf<Iv4HttpDownload>>(NewDownload());
  rec.Attach(holder->get());
  // The first call empties the holder and the later ones find it empty. From then on the download
  // has to keep itself alive through the remaining pieces and its end step.
  rec.onProgress = [&](int, int) {
    // On the download thread: the last outside reference goes here.
    if (*holder) *holder = nullptr;
  };
  (*holder)->Download(peer_->Url("/file/5000").c_str(), File("inside.bin").c_str(), 0);
  // The end call still arrives although nobody outside holds the object any more.
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
  EXPECT_EQ(ReadAll(File("inside.bin")), httppeer::Pattern(5000));
}

TEST_F(DownloadTest, ClearingAHandlerWaitsForItsRunningCall) {
  auto d = NewDownload();
  Recorder rec;
  rec.Attach(d.get());
  std::atomic<bool> inside{false}, returned{false};
  Iv4HttpDownload* raw = d.get();
  rec.onProgress = [&](int, int received) {
    if (received == 1025) {
      inside = true;
      // Holds the first progress call open long enough for the test thread to clear the handler
      // while it is running.
      std::this_thread::sleep_for(200ms);
      returned = true;
    } else if (received == 2050) {
      // From inside its own call, clearing does not wait.
      raw->SetOnDone({});
    }
  };
  d->Download(peer_->Url("/file/5000").c_str(), File("clear.bin").c_str(), 0);
  while (!inside) std::this_thread::sleep_for(1ms);
  // Must not return before the running call has left the handler. That is what lets an owner clear
  // its handlers and then free the object they point to; returned is set at the very end of the
  // sleep, so it proves the wait.
  d->SetOnProgress({});
  EXPECT_TRUE(returned.load());
  const auto calls = rec.Progressed();
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0 || !static_cast<THttpDownload*>(raw)->Running(); }));
  // No progress call was added after the clearing, although the download had most of its 5,000
  // bytes still to go.
  EXPECT_EQ(rec.Progressed(), calls);
}

TEST_F(DownloadTest, FromPythonHttpServer) {
  const fs::path served = *dir_ / "served";
  std::string data(300000, '\0');
  // A fixed seed gives the same bytes in every run. Random bytes include zeros and line ends, so
  // any text handling on the way to the disk would show.
  std::mt19937 rng(7);
  for (char& c : data) c = static_cast<char>(rng());
  { std::ofstream(served / "pic.bin", std::ios::binary) << data; }
  httppeer::THttpFolderServer server("127.0.0.44", served);
  ASSERT_GT(server.Port(), 0);
  auto d = NewDownload();
  Recorder rec;
  rec.Attach(d.get());
  d->Download(server.Url("/pic.bin").c_str(), File("pic.bin").c_str(), 0);
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 0; }));
  // The same object and recorder are used for the missing file below, so the end count goes on to
  // 2 there.
  EXPECT_EQ(rec.DoneOn(rec.gui), 1);
  EXPECT_EQ(ReadAll(File("pic.bin")), data);
  // A missing file: the server's 404 page is not taken.
  d->Download(server.Url("/nothing.bin").c_str(), File("nothing.bin").c_str(), 0);
  ASSERT_TRUE(PumpUntil([&] { return rec.ends.load() > 1; }));
  // One error over both downloads: the first had none and the missing file gave one.
  EXPECT_EQ(rec.errorThreads.size(), 1u);
  EXPECT_FALSE(fs::exists(File("nothing.bin")));
}

}  // namespace
