#include "proc.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace plat;
namespace fs = std::filesystem;

namespace {

const std::string kChild = PROC_CHILD;

class ProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dunso-proc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string ReadFile(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  std::string dir_;
};

}  // namespace

TEST_F(ProcTest, ArgumentsReachTheChildVerbatimWithoutAShell) {
  const std::string out = dir_ + "/args.txt";
  const std::string marker = dir_ + "/shell-ran";
  const std::vector<std::string> args = {
      "two words",
      "it's \"quoted\"",
      "; touch " + marker,
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "| cat > " + marker,
      "",
      "back\\slash * ? ~",
      "房间 1",
  };
  std::vector<std::string> argv = {"write", out};
  argv.insert(argv.end(), args.begin(), args.end());
  const SpawnResult r = Spawn(kChild, argv);
  ASSERT_TRUE(r) << r.error;
  const auto status = WaitProcess(r.pid);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  std::string expected;
  for (const auto& a : args) expected += std::to_string(a.size()) + ":" + a + "\n";
  EXPECT_EQ(ReadFile(out), expected);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProcTest, ExitCodesAndWorkingFolder) {
  const SpawnResult r = Spawn(kChild, {"exit", "7"});
  ASSERT_TRUE(r);
  auto status = WaitProcess(r.pid);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 7);

  SpawnOptions opt;
  opt.work_dir = dir_;
  const SpawnResult c = Spawn(kChild, {"cwd", "where.txt"}, opt);
  ASSERT_TRUE(c);
  ASSERT_TRUE(WaitProcess(c.pid));
  EXPECT_EQ(ReadFile(dir_ + "/where.txt"), fs::canonical(dir_).string());
}

TEST_F(ProcTest, AMissingProgramIsReportedNotStarted) {
  const SpawnResult r = Spawn(dir_ + "/no-such-program", {});
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, ENOENT);
}

TEST_F(ProcTest, ProgramsFromThePathOnlyWhenAsked) {
  EXPECT_FALSE(Spawn("true", {}));
  SpawnOptions opt;
  opt.search_path = true;
  const SpawnResult r = Spawn("true", {}, opt);
  ASSERT_TRUE(r);
  auto status = WaitProcess(r.pid);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

TEST_F(ProcTest, WaitingCanTimeOut) {
  const SpawnResult r = Spawn(kChild, {"sleep"});
  ASSERT_TRUE(r);
  EXPECT_FALSE(WaitProcess(r.pid, 50));
  EXPECT_TRUE(EndChild(r.pid));
  EXPECT_FALSE(WaitProcess(r.pid, 0));  // already collected
}

TEST_F(ProcTest, OwnChildrenAreFoundByNameAndEnded) {
  const std::string name = fs::path(kChild).filename().string();
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  const SpawnResult a = Spawn(kChild, {"sleep"});
  const SpawnResult b = Spawn(kChild, {"sleep"});
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  // A child that has already ended is not listed.
  const SpawnResult ended = Spawn(kChild, {"exit", "0"});
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WaitProcess(ended.pid));

  std::vector<pid_t> found;
  // The children may still be starting (their exe link is the spawner's
  // until exec); look again for a short while.
  for (int i = 0; i < 200; ++i) {
    found = FindChildren(upper);
    if (found.size() == 2) break;
    usleep(5000);
  }
  std::sort(found.begin(), found.end());
  std::vector<pid_t> want = {a.pid, b.pid};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(found, want);
  EXPECT_TRUE(FindChildren("other-program").empty());

  for (pid_t p : found) EXPECT_TRUE(EndChild(p));
  EXPECT_TRUE(FindChildren(name).empty());
}

TEST_F(ProcTest, ProcessesThatAreNotOurChildrenAreLeftAlone) {
  EXPECT_FALSE(EndChild(getppid()));
  EXPECT_FALSE(EndChild(1));
  EXPECT_FALSE(WaitProcess(getppid(), 0));
}

TEST_F(ProcTest, AStartedAndForgottenChildIsCollected) {
  const SpawnResult r = Spawn(kChild, {"exit", "3"});
  ASSERT_TRUE(r);
  // Nobody waits; wait until it has ended, then let the reaper run.
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(r.pid), &info, WEXITED | WNOWAIT), 0);
  ReapChildren();
  EXPECT_NE(kill(r.pid, 0), 0);  // no zombie left behind
  // Its status is still there for a late waiter.
  auto status = WaitProcess(r.pid, 0);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 3);
}
