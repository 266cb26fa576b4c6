// libQuillet.so as the programs see it: exactly the 49 factories, no
// relocation of its own against them, each giving working objects, threads
// gone with their objects, and twenty rounds of loading and unloading.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "quillet_so.h"
#include "../../../support/keep_loaded.h"  // the libraries are unloaded by handle

namespace {

using namespace std::chrono_literals;

// The expected names are compared both with the symbol table of the library and with the names in
// Checks(). A new factory therefore needs an entry here, a check there and a new count in the
// first test.
const std::set<std::string> kExports = {
    "__Get_DSound_Class",          "__Get_db_Server_Class",
    "__Get_BufCmd_Server_Class",   "__Get_BufCmd_Client_Class",
    "__Get_MemMng_Class",          "__Get_TickMng_Class",
    "__Get_TickMng2_Class",        "__Get_BuferReader_Class",
    "__Get_BuferWrite_Class",      "__Get_Hash_Class",
    "__Get_ThreadSafeHash_Class",  "__Get_MemHash_Class",
    "__Get_ThreadSafeMemHash_Class", "__Get_List_Class",
    "__Get_List2_Class",           "__Get_ThreadSafeList_Class",
    "__Get_MemList_Class",         "__Get_MemList2_Class",
    "__Get_ThreadSafeMemList_Class", "__Get_Queue_Class",
    "__Get_ThreadSafeQueue_Class", "__Get_MemQueue_Class",
    "__Get_ThreadSafeMemQueue_Class", "__Get_PackCache_Class",
    "__Get_ThreadSafePackCache_Class", "__Get_PackList_Class",
    "__Get_ThreadSafePackList_Class", "__Get_PackUdp_Server_Class",
    "__Get_avTrans_Server_Class",  "__Get_avTrans_Sender_Class",
    "__Get_avTrans_Recv_Class",    "__Get_VideoDrvList_Class",
    "__Get_VideoCap_Class",        "__Get_WaveIn_Class",
    "__Get_WaveOut_Class",         "__Get_AudioEQ_Class",
    "__Get_id_udp_Server",         "__Get_qn_udp_Server",
    "__Get_qn_udp_ServerC",        "__Get_Http_DownLoad_Class",
    "__Get_UnZip_Class",           "__Get_UnZip2_Class",
    "__Get_MemoryStream_Class",    "__Get_LB_Class",
    "__Get_Crc32_Class",           "__Get_Md5_Class",
    "__Get_BufferEnc_Class",       "__Get_Function_Class",
    "__Get_Mixer_Class",
};

// Runs a shell command and returns its output by line, without line ends. A line longer than 511
// characters comes back in pieces. A command that cannot be started gives an empty result with no
// failure recorded, while a non-zero exit status fails the test but still returns the lines.
std::vector<std::string> Lines(const std::string& cmd) {
  std::vector<std::string> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string l(buf);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    out.push_back(l);
  }
  EXPECT_EQ(pclose(p), 0) << cmd;
  return out;
}

// Polls every 2 ms until the process has exactly the wanted number of threads. A joined thread can
// still be counted for a moment, so a single look right after a release could fail by chance.
// Having fewer threads than wanted also ends in false.
bool WaitThreads(int want, std::chrono::milliseconds limit = 3s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (ThreadCount() != want) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class ExportsTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the variable is set before these tests load
  // the library.
  static void SetUpTestSuite() {
    // The library's own setting: its test-pattern camera is on.
    setenv("DUNSO_TEST_CAMERA", "1", 1);
  }
};

TEST_F(ExportsTest, DynamicSymbolsAreExactlyTheFactories) {
  std::set<std::string> got;
  for (const std::string& l : Lines(std::string("nm -D --defined-only ") + QUILLET_SO)) {
    // The symbol name is the last column, after the address and the type letter. A line without a
    // space is taken whole.
    const auto sp = l.rfind(' ');
    got.insert(sp == std::string::npos ? l : l.substr(sp + 1));
  }
  EXPECT_EQ(got, kExports);
  // The set drops duplicates silently, so a name entered twice in kExports would show up here as a
  // smaller count.
  EXPECT_EQ(kExports.size(), 49u);
}

TEST_F(ExportsTest, NoDynamicRelocationAgainstAFactory) {
  // The library binds its own factories inside itself (-Bsymbolic).
  int relocations = 0;
  for (const std::string& l : Lines(std::string("readelf -rW ") + QUILLET_SO)) {
    // The comparison adds 0 or 1, counting lines that name an x86-64 relocation. Without that
    // count, an empty listing would pass the check for factory names unnoticed.
    relocations += l.find("R_X86_64") != std::string::npos;
    EXPECT_EQ(l.find("__Get_"), std::string::npos) << l;
  }
  EXPECT_GT(relocations, 0);  // the listing was read
}

// One call that shows each object works.
struct Check {
  // The name is the key for the final comparison with kExports. The factory that works actually
  // calls is named separately in With, so both strings in a row of the table must agree.
  const char* name;
  std::function<bool(const TQuilletSo&)> works;
};

// Turns a check on an interface into one on the loaded library: it makes the object, fails if none
// came back, and keeps it alive while f runs. The name is captured as a bare pointer, so it has to
// be a string literal or live as long as the function.
template <class I>
std::function<bool(const TQuilletSo&)> With(const char* name, std::function<bool(I&)> f) {
  return [name, f](const TQuilletSo& so) {
    TIntf<I> p = so.Make<I>(name);
    return p && f(*p);
  };
}

// Shared check for the thread-safe wrappers: Lock must hand out the inner container. That pointer
// carries a reference of its own, which is given back while the lock is still held, before Unlock.
template <class I, class Inner>
std::function<bool(const TQuilletSo&)> Locks(const char* name) {
  return With<I>(name, [](I& w) {
    Inner* inner = nullptr;
    w.Lock(&inner);
    const bool ok = inner != nullptr;
    if (inner) inner->Release();
    w.Unlock();
    return ok;
  });
}

// Shared check for the servers: a port that was set reads back the same. Nothing is opened, so the
// port number need not be free on the machine.
template <class I>
std::function<bool(const TQuilletSo&)> Port(const char* name) {
  return With<I>(name, [](I& s) {
    s.SetPort(40123);
    return s.GetPort() == 40123;
  });
}

const std::vector<Check>& Checks() {
  // Only the address of item matters, as a recognisable pointer to store. Being static, it can be
  // used in the lambdas without a capture and outlives the containers that hold its address.
  static int item = 0;
  // Built once, on the first call. The entries hold functions and no library objects, so the table
  // may outlive the loaded library.
  static const std::vector<Check> checks = {
      {"__Get_DSound_Class", With<Iv4DSound>("__Get_DSound_Class", [](Iv4DSound& d) {
         d.SetMute(true);
         d.StopAll();
         return true;
       })},
      {"__Get_db_Server_Class", Port<Iv4db_Server>("__Get_db_Server_Class")},
      {"__Get_BufCmd_Server_Class", Port<Iv4BufCmdServer>("__Get_BufCmd_Server_Class")},
      {"__Get_BufCmd_Client_Class", With<Iv4BufCmdClient>("__Get_BufCmd_Client_Class", [](Iv4BufCmdClient& c) {
         c.SetServer(0x0100007F, 9);
         Integer len = 16;
         char out[16];
         // The check passes when the request fails, so it needs no server and only shows that the
         // client gives up cleanly.
         return !c.Request("x", 1, out, len, 1);  // nobody answers
       })},
      {"__Get_MemMng_Class", With<Iv4MemMng>("__Get_MemMng_Class", [](Iv4MemMng& m) {
         void* p = m.GetMem2(100);
         // The range is checked while the block is still allocated; FreeMem2 reports success as 0.
         return p && m.CheckRange(p, 100) && m.FreeMem2(p) == 0;
       })},
      {"__Get_TickMng_Class", With<Iv4TickMng>("__Get_TickMng_Class", [](Iv4TickMng& t) {
         const Cardinal a = t.GetTick();
         return t.GetTick() - a < 1000;
       })},
      {"__Get_TickMng2_Class", With<Iv4TickMng2>("__Get_TickMng2_Class", [](Iv4TickMng2& t) { return t.Elapsed() >= 0; })},
      {"__Get_BuferReader_Class", With<Iv4BuferReader>("__Get_BuferReader_Class", [](Iv4BuferReader& r) {
         r.SetBuffer("abc", 3);
         return r.GetSize() == 3;
       })},
      {"__Get_BuferWrite_Class", With<Iv4BuferWrite>("__Get_BuferWrite_Class", [](Iv4BuferWrite& w) {
         w.Write("abcd", 4);
         return w.GetSize() == 4;
       })},
      {"__Get_Hash_Class", With<Iv4Hash>("__Get_Hash_Class", [](Iv4Hash& h) {
         h.Add(5, &item);
         void* v = nullptr;
         // The table stores the pointer itself, so the very same address has to come back.
         return h.GetValue(5, v) && v == &item;
       })},
      {"__Get_ThreadSafeHash_Class", Locks<Iv4ThreadSafeHash, Iv4Hash>("__Get_ThreadSafeHash_Class")},
      {"__Get_MemHash_Class", With<Iv4MemHash>("__Get_MemHash_Class", [](Iv4MemHash& h) {
         h.Add(5, "xy", 2);
         return h.GetCount() == 1 && h.HasKey(5);
       })},
      {"__Get_ThreadSafeMemHash_Class", Locks<Iv4ThreadSafeMemHash, Iv4MemHash>("__Get_ThreadSafeMemHash_Class")},
      {"__Get_List_Class", With<Iv4List>("__Get_List_Class", [](Iv4List& l) {
         l.Add(7, &item);
         return l.GetCount() == 1 && l.IndexOf(7) == 0;
       })},
      {"__Get_List2_Class", With<Iv4List2>("__Get_List2_Class", [](Iv4List2& l) {
         l.Add(&item);
         return l.GetCount() == 1 && l.GetItem(0) == &item;
       })},
      {"__Get_ThreadSafeList_Class", Locks<Iv4ThreadSafeList, Iv4List>("__Get_ThreadSafeList_Class")},
      {"__Get_MemList_Class", With<Iv4MemList>("__Get_MemList_Class", [](Iv4MemList& l) {
         // Set while the list is still empty, so the block added next is the first one stored
         // under this setting.
         l.SetUseMemMng(true);
         l.Add(3, "abc", 3);
         void* p = nullptr;
         return l.GetValue(3, p) && p && std::memcmp(p, "abc", 3) == 0;
       })},
      {"__Get_MemList2_Class", With<Iv4MemList2>("__Get_MemList2_Class", [](Iv4MemList2& l) {
         l.Add("abc", 3);
         return l.GetCount() == 1;
       })},
      {"__Get_ThreadSafeMemList_Class", Locks<Iv4ThreadSafeMemList, Iv4MemList>("__Get_ThreadSafeMemList_Class")},
      {"__Get_Queue_Class", With<Iv4Queue>("__Get_Queue_Class", [](Iv4Queue& q) {
         q.Push(9);
         return q.Pop() == 9;
       })},
      {"__Get_ThreadSafeQueue_Class", Locks<Iv4ThreadSafeQueue, Iv4Queue>("__Get_ThreadSafeQueue_Class")},
      {"__Get_MemQueue_Class", With<Iv4MemQueue>("__Get_MemQueue_Class", [](Iv4MemQueue& q) {
         q.Push("ab", 2);
         char out[2];
         return q.Pop(out, 2) && out[1] == 'b';
       })},
      {"__Get_ThreadSafeMemQueue_Class", Locks<Iv4ThreadSafeMemQueue, Iv4MemQueue>("__Get_ThreadSafeMemQueue_Class")},
      {"__Get_PackCache_Class", With<Iv4PackCache>("__Get_PackCache_Class", [](Iv4PackCache& c) {
         return c.Push(1, 2, 3, "abc", 3) && c.GetCount() == 1;
       })},
      {"__Get_ThreadSafePackCache_Class", Locks<Iv4ThreadSafePackCache, Iv4PackCache>("__Get_ThreadSafePackCache_Class")},
      {"__Get_PackList_Class", With<Iv4PackList>("__Get_PackList_Class", [](Iv4PackList& l) {
         return l.Add(1, 2, 3, "abc", 3) && l.GetCount() == 1;
       })},
      {"__Get_ThreadSafePackList_Class", Locks<Iv4ThreadSafePackList, Iv4PackList>("__Get_ThreadSafePackList_Class")},
      {"__Get_PackUdp_Server_Class", With<Iv4PackUdpServer>("__Get_PackUdp_Server_Class", [](Iv4PackUdpServer& s) {
         s.SetBusy(true);
         return s.GetBusy() && s.GetPort() == 0;  // no socket before Open
       })},
      {"__Get_avTrans_Server_Class", Port<ImedlTrans_Server>("__Get_avTrans_Server_Class")},
      {"__Get_avTrans_Sender_Class", With<ImedlTrans_Sender>("__Get_avTrans_Sender_Class", [](ImedlTrans_Sender& s) {
         s.SetUserID(77);
         return s.GetUserID() == 77;
       })},
      {"__Get_avTrans_Recv_Class", With<ImedlTrans_Recv>("__Get_avTrans_Recv_Class", [](ImedlTrans_Recv& r) {
         r.SetUserID(78);
         return r.GetUserID() == 78;
       })},
      {"__Get_VideoDrvList_Class", With<Iv4VideoDrvList>("__Get_VideoDrvList_Class", [](Iv4VideoDrvList& l) {
         return l.GetCount() >= 1;  // the test pattern at least
       })},
      {"__Get_VideoCap_Class", With<Iv4VideoCap>("__Get_VideoCap_Class", [](Iv4VideoCap& v) {
         v.SetSizeIndex(9);
         // Index 9 is beyond the last size and reads back as 2, so it is limited rather than
         // refused. The frame rate of 12 was never set here and is the initial value.
         return v.GetFrameRate() == 12 && v.GetSizeIndex() == 2;
       })},
      {"__Get_WaveIn_Class", With<Iv4WaveIn>("__Get_WaveIn_Class", [](Iv4WaveIn& w) {
         w.SetVolume(70);
         // Setting the volume must not start recording, so the object still reports itself
         // inactive.
         return w.GetVolume() == 70 && !w.GetActive();
       })},
      {"__Get_WaveOut_Class", With<Iv4WaveOut>("__Get_WaveOut_Class", [](Iv4WaveOut& w) {
         w.SetVolume(60);
         return w.GetVolume() == 60;
       })},
      {"__Get_AudioEQ_Class", With<Iv4AudioEQ>("__Get_AudioEQ_Class", [](Iv4AudioEQ& e) { return e.GetBandCount() > 0; })},
      {"__Get_id_udp_Server", Port<Iv4BaseudpServer>("__Get_id_udp_Server")},
      {"__Get_qn_udp_Server", Port<Iv4BaseudpServer>("__Get_qn_udp_Server")},
      {"__Get_qn_udp_ServerC", Port<Iv4BaseudpServer>("__Get_qn_udp_ServerC")},
      {"__Get_Http_DownLoad_Class", With<Iv4HttpDownload>("__Get_Http_DownLoad_Class", [](Iv4HttpDownload& d) {
         d.Stop();  // idle: nothing to stop
         // An empty callback has to be accepted as well. Reaching the return is the whole check.
         d.SetOnDone({});
         return true;
       })},
      {"__Get_UnZip_Class", With<Iv4UnZip>("__Get_UnZip_Class", [](Iv4UnZip& z) { return z.GetCount() == 0; })},
      {"__Get_UnZip2_Class", With<Iv4UnZip2>("__Get_UnZip2_Class", [](Iv4UnZip2& z) { return z.GetCount() == 0; })},
      {"__Get_MemoryStream_Class", With<Iv4MemoryStream>("__Get_MemoryStream_Class", [](Iv4MemoryStream& m) {
         m.Write("hello", 5);
         return m.GetSize() == 5;
       })},
      {"__Get_LB_Class", With<Iv4LB>("__Get_LB_Class", [](Iv4LB& lb) {
         lb.SetKey("key");
         // Room to spare: padding makes the encrypted form longer than the 8 bytes put in, so the
         // count returned by EncryptBuffer is what goes to DecryptBuffer.
         unsigned char enc[64], dec[64];
         const Cardinal n = lb.EncryptBuffer("8 bytes!", 8, enc);
         return n >= 8 && lb.DecryptBuffer(enc, n, dec) >= 8 && std::memcmp(dec, "8 bytes!", 8) == 0;
       })},
      {"__Get_Crc32_Class", With<Iv4Crc32>("__Get_Crc32_Class", [](Iv4Crc32& c) {
         return c.BufferCrc("abc", 3) == 0xC476C968u;  // the library's own variant
       })},
      {"__Get_Md5_Class", With<Iv4Md532>("__Get_Md5_Class", [](Iv4Md532& m) {
         // 32 digits and the terminator. Either letter case is accepted here.
         char out[33] = {};
         m.Md5String("abc", out);
         return std::string(out) == "900150983cd24fb0d6963f7d28e17f72" ||
                std::string(out) == "900150983CD24FB0D6963F7D28E17F72";
       })},
      {"__Get_BufferEnc_Class", With<Iv4BufferEnc>("__Get_BufferEnc_Class", [](Iv4BufferEnc& e) {
         // Seven characters and the terminator. Only the seven are passed on, as the coding works
         // in place and the terminator is no part of the data.
         char buf[8] = "payload";
         e.Encode(1234, buf, 7);
         // Without this step, an Encode and a Decode that both did nothing would pass the round
         // trip.
         const bool changed = std::string(buf, 7) != "payload";
         e.Decode(1234, buf, 7);
         return changed && std::string(buf, 7) == "payload";
       })},
      {"__Get_Function_Class", With<Iv4Function>("__Get_Function_Class", [](Iv4Function& f) {
         return f.MinMax(1, 10, 20) == 10;
       })},
      {"__Get_Mixer_Class", With<Iv4Mixer>("__Get_Mixer_Class", [](Iv4Mixer& m) { return m.GetCount() >= 0; })},
  };
  return checks;
}

TEST_F(ExportsTest, EveryFactoryThroughDlsymGivesAWorkingObject) {
  TQuilletSo so;
  ASSERT_TRUE(so) << dlerror();
  std::set<std::string> seen;
  for (const Check& c : Checks()) {
    // Adds the factory's name to each failure inside the loop, since the checks themselves only
    // return a bool.
    SCOPED_TRACE(c.name);
    seen.insert(c.name);
    EXPECT_TRUE(c.works(so));
    // Twice gives two objects.
    TIntf<IInterface> a = so.Make<IInterface>(c.name), b = so.Make<IInterface>(c.name);
    ASSERT_TRUE(a && b);
    // Both objects are alive at this point. If the first had been released already, its address
    // could be reused and the comparison would prove nothing.
    EXPECT_NE(a.get(), b.get());
  }
  // Catches an export that has no check in the table, and a check for a name that is not exported.
  EXPECT_EQ(seen, kExports);
}

// An interface object of our own, to see the factory give it up.
class THeld : public TIntfImpl<Iv4List2> {
 public:
  // Keeps a reference to the caller's counter, which must therefore outlive the object.
  explicit THeld(int& releases) : releases_(releases) {}
  // The counter goes up when the object is destroyed and not at each Release, so 1 means that the
  // last reference is gone.
  ~THeld() override { ++releases_; }
  // The list methods are stubs that satisfy the interface; the test relies only on the object's
  // lifetime.
  Integer GetCount() override { return 0; }
  void* GetItem(Integer) override { return nullptr; }
  void* GetItem2(Integer) override { return nullptr; }
  void Add(void*) override {}
  void Insert(Integer, void*) override {}
  void Clear() override {}
  void Delete(Integer) override {}

 private:
  int& releases_;
};

TEST_F(ExportsTest, AHeldOutputReferenceIsReleased) {
  TQuilletSo so;
  ASSERT_TRUE(so);
  // The symbol lookup knows no types, so the cast has to match the signature of the factory
  // exactly.
  auto factory = reinterpret_cast<void (*)(Iv4List2**)>(so.Symbol("__Get_List2_Class"));
  ASSERT_NE(factory, nullptr);
  int gone = 0;
  Iv4List2* out = new THeld(gone);
  // Takes the one reference that the variable stands for. The factory gives up exactly this one,
  // which destroys the object and sets gone to 1.
  out->AddRef();
  factory(&out);
  EXPECT_EQ(gone, 1);
  ASSERT_NE(out, nullptr);
  // Any pointer would do as an item. The count of 1 shows that calls now reach the library's list,
  // as the stub would answer 0.
  out->Add(&gone);
  EXPECT_EQ(out->GetCount(), 1);  // the library's list now
  // Again, with a library object in the variable: a fresh, empty list.
  factory(&out);
  ASSERT_NE(out, nullptr);
  // The earlier list had one item, so 0 proves that the variable now holds a different object.
  EXPECT_EQ(out->GetCount(), 0);
  // out is a raw pointer, so its reference is given back by hand, and before so leaves scope,
  // because the list's code lives in the library.
  out->Release();
}

TEST_F(ExportsTest, AThreadedObjectsLastReleaseLeavesNoThread) {
  TQuilletSo so;
  ASSERT_TRUE(so);
  // The list is released again at once. The call only makes sure that whatever loading starts is
  // part of the count taken next.
  so.Make<Iv4List>("__Get_List_Class");  // the load step (its log socket) is done
  const int base = ThreadCount();
  {
    // The objects live in an inner block, so all of them are released at its end while so keeps
    // the library loaded. The count afterwards thus shows the effect of the releases and not of
    // unloading.
    auto udp = so.Make<Iv4BaseudpServer>("__Get_qn_udp_Server");
    udp->SetActive(true);
    auto udpC = so.Make<Iv4BaseudpServer>("__Get_qn_udp_ServerC");
    udpC->SetActive(true);
    auto pack = so.Make<Iv4PackUdpServer>("__Get_PackUdp_Server_Class");
    pack->SetPort(0);
    pack->Open(100);
    auto cap = so.Make<Iv4VideoCap>("__Get_VideoCap_Class");
    cap->SetSizeIndex(0);
    ASSERT_TRUE(cap->Open());
    // Proves that threads really were started; otherwise the final comparison would hold without
    // testing anything. A lower bound leaves open how many threads each object uses.
    EXPECT_GE(ThreadCount(), base + 3);
  }
  EXPECT_TRUE(WaitThreads(base)) << ThreadCount() << " threads, " << base << " before";
}

TEST_F(ExportsTest, TwentyLoadsAndUnloadsLeaveNoThread) {
  // The test needs a fresh start: with a handle left open elsewhere, the rounds below would never
  // really unload the library.
  ASSERT_FALSE(TQuilletSo::Loaded());
  // A thread sanitizer starts a thread of its own with the program's first
  // thread: one thread made and joined first keeps it out of the count.
  std::thread([] {}).join();
  const int base = ThreadCount();
  // Each round is compared with the same base, so a thread left behind shows in the round that
  // leaves it.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    {
      // Declared first and therefore destroyed last. The objects below run library code when
      // released, so they have to be gone before the library is unloaded.
      TQuilletSo so;
      ASSERT_TRUE(so) << dlerror();
      auto list = so.Make<Iv4MemList>("__Get_MemList_Class");
      list->SetUseMemMng(true);  // blocks of the library's memory manager
      // The 50 blocks are not removed here, so freeing them falls to the release of the list just
      // before unloading.
      for (Cardinal k = 0; k < 50; ++k) list->Add(k, "block", 5);
      auto udp = so.Make<Iv4BaseudpServer>("__Get_qn_udp_Server");
      udp->SetActive(true);
      auto cap = so.Make<Iv4VideoCap>("__Get_VideoCap_Class");
      cap->SetSizeIndex(0);
      EXPECT_TRUE(cap->Open());
      auto eq = so.Make<Iv4AudioEQ>("__Get_AudioEQ_Class");
      eq->SetBandGain(-1, 0);  // refused, which the library logs
    }
    // Checked outside the block, after the objects and then so have been destroyed. A library
    // still loaded would make the next round reuse its old state instead of loading afresh.
    EXPECT_FALSE(TQuilletSo::Loaded());
    EXPECT_TRUE(WaitThreads(base)) << ThreadCount() << " threads, " << base << " before";
  }
}

}  // namespace
