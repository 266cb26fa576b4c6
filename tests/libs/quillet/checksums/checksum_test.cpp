// CRC-32 and MD5 against zlib, OpenSSL, Python and coreutils.
#include <openssl/evp.h>
#include <zlib.h>

#include "prim_test_util.h"
#include "uv4Crc32.h"
#include "uv4Md5.h"

using namespace primtest;

namespace {

// The reference digest, in the form Hex gives, so that it compares directly with Md5Hex.
std::string OpensslMd5Hex(const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr);
  return Hex(std::string(reinterpret_cast<char*>(md), len));
}

}  // namespace

TEST(Crc32, FastAndPortableAgreeWithZlibOnEveryLengthAndOffset) {
  const std::string data = RandomBytes(4096 + 64, 7);
  // Offsets 0, 3, 6, 9, 12 and 15 shift the start against 16-byte alignment. The furthest read
  // ends at 15 + 600 = 615, well inside the buffer.
  for (size_t off = 0; off < 16; off += 3) {
    for (size_t len = 0; len <= 600; ++len) {
      const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + off;
      const uint32_t want = static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(len)));
      ASSERT_EQ(quillet::Crc32Standard(p, len), want) << "len " << len << " off " << off;
      // Crc32UpdatePortable works on the bare register: the caller starts it with all ones and
      // inverts the result. Crc32Standard does both itself.
      ASSERT_EQ(~quillet::Crc32UpdatePortable(0xFFFFFFFFu, p, len), want) << "len " << len;
    }
  }
  // Long buffers through the folding path, also when split in odd pieces.
  const std::string big = RandomBytes(1 << 20, 9);
  const auto* p = reinterpret_cast<const unsigned char*>(big.data());
  const uint32_t want = static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(big.size())));
  EXPECT_EQ(quillet::Crc32Standard(p, big.size()), want);
  // The register is passed from call to call uninverted; only the end value is inverted, or the
  // pieces would not chain.
  uint32_t reg = 0xFFFFFFFFu;
  size_t at = 0;
  // Sizes just below, at and above 64, then longer ones. Together they take 5292 bytes, and the
  // last call gets the remaining 1043284.
  for (size_t piece : {1u, 63u, 64u, 65u, 1000u, 4099u}) {
    reg = quillet::Crc32Update(reg, p + at, piece);
    at += piece;
  }
  reg = quillet::Crc32Update(reg, p + at, big.size() - at);
  EXPECT_EQ(~reg, want);
}

TEST(Crc32, AgreesWithPythonZlibOnAFile) {
  TempDir dir;
  const std::string data = RandomBytes(100003, 3);
  WriteFile(dir / "f.bin", data);
  // Python prints the checksum as an unsigned decimal, which is why the result is compared through
  // std::to_string.
  const std::string py = Trim(RunCmd("python3 -c 'import sys,zlib;print(zlib.crc32(open(sys.argv[1],\"rb\").read()))' " +
                                  Quote(dir / "f.bin")));
  EXPECT_EQ(std::to_string(quillet::Crc32Standard(data.data(), data.size())), py);
}

TEST(Crc32, TableFollowsThePolynomial) {
  const uint32_t* t = quillet::Crc32Table();
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[1], 0x77073096u);
  // Index 128 has only its top bit set: seven shifts bring that bit down to 1 without an XOR, and
  // the eighth yields the reflected polynomial itself.
  EXPECT_EQ(t[128], 0xEDB88320u);
  EXPECT_EQ(t[255], 0x2D02EF8Du);
}

TEST(Md5, Rfc1321Suite) {
  // The 62-character input fits one 64-byte block but leaves no room for the padding and length,
  // so a second block is needed; the 80-digit input fills more than one block by itself.
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(quillet::Md5Hex(in), want) << in;
}

TEST(Md5, AgreesWithOpensslAcrossBlockBoundariesAndSplitUpdates) {
  const std::string data = RandomBytes(1000, 11);
  // Covers the padding edges at 55/56 and 63/64 bytes and their repeats in the later blocks.
  for (size_t len = 0; len <= 300; ++len) {
    const std::string s = data.substr(0, len);
    ASSERT_EQ(quillet::Md5Hex(s), OpensslMd5Hex(s)) << len;
  }
  quillet::TMd5Context ctx;
  size_t at = 0;
  // The running totals are 0, 1, 56, 64, 128, 191 and 391: an empty update, a block filled
  // exactly, a whole block from a clean boundary, and a long piece that starts in a partly filled
  // block. The last 609 bytes follow below.
  for (size_t piece : {0u, 1u, 55u, 8u, 64u, 63u, 200u}) {
    ctx.Update(data.data() + at, piece);
    at += piece;
  }
  ctx.Update(data.data() + at, data.size() - at);
  const auto d = ctx.Final();
  EXPECT_EQ(quillet::ToLowerHex(d.data(), d.size()), OpensslMd5Hex(data));
}

TEST(Md5, AgreesWithMd5sum) {
  TempDir dir;
  const std::string data = RandomBytes(250001, 5);
  WriteFile(dir / "f.bin", data);
  const std::string out = RunCmd("md5sum " + Quote(dir / "f.bin"));
  // md5sum prints the 32 hex digits first and the file name after them.
  EXPECT_EQ(quillet::Md5Hex(data), out.substr(0, 32));
}
