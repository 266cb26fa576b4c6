// A program linked with the library's code that also loads libQuillet.so:
// two memory managers that count their own blocks only, and the shared
// library's own log line on the monitor port, sent by its own Tv4Func.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "monitor_lines.h"
#include "net.h"
#include "path.h"
#include "quillet_so.h"
#include "uv4List.h"
#include "uv4MemMng.h"
#include "uv4VideoExports.h"

namespace {

TEST(TwoLibraries, EachHasItsOwnMemoryManager) {
  Tv4MemMng& ours = Tv4MemMng::Global();
  const Integer before = ours.BlockCount();
  TQuilletSo so;
  ASSERT_TRUE(so) << dlerror();
  auto theirs = so.Make<Iv4MemList>("__Get_MemList_Class");
  theirs->SetUseMemMng(true);
  for (Cardinal k = 0; k < 100; ++k) theirs->Add(k, "block", 5);
  ASSERT_EQ(theirs->GetCount(), 100);
  EXPECT_EQ(ours.BlockCount(), before);  // counted on the library's side only

  TIntf<Iv4MemList> mine;
  __Get_MemList_Class(mine.put());
  mine->SetUseMemMng(true);
  for (Cardinal k = 0; k < 100; ++k) mine->Add(k, "block", 5);
  EXPECT_GE(ours.BlockCount(), before + 100);
  mine = nullptr;
  EXPECT_EQ(ours.BlockCount(), before);
  // The library's blocks went back to the library's manager.
  theirs = nullptr;
  EXPECT_EQ(ours.BlockCount(), before);
}

TEST(TwoLibraries, TheSharedLibraryLogsThroughItsOwnTv4Func) {
  plat::UdpSocket monitor;
  ASSERT_EQ(monitor.Open({.bind_ip = plat::kIpv4Loopback, .port = 18001}), 0) << "port 18001 is taken";
  TQuilletSo so;
  ASSERT_TRUE(so);
  auto cap = so.Make<Iv4VideoCap>("__Get_VideoCap_Class");
  cap->SetSizeIndex(7);  // refused, and logged by the library
  const std::string exe = plat::ExecutableName();
  std::string line;
  char buf[2048];
  for (int i = 0; i < 300 && line.empty(); ++i) {
    const auto r = monitor.Receive(buf, sizeof buf);
    if (r.status != plat::UdpReceive::Status::kData) {
      usleep(10000);
      continue;
    }
    line.assign(buf, r.size);
    if (monitortest::OtherProgramsLine(line, {exe})) line.clear();
  }
  const std::string app = "[" + exe + "]  ";
  EXPECT_EQ(line.rfind(app, 0), 0u) << line;
  EXPECT_NE(line.find("TVideoCap.SetSizeIndex refused 7, kept 2"), std::string::npos) << line;

  // The same call on the program's own copy goes to the program's sink,
  // not through the library's socket.
  TIntf<Iv4VideoCap> mine;
  __Get_VideoCap_Class(mine.put());
  mine->SetSizeIndex(8);
  usleep(100000);
  for (auto r = monitor.Receive(buf, sizeof buf); r.status == plat::UdpReceive::Status::kData;
       r = monitor.Receive(buf, sizeof buf)) {
    const std::string more(buf, r.size);
    EXPECT_TRUE(monitortest::OtherProgramsLine(more, {exe})) << more;
  }
}

}  // namespace
