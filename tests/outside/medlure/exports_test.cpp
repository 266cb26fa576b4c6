// The library as a program loads it: exactly the three factories exported,
// objects from them through dlopen, and the interface slots where the
// client calls them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "umedl_Intf.h"

namespace {

// Checks the binary interface of the built library from three sides: its dynamic symbol table as
// nm lists it, live objects obtained through dlsym, and the virtual table positions that follow
// from the interface header. The first two tests work on the file at kLib, so the library must be
// built before they run. The slot test never opens that file; it looks only at the header as
// compiled into this program. No state passes between the tests, so they can run in any order.
const std::string kLib = std::string(DUNSO_BINARY_DIR) + "/src/outside/medlure/libMedlure.so";

// The slot a virtual method occupies (Itanium ABI: the member pointer holds
// 1 + the byte offset into the table).
template <class M>
long Slot(M m) {
  // A member pointer is two words here, the table offset and an adjustment of this; only the first
  // is used below.
  static_assert(sizeof(M) == 2 * sizeof(void*));
  std::uintptr_t raw[2];
  std::memcpy(raw, &m, sizeof raw);
  // With 8-byte pointers, slot 3 lies at byte 24 and is stored as 25, so (25 - 1) / 8 gives 3. The
  // formula holds for virtual methods only: a plain method's pointer carries its code address
  // instead.
  return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

}  // namespace

TEST(MedlExports, OnlyTheThreeFactoriesAreExported) {
  // The quotes keep a path with spaces in one piece for the shell. popen succeeds even when nm
  // itself cannot run; the set then stays empty and the final comparison fails.
  FILE* p = popen(("nm -D --defined-only '" + kLib + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    char addr[64], type[8], name[400];
    // Each width is one less than its buffer, leaving room for the terminating zero. Lines without
    // all three fields are skipped.
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) names.insert(name);
  }
  pclose(p);
  EXPECT_EQ(names, (std::set<std::string>{"__Get_medl_Recorder", "__Get_medl_Recv", "__Get_medl_Sender"}));
}

TEST(MedlExports, FactoriesHandOutCountedObjects) {
  // RTLD_NOW makes an unresolved function fail here rather than at its first call.
  void* lib = dlopen(kLib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // C symbol names carry no types, so these casts must be kept in step with the factories by hand.
  auto send = reinterpret_cast<void (*)(Imedl_Sender**)>(dlsym(lib, "__Get_medl_Sender"));
  auto recv = reinterpret_cast<void (*)(Imedl_Recv**)>(dlsym(lib, "__Get_medl_Recv"));
  auto rec = reinterpret_cast<void (*)(Iv4Recorder**)>(dlsym(lib, "__Get_medl_Recorder"));
  ASSERT_TRUE(send && recv && rec);
  Imedl_Sender* s = nullptr;
  Imedl_Recv* r = nullptr;
  Iv4Recorder* w = nullptr;
  send(&s);
  recv(&r);
  rec(&w);
  ASSERT_TRUE(s && r && w);
  // The factory's own reference is the first, hence 2 after AddRef.
  EXPECT_EQ(s->AddRef(), 2);
  EXPECT_EQ(s->Release(), 1);
  EXPECT_EQ(r->GetActive(), 0);
  r->Start();  // no relay address: nothing starts
  EXPECT_EQ(r->GetActive(), 0);
  EXPECT_EQ(w->HasData(), 0);
  w->Write("x", 1);  // before Start: ignored
  EXPECT_EQ(w->GetFrameCount(), 0);
  // Reaching 0 shows the factory's reference was the last one left; the pointers must not be used
  // after this.
  EXPECT_EQ(s->Release(), 0);
  EXPECT_EQ(r->Release(), 0);
  EXPECT_EQ(w->Release(), 0);
  send(nullptr);  // no out parameter: nothing happens
  // The library stays loaded: its lasting caches are not leaks.
}

TEST(MedlExports, MethodsSitAtTheirSlots) {
  struct Case {
    const char* name;
    long slot, expected;
  } cases[] = {
      {"Recv.SetOnVideoFrame", Slot(&Imedl_Recv::SetOnVideoFrame), 3},
      {"Recv.SetRemoteUserID", Slot(&Imedl_Recv::SetRemoteUserID), 5},
      {"Recv.GetAudioLevel", Slot(&Imedl_Recv::GetAudioLevel), 8},
      {"Recv.SetVolume", Slot(&Imedl_Recv::SetVolume), 9},
      {"Recv.SetAudioEnabled", Slot(&Imedl_Recv::SetAudioEnabled), 13},
      {"Recv.SetVideoEnabled", Slot(&Imedl_Recv::SetVideoEnabled), 17},
      {"Recv.SetUserID", Slot(&Imedl_Recv::SetUserID), 19},
      {"Recv.SetServerIP", Slot(&Imedl_Recv::SetServerIP), 21},
      {"Recv.SetServerPort", Slot(&Imedl_Recv::SetServerPort), 23},
      {"Recv.GetActive", Slot(&Imedl_Recv::GetActive), 26},
      {"Recv.SetOnVideoData", Slot(&Imedl_Recv::SetOnVideoData), 27},
      {"Recv.SetOnAudioData", Slot(&Imedl_Recv::SetOnAudioData), 28},
      {"Recv.Init", Slot(&Imedl_Recv::Init), 32},
      {"Recv.Start", Slot(&Imedl_Recv::Start), 33},
      {"Recv.Stop", Slot(&Imedl_Recv::Stop), 34},
      {"Sender.SetOnVideoData", Slot(&Imedl_Sender::SetOnVideoData), 3},
      {"Sender.SetOnAudioData", Slot(&Imedl_Sender::SetOnAudioData), 4},
      {"Sender.GetAudioLevel", Slot(&Imedl_Sender::GetAudioLevel), 6},
      {"Sender.SetVolume", Slot(&Imedl_Sender::SetVolume), 7},
      {"Sender.SetOnPreviewFrame", Slot(&Imedl_Sender::SetOnPreviewFrame), 8},
      {"Sender.SetAudioEnabled", Slot(&Imedl_Sender::SetAudioEnabled), 10},
      {"Sender.GetVideoActive", Slot(&Imedl_Sender::GetVideoActive), 11},
      {"Sender.SetVideoEnabled", Slot(&Imedl_Sender::SetVideoEnabled), 12},
      {"Sender.SetUserID", Slot(&Imedl_Sender::SetUserID), 14},
      {"Sender.SetServerIP", Slot(&Imedl_Sender::SetServerIP), 16},
      {"Sender.SetServerPort", Slot(&Imedl_Sender::SetServerPort), 18},
      {"Sender.SetAudioInDevice", Slot(&Imedl_Sender::SetAudioInDevice), 20},
      {"Sender.SetVideoDevice", Slot(&Imedl_Sender::SetVideoDevice), 22},
      {"Sender.Init", Slot(&Imedl_Sender::Init), 27},
      {"Sender.Start", Slot(&Imedl_Sender::Start), 28},
      {"Sender.Stop", Slot(&Imedl_Sender::Stop), 29},
      {"Recorder.SetFileName", Slot(&Iv4Recorder::SetFileName), 4},
      {"Recorder.GetFrameCount", Slot(&Iv4Recorder::GetFrameCount), 5},
      {"Recorder.GetDuration", Slot(&Iv4Recorder::GetDuration), 6},
      {"Recorder.HasData", Slot(&Iv4Recorder::HasData), 7},
      {"Recorder.Start", Slot(&Iv4Recorder::Start), 8},
      {"Recorder.Stop", Slot(&Iv4Recorder::Stop), 9},
      {"Recorder.Write", Slot(&Iv4Recorder::Write), 12},
  };
  // A virtual method inserted ahead of Recv.Init would move it from 32 to 33 and shift those after
  // it; EXPECT lets one run name every moved entry.
  for (const auto& c : cases) EXPECT_EQ(c.slot, c.expected) << c.name;
}
