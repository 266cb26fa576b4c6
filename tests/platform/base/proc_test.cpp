/*
 * Runs real child processes to check how they are started, waited for, found by name, ended and
 * collected, and how a named lock keeps a second holder out. Most tests start the helper program
 * with a mode word, take the pid from the spawn result and pass it to the wait or end calls. Once
 * a child has been ended or its status taken, later calls on that pid fail, so the order of calls
 * within a test matters. Files the children write and most lock files go into a temporary folder
 * made afresh for each test.
 */
#include "proc.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/dunso-proc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file that is missing or still empty gives an empty string, which lets a test poll until a
  // child has written something.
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
  // Each of the entries naming the marker would create that file if a shell ever read it, so the
  // marker's absence at the end shows that none did.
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
  // The length counts bytes: "two words" gives "9:two words", the empty argument "0:" and "房间 1"
  // gives 8, three bytes for each Chinese character plus two. The empty argument therefore still
  // shows as a line of its own.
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
  // The relative file name lands in dir_ only if the folder is changed before the child opens it.
  // getcwd reports the path with links resolved, hence the canonical form in the comparison.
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
  // The helper pauses forever, so this wait can only run out. A timeout leaves the child running
  // and uncollected, which is why EndChild still succeeds next.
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
    // Searching with the upper-case name shows that letter case is ignored.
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

TEST_F(ProcTest, WithoutGraceAChildThatIgnoresTheEndRequestIsKilledAtOnceAndCollected) {
  // The argument after the script becomes $0, the file to write. An ignored signal stays ignored
  // across exec, so sleep disregards TERM as well.
  const SpawnResult r = Spawn("/bin/sh", {"-c", "trap '' TERM; echo up > \"$0\"; exec sleep 30", dir_ + "/up"});
  ASSERT_TRUE(r);
  // The file is written after the trap is set, so its contents prove that TERM is already ignored.
  // The wait lasts about 5 seconds at most (1000 times 5 ms).
  for (int i = 0; i < 1000 && ReadFile(dir_ + "/up").empty(); ++i) usleep(5000);
  EXPECT_TRUE(EndChild(r.pid, 0));
  // An ended but uncollected child would still have its /proc entry.
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(r.pid))) << "no zombie";
  EXPECT_FALSE(EndChild(r.pid, 0));
}

TEST_F(ProcTest, ChildrenAreFoundByTheirFullPathToo) {
  const SpawnResult a = Spawn(kChild, {"sleep"});
  ASSERT_TRUE(a);
  std::vector<pid_t> found;
  for (int i = 0; i < 200 && found.empty(); ++i) {
    found = FindChildren(kChild);
    if (found.empty()) usleep(5000);
  }
  EXPECT_EQ(found, std::vector<pid_t>{a.pid});
  EXPECT_TRUE(FindChildren("/elsewhere/" + fs::path(kChild).filename().string()).empty());
  EXPECT_TRUE(EndChild(a.pid, 0));
}

TEST_F(ProcTest, OnlyARegularFileThatMayRunIsAProgramFile) {
  const std::string plain = dir_ + "/plain", program = dir_ + "/program", folder = dir_ + "/folder";
  std::ofstream(plain) << "x";
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_all);
  fs::create_directory(folder);
  // The folder carries the execute bit too, so a check of permissions alone would accept it.
  fs::permissions(folder, fs::perms::owner_all);
  fs::create_symlink(program, dir_ + "/link");
  EXPECT_TRUE(IsExecutableFile(program));
  EXPECT_TRUE(IsExecutableFile(dir_ + "/link"));
  EXPECT_FALSE(IsExecutableFile(plain));
  EXPECT_FALSE(IsExecutableFile(folder));
  EXPECT_FALSE(IsExecutableFile(dir_ + "/missing"));
  EXPECT_FALSE(IsExecutableFile(""));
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
  // WNOWAIT leaves the child uncollected; without it this call would take the status and
  // ReapChildren would find nothing to do.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(r.pid), &info, WEXITED | WNOWAIT), 0);
  ReapChildren();
  EXPECT_NE(kill(r.pid, 0), 0);  // no zombie left behind
  // Its status is still there for a late waiter.
  auto status = WaitProcess(r.pid, 0);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 3);
}

TEST_F(ProcTest, InstanceGuardHoldsItsNameWhileItLivesAndNotInChildren) {
  ASSERT_EQ(setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1), 0);
  SpawnResult child;
  {
    const InstanceGuard a("Hornfra");
    EXPECT_EQ(a.GetState(), InstanceGuard::State::Owned);
    // A second open of the lock file is refused as another process would be.
    const InstanceGuard b("Hornfra");
    EXPECT_TRUE(b.HeldElsewhere());
    EXPECT_EQ(InstanceGuard("Other").GetState(), InstanceGuard::State::Owned);
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "/Hornfra.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    child = Spawn(kChild, {"sleep"});
    ASSERT_TRUE(child);
  }
  // The child started while the lock was held does not keep it.
  EXPECT_EQ(InstanceGuard("Hornfra").GetState(), InstanceGuard::State::Owned);
  EXPECT_TRUE(EndChild(child.pid));
  // Names unfit as a plain file name give Unavailable, a different answer from a lock held
  // elsewhere.
  for (const char* bad : {"", "a/b", "..", "."})
    EXPECT_EQ(InstanceGuard(bad).GetState(), InstanceGuard::State::Unavailable) << bad;
}

TEST_F(ProcTest, AKilledHolderLeavesNoStaleLock) {
  ASSERT_EQ(setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const InstanceGuard g("Killed");
    const char state = g.GetState() == InstanceGuard::State::Owned ? 'y' : 'n';
    [[maybe_unused]] const ssize_t n = write(ready[1], &state, 1);
    // The forked holder must not return into the test framework; only SIGKILL ends it, so the
    // guard's destructor never runs.
    for (;;) pause();
  }
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'y');
  EXPECT_TRUE(InstanceGuard("Killed").HeldElsewhere());
  kill(holder, SIGKILL);
  // Waiting until the holder is gone ensures the kernel has closed its files before the lock is
  // tried again.
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
  EXPECT_EQ(InstanceGuard("Killed").GetState(), InstanceGuard::State::Owned);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(ProcTest, InstanceGuardWithoutARuntimeFolderUsesAPrivateOneInTmp) {
  unsetenv("XDG_RUNTIME_DIR");
  // The folder in /tmp is shared by all runs of this user, so the pid keeps runs at the same time
  // from meeting on one lock.
  const std::string name = "guard-test-" + std::to_string(getpid());
  {
    const InstanceGuard g(name);
    EXPECT_EQ(g.GetState(), InstanceGuard::State::Owned);
    const std::string folder = "/tmp/dunso-" + std::to_string(getuid());
    struct stat st {};
    // lstat looks at the entry itself, so a link to a folder would not pass as one.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_TRUE(fs::exists(folder + "/" + name + ".lock"));
    // This folder lies outside dir_, where TearDown does not reach.
    fs::remove(folder + "/" + name + ".lock");
  }
}
