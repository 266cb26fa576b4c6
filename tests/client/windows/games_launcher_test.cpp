// The hall's games launcher on the manual loop and the virtual clock, with
// real game processes (shell scripts that write down how they were started)
// and archives served by the scripted HTTP peer (tests/peers/http_peer.py,
// which records every request): command lines, the download watch and its
// time-outs, and the checked installation.
#include <arpa/inet.h>
#include <glib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <sstream>

#include "../core/netpeer.h"
#include "../../support/lsan_fonts.h"  // the skins lay out text with pango
#include "forms.h"
#include "uGameLauncher.h"
#include "uQuillet_Intf.h"
#include "ufrmHall.h"
#include "ufrmWaitForm.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "windows_fixture.h"

using winfix::WindowsFixture;

namespace {

constexpr Cardinal kUser = 10001;
const char* const kPass = "a b";
const char16_t* const kFailed = u"下载失败";

const char* const kGameScript =
    "#!/bin/sh\n"
    "out=\"$PWD/started.$(basename \"$0\")\"\n"
    "{ pwd; echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> \"$out\"\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

class GamesTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    // The older class library (the downloader) lives in the program folder.
    std::filesystem::copy_file(BRINDLE_FILE, dir.app() + "libBrindle.so",
                               std::filesystem::copy_options::overwrite_existing);
    archives = dir.path() / "served";
    std::filesystem::create_directories(archives);
  }
  void TearDown() override {
    hall.reset();
    peer.reset();
    WindowsFixture::TearDown();
  }

  void Open(const char* ip = "10.0.0.1") {
    vgRegisterV4Classes();
    Start({{"一线", "127.0.0.1"}});
    TCommon& c = *Common;
    c.CurLine = c.ConfigMng->Lines[0];
    c.CurLine.IP = ::inet_addr(ip);
    c.UserID = kUser;
    c.UserPass = plat::FromUtf8(kPass);
    hall = std::make_unique<TfrmHall>(nullptr);
    secrets = {kPass, digest};
    peer = std::make_unique<TNetPeer>("http_peer.py", std::vector<std::string>{
                                                          "--host", "127.0.0.1", "--log", (dir.path() / "http.log").string(),
                                                          "--dir", archives.string()});
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(peer->Port()) + path; }
  // config\GameSetup.xml with one element for code (none when url is empty).
  void Setup(Integer code, const std::string& url, const std::string& sha = "") {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
    if (!url.empty()) {
      x += "<Game_" + std::to_string(code) + " Setupurl=\"" + url + "\"";
      if (!sha.empty()) x += " Sha256=\"" + sha + "\"";
      x += "/>\n";
    }
    fixture::WriteFile(dir.path() / "config" / "GameSetup.xml", x + "</root>\n");
    plat::ClearPathCache();
  }
  // An archive of the served folder; returns its digest.
  std::string Zip(const std::string& name, const std::vector<std::string>& entries) {
    std::vector<std::string> args = {(archives / name).string()};
    args.insert(args.end(), entries.begin(), entries.end());
    return fixture::RunScript("tests/fixtures/gamezip.py", args).substr(0, 64);
  }
  void PutGame(const std::string& rel) {
    const auto f = dir.path() / rel;
    std::filesystem::create_directories(f.parent_path());
    fixture::WriteFile(f, kGameScript);
    std::filesystem::permissions(f, std::filesystem::perms(0755));
    plat::ClearPathCache();
  }
  std::filesystem::path Started(const std::string& folder, const std::string& name) {
    return dir.path() / folder / ("started." + name);
  }
  // Waits for a started game to write its lines (a real process).
  std::vector<std::string> WaitStarted(const std::filesystem::path& f) {
    RealWait([&] { return std::filesystem::exists(f) && Lines(fixture::ReadFile(f)).size() >= 3; });
    return std::filesystem::exists(f) ? Lines(fixture::ReadFile(f)) : std::vector<std::string>{};
  }
  std::size_t Requests(const std::string& path) {
    const std::string text = std::filesystem::exists(dir.path() / "http.log") ? fixture::ReadFile(dir.path() / "http.log") : "";
    std::size_t n = 0;
    // An empty path counts every request.
    for (const auto& l : Lines(text)) n += l.find(path.empty() ? "GET " : "GET " + path + " ") != std::string::npos;
    return n;
  }
  bool Watching() { return hall->timer_Game_Download->GetEnabled(); }
  // Waits in real time, the virtual clock standing still (the watch does
  // not tick meanwhile), running the work the downloader posts.
  static bool RealWait(const std::function<bool()>& done, int real_ms = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      plat::GuiManualLoop().RunFor(0);
      // The downloader's library keeps a loop of its own on the default
      // context, as the program's GLib loop runs it: its end step runs there.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Until the downloader has finished or failed.
  void WaitSettled() {
    ASSERT_TRUE(RealWait([&] {
      const auto* s = hall->GameDownload();
      return s && (s->Done.load() || s->Failed.load());
    }));
  }
  // One tick of the watch on the virtual clock.
  void Tick() { plat::GuiManualLoop().RunFor(1000); }
  // Ticks until the watch ends; the number of ticks it took.
  int TickToEnd(int most = 40) {
    for (int i = 1; i <= most; ++i) {
      Tick();
      if (!Watching()) return i;
    }
    return -1;
  }
  std::size_t FailBoxes() {
    std::size_t n = 0;
    for (const auto& b : Boxes()) n += b == kFailed;
    return n;
  }
  UnicodeString Hint() { return hall->pnl_GameDownload->Skin().L_Hint->Text(); }
  std::string Link(Integer code) {
    return "http://127.0.0.1:8014/ID=" + std::to_string(code) + "&type=" + std::to_string(code) +
           "&Params=vokta&Port=44015";
  }
  void Run(const std::string& link) { hall->RunGame(plat::FromUtf8(link)); }
  const std::vector<plat::QuestionRequest>& Questions() { return plat::HeadlessDialogBackend().Questions(); }

  const std::string digest = fixture::RunPy({"md5", kPass}).substr(0, 32);
  std::filesystem::path archives;
  std::unique_ptr<TNetPeer> peer;
  std::unique_ptr<TfrmHall> hall;
};

}  // namespace

TEST_F(GamesTest, PresentGamesStartWithTheirCommandLineAndOthersDoNothing) {
  struct Case {
    const char* ip;
    std::string link;
    std::string file;      // the game as placed, relative to the program folder
    std::string folder;    // its expected working folder, relative
    std::string args;      // its one argument; empty: nothing starts
  };
  const Case cases[] = {
      {"10.0.0.1", "http://h/ID=1&type=4015&Params=x&Port=1", "hornfray", "", "16777226|0|10001|a b"},
      {"10.0.0.200", "http://h/?&type=4015&Params", "HORNFRAY", "", "3355443210|0|10001|a b"},
      {"10.0.0.1", "http://h/?&type=9002&Params", "brumsey/game", "brumsey", ""},  // args set below
      {"10.0.0.1", "http://h/?&type=4015", "Hornfray", "", ""},
      {"10.0.0.1", "http://h/?&type=abc&Params", "Hornfray", "", ""},
      {"10.0.0.1", "http://h/?&type=4016&Params", "Hornfray", "", ""},
  };
  Open();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Case c = cases[i];
    if (c.link.find("9002") != std::string::npos) c.args = "0|0|10001|" + digest;
    SCOPED_TRACE(c.link);
    Common->CurLine.IP = ::inet_addr(c.ip);
    std::filesystem::remove_all(dir.path() / "brumsey");
    for (const char* n : {"hornfray", "HORNFRAY", "Hornfray"}) std::filesystem::remove(dir.path() / n);
    PutGame(c.file);
    const std::string name = std::filesystem::path(c.file).filename().string();
    const auto out = Started(c.folder, name);
    std::filesystem::remove(out);
    Run(c.link);
    EXPECT_FALSE(Watching()) << "a present game or an unknown code downloads nothing";
    if (c.args.empty()) {
      manualpump::PumpFor(300);
      EXPECT_FALSE(std::filesystem::exists(out));
      continue;
    }
    const auto lines = WaitStarted(out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::filesystem::canonical(lines[0]), std::filesystem::canonical(dir.path() / c.folder));
    EXPECT_EQ(lines[1], "1") << "the command line is one argument";
    EXPECT_EQ(lines[2], c.args);
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Requests(""), 0u);
}

TEST_F(GamesTest, TheWatchShowsTheProgressAndGivesUpOnSilenceAndStalls) {
  Open();
  // An error answer ends the watch at the next tick.
  Setup(4015, Url("/status/404/10"));
  Run(Link(4015));
  WaitSettled();
  EXPECT_EQ(TickToEnd(), 1);
  EXPECT_EQ(FailBoxes(), 1u);
  EXPECT_EQ(Requests("/status/404/10"), 1u);
  // So does a body shorter than announced, although bytes had arrived.
  Setup(4015, Url("/short/10000/5000"));
  Run(Link(4015));
  WaitSettled();
  EXPECT_EQ(TickToEnd(), 1);
  EXPECT_EQ(FailBoxes(), 2u);
  EXPECT_TRUE(hall->Enabled());
  // 1,500 of 10,240 bytes (the downloader reports whole read steps of
  // 1,025 bytes).
  Setup(4015, Url("/part/10240/1500"));
  Run(Link(4015));
  EXPECT_TRUE(hall->pnl_GameDownload->Visible());
  EXPECT_FALSE(hall->Enabled());
  ASSERT_TRUE(RealWait([&] { return hall->GameDownload() && hall->GameDownload()->Received.load() >= 1025; }));
  Tick();
  EXPECT_EQ(Hint(), u"正在下载:1kb/10kb");
  // Then nothing more arrives: thirty ticks later the watch gives up.
  const int ticks = TickToEnd(60);
  EXPECT_EQ(ticks, TfrmHall::kGameStallTicks);
  EXPECT_EQ(FailBoxes(), 3u);
  EXPECT_TRUE(hall->Enabled());
  EXPECT_FALSE(hall->pnl_GameDownload->Visible());
  EXPECT_EQ(Requests("/part/10240/1500"), 1u);

  // A server that answers nothing: the eleventh tick, not the tenth.
  Setup(4015, Url("/silent"));
  Run(Link(4015));
  for (int i = 1; i <= 10; ++i) Tick();
  EXPECT_TRUE(Watching());
  EXPECT_TRUE(hall->pnl_GameDownload->Visible());
  EXPECT_EQ(FailBoxes(), 3u);
  Tick();
  EXPECT_FALSE(Watching());
  EXPECT_EQ(FailBoxes(), 4u);
  EXPECT_TRUE(hall->Enabled());

  // No element for the game: nothing is asked of any server. (The silent
  // server's request above may reach it only now, or not at all, on a
  // loaded machine: it is not counted.)
  const auto others = [&] { return Requests("") - Requests("/silent"); };
  const std::size_t before = others();
  Setup(4015, "");
  Run(Link(4015));
  EXPECT_EQ(TickToEnd(), 11);
  EXPECT_EQ(FailBoxes(), 5u);
  EXPECT_EQ(others(), before);

  EXPECT_FALSE(std::filesystem::exists(Started("", "Hornfray")));
}

TEST_F(GamesTest, CheckedArchivesInstallOnlyWhenTheirDigestMatches) {
  Open();
  const std::string good = Zip("good.zip", {"Hornfray:game", "hornfray.dat:file"});
  // A wrong digest: nothing written, nothing run.
  Setup(4015, Url("/dir/good.zip"), std::string(64, '0'));
  Run(Link(4015));
  WaitSettled();
  EXPECT_EQ(TickToEnd(), 1);
  EXPECT_EQ(FailBoxes(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Hornfray"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "hornfray.dat"));
  EXPECT_TRUE(Questions().empty());
  // The right one (in capitals as a settings file may hold it): installed
  // and started once, unasked.
  std::string upper = good;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  Setup(4015, Url("/dir/good.zip"), upper);
  Run(Link(4015));
  WaitSettled();
  EXPECT_EQ(TickToEnd(), 1);
  const auto lines = WaitStarted(Started("", "Hornfray"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "16777226|0|10001|a b");
  EXPECT_EQ(FailBoxes(), 1u);
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(Requests("/dir/good.zip"), 2u);
  EXPECT_TRUE(hall->Enabled());
}

TEST_F(GamesTest, UncheckedArchivesAskOnceAndTheAcceptedOneIsRemembered) {
  Open();
  Zip("plim.zip", {"plim:game"});
  Setup(4003, Url("/dir/plim.zip"));
  const auto game = dir.path() / "plim";
  const auto out = Started("", "plim");
  auto click = [&] {
    Run(Link(4003));
    WaitSettled();
    EXPECT_EQ(TickToEnd(), 1);
  };
  // No: nothing extracted, not remembered.
  plat::HeadlessDialogBackend().QueueNo();
  click();
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].Text.find(u"plim.exe"), UnicodeString::npos);
  EXPECT_NE(Questions()[0].Text.find(u"127.0.0.1"), UnicodeString::npos);
  EXPECT_FALSE(std::filesystem::exists(game));
  EXPECT_EQ(FailBoxes(), 0u);
  // The next click asks again; Yes installs and starts it.
  plat::HeadlessDialogBackend().QueueYes();
  click();
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_EQ(WaitStarted(out).size(), 3u);
  // The same archive later installs unasked.
  std::filesystem::remove(game);
  std::filesystem::remove(out);
  plat::ClearPathCache();
  click();
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_EQ(WaitStarted(out).size(), 3u);
  // A changed archive asks again.
  std::filesystem::remove(game);
  plat::ClearPathCache();
  Zip("plim.zip", {"plim:game", "plim.txt:file"});
  plat::HeadlessDialogBackend().QueueNo();
  click();
  EXPECT_EQ(Questions().size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(game));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "plim.txt"));
  EXPECT_EQ(FailBoxes(), 0u);
}

TEST_F(GamesTest, RefusedArchivesWriteNothingAndRunNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"up.zip", {"Hornfray:game", "../x:file"}},
      {"link.zip", {"Hornfray:game", "passwd:link"}},
      {"device.zip", {"Hornfray:game", "dev:device"}},
      {"noexe.zip", {"readme.txt:file"}},
  };
  Open();
  std::size_t fails = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sha = Zip(c.name, c.entries);
    Setup(4015, Url(std::string("/dir/") + c.name), sha);
    Run(Link(4015));
    WaitSettled();
    EXPECT_EQ(TickToEnd(), 1);
    EXPECT_EQ(FailBoxes(), ++fails);
    EXPECT_TRUE(hall->Enabled());
    EXPECT_FALSE(Watching()) << "one installation per click";
    EXPECT_EQ(Requests(std::string("/dir/") + c.name), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "passwd"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "dev"));
    if (std::string(c.name) != "noexe.zip") {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "Hornfray")) << "nothing written before the check";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Started("", "Hornfray")));
}
