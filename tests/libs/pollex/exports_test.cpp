// The shared library itself: its factories reachable by name, objects made
// through them working, errors caught by type across the boundary, and the
// polling thread living from load to unload.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "elf_exports.h"
#include "pollex_test_util.h"
#include "uPollex_Intf.h"
#include "../../support/keep_loaded.h"  // the library is unloaded by handle

namespace {

using namespace std::chrono_literals;

const char* const kFactories[] = {
    "__Get_Thread_Timer_class",        "__Get_sTimer_class",
    "__Get_StrFunc_Class",             "__Get_sHash_Class",
    "__Get_sThreadSafe_Hash_Class",    "__Get_sLinkList_Class",
    "__Get_sThreadSafe_LinkList_Class", "__Get_sList3_Class",
    "__Get_sThreadSafe_sList3_Class",  "__Get_sMemList3_Class",
    "__Get_sThreadSafe_sMemList3_Class", "__Get_sMem_Class",
    "__Get_sThreadSafe_Mem_Class",     "__Get_sPackCache_Class",
    "__Get_sSendCache_Class",          "__Get_sIntList3_Class",
    "__Get_sThreadSafes_IntList3_Class", "__Get_sPackList_Class",
    "__Get_sThreadSafe_sPackList_Class", "__Get_Crc32_Class",
    "__Get_SimpleEnc_Class",           "__Get_sTick",
    "__Get_IB2_Class",                 "__Get_unaMemoryStream",
    "__Get_sLog_Class",                "__Get_sLog2_Class",
    "__Get_id_udp_Server",             "__Get_id_udp_Server2",
    "__Get_qn_udp_Server",             "__Get_qn_udp_Server2",
    "__Get_sNetFunc_Class",            "__Get_sNetFunc2_Class",
};
// The device lists bring in the system's sound libraries.
const char* const kDeviceFactories[] = {
    "__Get_Audio_Drv_List", "__Get_AudioDrvList2_Class", "__Get_Video_Drv_list",
};


// Every factory has the form void(IInterface**).
using Factory = void (*)(IInterface**);

class Library {
 public:
  explicit Library(int flags = 0) : handle_(dlopen(POLLEX_SO, RTLD_NOW | RTLD_LOCAL | flags)) {}
  ~Library() { Close(); }
  void Close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  explicit operator bool() const { return handle_ != nullptr; }
  template <class I>
  TIntf<I> Make(const char* name) {
    auto f = reinterpret_cast<void (*)(I**)>(dlsym(handle_, name));
    TIntf<I> r;
    if (f) f(r.put());
    return r;
  }
  void* Sym(const char* name) { return dlsym(handle_, name); }

 private:
  void* handle_;
};

// A factory releases what the output held and stores a new object.
void ExpectFreshObjects(Library& lib, const char* name) {
  auto f = reinterpret_cast<Factory>(lib.Sym(name));
  ASSERT_NE(nullptr, f) << name;
  IInterface* out = nullptr;
  f(&out);
  ASSERT_NE(nullptr, out) << name;
  IInterface* first = out;
  first->AddRef();
  f(&out);
  ASSERT_NE(nullptr, out) << name;
  EXPECT_NE(first, out) << name;
  EXPECT_EQ(0, first->Release()) << name << ": the factory released the old reference";
  EXPECT_EQ(0, out->Release()) << name;
}

TEST(PollexLibrary, ExportsTheFactoriesAndNothingElse) {
  Library lib;
  ASSERT_TRUE(lib) << dlerror();
  for (const char* name : kFactories) ExpectFreshObjects(lib, name);
  EXPECT_EQ(nullptr, lib.Sym("__Get_MemMng_Class")) << "no factory of the other library";
  EXPECT_EQ(nullptr, lib.Sym("_ZN6pollex6TsHash4InitEi"));
}

TEST(PollexLibrary, ErrorsAreCaughtByTypeAcrossTheBoundary) {
  Library lib;
  ASSERT_TRUE(lib) << dlerror();
  auto mem = lib.Make<IsMem>("__Get_sMem_Class");
  mem->Init(16);
  EXPECT_THROW(mem->GetMem(17), EsSizeTooBig);
  auto list = lib.Make<IsList3>("__Get_sList3_Class");
  list->Init(10);
  list->Add(1, nullptr);
  try {
    list->GetItem(4);
    FAIL() << "no error";
  } catch (const EsPollexError& e) {
    EXPECT_STREQ("TsList3.GetItem Count:1,GetIndex:4 ", e.what());
  }
  auto str = lib.Make<IsStrFunc>("__Get_StrFunc_Class");
  std::string r;
  EXPECT_THROW(str->DeCompressStr("\x05\0\0\0junk", r), EsZlibError);
  str->CompressStr("text", r);
  std::string back;
  str->DeCompressStr(r, back);
  EXPECT_EQ("text", back);
}

// Loading starts the polling thread that fires the library's thread timers;
// unloading stops and joins it.
TEST(PollexLibrary, PollingThreadLivesFromLoadToUnload) {
  Library lib;
  ASSERT_TRUE(lib) << dlerror();
  static std::atomic<int> calls{0};
  static std::atomic<long> poller{0};
  {
    auto t = lib.Make<IsTimer>("__Get_Thread_Timer_class");
    ASSERT_TRUE(t);
    TsTimerNotify h;
    h.Code = [](void*, IsTimer*) {
      poller = pollex_test::ThreadId();
      ++calls;
    };
    t->SetInterval(0);
    t->SetOnTimer(h);
    t->SetEnabled(true);
    for (int i = 0; i < 5000 && calls < 3; ++i) std::this_thread::sleep_for(1ms);
  }
  EXPECT_GE(calls.load(), 3);
  EXPECT_NE(pollex_test::ThreadId(), poller.load()) << "handlers run on the polling thread";
  EXPECT_TRUE(pollex_test::ThreadAlive(poller));
  lib.Close();
  EXPECT_FALSE(pollex_test::ThreadAlive(poller)) << "unloading joined the polling thread";
}

}  // namespace

// What the dynamic symbol table offers is the factories, by name, and no
// relocation goes through one of them (calls inside the library are bound
// at link time, so a program's own factory of the same name never replaces
// the library's).
TEST(PollexLibrary, DynamicSymbolsAreExactlyTheFactories) {
  EXPECT_EQ(test_support::DefinedDynamicSymbols(POLLEX_SO),
            [] {
              std::set<std::string> all(std::begin(kFactories), std::end(kFactories));
              all.insert(std::begin(kDeviceFactories), std::end(kDeviceFactories));
              return all;
            }());
  const std::string relocs = test_support::Relocations(POLLEX_SO);
  ASSERT_NE(relocs.find("Relocation section"), std::string::npos);
  EXPECT_EQ(relocs.find("__Get_"), std::string::npos);
}

// Loaded by handle, the library keeps its log switches beside its own file.
TEST(PollexLibrary, TheLogSwitchFileLiesBesideTheLibrary) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(POLLEX_SO).parent_path() / "LogConfig.ini";
  const std::string key = "PollexExportsTest" + std::to_string(getpid());
  const bool existed = fs::exists(file);
  {
    Library lib;
    ASSERT_TRUE(lib) << dlerror();
    auto log = lib.Make<IsLog2>("__Get_sLog2_Class");
    ASSERT_TRUE(log);
    log->SetName(key.c_str());
  }
  std::ifstream in(file);
  std::string kept, line;
  bool found = false;
  while (std::getline(in, line)) {
    if (line == key + "=1") {
      found = true;
    } else {
      kept += line + "\n";
    }
  }
  in.close();
  EXPECT_TRUE(found) << file;
  // Leave the folder as it was.
  if (existed) {
    std::ofstream(file) << kept;
  } else if (kept == "[config]\n") {
    fs::remove(file);
  }
}

// The CRC object agrees with the first class library's from start value 8.
TEST(PollexLibrary, BufferCrcFromEightEqualsTheFirstLibrarys) {
  Library lib;
  ASSERT_TRUE(lib) << dlerror();
  void* quillet = dlopen(QUILLET_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(quillet, nullptr) << dlerror();
  {
    auto crc = lib.Make<IsCrc32>("__Get_Crc32_Class");
    TIntf<Iv4Crc32> first;
    reinterpret_cast<void (*)(Iv4Crc32**)>(dlsym(quillet, "__Get_Crc32_Class"))(first.put());
    ASSERT_TRUE(crc && first);
    std::string data;
    for (int i = 0; i < 1000; ++i) {
      data += static_cast<char>(i * 7);
      const auto n = static_cast<Integer>(data.size());
      ASSERT_EQ(crc->BufferCrc(data.data(), n, 8), first->BufferCrc(data.data(), n)) << i;
    }
  }
  dlclose(quillet);
}

// The sound libraries the device lists load keep process-wide caches, which
// an unloaded library would leave unreachable (reported by the leak
// checker): this test keeps the library loaded, and so comes last.
TEST(PollexLibrary, DeviceFactoriesMakeFreshObjects) {
  Library lib(RTLD_NODELETE);
  ASSERT_TRUE(lib) << dlerror();
  for (const char* name : kDeviceFactories) ExpectFreshObjects(lib, name);
}
