// Zip archives made by Info-ZIP zip and Python's zipfile, read through the
// platform module.
#include <sys/stat.h>

#include <algorithm>

#include "prim_test_util.h"
#include "ziparchive.h"

using namespace primtest;

namespace {

// Compares raw name bytes and returns the first match. index is written only on a match, so a test
// must assert a non-null result before it hands the index to ReadTo, ReadAll or ExtractUnder.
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
  // Members initialise in the order they are declared: zip_path is built from dir, so dir must
  // stay first. The constructor body then uses them all.
  TempDir dir;
  std::string zip_path = dir / "a.zip";
  std::string gbk_dir = "\xC6\xA4\xB7\xF4";       // 皮肤 in code page 936
  std::string gbk_file = "\xBD\xE7\xC3\xE6.xml";  // 界面.xml
  // 614400 bytes, exactly 600 KiB. Tests use this size as a buffer length and as a read limit, and
  // the same size less one as the refused case.
  std::string big = RandomBytes(614400, 42);
  InfoZipFixture() {
    fs::create_directories(dir.path() / "src" / "skin" / gbk_dir / "deep" / "er");
    WriteFile(dir / ("src/skin/" + gbk_dir + "/" + gbk_file), "<ui/>");
    WriteFile(dir / "src/skin/exact.bin", big);
    WriteFile(dir / "src/skin/deep.txt", std::string(1000, 'z'));
    WriteFile(dir / ("src/skin/" + gbk_dir + "/deep/er/n.txt"), "nested");
    WriteFile(dir / "src/\xE5\x90\x8D.txt", "utf8 name");  // 名.txt in UTF-8
    // zip runs inside src, so entry names start at "skin/" and carry no "src/" prefix. The archive
    // is written beside src, not in it, and so can't take itself in.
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
  // The stored bytes are code page 936 and stay as they are; the caller is told through utf8 that
  // they still need decoding.
  EXPECT_FALSE(gbk->utf8);
  // "<ui/>" is five bytes long.
  EXPECT_EQ(gbk->size, 5u);
  const auto* utf = Find(za, "\xE5\x90\x8D.txt");
  ASSERT_NE(utf, nullptr);
  EXPECT_TRUE(utf->utf8);
  // A folder entry is found by its name with the trailing slash; without the slash this exact byte
  // comparison would miss it.
  const auto* folder = Find(za, "skin/" + fx.gbk_dir + "/");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->is_dir);

  size_t idx = 0;
  ASSERT_NE(Find(za, "skin/exact.bin", &idx), nullptr);
  // The buffer is exactly as long as the entry, so this read also shows that ReadTo needs no spare
  // room.
  std::vector<uint8_t> buf(fx.big.size());
  size_t got = 0;
  EXPECT_EQ(za.ReadTo(idx, buf.data(), buf.size(), &got), plat::ZipStatus::Ok);
  EXPECT_EQ(got, fx.big.size());
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), fx.big.begin(), [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  // Capacity 614399 against an entry of 614400 bytes. got still holds 614400 from the read above,
  // so the zero expected next shows that a refused read resets it.
  EXPECT_EQ(za.ReadTo(idx, buf.data(), buf.size() - 1, &got), plat::ZipStatus::TooLarge);
  EXPECT_EQ(got, 0u);
  std::vector<uint8_t> all;
  // The limit of ReadAll is inclusive: 614399 refuses the entry and 614400 lets it through.
  EXPECT_EQ(za.ReadAll(idx, all, fx.big.size() - 1), plat::ZipStatus::TooLarge);
  EXPECT_EQ(za.ReadAll(idx, all, fx.big.size()), plat::ZipStatus::Ok);
  EXPECT_EQ(all.size(), fx.big.size());
  // Indexes run from 0 to Count() - 1, so Count() itself is the smallest index out of range.
  EXPECT_EQ(za.ReadTo(za.Count(), buf.data(), buf.size(), &got), plat::ZipStatus::BadIndex);
}

TEST(PlatZip, MissingOrGarbageArchiveFailsToOpen) {
  TempDir dir;
  plat::ZipArchive za;
  std::string err;
  // The error text is optional: this call asks for it and expects it filled, while the junk file
  // below is opened without it and must fail by status alone.
  EXPECT_EQ(za.Open(dir / "none.zip", &err), plat::ZipStatus::OpenFailed);
  EXPECT_FALSE(err.empty());
  WriteFile(dir / "junk.zip", RandomBytes(5000, 1));
  EXPECT_EQ(za.Open(dir / "junk.zip"), plat::ZipStatus::OpenFailed);
  // The same object has now failed to open twice, and must be left closed with no entries rather
  // than half set up.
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
  // The changes lie in the entries' data and leave the headers alone, so opening succeeds and the
  // damage can only come out on reading.
  ASSERT_EQ(za.Open(dir / "d.zip"), plat::ZipStatus::Ok);
  std::vector<uint8_t> out;
  size_t i = 0;
  ASSERT_NE(Find(za, "stored.txt", &i), nullptr);
  // Byte 50 of the hundred 'A's became 'B'. The length is still right, so the checksum is what
  // gives the change away. The output must come back empty, not filled with the wrong bytes.
  EXPECT_EQ(za.ReadAll(i, out, 1 << 20), plat::ZipStatus::CrcMismatch);
  EXPECT_TRUE(out.empty());
  ASSERT_NE(Find(za, "packed.txt", &i), nullptr);
  const auto s = za.ReadAll(i, out, 1 << 20);
  // Flipped bits in a deflate stream may stop the decoder, change the length or just alter the
  // output, so the test holds to no particular error.
  EXPECT_NE(s, plat::ZipStatus::Ok);
}

TEST(PlatZip, SafeEntryPathTable) {
  struct Case {
    const char* name;
    std::vector<std::string> want;  // empty: refused
  };
  // Both slashes separate parts, and empty and "." parts are dropped. Any ".." refuses the whole
  // name, even in "a\..\x", which would end up inside the folder again. A leading separator or a
  // drive letter is refused, as is a name with no parts left, such as "./".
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
      // Must be an ASSERT: the next line dereferences the optional, which may not happen when it
      // is empty.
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
  // The destination's "skin" is a link to the outside folder, so a plain write to skin/deep.txt
  // would land there. Checking the text of the parts can't show this; the folders on disk have to
  // be looked at.
  EXPECT_EQ(za.ExtractUnder(i, dest.path().string(), {"skin", "deep.txt"}), plat::ZipStatus::UnsafePath);
  EXPECT_FALSE(fs::exists(outside.path() / "deep.txt"));
  // target.txt doesn't exist, so the link dangles. Opening file.txt for writing through the link
  // would create the target outside, which the check for target.txt below would catch.
  fs::create_symlink(outside.path() / "target.txt", dest.path() / "file.txt");
  EXPECT_EQ(za.ExtractUnder(i, dest.path().string(), {"file.txt"}), plat::ZipStatus::Ok);
  EXPECT_FALSE(fs::is_symlink(dest.path() / "file.txt"));
  EXPECT_FALSE(fs::exists(outside.path() / "target.txt"));
  EXPECT_EQ(ReadFile(dest / "file.txt"), std::string(1000, 'z'));
  // The parts come straight from the caller here, without SafeEntryPath, so ExtractUnder has to
  // refuse ".." by itself.
  EXPECT_EQ(za.ExtractUnder(i, dest.path().string(), {"..", "x"}), plat::ZipStatus::UnsafePath);
  // Overwrites an existing file.
  WriteFile(dest / "file.txt", "old");
  EXPECT_EQ(za.ExtractUnder(i, dest.path().string(), {"file.txt"}), plat::ZipStatus::Ok);
  EXPECT_EQ(ReadFile(dest / "file.txt").size(), 1000u);
  // Counts whatever is in the outside folder, so a file left there under another name is noticed
  // as well, not just the two names checked above.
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
  // The real data is 250 * 4 = 1000 bytes. The buffer is longer and filled with 0xEE so that a
  // write past the given capacity shows, and got starts at 7 so that the zero expected later must
  // have been written by ReadTo.
  std::vector<uint8_t> buf(1100, 0xEE);
  size_t got = 7;
  ASSERT_NE(Find(za, "short.bin", &i), nullptr);
  EXPECT_EQ(za.Entries()[i].size, 999u);
  // Recorded 999, real 1000: the capacity fits the recorded size, so the call gets as far as
  // inflating and must notice that the stream has one byte more than it may write.
  EXPECT_EQ(za.ReadTo(i, buf.data(), 999, &got), plat::ZipStatus::SizeMismatch);
  EXPECT_EQ(got, 0u);
  // Bytes 999 to 1099 lie past the capacity given and must still hold the filler.
  EXPECT_TRUE(std::all_of(buf.begin() + 999, buf.end(), [](uint8_t b) { return b == 0xEE; }));
  ASSERT_NE(Find(za, "long.bin", &i), nullptr);
  // Recorded 1001, real 1000: with 1100 bytes of room the answer can't be TooLarge, and the stream
  // ending one byte early is what must be reported.
  EXPECT_EQ(za.ReadTo(i, buf.data(), buf.size(), &got), plat::ZipStatus::SizeMismatch);
  ASSERT_NE(Find(za, "fine.bin", &i), nullptr);
  EXPECT_EQ(za.ReadTo(i, buf.data(), 1000, &got), plat::ZipStatus::Ok);
  EXPECT_EQ(got, 1000u);
  // The last byte is at offset 999, and 999 % 250 = 249.
  EXPECT_EQ(buf[999], 249);
}

namespace {

// An entry's bytes read through ReadAll, and through ExtractUnder (the
// streamed path), which must agree.
std::string ReadEntry(plat::ZipArchive& za, size_t i, plat::ZipStatus* status = nullptr) {
  std::vector<uint8_t> out;
  // The limit is 16 MiB, well above any entry these tests build, so a failure seen through this
  // helper is not down to the limit.
  const auto s = za.ReadAll(i, out, 1 << 24);
  if (status) *status = s;
  return std::string(out.begin(), out.end());
}

plat::ZipStatus ExtractEntry(plat::ZipArchive& za, size_t i, std::string* data = nullptr) {
  // Each call extracts into a new folder, so out.bin can't be a file left over from another entry.
  TempDir dest;
  const auto s = za.ExtractUnder(i, dest.path().string(), {"out.bin"});
  if (data) *data = ReadFile(dest / "out.bin");
  return s;
}

// Expects every file entry of the archive at path to read as the file of
// the same name below src.
void ExpectSameAsFolder(const std::string& path, const fs::path& src) {
  plat::ZipArchive za;
  std::string err;
  ASSERT_EQ(za.Open(path, &err), plat::ZipStatus::Ok) << path << ": " << err;
  // Without this an archive that opened with no entries would pass, as the loop would have nothing
  // to compare. A failed ASSERT here leaves this helper only; the calling test goes on.
  ASSERT_GT(za.Count(), 0u);
  for (size_t i = 0; i < za.Count(); ++i) {
    const auto& e = za.Entries()[i];
    if (e.is_dir) continue;
    // The raw name is used as a path below src, so src must hold a file for each file entry, under
    // the very name stored in the archive.
    const std::string want = ReadFile((src / e.raw_name).string());
    plat::ZipStatus s;
    // ReadEntry fills s, which starts uninitialised, so this comparison has to come before the
    // status check on the next line.
    EXPECT_EQ(ReadEntry(za, i, &s), want) << path << " " << e.raw_name;
    EXPECT_EQ(s, plat::ZipStatus::Ok) << path << " " << e.raw_name;
    EXPECT_EQ(e.size, want.size()) << path << " " << e.raw_name;
    std::string streamed;
    EXPECT_EQ(ExtractEntry(za, i, &streamed), plat::ZipStatus::Ok) << path << " " << e.raw_name;
    EXPECT_EQ(streamed, want) << path << " " << e.raw_name;
  }
}

// Files of several sizes and kinds for the layout tests below.
struct SmallTree {
  TempDir dir;
  fs::path src = dir.path() / "src";
  // An empty file, a 3003-byte text that packs very well and 200000 random bytes that hardly pack
  // at all. Tests put their archives in dir, beside src, so zipping "." doesn't pick them up.
  SmallTree() {
    fs::create_directories(src / "sub");
    WriteFile((src / "empty.txt").string(), "");
    WriteFile((src / "text.txt").string(), std::string(3000, 'q') + "end");
    WriteFile((src / "sub" / "noise.bin").string(), RandomBytes(200000, 7));
  }
  // Runs a shell command in the source folder.
  void Zip(const std::string& cmd) const { RunCmd("cd " + Quote(src.string()) + " && " + cmd); }
};

}  // namespace

TEST(PlatZip, Zip64Archives) {
  SmallTree t;
  // Info-ZIP's forced zip64 (sizes in the extra field, a zip64 end record),
  // and Python's zipfile with its limits lowered so that every size, offset
  // and the entry count go through zip64.
  t.Zip("zip -qr -fz " + Quote(t.dir / "infozip64.zip") + " .");
  // The script's closing assert looks for the signatures of the zip64 end record and its locator;
  // without them the archive would be an ordinary one and the test would prove nothing about
  // zip64.
  t.Zip("python3 - " + Quote(t.dir / "py64.zip") + R"( <<'PY'
import os, sys, zipfile
zipfile.ZIP64_LIMIT = 0
zipfile.ZIP_FILECOUNT_LIMIT = 0
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, arc, method in (('empty.txt', 'empty.txt', zipfile.ZIP_DEFLATED),
                              ('text.txt', 'text.txt', zipfile.ZIP_DEFLATED),
                              ('sub/noise.bin', 'sub/noise.bin', zipfile.ZIP_DEFLATED),
                              ('text.txt', 'stored.txt', zipfile.ZIP_STORED)):
        zi = zipfile.ZipInfo.from_file(name, arc)
        zi.compress_type = method
        with z.open(zi, 'w', force_zip64=True) as f:
            f.write(open(name, 'rb').read())
data = open(sys.argv[1], 'rb').read()
assert b'PK\x06\x06' in data and b'PK\x06\x07' in data
PY)");
  // The Python archive holds text.txt a second time under the name stored.txt. ExpectSameAsFolder
  // looks for each entry's name in src, so the copy must exist before py64.zip is compared.
  fs::copy_file(t.src / "text.txt", t.src / "stored.txt");
  ExpectSameAsFolder(t.dir / "infozip64.zip", t.src);
  ExpectSameAsFolder(t.dir / "py64.zip", t.src);
}

TEST(PlatZip, SelfExtractorPrefixWithAdjustedOffsets) {
  SmallTree t;
  // Bytes before the first local header, as a self-extracting program has;
  // zip -A moves the offsets to count from the start of the file.
  t.Zip("zip -qr " + Quote(t.dir / "plain.zip") + " .");
  WriteFile(t.dir / "sfx.zip", RandomBytes(7000, 3) + ReadFile(t.dir / "plain.zip"));
  // Before this the first local header is recorded at offset 0 though it now stands at 7000; the
  // offsets are rewritten to match the longer file.
  RunCmd("zip -qA " + Quote(t.dir / "sfx.zip"));
  ExpectSameAsFolder(t.dir / "sfx.zip", t.src);
}

TEST(PlatZip, LongestArchiveCommentWithAFalseEndRecordInside) {
  SmallTree t;
  // The end record then stands 65535 + 22 bytes before the end; a copy of
  // an end record's signature inside the comment must not be taken for it.
  t.Zip("zip -qr " + Quote(t.dir / "c.zip") + " .");
  // The comment is 22 bytes of false record plus 65513 of 'c', together 65535, the most its 16-bit
  // length field can state. A search backwards from the end meets the false record first, 65535
  // bytes from the end, and must go on to the true one at 65557. The false one gives a comment
  // length of 0 with 65513 bytes still following.
  RunCmd("python3 - " + Quote(t.dir / "c.zip") + R"( <<'PY'
import sys, zipfile
fake = b'PK\x05\x06' + bytes(18)
with zipfile.ZipFile(sys.argv[1], 'a') as z:
    z.comment = fake + b'c' * (65535 - len(fake))
data = open(sys.argv[1], 'rb').read()
assert len(data) - data.rindex(b'PK\x05\x06') - 22 == 65535 - 22
assert data[-65535 - 22:-65535 - 18] == b'PK\x05\x06'
PY)");
  ExpectSameAsFolder(t.dir / "c.zip", t.src);
}

TEST(PlatZip, Bzip2EntriesAreReadThroughTheFallBack) {
  SmallTree t;
  t.Zip("zip -qr -Z bzip2 " + Quote(t.dir / "bz.zip") + " .");
  {
    plat::ZipArchive za;
    ASSERT_EQ(za.Open(t.dir / "bz.zip"), plat::ZipStatus::Ok);
    size_t i = 0;
    ASSERT_NE(Find(za, "sub/noise.bin", &i), nullptr);
    // 12 is the ZIP method number of bzip2. Had zip stored the entry instead, the comparison below
    // would pass without trying this method on it.
    EXPECT_EQ(za.Entries()[i].method, 12);
  }
  ExpectSameAsFolder(t.dir / "bz.zip", t.src);

  // A damaged bzip2 stream is refused, not handed out.
  RunCmd("python3 - " + Quote(t.dir / "bz.zip") + R"( <<'PY'
import sys
p = sys.argv[1]
data = bytearray(open(p, 'rb').read())
i = data.index(b'sub/noise.binUT') + 200
for k in range(i, i + 16): data[k] ^= 0xA5
open(p, 'wb').write(bytes(data))
PY)");
  // A new object opens the changed file; the first one went out of scope before the file was
  // rewritten.
  plat::ZipArchive za;
  ASSERT_EQ(za.Open(t.dir / "bz.zip"), plat::ZipStatus::Ok);
  size_t i = 0;
  ASSERT_NE(Find(za, "sub/noise.bin", &i), nullptr);
  plat::ZipStatus s;
  ReadEntry(za, i, &s);
  // Which of the two comes back depends on whether the decoder itself stops at the changed bytes
  // or the checksum finds them afterwards.
  EXPECT_TRUE(s == plat::ZipStatus::Corrupt || s == plat::ZipStatus::CrcMismatch) << plat::ZipStatusText(s);
  EXPECT_NE(ExtractEntry(za, i), plat::ZipStatus::Ok);
}

TEST(PlatZip, NamesFromTheDirectory) {
  TempDir dir;
  // A code page 936 name carrying Info-ZIP's UTF-8 name (0x7075) for it, a
  // UTF-8 name flagged as such, a stray NUL, and a code page name whose
  // UTF-8 name field belongs to another name (its CRC differs).
  RunCmd("python3 - " + Quote(dir / "n.zip") + R"( <<'PY'
import struct, sys, zipfile, zlib
p = sys.argv[1]
gbk = '界面.txt'.encode('gbk')
def unicode_extra(raw, name):
    u = name.encode()
    return struct.pack('<HHBI', 0x7075, 5 + len(u), 1, zlib.crc32(raw)) + u
with zipfile.ZipFile(p, 'w') as z:
    a = zipfile.ZipInfo('AAAAAAAA'); a.extra = unicode_extra(gbk, '界面.txt')
    z.writestr(a, b'one')
    z.writestr('名.txt', b'two')
    z.writestr('nul_name', b'three')
    b = zipfile.ZipInfo('BBBBBBBB'); b.extra = unicode_extra(b'other', '界面.txt')
    z.writestr(b, b'four')
data = open(p, 'rb').read()
data = data.replace(b'AAAAAAAA', gbk).replace(b'BBBBBBBB', gbk).replace(b'nul_name', b'nul\0name')
open(p, 'wb').write(data)
PY)");
  plat::ZipArchive za;
  ASSERT_EQ(za.Open(dir / "n.zip"), plat::ZipStatus::Ok);
  ASSERT_EQ(za.Count(), 4u);
  const auto& e = za.Entries();
  // The UTF-8 name from the extra field takes the place of the code page bytes in raw_name,
  // because its checksum fits them.
  EXPECT_EQ(e[0].raw_name, "\xE7\x95\x8C\xE9\x9D\xA2.txt");
  EXPECT_TRUE(e[0].utf8);
  EXPECT_EQ(e[1].raw_name, "\xE5\x90\x8D.txt");
  EXPECT_TRUE(e[1].utf8);
  // The NUL comes out as a space, so the part after it is kept and the name isn't cut to "nul".
  EXPECT_EQ(e[2].raw_name, "nul name");
  EXPECT_FALSE(e[2].utf8);
  // The extra field's checksum was taken over "other", so the field is ignored and the code page
  // bytes stay, with utf8 false.
  EXPECT_EQ(e[3].raw_name, "\xBD\xE7\xC3\xE6.txt");
  EXPECT_FALSE(e[3].utf8);
  EXPECT_EQ(ReadEntry(za, 0), "one");
  EXPECT_EQ(ReadEntry(za, 3), "four");
}

// Archives whose directory or headers lie: each is refused when opened or
// when the entry is read, with nothing read past the file or the buffer.
// Run in the sanitizer build as well.
TEST(PlatZip, DamagedArchivesTable) {
  TempDir dir;
  RunCmd("cd " + Quote(dir.path().string()) + R"( && python3 - <<'PY'
import struct, subprocess, zipfile
def build_base():
    with zipfile.ZipFile('base.zip', 'w') as z:
        z.writestr('a.txt', b'hello world ' * 10)
        z.writestr('b.bin', bytes(range(256)) * 40, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr('c.txt', b'last' * 100, compress_type=zipfile.ZIP_DEFLATED)
    open('b.txt', 'wb').write(bytes(range(256)) * 40)
    subprocess.run(['zip', '-q', '-fz', '-X', 'z64.zip', 'b.txt'], check=True)
build_base()
base = open('base.zip', 'rb').read()
z64 = open('z64.zip', 'rb').read()
def central(d, name):
    i = d.index(b'PK\x01\x02')
    while True:
        n = struct.unpack_from('<H', d, i + 28)[0]
        if d[i + 46:i + 46 + n] == name.encode(): return i
        i = d.index(b'PK\x01\x02', i + 4)
def local(d, name):
    return struct.unpack_from('<I', d, central(d, name) + 42)[0]
def put(d, fmt, at, v):
    d = bytearray(d); struct.pack_into(fmt, d, at, v); return bytes(d)
end = base.rindex(b'PK\x05\x06')
dir_size = struct.unpack_from('<I', base, end + 12)[0]
b_comp = struct.unpack_from('<I', base, central(base, 'b.bin') + 20)[0]
a_crc = struct.unpack_from('<I', base, central(base, 'a.txt') + 16)[0]
loc = z64.rindex(b'PK\x06\x07')
rec = z64.rindex(b'PK\x06\x06')
cases = {
    'dir_past_end_record': put(base, '<I', end + 12, dir_size + 10),
    'count_over_dir': put(put(base, '<H', end + 8, 4), '<H', end + 10, 4),
    'count_huge': put(put(base, '<H', end + 8, 0xFFFF), '<H', end + 10, 0xFFFF),
    'dir_offset_past_end': put(base, '<I', end + 16, len(base) + 100),
    'local_offset_past_dir': put(base, '<I', central(base, 'b.bin') + 42, 0x7FFFFFF0),
    'name_len_past_dir': put(base, '<H', central(base, 'c.txt') + 28, 0xFFFF),
    'extra_len_past_dir': put(base, '<H', central(base, 'c.txt') + 30, 0x4000),
    'multi_volume': put(base, '<H', end + 4, 1),
    'cut_in_half': base[:len(base) // 2],
    'header_signature': put(base, '<I', central(base, 'b.bin'), 0x02014b51),
    'local_signature': put(base, '<I', local(base, 'b.bin'), 0x04034b51),
    'local_extra_past_file': put(base, '<H', local(base, 'c.txt') + 28, 0xFFFF),
    'comp_size_past_file': put(base, '<I', central(base, 'b.bin') + 20, 0x7FFFFFFF),
    'deflate_cut_short': put(base, '<I', central(base, 'b.bin') + 20, b_comp // 2),
    'stored_crc': put(base, '<I', central(base, 'a.txt') + 16, a_crc ^ 1),
    'z64_locator_nowhere': put(z64, '<Q', loc + 8, 0),
    'z64_locator_past_end': put(z64, '<Q', loc + 8, 1 << 40),
    'z64_count_huge': put(put(z64, '<Q', rec + 24, 1 << 60), '<Q', rec + 32, 1 << 60),
    'z64_dir_size_huge': put(z64, '<Q', rec + 40, 1 << 62),
    'z64_extra_short': put(z64, '<I', central(z64, 'b.txt') + 20, 0xFFFFFFFF),
}
for name, data in cases.items():
    open(name + '.zip', 'wb').write(data)
PY)");
  using S = plat::ZipStatus;
  // read and entry count only where open is Ok; in the other rows they are fillers that the loop
  // doesn't reach.
  struct Case {
    const char* file;
    S open;
    const char* entry;  // read after a successful open
    S read;
  };
  // Each file name must match a key in the script above. The split shows what Open checks: lies
  // about the directory's size, place, count or records fail there, while a bad local header,
  // stream or checksum shows up when that entry is read. For instance count_over_dir claims four
  // entries where the directory has three.
  const Case cases[] = {
      {"dir_past_end_record", S::OpenFailed, "", S::Ok},
      {"count_over_dir", S::OpenFailed, "", S::Ok},
      {"count_huge", S::OpenFailed, "", S::Ok},
      {"dir_offset_past_end", S::OpenFailed, "", S::Ok},
      {"local_offset_past_dir", S::OpenFailed, "", S::Ok},
      {"name_len_past_dir", S::OpenFailed, "", S::Ok},
      {"extra_len_past_dir", S::OpenFailed, "", S::Ok},
      {"multi_volume", S::OpenFailed, "", S::Ok},
      {"cut_in_half", S::OpenFailed, "", S::Ok},
      {"header_signature", S::OpenFailed, "", S::Ok},
      {"local_signature", S::Ok, "b.bin", S::Corrupt},
      {"local_extra_past_file", S::Ok, "c.txt", S::Corrupt},
      {"comp_size_past_file", S::Ok, "b.bin", S::Corrupt},
      {"deflate_cut_short", S::Ok, "b.bin", S::Corrupt},
      {"stored_crc", S::Ok, "a.txt", S::CrcMismatch},
      {"z64_locator_nowhere", S::OpenFailed, "", S::Ok},
      {"z64_locator_past_end", S::OpenFailed, "", S::Ok},
      {"z64_count_huge", S::OpenFailed, "", S::Ok},
      {"z64_dir_size_huge", S::OpenFailed, "", S::Ok},
      {"z64_extra_short", S::OpenFailed, "", S::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    plat::ZipArchive za;
    std::string err;
    ASSERT_EQ(za.Open(dir / (std::string(c.file) + ".zip"), &err), c.open) << err;
    if (c.open != S::Ok) {
      EXPECT_FALSE(err.empty());
      EXPECT_FALSE(za.IsOpen());
      continue;
    }
    size_t i = 0;
    ASSERT_NE(Find(za, c.entry, &i), nullptr);
    plat::ZipStatus s;
    // A failed read hands out nothing, even for stored_crc, where all 120 bytes of a.txt are
    // intact and just the recorded checksum is off by one bit.
    EXPECT_EQ(ReadEntry(za, i, &s), "");
    EXPECT_EQ(s, c.read);
    // The streamed path must report the same status as the read into memory.
    EXPECT_EQ(ExtractEntry(za, i), c.read);
    // The other entries still read.
    for (size_t k = 0; k < za.Count(); ++k) {
      // Run on the same open archive after the failed reads, so it also shows that an error in one
      // entry leaves the archive usable for the others.
      if (k == i) continue;
      EXPECT_EQ(ExtractEntry(za, k), S::Ok) << za.Entries()[k].raw_name;
    }
  }
  // The undamaged archives themselves read.
  for (const char* ok : {"base.zip", "z64.zip"}) {
    plat::ZipArchive za;
    ASSERT_EQ(za.Open(dir / ok), S::Ok) << ok;
    for (size_t k = 0; k < za.Count(); ++k) EXPECT_EQ(ExtractEntry(za, k), S::Ok) << ok;
  }
}

// Stored and deflated archives never load libzip (and the crypto library
// it brings); the first entry of another method does. Each run in a fresh
// process, so that no other test has loaded it before.
bool Mapped(const char* lib) { return ReadFile("/proc/self/maps").find(lib) != std::string::npos; }

TEST(PlatZipDeathTest, LibzipIsLoadedOnlyForOtherMethods) {
  // In this style the child runs the test binary afresh instead of carrying on from a fork, so
  // libraries loaded by earlier tests are not mapped in it. The child runs this test from its top
  // and so builds its own tree and archives.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SmallTree t;
  t.Zip("zip -qr " + Quote(t.dir / "plain.zip") + " . && zip -qr -Z bzip2 " + Quote(t.dir / "bz.zip") + " .");
  const std::string plain = t.dir / "plain.zip", bz = t.dir / "bz.zip";
  // Returns a bool rather than using EXPECT, since it runs in the child, whose exit code is what
  // the parent judges. Folder entries are extracted too and must give Ok, but their size is not
  // compared.
  auto read_all = [](const std::string& path) {
    plat::ZipArchive za;
    if (za.Open(path) != plat::ZipStatus::Ok) return false;
    for (size_t i = 0; i < za.Count(); ++i)
      if (ExtractEntry(za, i) != plat::ZipStatus::Ok || (!za.Entries()[i].is_dir && ReadEntry(za, i).size() != za.Entries()[i].size))
        return false;
    return true;
  };
  // The mapping is looked at before and after reading: a library already present at the start
  // would make the later check meaningless. The values are printed so that a failing run shows
  // which condition broke.
  EXPECT_EXIT(
      {
        const bool before = Mapped("libzip.so");
        const bool read = read_all(plain);
        std::fprintf(stderr, "before=%d read=%d zip=%d crypto=%d\n", before, read, Mapped("libzip.so"),
                     Mapped("libcrypto.so"));
        std::exit(!before && read && !Mapped("libzip.so") && !Mapped("libcrypto.so") ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // Opening and reading are checked apart: libzip must still be absent once the bzip2 archive is
  // open, and present after its entries have been read.
  EXPECT_EXIT(
      {
        plat::ZipArchive za;
        const bool opened = za.Open(bz) == plat::ZipStatus::Ok && za.Count() > 0;
        const bool after_open = Mapped("libzip.so");
        const bool read = read_all(bz);
        std::fprintf(stderr, "opened=%d after_open=%d read=%d zip=%d\n", opened, after_open, read, Mapped("libzip.so"));
        std::exit(opened && !after_open && read && Mapped("libzip.so") ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
