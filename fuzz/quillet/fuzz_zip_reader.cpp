// Archives from outside: open, list, extract every entry into a bounded
// buffer and (the streamed path) into a file, and check every name for
// extraction.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ziparchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/fuzz_zip_reader." + std::to_string(::getpid()) + ".zip";
  static const std::string dest = "/tmp/fuzz_zip_reader." + std::to_string(::getpid()) + ".d";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  plat::ZipArchive za;
  if (za.Open(path) == plat::ZipStatus::Ok) {
    std::vector<std::uint8_t> buf(1 << 16);
    for (std::size_t i = 0; i < za.Count(); ++i) {
      (void)plat::SafeEntryPath(za.Entries()[i].raw_name);
      std::size_t got = 0;
      (void)za.ReadTo(i, buf.data(), buf.size(), &got);
      if (za.Entries()[i].size <= buf.size()) (void)za.ExtractUnder(i, dest, {"out"});
    }
  }
  return 0;
}
