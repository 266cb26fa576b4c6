// Checksums and zip extraction against their anchors: zlib's crc32,
// OpenSSL's MD5 and a plain libzip read loop, each on the same data in the
// same run.
#include <benchmark/benchmark.h>

#include "v4RatioReporter.h"
#include <openssl/evp.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "uv4Crc32.h"
#include "uv4Md5.h"
#include "uv4PrimExports.h"

namespace {

// Times our CRC32, MD5 and zip extraction and then a library doing the same job on the same input.
// The input is either one 64 MiB pseudo-random buffer or one temporary archive; each is a
// function-local static, built on first use before the timed loop starts and shared by the
// benchmarks that follow. The registered function names are also the keys by which main pairs the
// runs, so renaming a benchmark means changing both places. A ratio below 1 means ours took less
// time than the anchor.
constexpr size_t kBig = 64u << 20;
constexpr size_t kEntry = 600u << 10;

const std::vector<uint8_t>& BigBuffer() {
  static const std::vector<uint8_t> buf = [] {
    std::vector<uint8_t> v(kBig);
    std::mt19937_64 rng(1);
    // Every step writes a whole 8 bytes, so kBig must stay a multiple of 8 or the last memcpy
    // would run past the end. The fixed seed gives the same bytes on each run.
    for (size_t i = 0; i < v.size(); i += 8) {
      const uint64_t r = rng();
      std::memcpy(&v[i], &r, 8);
    }
    return v;
  }();
  return buf;
}

// An archive holding one deflated 600 KiB entry of skin-like text.
struct ZipFixture {
  std::string dir;
  std::string path;
  std::string data;
  ZipFixture() {
    char tmpl[] = "/tmp/benchzip.XXXXXX";
    // mkdtemp fills in the X's in place, which is why tmpl is a writable array.
    dir = ::mkdtemp(tmpl);
    path = dir + "/ui.zip";
    std::mt19937 rng(3);
    while (data.size() < kEntry)
      data += "<Button name=\"b" + std::to_string(rng() % 1000) + "\" left=\"" + std::to_string(rng() % 800) +
              "\" skin=\"skin\\ui\\btn.png\"/>\n";
    // The loop stops only after passing kEntry, so this cuts the last element short to get exactly
    // 614,400 bytes.
    data.resize(kEntry);
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // The final 0 leaves ownership of the bytes with data. libzip reads them only in zip_close, so
    // data must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
    zip_file_add(za, "skin/ui/main.xml", src, ZIP_FL_ENC_UTF_8);
    zip_close(za);
  }
  ~ZipFixture() { std::filesystem::remove_all(dir); }
};

ZipFixture& Zip() {
  static ZipFixture f;
  return f;
}

void BM_Crc32_Ours(benchmark::State& st) {
  const auto& b = BigBuffer();
  for (auto _ : st) benchmark::DoNotOptimize(quillet::Crc32Standard(b.data(), b.size()));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
}
void BM_Crc32_Zlib(benchmark::State& st) {
  const auto& b = BigBuffer();
  // crc32_z takes a size_t length, where plain crc32 takes a uInt; 0 is the starting checksum.
  for (auto _ : st) benchmark::DoNotOptimize(crc32_z(0L, b.data(), b.size()));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
}
void BM_Md5_Ours(benchmark::State& st) {
  const auto& b = BigBuffer();
  for (auto _ : st) benchmark::DoNotOptimize(quillet::Md5(b.data(), b.size()));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
}
void BM_Md5_OpenSSL(benchmark::State& st) {
  const auto& b = BigBuffer();
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : st) {
    EVP_Digest(b.data(), b.size(), md, &len, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(md);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * b.size()));
}

// The skin reader's path: Iv4UnZip2.ExtractByName into a 600 KiB + 1 buffer.
void BM_ZipExtract_Ours(benchmark::State& st) {
  auto& z = Zip();
  TIntf<Iv4UnZip2> za;
  __Get_UnZip2_Class(za.put());
  // Opened once outside the loop, as in the libzip anchor, so only the extraction is timed.
  za->Open(z.path.c_str());
  Tv4Strings name = {};
  // The entry was stored with forward slashes but is asked for with backslashes; the size check
  // below passes only if the lookup matches the two.
  std::strcpy(name, "skin\\ui\\main.xml");
  std::vector<uint8_t> out(614401);
  for (auto _ : st) {
    void* p = out.data();
    // A wrong size marks the run as failed, and the reporter then keeps no time for it and prints
    // no ratio.
    if (za->ExtractByName(p, static_cast<Integer>(out.size()), name) != static_cast<Integer>(kEntry))
      st.SkipWithError("extract failed");
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kEntry));
}

void BM_ZipExtract_Libzip(benchmark::State& st) {
  auto& z = Zip();
  int err = 0;
  zip_t* za = zip_open(z.path.c_str(), ZIP_RDONLY, &err);
  std::vector<uint8_t> out(614401);
  for (auto _ : st) {
    // Index 0 is the archive's only entry, so this side does no lookup by name.
    zip_file_t* f = zip_fopen_index(za, 0, 0);
    size_t have = 0;
    // zip_fread may return less than asked, so the reads are added up. The spare byte in out
    // leaves room for 1 after 614,400 bytes, and the loop ends on the 0 that signals the end of
    // the entry.
    zip_int64_t n;
    while ((n = zip_fread(f, out.data() + have, out.size() - have)) > 0) have += static_cast<size_t>(n);
    zip_fclose(f);
    benchmark::DoNotOptimize(out.data());
  }
  zip_discard(za);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kEntry));
}

BENCHMARK(BM_Crc32_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipExtract_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZipExtract_Libzip)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration for the ratio lines.
}  // namespace

int main(int argc, char** argv) {
  // If a command-line filter leaves out either half of a pair, that ratio line is not printed.
  return RunWithRatios(argc, argv, {
      {"crc32_64MiB_vs_zlib", {"BM_Crc32_Ours", "BM_Crc32_Zlib"}},
      {"md5_64MiB_vs_openssl", {"BM_Md5_Ours", "BM_Md5_OpenSSL"}},
      {"zip_extract_600KiB_vs_libzip", {"BM_ZipExtract_Ours", "BM_ZipExtract_Libzip"}},
  });
}
