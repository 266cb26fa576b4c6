// One 256 MB download from python's http.server on 127.0.0.45 to a file:
// THttpDownload (pieces of 1,025 bytes, a progress handler that counts, the
// end step on the GUI loop) against `curl -s -o` writing the same file.
// Ends with "ratio download_256mb <ours / curl>".
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "http_peers.h"
#include "loop.h"
#include "uv4DownloadExports.h"
#include "v4RatioReporter.h"

namespace {

namespace fs = std::filesystem;
// Must stay a whole number of Setup's 1 MB blocks: 256 << 20 is 268,435,456 bytes, or 256 blocks.
// A remainder would not be written, and both size checks would then fail.
constexpr std::size_t kSize = std::size_t{256} << 20;

struct Setup {
  Setup() : dir(fs::temp_directory_path() / ("bench_download_" + std::to_string(getpid()))) {
    fs::create_directories(dir / "served");
    std::ofstream out(dir / "served" / "big.bin", std::ios::binary);
    std::vector<char> block(1 << 20);
    std::mt19937 rng(9);
    // The fixed seed makes the served bytes the same on every run.
    for (auto& c : block) c = static_cast<char>(rng());
    for (std::size_t i = 0; i < kSize / block.size(); ++i) {
      block[i % block.size()] ^= 1;  // no two megabytes alike
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    // Closing flushes the stream, so the whole file is on disk before the server starts.
    out.close();
    server = std::make_unique<httppeer::THttpFolderServer>("127.0.0.45", dir / "served");
    url = server->Url("/big.bin");
    target = (dir / "got.bin").string();
  }
  ~Setup() {
    // Members are destroyed only after this body, so the server is reset by hand to go before the
    // folder it serves.
    server.reset();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<httppeer::THttpFolderServer> server;
  std::string url, target;
};

// Built on the first call, which both benchmarks make ahead of their timed loop, so writing the
// big file is not measured.
Setup& Files() {
  static Setup s;
  return s;
}

struct Counter {
  std::atomic<long long> pieces{0};
  std::atomic<bool> ended{false};
  // Needs no atomic: Done writes it before setting ended, and Ours reads it only after seeing
  // ended.
  bool ok = false;
  static void Progress(void* self, void*, Integer, Integer) {
    static_cast<Counter*>(self)->pieces.fetch_add(1, std::memory_order_relaxed);
  }
  // Success counts only on the GUI loop's thread; a call on another thread leaves both flags
  // unset.
  static void Done(void* self, void*, const char*, Integer) {
    auto* c = static_cast<Counter*>(self);
    if (plat::GuiLoop().InLoopThread()) {
      c->ok = true;
      c->ended = true;
    }
  }
  // Leaves ok false, so the wait ends and the run is reported as failed.
  static void Error(void* self, void*, Integer) { static_cast<Counter*>(self)->ended = true; }
};

void Ours(benchmark::State& st) {
  Setup& s = Files();
  plat::Loop& loop = plat::SelectLoop(plat::LoopBackend::Manual);
  for (auto _ : st) {
    TIntf<Iv4HttpDownload> d;
    __Get_Http_DownLoad_Class(d.put());
    Counter c;
    d->SetOnProgress({&Counter::Progress, &c});
    d->SetOnDone({&Counter::Done, &c});
    d->SetOnError({&Counter::Error, &c});
    d->Download(s.url.c_str(), s.target.c_str(), 0);
    loop.RunUntil([&] { return c.ended.load(); });
    // A failed download stops at the first test, since file_size throws when the file does not
    // exist.
    if (!c.ok || fs::file_size(s.target) != kSize) st.SkipWithError("download failed");
    // Assigned, not added up, so it shows the last download's count.
    st.counters["pieces"] = static_cast<double>(c.pieces.load());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kSize));
}

void Curl(benchmark::State& st) {
  Setup& s = Files();
  const std::string cmd = "curl -s -o " + s.target + " " + s.url;
  for (auto _ : st) {
    // Without -f, curl exits with 0 even on an HTTP error page; the size check catches that.
    if (std::system(cmd.c_str()) != 0 || fs::file_size(s.target) != kSize) st.SkipWithError("curl failed");
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kSize));
}

// Fixed iteration counts: the runs are named "<name>/iterations:2".
BENCHMARK(Ours)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Curl)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Child processes inherit this environment, so it is cleared before curl runs; a proxy would
  // otherwise be able to take the loopback request.
  for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
  return RunWithRatios(argc, argv, {{"download_256mb", {"Ours/iterations:2", "Curl/iterations:2"}}});
}
