// Buffer commands on loopback: frames, the request and response round
// trip, and the cases where no answer may be taken.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net.h"
#include "uBufCmd.h"

extern "C" void __Get_PackUdp_Server_Class(Iv4PackUdpServer** out);

namespace {

using namespace std::chrono_literals;

Cardinal Loopback() { return ::inet_addr("127.0.0.1"); }

TEST(BufCmdFrame, WriteAndReadBack) {
  std::vector<Byte> f;
  const char data[] = "hello";
  // The frame is kind (1 byte), RequestID (4, low byte first), flag (1), data size (2, low byte
  // first), the data and a closing zero: 1 + 4 + 1 + 2 + 5 + 1 = 14.
  bufcmd::WriteFrame(f, bufcmd::kKindRequest, 0x01020304, 1, data, 5);
  ASSERT_EQ(f.size(), 14u);
  const std::vector<Byte> want = {1, 4, 3, 2, 1, 1, 5, 0, 'h', 'e', 'l', 'l', 'o', 0};
  EXPECT_EQ(f, want);
  bufcmd::TBufCmdFrame r;
  ASSERT_TRUE(bufcmd::ReadFrame(f.data(), static_cast<Integer>(f.size()), r));
  EXPECT_EQ(r.Kind, 1);
  EXPECT_EQ(r.RequestID, 0x01020304u);
  EXPECT_EQ(r.Flag, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Data), r.Size), "hello");
  // Every other length is refused, the short ones before any field is read.
  for (Integer len = 0; len < 20; ++len) {
    if (len == 14) continue;
    // Lengths below 14 cut the frame short; longer ones copy all of it and are padded with zeros,
    // so the size field no longer agrees with the length.
    std::vector<Byte> g(f.begin(), f.begin() + std::min<std::size_t>(len, f.size()));
    g.resize(static_cast<std::size_t>(len), 0);
    EXPECT_FALSE(bufcmd::ReadFrame(g.data(), len, r)) << len;
  }
  EXPECT_FALSE(bufcmd::ReadFrame(nullptr, 14, r));
}

// A server whose DoCmd answers from a script the test sets.
class TScriptServer : public TBufCmdServer {
 public:
  // Atomic because a test may change it while DoCmd is still busy with a request the client has
  // given up on.
  std::atomic<int> mode{0};  // 0 echo reversed, 1 nothing, 2 51,201 bytes, 3 51,200, 4 slow
  std::atomic<int> calls{0};

 protected:
  void DoCmd(Cardinal, Word, const void* InBuf, Integer InLen, void* OutBuf,
             Integer& OutLen) override {
    ++calls;
    auto* out = static_cast<Byte*>(OutBuf);
    switch (mode.load()) {
      case 0:
      case 4:
        // Reversing shows that the answer was made by DoCmd and is not the request coming back:
        // "abc" gives "cba".
        for (Integer i = 0; i < InLen; ++i) out[i] = static_cast<const Byte*>(InBuf)[InLen - 1 - i];
        OutLen = InLen;
        if (mode == 4) std::this_thread::sleep_for(300ms);
        break;
      case 1: OutLen = 0; break;
      // One byte over the largest response; this relies on OutBuf having room for at least 51,201
      // bytes.
      case 2: std::memset(out, 'x', 51201); OutLen = 51201; break;
      case 3: std::memset(out, 'y', 51200); OutLen = 51200; break;
    }
  }
};

class BufCmd : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = MakeIntf<TScriptServer>();
    // Port 0 lets the system pick a free port, so the real number can be read with GetPort only
    // once the server is active.
    server_->SetPort(0);
    server_->SetActive(true);
    ASSERT_TRUE(server_->GetActive());
    __Get_BufCmd_Client_Class(client_.put());
    ASSERT_TRUE(client_);
    client_->SetServer(Loopback(), server_->GetPort());
  }
  // Sends one request and waits for its answer. len goes in as the capacity and comes back as the
  // response length; resp is filled from it even on failure, so the tests that expect an empty
  // resp also check that a failed Request sets len to 0.
  bool Ask(const std::string& req, std::string& resp, Cardinal timeout = 2000,
           Integer capacity = 51201) {
    std::vector<Byte> out(static_cast<std::size_t>(capacity) + 1);
    Integer len = capacity;
    const bool ok = client_->Request(req.data(), static_cast<Integer>(req.size()), out.data(),
                                     len, timeout);
    resp.assign(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(len));
    return ok;
  }
  TBufCmdClient* Client() { return static_cast<TBufCmdClient*>(client_.get()); }

  TIntf<TScriptServer> server_;
  TIntf<Iv4BufCmdClient> client_;
};

TEST_F(BufCmd, RoundTripAndSizes) {
  std::string r;
  ASSERT_TRUE(Ask("abc", r));
  EXPECT_EQ(r, "cba");
  // The largest request, several packet chunks long, comes back whole.
  std::string big(40860, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(Ask(big, r));
  EXPECT_EQ(r, std::string(big.rbegin(), big.rend()));
  // The largest response.
  server_->mode = 3;
  ASSERT_TRUE(Ask("q", r));
  EXPECT_EQ(r, std::string(51200, 'y'));
}

TEST_F(BufCmd, OversizedRequestIsRefusedButCounted) {
  std::string r;
  ASSERT_TRUE(Ask("a", r));
  const Cardinal before = Client()->LastRequestID();
  const int calls = server_->calls;
  EXPECT_FALSE(Ask(std::string(40861, 'a'), r, 200));
  EXPECT_TRUE(r.empty());
  ASSERT_TRUE(Ask("b", r));
  // The refused request used up before + 1 although nothing was sent, so "b" carries before + 2.
  EXPECT_EQ(Client()->LastRequestID(), before + 2);
  EXPECT_EQ(server_->calls, calls + 1);  // the refused one never left
}

TEST_F(BufCmd, NoResponseMeansTimeOut) {
  std::string r;
  server_->mode = 1;  // OutLen 0
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(Ask("a", r, 300));
  // The bound is 10 ms under the timeout to allow for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 290ms);
  server_->mode = 2;  // 51,201 bytes: not sent
  EXPECT_FALSE(Ask("a", r, 300));
  // DoCmd ran for both requests, so the silence comes from the server holding the answers back and
  // not from lost requests.
  EXPECT_EQ(server_->calls, 2);
}

TEST_F(BufCmd, LateResponseIsNotTakenByTheNextRequest) {
  std::string r;
  server_->mode = 4;  // answers after 300 ms
  EXPECT_FALSE(Ask("first", r, 50));
  server_->mode = 0;
  // The first DoCmd may still be in its 300 ms sleep, and the long timeout outlasts it. Its late
  // answer carries the older RequestID, which is how the client can tell it from the one it waits
  // for.
  ASSERT_TRUE(Ask("second", r, 2000));
  EXPECT_EQ(r, "dnoces");  // not "tsrif"
}

TEST_F(BufCmd, ResponseLargerThanTheCallersBufferIsFalse) {
  std::string r;
  // Six bytes do not fit into four, and the answer is dropped whole instead of being cut; exactly
  // four bytes fit.
  EXPECT_FALSE(Ask("abcdef", r, 2000, 4));
  EXPECT_TRUE(r.empty());
  ASSERT_TRUE(Ask("abcd", r, 2000, 4));
  EXPECT_EQ(r, "dcba");
}

TEST_F(BufCmd, ResponsesOnlyFromTheServerSet) {
  // The real server stays silent; another endpoint answers the pending
  // request with the right RequestID. The client must not take it.
  server_->mode = 1;
  TIntf<Iv4PackUdpServer> forger;
  __Get_PackUdp_Server_Class(forger.put());
  forger->Open(100);
  forger->SetPort(0);
  forger->SetActive(true);
  std::atomic<bool> stop{false};
  // Sends a well-formed response every 10 ms, about 30 times within the 300 ms wait below, always
  // with the latest RequestID. Only the sender's address is wrong, since the forger has a port of
  // its own.
  std::thread t([&] {
    std::vector<Byte> f;
    while (!stop) {
      const Cardinal id = Client()->LastRequestID();
      bufcmd::WriteFrame(f, bufcmd::kKindResponse, id, 1, "forged", 6);
      forger->SendPack(Loopback(), Client()->GetPort(), f.data(), static_cast<Integer>(f.size()), 1);
      std::this_thread::sleep_for(10ms);
    }
  });
  std::string r;
  // These checks must not be ASSERTs: returning early would skip the join, and destroying a thread
  // that is still joinable ends the process.
  EXPECT_FALSE(Ask("abc", r, 300));
  EXPECT_TRUE(r.empty());
  stop = true;
  t.join();
  server_->mode = 0;
  ASSERT_TRUE(Ask("abc", r));
  EXPECT_EQ(r, "cba");
}

// The callback runs after DoCmd and may change what it wrote.
TEST_F(BufCmd, CallbackSeesAndChangesTheResponse) {
  struct Seen {
    std::atomic<int> len{-1};
  } seen;
  TOnBufCmd h;
  h.Self = &seen;
  // A lambda without captures can serve as a plain function pointer, so its state comes in through
  // Self. len arrives as the 5 bytes DoCmd wrote and leaves as 2, which is the length the client
  // gets.
  h.Code = [](void* self, Cardinal, Word, const void*, Integer, void* out, Integer& len) {
    static_cast<Seen*>(self)->len = len;
    std::memcpy(out, "OK", 2);
    len = 2;
  };
  server_->SetOnCmd(h);
  std::string r;
  ASSERT_TRUE(Ask("hello", r));
  EXPECT_EQ(r, "OK");
  EXPECT_EQ(seen.len, 5);
}

TEST(BufCmdFactory, PlainServerWithCallbackOnly) {
  TIntf<Iv4BufCmdServer> s;
  __Get_BufCmd_Server_Class(s.put());
  ASSERT_TRUE(s);
  TOnBufCmd h;
  // This server has no DoCmd of its own, so the callback alone makes the answer. It leaves its
  // first argument unused, as Self is not set here.
  h.Code = [](void*, Cardinal, Word, const void* in, Integer n, void* out, Integer& len) {
    std::memcpy(out, in, static_cast<std::size_t>(n));
    std::memcpy(static_cast<Byte*>(out) + n, "!", 1);
    len = n + 1;
  };
  s->SetOnCmd(h);
  s->SetPort(0);
  s->SetActive(true);
  TIntf<Iv4BufCmdClient> c;
  __Get_BufCmd_Client_Class(c.put());
  c->SetServer(Loopback(), s->GetPort());
  char out[16];
  Integer len = sizeof out;
  ASSERT_TRUE(c->Request("hi", 2, out, len, 2000));
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(len)), "hi!");
  // Releasing the server while the client still holds a reference is fine.
  s.reset();
  // The last call left the response length, 3, in len, so the capacity has to be set again.
  len = sizeof out;
  // With the server gone nothing answers, and the request ends in a plain false after its 100 ms.
  EXPECT_FALSE(c->Request("hi", 2, out, len, 100));
}

}  // namespace
