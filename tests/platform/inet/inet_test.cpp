// plat::HttpGet against the scripted HTTP peer on 127.0.0.41: the request it
// sends, the head before the body, redirects and their limits, and aborts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "http_peers.h"
#include "inet.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Drives plat::HttpGet over real sockets against one peer on a loopback address, and compares what
// the caller's handlers receive with what the peer logged. The peer and its temporary directory
// are shared by the whole suite, so tests judge request counts by their growth, not by their
// total. Most tests go through Fetch, which gathers the heads, body and result of one Run in a
// Got. Tests that refuse data, abort or use no peer call Run themselves.
class InetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The desktop's proxy settings must not reach the loopback peer.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy"})
      unsetenv(v);
    // The process id keeps two runs at the same time from sharing a directory and a request log.
    dir_ = new fs::path(fs::temp_directory_path() / ("inet_test_" + std::to_string(getpid())));
    fs::create_directories(*dir_);
    peer_ = new httppeer::THttpPeer("127.0.0.41", *dir_ / "requests.log");
  }
  static void TearDownTestSuite() {
    // The peer goes first because its log lies in the directory removed next; the path object goes
    // last because remove_all still reads it.
    delete peer_;
    fs::remove_all(*dir_);
    delete dir_;
  }
  // A fatal failure in SetUp makes gtest skip the test body, so a peer without a port gives one
  // clear failure here instead of odd connection errors later.
  void SetUp() override { ASSERT_GT(peer_->Port(), 0); }

  struct Got {
    int heads = 0;
    plat::HttpHead head;
    std::string body;
    bool bodyBeforeHead = false;
    plat::HttpResult result;
  };
  // Uses a request object of its own unless the caller passes one. Both handlers fill g by
  // reference while Run blocks, and return true to let the transfer go on; a false would end it as
  // Stopped.
  Got Fetch(const std::string& path, plat::HttpGet* get = nullptr) {
    plat::HttpGet own;
    if (!get) get = &own;
    Got g;
    plat::HttpOptions o;
    o.Agent = "test agent";
    o.NoCache = true;
    g.result = get->Run(
        peer_->Url(path), o,
        [&](const plat::HttpHead& h) {
          ++g.heads;
          g.head = h;
          return true;
        },
        [&](const Byte* p, std::size_t n) {
          if (g.heads == 0) g.bodyBeforeHead = true;
          // The body may come in several pieces, so each is appended to those before it.
          g.body.append(reinterpret_cast<const char*>(p), n);
          return true;
        });
    return g;
  }

  static fs::path* dir_;
  static httppeer::THttpPeer* peer_;
};
fs::path* InetTest::dir_ = nullptr;
httppeer::THttpPeer* InetTest::peer_ = nullptr;

TEST_F(InetTest, SendsOneGetWithAgentAcceptAndNoCache) {
  // Earlier tests have left requests in the same log, hence the count beforehand; exactly one more
  // also rules out a silent retry.
  const auto before = peer_->Requests().size();
  const Got g = Fetch("/file/10");
  ASSERT_EQ(g.result.End, plat::HttpEnd::Complete) << g.result.Error;
  const auto reqs = peer_->Requests();
  ASSERT_EQ(reqs.size(), before + 1);
  const std::string& r = reqs.back();
  // The log writes strings in double quotes, so the quotes belong to the text searched for.
  EXPECT_NE(r.find("\"GET /file/10 HTTP/1.1\""), std::string::npos) << r;
  EXPECT_NE(r.find("[\"User-Agent\", \"test agent\"]"), std::string::npos) << r;
  EXPECT_NE(r.find("[\"Accept\", \"*/*\"]"), std::string::npos) << r;
  EXPECT_NE(r.find("[\"Cache-Control\", \"no-cache\"]"), std::string::npos) << r;
  EXPECT_NE(r.find("[\"Pragma\", \"no-cache\"]"), std::string::npos) << r;
  // No compressed answers are asked for: the body is the file itself.
  EXPECT_EQ(r.find("Accept-Encoding"), std::string::npos) << r;
}

TEST_F(InetTest, HeadComesOnceBeforeTheBody) {
  const Got g = Fetch("/file/3000");
  ASSERT_EQ(g.result.End, plat::HttpEnd::Complete);
  EXPECT_EQ(g.heads, 1);
  EXPECT_FALSE(g.bodyBeforeHead);
  EXPECT_EQ(g.head.Status, 200);
  EXPECT_TRUE(g.head.HasContentLength);
  EXPECT_EQ(g.head.ContentLength, "3000");
  EXPECT_TRUE(g.head.HasLastModified);
  EXPECT_EQ(g.head.LastModified, "Wed, 21 Oct 2015 07:28:00 GMT");
  EXPECT_FALSE(g.head.Chunked);
  EXPECT_EQ(g.body, httppeer::Pattern(3000));
}

TEST_F(InetTest, HeadsOfOtherAnswers) {
  Got g = Fetch("/chunked/2500");
  ASSERT_EQ(g.result.End, plat::HttpEnd::Complete);
  EXPECT_TRUE(g.head.Chunked);
  EXPECT_FALSE(g.head.HasContentLength);
  EXPECT_EQ(g.body, httppeer::Pattern(2500));

  g = Fetch("/missing");
  // An error status is still a complete transfer: End tells how the exchange ended, Status what
  // the server said.
  ASSERT_EQ(g.result.End, plat::HttpEnd::Complete);
  EXPECT_EQ(g.head.Status, 404);

  g = Fetch("/nolm/5");
  EXPECT_FALSE(g.head.HasLastModified);

  // An answer without a body still shows its head.
  g = Fetch("/len/0");
  EXPECT_EQ(g.heads, 1);
  EXPECT_EQ(g.head.ContentLength, "0");
}

TEST_F(InetTest, FollowsRedirectsOverHttpOnly) {
  auto before = peer_->Requests().size();
  Got g = Fetch("/redirect/3/file/700");
  ASSERT_EQ(g.result.End, plat::HttpEnd::Complete) << g.result.Error;
  EXPECT_EQ(g.heads, 1);
  EXPECT_EQ(g.head.Status, 200);  // the head of the final answer
  EXPECT_EQ(g.body, httppeer::Pattern(700));
  // Three redirects and the final answer make four requests.
  EXPECT_EQ(peer_->Requests().size(), before + 4);

  // Five hops are followed, a sixth is not.
  EXPECT_EQ(Fetch("/redirect/5/file/1").result.End, plat::HttpEnd::Complete);
  EXPECT_EQ(Fetch("/redirect/6/file/1").result.End, plat::HttpEnd::Failed);

  before = peer_->Requests().size();
  g = Fetch("/loop");
  EXPECT_EQ(g.result.End, plat::HttpEnd::Failed);
  // The first request plus five followed hops: at most six.
  EXPECT_LE(peer_->Requests().size(), before + 6);

  for (const char* target : {"file%3A%2F%2F%2Fetc%2Fpasswd", "https%3A%2F%2F127.0.0.41%2Ffile%2F1",
                             "ftp%3A%2F%2F127.0.0.41%2Fx"}) {
    g = Fetch(std::string("/redirect-to/") + target);
    EXPECT_EQ(g.result.End, plat::HttpEnd::Failed) << target;
    EXPECT_TRUE(g.body.empty()) << target;
  }
}

TEST_F(InetTest, OnlyHttpIsSpoken) {
  plat::HttpGet get;
  for (const char* url : {"file:///etc/passwd", "https://127.0.0.41/", "ftp://127.0.0.41/"}) {
    bool called = false;
    // The assignment marks the call and also yields true, so a handler reached by mistake would
    // not stop the transfer.
    const auto r = get.Run(url, {}, [&](const plat::HttpHead&) { return called = true; },
                           [&](const Byte*, std::size_t) { return called = true; });
    EXPECT_EQ(r.End, plat::HttpEnd::Failed) << url;
    EXPECT_FALSE(called) << url;
  }
}

TEST_F(InetTest, HandlersCanRefuse) {
  plat::HttpGet get;
  int pieces = 0;
  auto r = get.Run(peer_->Url("/file/5000"), {}, [](const plat::HttpHead&) { return false; },
                   [&](const Byte*, std::size_t) { return ++pieces > 0; });
  EXPECT_EQ(r.End, plat::HttpEnd::Stopped);
  EXPECT_EQ(pieces, 0);

  // pieces is still 0 from the run above. The first piece makes it 1 and goes on, the second makes
  // it 2 and refuses, so exactly two arrive.
  r = get.Run(peer_->Url("/slow/100000/1000/5"), {}, [](const plat::HttpHead&) { return true; },
              [&](const Byte*, std::size_t) { return ++pieces < 2; });
  EXPECT_EQ(r.End, plat::HttpEnd::Stopped);
  EXPECT_EQ(pieces, 2);
}

TEST_F(InetTest, AbortEndsAStalledAnswerAtOnce) {
  plat::HttpGet get;
  std::atomic<bool> gotData{false};
  // Holds the abort back until data has arrived, so that it meets a transfer in progress and not
  // one still connecting.
  std::thread stopper([&] {
    while (!gotData.load()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);  // the server has gone quiet
    get.Abort();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto r = get.Run(peer_->Url("/stall/2000"), {}, [](const plat::HttpHead&) { return true; },
                         [&](const Byte*, std::size_t) {
                           gotData.store(true);
                           return true;
                         });
  const auto took = std::chrono::steady_clock::now() - start;
  // The thread uses get and gotData by reference and must be joined before they, or the thread
  // object itself, go out of scope.
  stopper.join();
  EXPECT_EQ(r.End, plat::HttpEnd::Stopped);
  EXPECT_LT(took, 1s);
  EXPECT_TRUE(get.Aborted());
  // An aborted request object refuses further runs.
  EXPECT_EQ(get.Run(peer_->Url("/file/1"), {}, nullptr, nullptr).End, plat::HttpEnd::Stopped);
}

TEST_F(InetTest, ShortBodyAndRefusedConnectionFail) {
  Got g = Fetch("/short/10000/5000");
  EXPECT_EQ(g.result.End, plat::HttpEnd::Failed);
  // The bytes that did arrive were handed over before the failure showed, so a caller must look at
  // End before it uses a body.
  EXPECT_EQ(g.body.size(), 5000u);

  // Nobody listens on this address.
  plat::HttpGet get;
  const auto r = get.Run("http://127.0.0.42:9/", {}, nullptr, nullptr);
  EXPECT_EQ(r.End, plat::HttpEnd::Failed);
  EXPECT_FALSE(r.Error.empty());
}

}  // namespace
