// zlib helpers against Python's zlib, with output caps.
#include "prim_test_util.h"
#include "uv4Zlib.h"

using namespace primtest;

namespace {
const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
}  // namespace

TEST(Zlib, InteroperatesWithPython) {
  TempDir dir;
  std::string data;
  // The repeating numbered lines (0 to 96, over and over) give long matches, and the 3000 random
  // bytes appended below barely compress, so one input covers both cases.
  for (int i = 0; i < 5000; ++i) data += "line " + std::to_string(i % 97) + "\n";
  data += RandomBytes(3000, 4);
  // Ours -> Python.
  const auto packed = quillet::ZlibCompress(U8(data), data.size());
  WriteFile(dir / "ours.z", Str(packed));
  WriteFile(dir / "plain", data);
  RunCmd("python3 -c 'import sys,zlib;d=zlib.decompress(open(sys.argv[1],\"rb\").read());"
      "assert d==open(sys.argv[2],\"rb\").read()' " +
      Quote(dir / "ours.z") + " " + Quote(dir / "plain"));
  // Same bytes as Python's default level.
  RunCmd("python3 -c 'import sys,zlib;open(sys.argv[2],\"wb\").write(zlib.compress(open(sys.argv[1],\"rb\").read()))' " +
      Quote(dir / "plain") + " " + Quote(dir / "py.z"));
  const std::string py = ReadFile(dir / "py.z");
  // Equality holds only while ZlibCompress uses the same level and settings as Python's default.
  // Another level could still decode correctly and yet fail here.
  EXPECT_EQ(Str(packed), py);
  // Python -> ours.
  const auto r = quillet::ZlibInflate(U8(py), py.size(), data.size());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(Str(r.data), data);
}

TEST(Zlib, OutputCapCorruptAndTruncated) {
  const std::string data(100000, 'a');
  const auto packed = quillet::ZlibCompress(U8(data), data.size());
  const std::string z = Str(packed);
  EXPECT_TRUE(quillet::ZlibInflate(U8(z), z.size(), data.size()).ok());
  EXPECT_EQ(quillet::ZlibInflate(U8(z), z.size(), data.size() - 1).status, quillet::ZInflateStatus::TooLarge);
  EXPECT_EQ(quillet::ZlibInflate(U8(z), z.size(), 0).status, quillet::ZInflateStatus::TooLarge);
  // Prefixes of 0, 7, 14 and so on, all shorter than the full stream. Only failure is required,
  // not a particular status.
  for (size_t cut = 0; cut < z.size(); cut += 7)
    EXPECT_FALSE(quillet::ZlibInflate(U8(z), cut, SIZE_MAX).ok()) << cut;
  std::string bad = z;
  // The low four bits of the first zlib byte name the method. Here they are 2 instead of deflate's
  // 8, so the header is rejected.
  bad[0] = 0x12;
  EXPECT_EQ(quillet::ZlibInflate(U8(bad), bad.size(), SIZE_MAX).status, quillet::ZInflateStatus::Corrupt);
  // Empty input still packs to a real stream, and inflating it needs no output room, so a cap of 0
  // succeeds.
  const auto empty = quillet::ZlibCompress(nullptr, 0);
  const auto r = quillet::ZlibInflate(empty.data(), empty.size(), 0);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.data.empty());
}
