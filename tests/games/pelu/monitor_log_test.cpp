// Log lines of the lamp-wheel client on the local monitor
// (127.0.0.1:18001): the layer's form has one blank between date and text,
// the library's log sender none.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "monitor_lines.h"
#include "pelu_test_util.h"
#include "uqzudp_Server.h"

TEST(PeluLogLines, TheTwoDateForms) {
  pelutest::TListener mon(TqzLog::kLogPort);
  ASSERT_TRUE(mon.Ok()) << "port 18001 is taken";
  auto receive = [&](std::string& line) {
    while (mon.Receive(line))
      if (!monitortest::OtherProgramsLine(line)) return true;
    return false;
  };
  TqzStartup startup;  // the real monitor port
  qzLog.load()->Log("from the log sender");
  std::string s;
  ASSERT_TRUE(receive(s));
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\dfrom the log sender)"))) << s;

  TqzudpServer srv(TqzudpServer::TWorkMode::Manual);
  srv.Init(200);
  srv.SetActive(true);
  srv.Log("from the layer");
  ASSERT_TRUE(receive(s));
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d from the layer)"))) << s;
  // A refused message is one of the layer's own lines.
  srv.SendPack(plat::kIpv4Loopback, 9, std::string(102401, 'z').data(), 102401, 2);
  ASSERT_TRUE(receive(s));
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d SendPack Error size too big:102401)"))) << s;
}
