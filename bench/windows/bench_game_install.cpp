// Installing a downloaded game: the games launcher's installation of a
// 64 MB archive (its SHA-256 read in pieces, every entry checked, then
// extracted into the program folder) against `sha256sum` and
// `unzip -o -q` of the same file into a fresh folder. Prints
// "ratio game_install <ours / anchor>" (goal: at most 1.2).
//
// Also prints the time from the click to the started game, the way the
// hall goes: the archive downloaded from a local HTTP server with the
// class library's downloader, installed, and the game started (a small
// program of the archive that writes a file once it runs). The hall's
// download watch looks once a second, so a person waits up to one more
// tick than printed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "../v4RatioReporter.h"
#include "path.h"
#include "text.h"
#include "uBrindle_Intf.h"
#include "uCommon.h"
#include "uGameLauncher.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr Integer kCode = 4015;
constexpr int kRandomFiles = 7, kTextFiles = 4;
constexpr std::size_t kFileBytes = 8u << 20;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The scratch folder: the archive, the program folder's settings and the
// class library, and the folders the installations go to.
struct TScratch {
  fs::path Dir;
  std::string Zip;
  Utf8String Digest;
  std::unique_ptr<TCommon> Session;
  int Next = 0;

  TScratch() {
    std::string tmpl = "/tmp/dunso_bench_install_XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("no scratch folder");
    Dir = tmpl;
    const fs::path app = fs::path(DUNSO_BUILD_DIR) / "app";
    fs::create_directories(Dir / "app");
    fs::copy(app / "Config", Dir / "app" / "Config", fs::copy_options::recursive);
    fs::copy_file(app / "libBrindle.so", Dir / "app" / "libBrindle.so");
    const std::string appDir = (Dir / "app").string() + "/";
    ::setenv("DUNSO_APPDIR", appDir.c_str(), 1);
    plat::ClearPathCache();
    Session = std::make_unique<TCommon>(appDir);
    MakeArchive();
    Digest = gamelaunch::FileSha256(Zip);
  }
  ~TScratch() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }

  // About 64 MB: seven files of random bytes (stored as they are) and four
  // of repetitive text (deflated to about a quarter), with the game.
  void MakeArchive() {
    const fs::path src = Dir / "src";
    fs::create_directories(src / "data");
    std::mt19937_64 rng(42);
    std::string buf(kFileBytes, '\0');
    for (int i = 0; i < kRandomFiles; ++i) {
      for (std::size_t j = 0; j + 8 <= buf.size(); j += 8) {
        const std::uint64_t v = rng();
        std::memcpy(buf.data() + j, &v, 8);
      }
      std::ofstream(src / "data" / ("pack" + std::to_string(i) + ".bin"), std::ios::binary) << buf;
    }
    for (int i = 0; i < kTextFiles; ++i) {
      std::string text;
      text.reserve(kFileBytes);
      while (text.size() < kFileBytes)
        text += "<row id=\"" + std::to_string(rng() % 100000) + "\" name=\"item" + std::to_string(rng() % 977) +
                "\" price=\"" + std::to_string(rng() % 10000) + "\"/>\n";
      std::ofstream(src / "data" / ("table" + std::to_string(i) + ".xml"), std::ios::binary) << text;
    }
    // The game: writes the file "started" beside itself once it runs.
    {
      std::ofstream g(src / "Hornfray");
      g << "#!/bin/sh\n: > \"$(dirname \"$0\")/started\"\n";
    }
    fs::permissions(src / "Hornfray", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    Zip = (Dir / "game.zip").string();
    const std::string cmd = "cd " + Quote(src.string()) + " && zip -q -r " + Quote(Zip) + " Hornfray data";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("zip failed");
    fs::remove_all(src);
  }

  // A fresh, empty folder to install into.
  std::string FreshFolder() {
    const fs::path d = Dir / ("inst" + std::to_string(Next++));
    std::error_code ec;
    fs::remove_all(Dir / ("inst" + std::to_string(Next - 2)), ec);  // the one before last
    fs::create_directories(d);
    return d.string() + "/";
  }
};

TScratch& Scratch() {
  static TScratch s;
  return s;
}

void BM_LauncherInstall(benchmark::State& state) {
  TScratch& s = Scratch();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dest = s.FreshFolder();
    state.ResumeTiming();
    const auto r = gamelaunch::InstallArchive(*s.Session, kCode, s.Zip, dest, s.Digest, "127.0.0.1");
    if (r != gamelaunch::TInstallResult::Installed) state.SkipWithError("the installation failed");
  }
}
BENCHMARK(BM_LauncherInstall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Sha256sumUnzip(benchmark::State& state) {
  TScratch& s = Scratch();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dest = s.FreshFolder();
    const std::string cmd = "sha256sum " + Quote(s.Zip) + " >/dev/null && unzip -o -q " + Quote(s.Zip) + " -d " +
                            Quote(dest);
    state.ResumeTiming();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sha256sum or unzip failed");
  }
}
BENCHMARK(BM_Sha256sumUnzip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The click to the started game: download (a local HTTP server of the
// scratch folder), installation and start. Printed, not compared.
void PrintClickToStart() {
  TScratch& s = Scratch();
  const std::string server = "python3 -m http.server --bind 127.0.0.1 --directory " + Quote(s.Dir.string()) +
                             " 0 > " + Quote((s.Dir / "http.out").string()) + " 2>/dev/null & echo $!";
  FILE* p = ::popen(server.c_str(), "r");
  if (!p) return;
  long pid = 0;
  if (std::fscanf(p, "%ld", &pid) != 1) pid = 0;
  ::pclose(p);
  // The server names its port on its first line.
  int port = 0;
  for (int i = 0; i < 200 && port == 0; ++i) {
    std::ifstream in(s.Dir / "http.out");
    std::string line;
    if (std::getline(in, line)) {
      const auto at = line.find(" port ");
      if (at != std::string::npos) port = std::atoi(line.c_str() + at + 6);
    }
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (port != 0) {
    const std::string dest = s.FreshFolder();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/game.zip";
    const fs::path temp = fs::path(dest) / "temp";
    fs::create_directories(temp);
    const auto t0 = Clock::now();
    gamelaunch::TGameDownloadState st;
    if (auto factory = v2Function2().HttpDownloadFactory()) factory(st.Downloader.put());
    if (st.Downloader) {
      st.Bind();
      st.Downloader->Download(url.c_str(), plat::Utf8ToAnsi((temp / "1.zip").string()).c_str(), 0);
      while (!st.Done.load() && !st.Failed.load() && Clock::now() - t0 < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      st.Release();
      const auto t1 = Clock::now();
      const auto r = gamelaunch::InstallArchive(*s.Session, kCode, (temp / "1.zip").string(), dest, s.Digest,
                                                "127.0.0.1");
      const auto t2 = Clock::now();
      const auto game = gamelaunch::FindGame(dest, u"Hornfray.exe");
      if (r == gamelaunch::TInstallResult::Installed && game &&
          gamelaunch::StartGame(*game, "16777343|0|10001|x", dest)) {
        while (!fs::exists(fs::path(dest) / "started") && Clock::now() - t2 < std::chrono::seconds(20))
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto t3 = Clock::now();
        const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        std::printf("click_to_start %.0f ms (download %.0f, install %.0f, start %.0f; the hall's watch "
                    "looks once a second)\n",
                    ms(t0, t3), ms(t0, t1), ms(t1, t2), ms(t2, t3));
      } else {
        std::printf("click_to_start: the game did not start\n");
      }
    } else {
      std::printf("click_to_start: no downloader (libBrindle.so)\n");
    }
  }
  if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
  const int r = RunWithRatios(
      argc, argv,
      {{"game_install", {"BM_LauncherInstall/iterations:3/real_time", "BM_Sha256sumUnzip/iterations:3/real_time"}}});
  PrintClickToStart();
  return r;
}
