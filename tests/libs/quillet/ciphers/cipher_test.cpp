// Blowfish, DES, Base64 and the string scrambler against published vectors,
// openssl, coreutils and an independent Python scrambler.
#include "prim_test_util.h"
#include "uv4Base64.h"
#include "uv4Blowfish.h"
#include "uv4Des.h"
#include "uv4StrCipher.h"

using namespace primtest;

namespace {

// Encrypts data with the openssl command and returns the raw ciphertext. The data travels through
// files because it may hold any byte value. With -K the hex key is used directly, so there is no
// salt and no key derivation. With pad false, the length of data must be a multiple of the
// cipher's block size.
std::string OpensslEnc(const std::string& cipher, const std::string& key_hex, const std::string& data,
                       bool pad) {
  TempDir dir;
  WriteFile(dir / "in", data);
  // Blowfish and single DES live in the legacy provider of OpenSSL 3; naming a provider switches
  // off the automatic loading of the default one, so both are given.
  RunCmd("openssl enc -" + cipher + " -provider legacy -provider default -K " + key_hex +
      (pad ? "" : " -nopad") + " -in " + Quote(dir / "in") + " -out " + Quote(dir / "out"));
  return ReadFile(dir / "out");
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

// Each row is key, plain text and cipher text in hex. The block is encrypted, compared, and
// decrypted again to cover both directions.
TEST(Blowfish, PublishedVectors) {
  struct Case {
    const char *key, *plain, *cipher;
  };
  const Case cases[] = {
      {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
      {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
      {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
      {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
      {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
      {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
  };
  for (const auto& c : cases) {
    const std::string key = Unhex(c.key), plain = Unhex(c.plain);
    quillet::TBlowfish bf;
    bf.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    uint8_t out[8], back[8];
    bf.EncryptBlock(reinterpret_cast<const uint8_t*>(plain.data()), out);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), 8)), c.cipher) << c.key;
    bf.DecryptBlock(out, back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 8), plain);
  }
  // Variable key length: the first n bytes of one long key.
  const std::string long_key = Unhex("f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677");
  const char* by_len[] = {"f9ad597c49db005e", "e91d21c1d961a6d6", "e9c2b70a1bc65cf3",
                          "be1e639408640f05", "b39e44481bdb1e6e", "9457aa83b1928c0d",
                          "8bb77032f960629d", "e87a244e2cc85e82"};
  const std::string plain = Unhex("fedcba9876543210");
  // Entry n - 1 belongs to a key of n bytes: n = 1 uses only f0, n = 2 uses f0e1. A fresh object
  // for each length keeps the previous key schedule out of the result.
  for (size_t n = 1; n <= 8; ++n) {
    quillet::TBlowfish bf;
    bf.SetKey(reinterpret_cast<const uint8_t*>(long_key.data()), n);
    uint8_t out[8];
    bf.EncryptBlock(reinterpret_cast<const uint8_t*>(plain.data()), out);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), 8)), by_len[n - 1]) << n;
  }
}

TEST(Blowfish, EcbWithPaddingMatchesOpenssl) {
  // 16 bytes, because that is the key length openssl uses for bf-ecb unless told otherwise.
  const std::string key = RandomBytes(16, 21);
  quillet::TBlowfish bf;
  bf.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size());
  for (size_t len : {0u, 1u, 7u, 8u, 9u, 100u, 4096u}) {
    const std::string data = RandomBytes(len, static_cast<unsigned>(len));
    const auto enc = bf.Encrypt(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    // Padding always adds 1 to 8 bytes, so a full last block gains another one: 0 and 7 bytes give
    // 8, 8 and 9 give 16, 4096 gives 4104.
    EXPECT_EQ(enc.size(), (len / 8 + 1) * 8);
    EXPECT_EQ(Bytes(enc), OpensslEnc("bf-ecb", Hex(key), data, true)) << len;
    const auto dec = bf.Decrypt(enc.data(), enc.size());
    ASSERT_TRUE(dec.has_value());
    EXPECT_EQ(Bytes(*dec), data);
  }
}

TEST(Blowfish, RejectsBadLengthAndBadPadding) {
  quillet::TBlowfish bf;
  const std::string key = "pass phrase";
  bf.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size());
  const std::string data = "twelve bytes";
  auto enc = bf.Encrypt(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  // The 12 bytes encrypt to 16. 15 is not a whole number of blocks, and 0 has no block that could
  // carry the padding, so both must give no value.
  EXPECT_FALSE(bf.Decrypt(enc.data(), enc.size() - 1).has_value());
  EXPECT_FALSE(bf.Decrypt(enc.data(), 0).has_value());
  // One changed cipher bit scrambles all eight bytes of that block on decryption. Key and data are
  // fixed, so the outcome is the same on every run.
  enc.back() ^= 0x40;  // the last block no longer ends in valid padding
  EXPECT_FALSE(bf.Decrypt(enc.data(), enc.size()).has_value());
}

TEST(Des, ClassicVectorAndOpenssl) {
  const quillet::TDesKey k(0x133457799BBCDFF1ull);
  EXPECT_EQ(k.Encrypt(0x0123456789ABCDEFull), 0x85E813540F0AB405ull);
  EXPECT_EQ(k.Decrypt(0x85E813540F0AB405ull), 0x0123456789ABCDEFull);

  for (unsigned seed = 1; seed <= 4; ++seed) {
    const std::string key = RandomBytes(8, seed * 31);
    const std::string data = RandomBytes(64, seed);
    // 64 bytes are eight whole blocks, so openssl can run without padding and the lengths match.
    const std::string want = OpensslEnc("des-ecb", Hex(key), data, false);
    const auto dk = quillet::TDesKey::FromBytes(reinterpret_cast<const uint8_t*>(key.data()));
    std::string got;
    for (size_t b = 0; b < data.size(); b += 8) {
      uint64_t v = 0;
      // Packs eight bytes with the first one in the highest bits, the order in which TDesKey takes
      // a block; the loop after the encryption unpacks in the same order.
      for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<uint8_t>(data[b + i]);
      v = dk.Encrypt(v);
      for (int i = 7; i >= 0; --i) got += static_cast<char>(v >> (8 * i));
    }
    EXPECT_EQ(Hex(got), Hex(want)) << seed;
  }
}

TEST(Des, TextCipherBlocksAndKeyFromText) {
  // Key bytes: character p (1-based) adds into byte p mod 8.
  const auto a = quillet::TDesKey::FromText("ABCDEFGHI");
  // Character 8, 'H', lands in byte 0 and character 1, 'A', in byte 1. Character 9, 'I', wraps
  // round to byte 1 as well and is added: 65 + 73 = 138.
  uint8_t bytes[8] = {'H', 'A' + 'I', 'B', 'C', 'D', 'E', 'F', 'G'};
  const auto b = quillet::TDesKey::FromBytes(bytes);
  EXPECT_EQ(a.Encrypt(42), b.Encrypt(42));

  const auto key = quillet::TDesKey::FromText("314159265");
  struct Case {
    size_t len, hex_digits;
  };
  // Text is filled up to whole blocks of 8 and each block gives 16 digits; empty text still gives
  // one block. So 8 characters need 16 digits, 9 need 32 and 17 need 48.
  for (const Case c : {Case{0, 16}, Case{8, 16}, Case{9, 32}, Case{10, 32}, Case{17, 48}}) {
    const std::string text(c.len, 'x');
    const std::string enc = quillet::DesEncryptText(key, text);
    EXPECT_EQ(enc.size(), c.hex_digits) << c.len;
    EXPECT_EQ(enc.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // The fill is gone again after decryption: 9 characters come back as 9, not 16.
    EXPECT_EQ(quillet::DesDecryptText(key, enc), text);
    std::string lower = enc;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // DesDecryptText takes hex digits of either case, unlike StringDecrypt further down.
    EXPECT_EQ(quillet::DesDecryptText(key, lower), text);
  }
  // Matches openssl on the zero-padded text.
  const std::string text = "0A1B2C3D4E";
  // Ten characters and six zero bytes make the two whole blocks that openssl needs without
  // padding.
  std::string padded = text + std::string(6, '\0');
  const auto kb = std::string("\0\0\0\0\0\0\0\0", 8);
  EXPECT_EQ(quillet::DesEncryptText(quillet::TDesKey::FromText(""), text),
            [&] {
              std::string h = Hex(OpensslEnc("des-ecb", Hex(kb), padded, false));
              // Hex gives lower-case digits while DesEncryptText writes upper-case ones.
              for (auto& ch : h) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
              return h;
            }());
  // A character that is no hex digit gives an empty result rather than a partial one.
  EXPECT_EQ(quillet::DesDecryptText(key, "zz00000000000000"), "");
}

TEST(Base64, AgreesWithCoreutils) {
  TempDir dir;
  // The lengths cover all three remainders modulo 3, and so no, one and two padding characters. 57
  // bytes encode to 76 characters, a usual line width, and 58 go past it; the -w0 output shows
  // that Base64Encode adds no line break.
  for (size_t len : {0u, 1u, 2u, 3u, 4u, 5u, 57u, 58u, 1000u}) {
    const std::string data = RandomBytes(len, static_cast<unsigned>(len + 100));
    WriteFile(dir / "in", data);
    const std::string want = Trim(RunCmd("base64 -w0 " + Quote(dir / "in")));
    const std::string got = quillet::Base64Encode(data);
    EXPECT_EQ(got, want) << len;
    const auto back = quillet::Base64Decode(got);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, data);
  }
  // Line-wrapped output of coreutils decodes as well.
  const std::string data = RandomBytes(300, 77);
  WriteFile(dir / "in", data);
  // 300 bytes encode to 400 characters, here in 20 lines; the decoder has to skip the newlines,
  // the last one included.
  const auto back = quillet::Base64Decode(RunCmd("base64 -w 20 " + Quote(dir / "in")));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, data);
}

TEST(Base64, RefusesMalformedInput) {
  EXPECT_EQ(quillet::Base64Decode(" Q\tU\r\nJ D ").value(), "ABC");
  // In order: an incomplete group, padding inside a group, three padding characters, leading
  // padding, a foreign character, and data after the padding. The last two literals join into one
  // string, "QUJDRA==X", which has a stray character after its padding.
  for (const char* bad : {"QUJ", "QU=D", "Q===", "=AAA", "QU*D", "QQ==QUJD", "QUJDRA=="
                                                                                 "X"})
    EXPECT_FALSE(quillet::Base64Decode(bad).has_value()) << bad;
  EXPECT_EQ(quillet::Base64Decode("").value(), "");
}

TEST(StrScrambler, RoundTripsAllLengthsAndAgreesWithPythonPeer) {
  const std::string base = RandomBytes(300, 1234);
  for (uint16_t key : {uint16_t{0}, uint16_t{0x1234}, uint16_t{0xFFFF}}) {
    for (size_t len = 0; len <= 300; ++len) {
      std::string text = base.substr(0, len);
      for (auto& c : text)
        if (c == 0) c = 1;  // texts never hold a zero character
      const std::string enc = quillet::StringEncrypt(text, key);
      // Each character turns into two hex digits.
      ASSERT_EQ(enc.size(), 2 * len);
      ASSERT_EQ(enc.find_first_not_of("0123456789ABCDEF"), std::string::npos);
      ASSERT_EQ(quillet::StringDecrypt(enc, key), text) << "len " << len << " key " << key;
    }
  }
  const std::string text = "zq|12|99|alice|bob|unit|flower";
  // 4660 is 0x1234. The text goes over as hex because its '|' characters would otherwise be pipes
  // to the shell. The script also prints hex, so the scrambled string, itself hex digits, is
  // compared in hex once more.
  const std::string py = Trim(RunCmd("python3 " + Quote(PeersDir() + "/str_scramble.py") + " enc 4660 " + Hex(text)));
  EXPECT_EQ(Hex(quillet::StringEncrypt(text, 4660)), py);
  const std::string back =
      Trim(RunCmd("python3 " + Quote(PeersDir() + "/str_scramble.py") + " dec 4660 " +
               Hex(quillet::StringEncrypt(text, 4660))));
  EXPECT_EQ(back, Hex(text));
}

TEST(StrScrambler, CharacterEqualToKeyByteAndLowerCaseHex) {
  // The first character equals the key's high byte: it passes unchanged.
  const uint16_t key = 0x4100;
  const std::string enc = quillet::StringEncrypt("AB", key);
  // The high byte of 0x4100 is 0x41, the code of 'A', so the first pair of digits is the plain
  // character's own code.
  EXPECT_EQ(enc.substr(0, 2), "41");
  EXPECT_EQ(quillet::StringDecrypt(enc, key), "AB");
  // Only upper-case digits decode.
  const std::string text = "hello world";
  std::string lower = quillet::StringEncrypt(text, 777);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(quillet::StringDecrypt(lower, 777), text);
}

TEST(StrScrambler, OddLengthHexDecodesWholePairsOnly) {
  EXPECT_EQ(quillet::HexDecodeLoose(""), "");
  EXPECT_EQ(quillet::HexDecodeLoose("4"), "");
  // The pair 41 gives 'A' and the lone 4 behind it is dropped; a single digit on its own therefore
  // gives nothing.
  EXPECT_EQ(quillet::HexDecodeLoose("414"), "A");
  EXPECT_EQ(quillet::HexDecodeLoose("41424"), "AB");
  // The length is given because the literal starts with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(quillet::HexEncodeUpper(std::string("\x00\xff\x1a", 3)), "00FF1A");
}
