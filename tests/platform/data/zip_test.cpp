// Zip archives made by Info-ZIP zip and Python's zipfile, read through the
// platform module.
#include <sys/stat.h>

#include <algorithm>

#include "prim_test_util.h"
#include "ziparchive.h"

using namespace primtest;

namespace {

const plat::ZipEntryInfo* Find(const plat::ZipArchive& za, const std::string& raw, size_t* index = nullptr) {
  const auto& e = za.Entries();
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i].raw_name == raw) {
      if (index) *index = i;
      return &e[i];
    }
  return nullptr;
}

// Folder tree with a code page 936 name, a UTF-8 name and nested folders,
// zipped by Info-ZIP zip in the C locale (names stored as raw bytes).
struct InfoZipFixture {
  TempDir dir;
  std::string zip_path = dir / "a.zip";
  std::string gbk_dir = "\xC6\xA4\xB7\xF4";       // 皮肤 in code page 936
  std::string gbk_file = "\xBD\xE7\xC3\xE6.xml";  // 界面.xml
  std::string big = RandomBytes(614400, 42);
  InfoZipFixture() {
    fs::create_directories(dir.path() / "src" / "skin" / gbk_dir / "deep" / "er");
    WriteFile(dir / ("src/skin/" + gbk_dir + "/" + gbk_file), "<ui/>");
    WriteFile(dir / "src/skin/exact.bin", big);
    WriteFile(dir / "src/skin/deep.txt", std::string(1000, 'z'));
    WriteFile(dir / ("src/skin/" + gbk_dir + "/deep/er/n.txt"), "nested");
    WriteFile(dir / "src/\xE5\x90\x8D.txt", "utf8 name");  // 名.txt in UTF-8
    RunCmd("cd " + Quote(dir / "src") + " && LANG=C LC_ALL=C zip -qr " + Quote(zip_path) + " .");
  }
};

}  // namespace

TEST(PlatZip, ReadsInfoZipArchiveWithRawNames) {
  InfoZipFixture fx;
  plat::ZipArchive za;
  ASSERT_EQ(za.Open(fx.zip_path), plat::ZipStatus::Ok);
  const auto* gbk = Find(za, "skin/" + fx.gbk_dir + "/" + fx.gbk_file);
  ASSERT_NE(gbk, nullptr);
  EXPECT_FALSE(gbk->utf8);
  EXPECT_EQ(gbk->size, 5u);
  const auto* utf = Find(za, "\xE5\x90\x8D.txt");
  ASSERT_NE(utf, nullptr);
  EXPECT_TRUE(utf->utf8);
  const auto* folder = Find(za, "skin/" + fx.gbk_dir + "/");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->is_dir);

  size_t idx = 0;
  ASSERT_NE(Find(za, "skin/exact.bin", &idx), nullptr);
  std::vector<uint8_t> buf(fx.big.size());
  size_t got = 0;
  EXPECT_EQ(za.ReadTo(idx, buf.data(), buf.size(), &got), plat::ZipStatus::Ok);
  EXPECT_EQ(got, fx.big.size());
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), fx.big.begin(), [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  EXPECT_EQ(za.ReadTo(idx, buf.data(), buf.size() - 1, &got), plat::ZipStatus::TooLarge);
  EXPECT_EQ(got, 0u);
  std::vector<uint8_t> all;
  EXPECT_EQ(za.ReadAll(idx, all, fx.big.size() - 1), plat::ZipStatus::TooLarge);
  EXPECT_EQ(za.ReadAll(idx, all, fx.big.size()), plat::ZipStatus::Ok);
  EXPECT_EQ(all.size(), fx.big.size());
  EXPECT_EQ(za.ReadTo(za.Count(), buf.data(), buf.size(), &got), plat::ZipStatus::BadIndex);
}

TEST(PlatZip, MissingOrGarbageArchiveFailsToOpen) {
  TempDir dir;
  plat::ZipArchive za;
  std::string err;
  EXPECT_EQ(za.Open(dir / "none.zip", &err), plat::ZipStatus::OpenFailed);
  EXPECT_FALSE(err.empty());
  WriteFile(dir / "junk.zip", RandomBytes(5000, 1));
  EXPECT_EQ(za.Open(dir / "junk.zip"), plat::ZipStatus::OpenFailed);
  EXPECT_FALSE(za.IsOpen());
  EXPECT_EQ(za.Count(), 0u);
}

TEST(PlatZip, DetectsDamagedData) {
  TempDir dir;
  // A stored entry whose data byte is changed afterwards, and a deflated one
  // whose compressed stream is damaged.
  RunCmd("python3 - " + Quote(dir / "d.zip") + R"( <<'PY'
import sys, zipfile
p = sys.argv[1]
with zipfile.ZipFile(p, 'w') as z:
    z.writestr(zipfile.ZipInfo('stored.txt'), b'A' * 100)
    zi = zipfile.ZipInfo('packed.txt'); zi.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(zi, bytes(range(256)) * 40)
data = bytearray(open(p, 'rb').read())
i = data.index(b'A' * 100); data[i + 50] = ord('B')
j = data.index(b'packed.txt') + len(b'packed.txt') + 40
for k in range(j, j + 8): data[k] ^= 0x5A
open(p, 'wb').write(bytes(data))
PY)");
  plat::ZipArchive za;
  ASSERT_EQ(za.Open(dir / "d.zip"), plat::ZipStatus::Ok);
  std::vector<uint8_t> out;
  size_t i = 0;
  ASSERT_NE(Find(za, "stored.txt", &i), nullptr);
  EXPECT_EQ(za.ReadAll(i, out, 1 << 20), plat::ZipStatus::CrcMismatch);
  EXPECT_TRUE(out.empty());
  ASSERT_NE(Find(za, "packed.txt", &i), nullptr);
  const auto s = za.ReadAll(i, out, 1 << 20);
  EXPECT_NE(s, plat::ZipStatus::Ok);
}

TEST(PlatZip, SafeEntryPathTable) {
  struct Case {
    const char* name;
    std::vector<std::string> want;  // empty: refused
  };
  const Case cases[] = {
      {"a.txt", {"a.txt"}},
      {"a/b/c.txt", {"a", "b", "c.txt"}},
      {"a\\b\\c.txt", {"a", "b", "c.txt"}},
      {"a/./b//c", {"a", "b", "c"}},
      {"dir/", {"dir"}},
      {"../x", {}},
      {"a/../../x", {}},
      {"a\\..\\x", {}},
      {"/etc/passwd", {}},
      {"\\evil", {}},
      {"C:\\evil.txt", {}},
      {"c:evil.txt", {}},
      {"", {}},
      {"./", {}},
      {"..", {}},
  };
  for (const auto& c : cases) {
    const auto got = plat::SafeEntryPath(c.name);
    if (c.want.empty()) {
      EXPECT_FALSE(got.has_value()) << c.name;
    } else {
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(*got, c.want) << c.name;
    }
  }
}

TEST(PlatZip, ExtractUnderNeverFollowsLinksOut) {
  InfoZipFixture fx;
  TempDir dest, outside;
  plat::ZipArchive za;
  ASSERT_EQ(za.Open(fx.zip_path), plat::ZipStatus::Ok);
  size_t i = 0;
  ASSERT_NE(Find(za, "skin/deep.txt", &i), nullptr);
  // A link inside the destination pointing outside: writing through it is
  // refused, and a link standing at the file's own place is replaced.
  fs::create_directory_symlink(outside.path(), dest.path() / "skin");
  EXPECT_EQ(za.ExtractUnder(i, dest.path().string(), {"skin", "deep.txt"}), plat::ZipStatus::UnsafePath);
  EXPECT_FALSE(fs::exists(outside.path() / "deep.txt"));
  fs::create_symlink(outside.path() / "target.txt", dest.path() / "file.txt");
  EXPECT_EQ(za.ExtractUnder(i, dest.path().string(), {"file.txt"}), plat::ZipStatus::Ok);
  EXPECT_FALSE(fs::is_symlink(dest.path() / "file.txt"));
  EXPECT_FALSE(fs::exists(outside.path() / "target.txt"));
  EXPECT_EQ(ReadFile(dest / "file.txt"), std::string(1000, 'z'));
  EXPECT_EQ(za.ExtractUnder(i, dest.path().string(), {"..", "x"}), plat::ZipStatus::UnsafePath);
  // Overwrites an existing file.
  WriteFile(dest / "file.txt", "old");
  EXPECT_EQ(za.ExtractUnder(i, dest.path().string(), {"file.txt"}), plat::ZipStatus::Ok);
  EXPECT_EQ(ReadFile(dest / "file.txt").size(), 1000u);
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 0);
}

TEST(PlatZip, InflatedSizeMustMatchTheDirectory) {
  TempDir dir;
  // Deflated entries whose recorded size is one short of and one over the
  // real size, in both the local and the central header.
  RunCmd("python3 - " + Quote(dir / "s.zip") + R"( <<'PY'
import struct, sys, zipfile
p = sys.argv[1]
with zipfile.ZipFile(p, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('short.bin', bytes(range(250)) * 4)
    z.writestr('long.bin', bytes(range(250)) * 4)
    z.writestr('fine.bin', bytes(range(250)) * 4)
data = bytearray(open(p, 'rb').read())
def patch(name, size):
    n = name.encode()
    for sig, off in ((b'PK\x03\x04', 22), (b'PK\x01\x02', 24)):
        at = 0
        while True:
            at = data.index(sig, at)
            name_at = at + (30 if sig == b'PK\x03\x04' else 46)
            if data[name_at:name_at + len(n)] == n:
                struct.pack_into('<I', data, at + off, size)
                break
            at += 4
patch('short.bin', 999)
patch('long.bin', 1001)
open(p, 'wb').write(bytes(data))
PY)");
  plat::ZipArchive za;
  ASSERT_EQ(za.Open(dir / "s.zip"), plat::ZipStatus::Ok);
  size_t i = 0;
  std::vector<uint8_t> buf(1100, 0xEE);
  size_t got = 7;
  ASSERT_NE(Find(za, "short.bin", &i), nullptr);
  EXPECT_EQ(za.Entries()[i].size, 999u);
  EXPECT_EQ(za.ReadTo(i, buf.data(), 999, &got), plat::ZipStatus::SizeMismatch);
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(std::all_of(buf.begin() + 999, buf.end(), [](uint8_t b) { return b == 0xEE; }));
  ASSERT_NE(Find(za, "long.bin", &i), nullptr);
  EXPECT_EQ(za.ReadTo(i, buf.data(), buf.size(), &got), plat::ZipStatus::SizeMismatch);
  ASSERT_NE(Find(za, "fine.bin", &i), nullptr);
  EXPECT_EQ(za.ReadTo(i, buf.data(), 1000, &got), plat::ZipStatus::Ok);
  EXPECT_EQ(got, 1000u);
  EXPECT_EQ(buf[999], 249);
}
