// The shared library, opened by handle from a program linked with the first
// class library (whose factories have the same names): its export set, its
// function object beside the first library's, its log line at the monitor
// port, and its endpoints.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

#include "elf_exports.h"
#include "net.h"
#include "uPollex_Intf.h"
#include "uQuillet_Intf.h"
#include "uv4LogSender.h"

// The first library's factories, linked.
extern "C" void __Get_Function_Class(Iv4Function** out);
// Calls to these two names go to the linked library. The shared library's functions of the same
// names are reached only through dlsym on its handle, so one test can hold objects of both.
extern "C" void __Get_qn_udp_Server(Iv4BaseudpServer** out);

namespace {

using namespace std::chrono_literals;

// The symbol test compares this list with the library's exports as a set, so a factory added or
// removed there has to be added or removed here too.
const char* const kFactories[] = {
    "__Get_id_udp_Server",       "__Get_id_udp_Server2", "__Get_qn_udp_Server", "__Get_qn_udp_Server2",
    "__Get_UnZip_Class",         "__Get_MemoryStream_Class", "__Get_LB_Class", "__Get_Crc32_Class",
    "__Get_Md5_Class",           "__Get_BufferEnc_Class", "__Get_Function_Class", "__Get_Mixer_Class",
    "__Get_Http_DownLoad_Class",
};

// The expected digests come from OpenSSL, not from either of the libraries being compared. The 16
// digest bytes become 32 lower-case hex digits.
std::string Md5Hex(const std::string& s) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(s.data(), s.size(), md, &len, EVP_md5(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned i = 0; i < len; ++i) {
    std::snprintf(two, sizeof two, "%02x", md[i]);
    hex += two;
  }
  return hex;
}

// Owns the library handle. The code of each object made through it lies in the library, so the
// objects must be released before the handle is closed. The tests declare lib ahead of those
// objects, and it is destroyed after them.
class Brindle {
 public:
  // RTLD_LOCAL keeps the library's symbols out of the global scope, where the linked factories
  // have the same names. RTLD_NOW binds functions at once, so an unresolved one shows up as a
  // failed load and not in the middle of a test.
  Brindle() : handle_(dlopen(BRINDLE_SO, RTLD_NOW | RTLD_LOCAL)) {}
  ~Brindle() {
    if (handle_) dlclose(handle_);
  }
  explicit operator bool() const { return handle_ != nullptr; }
  void* Sym(const char* name) { return dlsym(handle_, name); }
  template <class I>
  TIntf<I> Make(const char* name) {
    auto f = reinterpret_cast<void (*)(I**)>(dlsym(handle_, name));
    TIntf<I> r;
    if (f) f(r.put());
    return r;
  }

 private:
  void* handle_;
};

TEST(BrindleLibrary, DynamicSymbolsAreExactlyTheFactories) {
  EXPECT_EQ(test_support::DefinedDynamicSymbols(BRINDLE_SO),
            std::set<std::string>(std::begin(kFactories), std::end(kFactories)));
  const std::string relocs = test_support::Relocations(BRINDLE_SO);
  // Guards the check after it: empty output from the tool would also contain no "__Get_" and would
  // pass for the wrong reason.
  ASSERT_NE(relocs.find("Relocation section"), std::string::npos);
  EXPECT_EQ(relocs.find("__Get_"), std::string::npos);
}

TEST(BrindleLibrary, EveryFactoryMakesAFreshObject) {
  Brindle lib;
  ASSERT_TRUE(lib) << dlerror();
  for (const char* name : kFactories) {
    IInterface* out = nullptr;
    auto f = reinterpret_cast<void (*)(IInterface**)>(lib.Sym(name));
    ASSERT_NE(nullptr, f) << name;
    f(&out);
    ASSERT_NE(nullptr, out) << name;
    IInterface* first = out;
    // The extra reference keeps the first object alive through the second call. Without it the
    // memory could be used again for the new object, and equal addresses would prove nothing.
    first->AddRef();
    f(&out);
    EXPECT_NE(first, out) << name;
    // A count of 0 here means the factory released the reference that out held; had it just
    // overwritten the pointer, one would be left.
    EXPECT_EQ(0, first->Release()) << name;
    EXPECT_EQ(0, out->Release()) << name;
  }
}

TEST(BrindleLibrary, FingerprintsDifferAndEachIsItsOwnFormula) {
  Brindle lib;
  ASSERT_TRUE(lib) << dlerror();
  auto v2 = lib.Make<Iv4Function>("__Get_Function_Class");
  TIntf<Iv4Function> v4;
  __Get_Function_Class(v4.put());
  ASSERT_TRUE(v2 && v4);
  // The serial is read once, through the first library, and both expected fingerprints are built
  // from it.
  const std::string c = std::to_string(v4->fGetVolumeID("C:\\"));
  char a[33] = {}, b[33] = {};
  v2->GetHardWareMd5Str(a);
  v4->GetHardWareMd5Str(b);
  EXPECT_EQ(Md5Hex(c + "000"), a);
  EXPECT_EQ(Md5Hex(c), b);
}

TEST(BrindleLibrary, ItsScramblerIsUndoneByTheFirstLibrarys) {
  Brindle lib;
  ASSERT_TRUE(lib) << dlerror();
  auto v2 = lib.Make<Iv4Function>("__Get_Function_Class");
  TIntf<Iv4Function> v4;
  __Get_Function_Class(v4.put());
  // The texts include an empty one and one with bytes above 0x7f. The blank behind \xa1 also ends
  // the escape; a letter c directly after it would be read as another hex digit.
  const char* const texts[] = {"", "x", "zq.exe 1 2 3 /gift:88", "\x81\x40\xb0\xa1 code page", "0123456789abcdef"};
  const Word keys[] = {0, 1, 0x1234, 0x8000, 0xffff};
  for (const char* text : texts) {
    for (Word key : keys) {
      char enc[1025] = {}, dec[1025] = {};
      v2->StringEncrypt(text, key, enc, sizeof enc);
      v4->StringDecrypt(enc, key, dec, sizeof dec);
      EXPECT_STREQ(text, dec) << "key " << key;
    }
  }
}

// A monitor on the fixed port: the library's line (an endpoint's send error)
// and the program's line (through the first library's endpoint) each arrive
// in their own form. Other test programs running at the same time log to
// the same port: the monitor waits for the line that carries `marker`.
TEST(BrindleLibrary, LogLinesReachTheMonitorInTheirOwnForms) {
  // The monitor has to be open before anything is sent, since a datagram to a port nobody has
  // bound is lost.
  plat::UdpSocket monitor;
  ASSERT_EQ(0, monitor.Open({.bind_ip = plat::kIpv4Loopback, .port = 18001}));
  // Reads until a line contains the marker and throws away the others, so each line has to be
  // fetched before the next one is sent. Each round takes a datagram or sleeps 1 ms; after 3000
  // rounds the result is empty, which then fails the pattern.
  auto next = [&](std::string_view marker) -> std::string {
    char buf[4096];
    for (int i = 0; i < 3000; ++i) {
      const auto r = monitor.Receive(buf, sizeof buf);
      if (r.status == plat::UdpReceive::Status::kData) {
        std::string line(buf, r.size);
        if (line.find(marker) != std::string::npos) return line;
        continue;
      }
      std::this_thread::sleep_for(1ms);
    }
    return {};
  };
  Brindle lib;
  ASSERT_TRUE(lib) << dlerror();
  {
    auto udp = lib.Make<Iv4BaseudpServer>("__Get_id_udp_Server");
    ASSERT_TRUE(udp);
    udp->SetActive(true);
    // An IPv4 datagram carries at most 65535 - 20 - 8 = 65507 bytes, so sending 70000 is certain
    // to fail and bring out the log line.
    const std::string big(70000, 'b');  // no datagram is that long
    udp->Send(plat::kIpv4Loopback, 9, big.data(), static_cast<Integer>(big.size()));
  }
  const std::string v2 = next("TV2idudpServer.Send Error");
  // The pattern must match the whole line: the time ends with the seconds and two blanks follow.
  // The first library's line, checked further down, has a name in brackets in front and
  // milliseconds behind the seconds.
  EXPECT_TRUE(std::regex_match(
      v2, std::regex(R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d  TV2idudpServer\.Send Error IP:127\.0\.0\.1 Port:\d+ Size:70000 Error:.+)")))
      << v2;
  {
    TIntf<Iv4BaseudpServer> udp;
    __Get_qn_udp_Server(udp.put());
    Tv4LogSender sender("test_brindle_library", udp);
    sender.Log("first library");
  }
  const std::string v4 = next("first library");
  EXPECT_TRUE(std::regex_match(
      v4, std::regex(R"(\[test_brindle_library\]  \d\d-\d\d-\d\d \d\d:\d\d:\d\d:\d\d\d first library)")))
      << v4;
}

// The endpoints, as a program binds them: the first generation through the
// raw and listener endpoints, the second generation with its Sender.
TEST(BrindleLibrary, EndpointsExchangeDatagrams) {
  Brindle lib;
  ASSERT_TRUE(lib) << dlerror();
  // Filled by the read handlers and polled by the test, hence the mutex. The sender pointer is
  // only compared, and holds no reference.
  struct Got {
    std::mutex m;
    std::vector<std::string> data;
    IBaseudpServer2* sender = nullptr;
  };
  // Declared before the endpoints, which are given their plain addresses, so both outlive the
  // endpoints.
  Got got1, got2;
  auto raw = lib.Make<Iv4BaseudpServer>("__Get_qn_udp_Server");
  auto listener = lib.Make<Iv4BaseudpServer>("__Get_id_udp_Server");
  ASSERT_TRUE(raw && listener);
  // Both receiving endpoints get their handler before they are made active, so no datagram can
  // arrive without one.
  raw->SetOnRead(
      [](void* d, Cardinal, Word, const void* buf, Integer size) {
        auto* g = static_cast<Got*>(d);
        std::lock_guard lock(g->m);
        g->data.emplace_back(static_cast<const char*>(buf), static_cast<std::size_t>(size));
      },
      &got1);
  raw->SetActive(true);
  listener->SetActive(true);
  ASSERT_TRUE(raw->GetActive() && listener->GetActive());
  listener->Send(plat::kIpv4Loopback, raw->GetPort(), "first", 5);

  auto a = lib.Make<IBaseudpServer2>("__Get_qn_udp_Server2");
  auto b = lib.Make<IBaseudpServer2>("__Get_id_udp_Server2");
  ASSERT_TRUE(a && b);
  b->SetOnRead(
      [](void* d, IBaseudpServer2* sender, Cardinal, Word, void* buf, Integer size) {
        auto* g = static_cast<Got*>(d);
        std::lock_guard lock(g->m);
        g->sender = sender;
        g->data.emplace_back(static_cast<const char*>(buf), static_cast<std::size_t>(size));
      },
      &got2);
  a->SetActive(true);
  b->SetActive(true);
  ASSERT_NE(0, b->GetPort());
  a->Send(plat::kIpv4Loopback, b->GetPort(), "second", 6);
  for (int i = 0; i < 3000; ++i) {
    {
      // Takes both locks together, without a deadlock. They are let go before the sleep, so the
      // handlers can get in between two looks.
      std::scoped_lock lock(got1.m, got2.m);
      if (!got1.data.empty() && !got2.data.empty()) break;
    }
    std::this_thread::sleep_for(1ms);
  }
  // The lists are read below without their locks, which relies on no handler running once the
  // receiving endpoints are inactive.
  raw->SetActive(false);
  b->SetActive(false);
  EXPECT_EQ(std::vector<std::string>{"first"}, got1.data);
  EXPECT_EQ(std::vector<std::string>{"second"}, got2.data);
  // The handler of the second generation is passed the endpoint that received the datagram, here b
  // itself.
  EXPECT_EQ(b.get(), got2.sender);
}

}  // namespace
