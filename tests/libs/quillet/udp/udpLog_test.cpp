// The log line of the helper object, as the local monitor on 127.0.0.1:18001
// receives it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "log.h"
#include "monitor_lines.h"
#include "qnUdpServer.h"
#include "text.h"
#include "udpTestUtil.h"
#include "uv4LogSender.h"

// Checks the log line twice: as plain formatting by v4LogLine on fixed times, then as datagrams
// that a real sender delivers to a socket bound to the monitor port. ParseStamp takes a received
// line apart, and the time it finds goes back into v4LogLine, so the second test needs no fixed
// clock. The monitor socket must be bound before anything is logged, or the datagram has nowhere
// to arrive. Lines of other programs on that port are skipped, not counted as failures.
TEST(LogLine, LayoutByteForByte) {
  struct Case {
    const char* app;
    plat::DateTimeParts t;
    std::string text;
    std::string line;
  } cases[] = {
      {"dunso.exe", {2009, 3, 14, 15, 9, 26, 535}, "set active Port:5000",
       "[dunso.exe]  09-03-14 15:09:26:535 set active Port:5000"},
      {"zq.exe", {2000, 1, 2, 3, 4, 5, 6}, "", "[zq.exe]  00-01-02 03:04:05:006 "},
      {"Hornfray.exe", {2026, 12, 31, 23, 59, 59, 999}, plat::Utf8ToAnsi("无效的远程主机地址!"),
       "[Hornfray.exe]  26-12-31 23:59:59:999 " + plat::Utf8ToAnsi("无效的远程主机地址!")},
  };
  for (const auto& c : cases) EXPECT_EQ(v4LogLine(c.app, c.t, c.text), c.line);
}

namespace {

// Parses the stamp of a received line back into a time; false when the
// layout is off.
bool ParseStamp(const std::string& line, const std::string& app, plat::DateTimeParts& t, std::string& text) {
  const std::string head = "[" + app + "]  ";
  // Past the head come 21 characters of stamp and one space, so a line with an empty text still
  // passes.
  if (line.rfind(head, 0) != 0 || line.size() < head.size() + 22) return false;
  const std::string stamp = line.substr(head.size(), 21);
  int yy, mo, dd, hh, mi, ss, ms;
  char tail;
  // The eighth conversion has to fail. If a field is one digit short, the following space slips
  // into the 21 characters, tail reads it and the count becomes 8.
  if (std::sscanf(stamp.c_str(), "%2d-%2d-%2d %2d:%2d:%2d:%3d%c", &yy, &mo, &dd, &hh, &mi, &ss, &ms,
                  &tail) != 7)
    return false;
  if (line[head.size() + 21] != ' ') return false;
  t = {2000 + yy, mo, dd, hh, mi, ss, ms};
  text = line.substr(head.size() + 22);
  return true;
}

}  // namespace

TEST(LogLine, ReachesTheMonitorPortAsOneDatagram) {
  plat::UdpSocket monitor;
  ASSERT_EQ(monitor.Open({.bind_ip = plat::kIpv4Loopback, .port = Tv4LogSender::kMonitorPort}), 0)
      << "port 18001 is taken";
  Iv4BaseudpServer* p = nullptr;
  __Get_qn_udp_Server(&p);
  Tv4LogSender sender("dunso.exe", TIntf<Iv4BaseudpServer>::Adopt(p));
  EXPECT_TRUE(sender.Udp()->GetActive());  // the sender opened it on a free port

  auto receive = [&](std::string& line) {
    char buf[2048];
    // With nothing arriving this gives up after about three seconds; a foreign line uses up one
    // try without a pause.
    for (int i = 0; i < 300; ++i) {
      auto r = monitor.Receive(buf, sizeof buf);
      if (r.status == plat::UdpReceive::Status::kData) {
        line.assign(buf, r.size);
        if (monitortest::OtherProgramsLine(line, {"dunso.exe"})) continue;
        // The app name alone does not prove the origin; the source port ties the line to this
        // sender.
        EXPECT_EQ(r.port, sender.Udp()->GetPort());
        return true;
      }
      usleep(10000);
    }
    return false;
  };

  // Taken before the call, so the stamp can't be earlier than this.
  const plat::DateTimeParts before = plat::NowParts();
  sender.Log("set active Port:5000");
  std::string line, text;
  ASSERT_TRUE(receive(line));
  plat::DateTimeParts t;
  ASSERT_TRUE(ParseStamp(line, "dunso.exe", t, text)) << line;
  EXPECT_EQ(text, "set active Port:5000");  // no terminator, nothing after
  EXPECT_EQ(line, v4LogLine("dunso.exe", t, "set active Port:5000"));
  // The stamp is the local time of sending.
  const double seconds = (plat::EncodeOleDate(t) - plat::EncodeOleDate(before)) * 86400.0;
  EXPECT_GE(seconds, -0.001);
  EXPECT_LT(seconds, 5.0);

  // Installed as the process's sink, the endpoints' own lines take this way.
  sender.Install();
  auto other = [] {
    Iv4BaseudpServer* q = nullptr;
    __Get_qn_udp_Server(&q);
    return TIntf<Iv4BaseudpServer>::Adopt(q);
  }();
  other->SetActive(true);
  // This send is meant to fail: its error line names the port of other, while the datagram still
  // leaves from the sender's port.
  other->Send(plat::kIpv4Broadcast, 80, "abc", 3);
  ASSERT_TRUE(receive(line));
  ASSERT_TRUE(ParseStamp(line, "dunso.exe", t, text)) << line;
  EXPECT_EQ(text, "Tv4QnUdpServer.Send Error IP:255.255.255.255 Port:" +
                      std::to_string(other->GetPort()) + " Size:3 Error:" +
                      plat::Utf8ToAnsi("无效的远程主机地址!"));
  sender.Uninstall();
  plat::LogLine("after uninstall");  // goes to standard error, not the monitor
  char buf[2048];
  // Gives a line sent by mistake time to arrive before the queue is drained.
  usleep(20000);
  for (auto r = monitor.Receive(buf, sizeof buf); r.status == plat::UdpReceive::Status::kData;
       r = monitor.Receive(buf, sizeof buf)) {
    const std::string more(buf, r.size);
    EXPECT_TRUE(monitortest::OtherProgramsLine(more, {"dunso.exe"})) << more;
  }
}
