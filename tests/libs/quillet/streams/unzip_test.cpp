// The zip readers through their factories, on archives made by Info-ZIP zip
// and by Python's zipfile (including a crafted zip-slip archive).
#include <cstdlib>
#include <cstring>

#include "prim_test_util.h"
#include "uv4PrimExports.h"

using namespace primtest;

namespace {

const std::string kGbkDir = "\xC6\xA4\xB7\xF4";       // 皮肤 in code page 936
const std::string kGbkFile = "\xBD\xE7\xC3\xE6.xml";  // 界面.xml
// These are the UTF-8 forms of the two names above. Lookups and name queries use the code page 936
// bytes, while ExtractAll is expected to create files under these.
const std::string kGbkDirUtf8 = "\xE7\x9A\xAE\xE8\x82\xA4";
const std::string kGbkFileUtf8 = "\xE7\x95\x8C\xE9\x9D\xA2.xml";
constexpr size_t kCap = 614401;  // the skin reader's buffer: 600 KiB + 1

// Member order matters: zip is built from dir, so dir must be declared first. The archive holds
// five files, and zip -r adds entries for the folders too.
struct SkinArchive {
  TempDir dir;
  std::string zip = dir / "ui.zip";
  std::string exact = RandomBytes(kCap - 1, 1);  // 614,400 bytes: fits
  std::string over = RandomBytes(kCap, 2);       // 614,401 bytes: does not
  SkinArchive() {
    const auto src = dir.path() / "src";
    fs::create_directories(src / "skin" / "ui" / kGbkDir / "sub");
    WriteFile((src / "skin/ui/exact.bin").string(), exact);
    WriteFile((src / "skin/ui/over.bin").string(), over);
    WriteFile((src / "skin/ui" / kGbkDir / kGbkFile).string(), "<ui name=\"x\"/>");
    WriteFile((src / "skin/ui" / kGbkDir / "sub/deep.txt").string(), "deep");
    WriteFile((src / "skin/run.sh").string(), "#!/bin/sh\n");
    // This replaces the whole mode, giving the owner execute permission, which zip records and the
    // ExtractAll test looks for after unpacking.
    fs::permissions(src / "skin/run.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // Changing into src first makes the stored names start at skin/ instead of carrying the
    // temporary folder's path.
    RunCmd("cd " + Quote(src.string()) + " && LANG=C LC_ALL=C zip -qr " + Quote(zip) + " skin");
  }
};

TIntf<Iv4UnZip2> NewUnZip2() {
  TIntf<Iv4UnZip2> z;
  __Get_UnZip2_Class(z.put());
  return z;
}

// A field may fill its array with no terminator, so the scan is bounded. Taking the array by
// reference keeps sizeof at the full field size; a decayed pointer would give the pointer's size.
std::string Field(const Tv4Strings& s) { return std::string(s, strnlen(s, sizeof(Tv4Strings))); }

}  // namespace

TEST(UnZip2, NamesOfAnInfoZipArchive) {
  SkinArchive a;
  auto z = NewUnZip2();
  z->Open(a.zip.c_str());
  ASSERT_GT(z->GetCount(), 4);
  const std::string full = "skin\\ui\\" + kGbkDir + "\\" + kGbkFile;
  const Integer i = z->IndexOf(full.c_str());
  ASSERT_GE(i, 0);
  Tv4Strings s;
  z->GetFileName(i, s);
  EXPECT_EQ(Field(s), kGbkFile);
  z->GetPathName(i, s);
  // The path part keeps its trailing backslash, so path and file name joined give the full name.
  // The archive stores forward slashes; the reader reports backslashes.
  EXPECT_EQ(Field(s), "skin\\ui\\" + kGbkDir + "\\");
  z->GetFullName(i, s);
  EXPECT_EQ(Field(s), full);
  // 14 is the byte length of <ui name="x"/>, the unpacked content.
  EXPECT_EQ(z->GetSize(i), 14);
  // Any letter case, either separator.
  EXPECT_EQ(z->IndexOf(("SKIN/UI/" + kGbkDir + "/" + kGbkFile).c_str()), i);
  EXPECT_EQ(z->IndexOf("SKIN\\UI\\EXACT.BIN"), z->IndexOf("skin/ui/exact.bin"));
  // The comparison above would also hold if both lookups returned -1; this rules that out.
  EXPECT_GE(z->IndexOf("skin\\ui\\exact.bin"), 0);
  EXPECT_EQ(z->IndexOf("skin\\ui\\missing.xml"), -1);
  EXPECT_EQ(z->IndexOf(nullptr), -1);
  // Out of range: empty fields and 0, no exception.
  z->GetFileName(z->GetCount(), s);
  // GetCount() is one past the last index. The field still held the full name from the earlier
  // call, so an empty result shows it was cleared.
  EXPECT_EQ(Field(s), "");
  EXPECT_EQ(z->GetSize(-1), 0);
}

// ExtractByName returns the number of bytes written, or 0 when it refuses. The capacity must
// exceed the entry size by at least one, although that extra byte is left untouched.
TEST(UnZip2, ExtractByNameHonoursTheCapacity) {
  SkinArchive a;
  auto z = NewUnZip2();
  z->Open(a.zip.c_str());
  // The buffer is 614,402 bytes of a known filler, so a write beyond the 614,400-byte entry shows
  // up at the next index.
  std::vector<char> buf(kCap + 1, '\x55');
  void* p = buf.data();
  Tv4Strings name = {};
  std::strcpy(name, "skin\\ui\\exact.bin");
  // Equal capacity is refused and nothing is written; one more byte fits.
  EXPECT_EQ(z->ExtractByName(p, static_cast<Integer>(a.exact.size()), name), 0);
  EXPECT_EQ(buf[0], '\x55');
  EXPECT_EQ(z->ExtractByName(p, static_cast<Integer>(a.exact.size() + 1), name), static_cast<Integer>(a.exact.size()));
  EXPECT_EQ(std::string(buf.data(), a.exact.size()), a.exact);
  EXPECT_EQ(buf[a.exact.size()], '\x55');  // not a byte past the entry
  // The skin reader's buffer: 614,400 bytes fit, 614,401 do not.
  EXPECT_EQ(z->ExtractByName(p, kCap, name), static_cast<Integer>(kCap - 1));
  std::strcpy(name, "skin/ui/over.bin");
  EXPECT_EQ(z->ExtractByName(p, kCap, name), 0);
  std::strcpy(name, "skin/ui/none.bin");
  EXPECT_EQ(z->ExtractByName(p, kCap, name), 0);
  // A name field without terminator is read up to its 256 bytes.
  std::memset(name, 'a', sizeof name);
  EXPECT_EQ(z->ExtractByName(p, kCap, name), 0);
}

// With a null pointer, ExtractToBuffer allocates the block itself and hands it back through the
// reference. Success is 1 here, not a byte count, and the caller releases the block with
// std::free.
TEST(UnZip2, ExtractToBufferAllocatesForNilAndChecksCapacity) {
  SkinArchive a;
  auto z = NewUnZip2();
  z->Open(a.zip.c_str());
  const Integer i = z->IndexOf("skin\\ui\\exact.bin");
  ASSERT_GE(i, 0);
  void* p = nullptr;
  EXPECT_EQ(z->ExtractToBuffer(p, static_cast<Integer>(a.exact.size()), i), 0);
  // The capacity is checked before a block is handed out, so a refusal leaves the pointer null and
  // there is nothing to free.
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(z->ExtractToBuffer(p, static_cast<Integer>(a.exact.size() + 1), i), 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, a.exact.data(), a.exact.size()), 0);
  std::free(p);
  // The pointer must be null again, or the freed address would be passed in as the caller's own
  // buffer.
  p = nullptr;
  EXPECT_EQ(z->ExtractToBuffer(p, kCap, z->GetCount() + 3), 0);
  EXPECT_EQ(p, nullptr);
}

TEST(UnZip2, ExtractAllRecreatesFoldersWithReadableNames) {
  SkinArchive a;
  TempDir out;
  fs::create_directories(out.path() / "skin" / "ui");
  // A short file already sits at the target, so the test covers replacing existing content as well
  // as creating new files.
  WriteFile(out / "skin/ui/exact.bin", "old");
  auto z = NewUnZip2();
  z->Open(a.zip.c_str());
  z->ExtractAll(out.path().string().c_str());
  EXPECT_EQ(ReadFile(out / "skin/ui/exact.bin"), a.exact);  // overwritten
  EXPECT_EQ(ReadFile(out / ("skin/ui/" + kGbkDirUtf8 + "/" + kGbkFileUtf8)), "<ui name=\"x\"/>");
  EXPECT_EQ(ReadFile(out / ("skin/ui/" + kGbkDirUtf8 + "/sub/deep.txt")), "deep");
  // Programs unpacked from an archive stay runnable.
  EXPECT_NE(fs::status(out.path() / "skin/run.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
  // A plain data file must not gain the execute bit, which shows the permission follows the entry
  // and is not given to everything.
  EXPECT_EQ(fs::status(out.path() / "skin/ui/exact.bin").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST(UnZip2, ZipSlipArchiveExtractsNothingOutside) {
  TempDir root;
  const std::string zip = root / "evil.zip";
  // The quoted PY marker stops the shell from altering the script, so Python sees each doubled
  // backslash and stores a single one. The last entry carries a Unix mode that marks it as a
  // symbolic link whose target is its data.
  RunCmd("python3 - " + Quote(zip) + R"( <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name in ['../evil1.txt', '/tmp/../evil2.txt', 'a/../../evil3.txt', 'C:\\evil4.txt',
                 '..\\evil5.txt', 'ok\\..\\..\\evil6.txt', 'ok/good.txt']:
        zi = zipfile.ZipInfo('x'); zi.filename = name  # keep the name as given
        z.writestr(zi, b'payload ' + name.encode())
    link = zipfile.ZipInfo('ok/link'); link.create_system = 3
    link.external_attr = (0o120777 << 16)
    z.writestr(link, b'../../..')
PY)");
  // The destination lies two levels below root, so a climbing name still lands where the scan
  // below can see it: a/../../evil3.txt would become games/evil3.txt.
  const fs::path dest = root.path() / "games" / "g1";
  fs::create_directories(dest);
  auto z = NewUnZip2();
  z->Open(zip.c_str());
  // Seven names plus the link: listing counts every entry, and the refusals happen only on
  // extraction.
  ASSERT_EQ(z->GetCount(), 8);
  z->ExtractAll(dest.string().c_str());
  EXPECT_EQ(ReadFile((dest / "ok" / "good.txt").string()), "payload ok/good.txt");
  // symlink_status looks at the link itself instead of following it to its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dest / "ok" / "link")));
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root.path())) {
    if (!e.is_regular_file()) continue;
    ++files;
    EXPECT_TRUE(e.path() == dest / "ok" / "good.txt" || e.path() == fs::path(zip)) << e.path();
  }
  // The two are the archive and good.txt. The loop rejects unexpected files; the count also proves
  // that both expected ones were found.
  EXPECT_EQ(files, 2u);
  EXPECT_FALSE(fs::exists("/tmp/evil2.txt") && ReadFile("/tmp/evil2.txt").find("payload") == 0);
}

TEST(UnZip2, LongNamesLeaveTheFieldEmptyAndDamagedDataIsRefused) {
  TempDir dir;
  const std::string zip = dir / "long.zip";
  // writestr stores data uncompressed by default, so the 64 letters appear literally in the file.
  // Changing one leaves the size intact but no longer matches the recorded checksum.
  RunCmd("python3 - " + Quote(zip) + R"( <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('d/' + 'n' * 253, b'x')        # full name of 255 characters
    z.writestr('d/' + 'n' * 254, b'x')        # 256 characters
    z.writestr('crc.txt', b'A' * 64)
    z.writestr('Dup.txt', b'1')
    z.writestr('dup.TXT', b'2')
data = bytearray(open(sys.argv[1], 'rb').read())
i = data.index(b'A' * 64); data[i] = ord('B')
open(sys.argv[1], 'wb').write(bytes(data))
PY)");
  auto z = NewUnZip2();
  z->Open(zip.c_str());
  ASSERT_EQ(z->GetCount(), 5);
  // Entries keep archive order, so Dup.txt is 3 and dup.TXT is 4; the lookup ignores case and
  // returns the lower index.
  EXPECT_EQ(z->IndexOf("DUP.txt"), 3);  // the first of two equal names
  Tv4Strings s;
  z->GetFullName(0, s);
  EXPECT_EQ(Field(s), "d\\" + std::string(253, 'n'));
  // The filler makes leftovers visible: a name that does not fit must zero all 256 bytes, not just
  // the first. A 255-character name still fits with its terminator.
  std::memset(s, 'q', sizeof s);
  z->GetFullName(1, s);
  EXPECT_TRUE(std::all_of(std::begin(s), std::end(s), [](char c) { return c == 0; }));
  z->GetFileName(1, s);
  // The same entry's file name alone is 254 characters, so it fits even though the full name does
  // not.
  EXPECT_EQ(Field(s), std::string(254, 'n'));
  std::vector<char> buf(100);
  void* p = buf.data();
  Tv4Strings name = {};
  std::strcpy(name, "crc.txt");
  // A capacity of 100 is ample for 64 bytes, so the refusal comes from the checksum and not from
  // the size.
  EXPECT_EQ(z->ExtractByName(p, 100, name), 0);
}

TEST(UnZip2, MissingArchiveIsEmpty) {
  TempDir dir;
  auto z = NewUnZip2();
  z->Open((dir / "none.zip").c_str());
  // Opening a missing file raises no error; the reader simply behaves as an archive with no
  // entries.
  EXPECT_EQ(z->GetCount(), 0);
  Tv4Strings name = {};
  std::strcpy(name, "a");
  void* p = nullptr;
  EXPECT_EQ(z->ExtractByName(p, 100, name), 0);
  z->ExtractAll((dir / "out").c_str());
  // With nothing to extract, the destination folder is not created either.
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

// This interface takes the size of the name buffer but no capacity for extraction. ExtractToBuffer
// returns the byte count, while ExtractByName with a null pointer allocates and returns 1.
TEST(UnZip, FirstReaderExtractsByIndexAndName) {
  SkinArchive a;
  TIntf<Iv4UnZip> z;
  __Get_UnZip_Class(z.put());
  z->Open(a.zip.c_str());
  Integer exact = -1;
  char name[300];
  for (Integer i = 0; i < z->GetCount(); ++i) {
    z->GetFileName(i, name, sizeof name);
    if (std::string(name) == "exact.bin") exact = i;
  }
  ASSERT_GE(exact, 0);
  // The name needs ten bytes with its terminator, so five are too few, and the result is empty
  // instead of cut short.
  z->GetFileName(exact, name, 5);  // does not fit: empty, nothing past 5 bytes
  EXPECT_STREQ(name, "");
  EXPECT_EQ(z->GetSize(exact), static_cast<Int64>(a.exact.size()));
  // No spare byte is needed here, unlike in the second reader: the buffer is exactly the entry's
  // size.
  std::vector<char> buf(a.exact.size());
  void* p = buf.data();
  EXPECT_EQ(z->ExtractToBuffer(p, exact), static_cast<Integer>(a.exact.size()));
  EXPECT_EQ(std::string(buf.data(), buf.size()), a.exact);
  void* q = nullptr;
  EXPECT_EQ(z->ExtractByName(q, "SKIN\\UI\\EXACT.BIN"), 1);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::memcmp(q, a.exact.data(), a.exact.size()), 0);
  std::free(q);
  q = nullptr;
  EXPECT_EQ(z->ExtractByName(q, "nope"), 0);
  EXPECT_EQ(q, nullptr);
}
