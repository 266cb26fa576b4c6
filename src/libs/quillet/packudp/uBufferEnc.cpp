/*
 * Scrambles and restores a buffer in place with a 128-byte key and a 32-bit seed. Encoding XORs
 * the bytes with the key from a start position chosen by the seed, then makes four passes that
 * swap bytes at distances taken from the seed's four bytes; decoding undoes these steps in reverse
 * order. Both sides therefore need the same key, seed and length. The default key comes from
 * built-in text or the environment.
 */
#include "uBufferEnc.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "log.h"

namespace {

// Built-in key text; the setting DUNSO_SCRAMBLER_KEY replaces it.
constexpr std::string_view kBuiltInKey =
    "07BE71C658725C199DB9AA5F5CD0E0ACD30EC1E73C9A0D827719CF5EE17D4A3E"
    "5F28CC7FAF7DCD7916720558DA93D812746A580675EDD744D68445685F947640"
    "A666D044CE13264E4C30D1F01FBFC0E5E03364D2BEE966C1A7C4894D585952B2"
    "E61B13F97153805650D1B525BBD3392F9067984368335212F2E9DD42679DDC27";
static_assert(kBuiltInKey.size() == 2 * TBufferEncKey::kSize);

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Adds the two halves of the seed and keeps the result in 0..127: 0x00010203 gives 515 + 1 = 516,
// and 516 % 128 = 4.
int StartIndex(std::uint32_t seed) {
  return static_cast<int>(((seed & 0xFFFFu) + (seed >> 16)) % 128u);
}

void XorPass(const TBufferEncKey& key, int j0, std::uint8_t* buf, std::int32_t len) {
  const std::uint8_t* ks = key.From(j0);  // 128 contiguous key bytes from j0
  std::int32_t i = 0;
  while (len - i >= TBufferEncKey::kSize) {
    for (int k = 0; k < TBufferEncKey::kSize; k += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, buf + i + k, 8);
      std::memcpy(&b, ks + k, 8);
      a ^= b;
      std::memcpy(buf + i + k, &a, 8);
    }
    i += TBufferEncKey::kSize;
  }
  for (int k = 0; i < len; ++i, ++k) buf[i] ^= ks[k];
}

// Exchanges Buf[c] and Buf[c + s] for c = 0, s + 1, 2(s + 1), ... while
// c + s < len; a step byte of 0 counts as 1. Its own inverse.
void SwapPass(std::uint8_t step, std::uint8_t* buf, std::int32_t len) {
  const std::int32_t s = step == 0 ? 1 : step;
  std::int32_t c = 0;
  if (s == 1) {
    // Neighbours: swap the two bytes of every 16-bit pair, eight at a time.
    constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
    for (; c + 16 <= len; c += 16) {
      for (int k = 0; k < 16; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, buf + c + k, 8);
        w = ((w & kLow) << 8) | ((w >> 8) & kLow);
        std::memcpy(buf + c + k, &w, 8);
      }
    }
  }
  // With s = 2 and len = 7 this swaps 0 with 2 and 3 with 5, then stops, as 6 + 2 is past the end;
  // bytes 1, 4 and 6 stay.
  for (; c + s < len; c += s + 1) std::swap(buf[c], buf[c + s]);
}

}  // namespace

// Nothing is stored until every digit has been checked, so a refused text leaves the earlier key
// in force; Default relies on this.
bool TBufferEncKey::SetKeyText(std::string_view text) {
  if (text.size() != 2 * kSize) return false;
  std::uint8_t bytes[kSize];
  for (int i = 0; i < kSize; ++i) {
    const int hi = HexValue(text[2 * i]);
    const int lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  // The key is stored twice in a row so that 128 bytes can be read from any start in 0..127
  // without wrapping; start 127 ends at index 254.
  std::memcpy(twice_, bytes, kSize);
  std::memcpy(twice_ + kSize, bytes, kSize);
  return true;
}

std::string TBufferEncKey::KeyText() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(2 * kSize);
  for (int i = 0; i < kSize; ++i) {
    s.push_back(kDigits[twice_[i] >> 4]);
    s.push_back(kDigits[twice_[i] & 15]);
  }
  return s;
}

std::string_view TBufferEncKey::BuiltInKeyText() { return kBuiltInKey; }

// The key is settled on the first call; later changes to the environment have no effect.
const TBufferEncKey& TBufferEncKey::Default() {
  static const TBufferEncKey key = [] {
    TBufferEncKey k;
    (void)k.SetKeyText(kBuiltInKey);
    if (const char* env = std::getenv("DUNSO_SCRAMBLER_KEY"); env && *env) {
      if (!k.SetKeyText(env))
        plat::LogLine("DUNSO_SCRAMBLER_KEY is not 256 hexadecimal digits; built-in key used");
    }
    return k;
  }();
  return key;
}

void BufferEncode(const TBufferEncKey& key, std::uint32_t seed, std::uint8_t* buf, std::int32_t len) {
  if (len <= 0 || !buf) return;
  XorPass(key, StartIndex(seed), buf, len);
  SwapPass(static_cast<std::uint8_t>(seed >> 8), buf, len);
  SwapPass(static_cast<std::uint8_t>(seed >> 24), buf, len);
  SwapPass(static_cast<std::uint8_t>(seed), buf, len);
  SwapPass(static_cast<std::uint8_t>(seed >> 16), buf, len);
}

// The swap steps must run in exactly the opposite order to BufferEncode, because passes with
// different steps do not commute. Seed 0x04030201 encodes with steps 2, 4, 1, 3 and decodes with
// 3, 1, 4, 2.
void BufferDecode(const TBufferEncKey& key, std::uint32_t seed, std::uint8_t* buf, std::int32_t len) {
  if (len <= 0 || !buf) return;
  SwapPass(static_cast<std::uint8_t>(seed >> 16), buf, len);
  SwapPass(static_cast<std::uint8_t>(seed), buf, len);
  SwapPass(static_cast<std::uint8_t>(seed >> 24), buf, len);
  SwapPass(static_cast<std::uint8_t>(seed >> 8), buf, len);
  XorPass(key, StartIndex(seed), buf, len);
}

// Dest needs room for 257 bytes: 256 digits and the terminating zero.
void TBufferEnc::GetKeyTextA(char* Dest) {
  if (!Dest) return;
  const std::string s = key_.KeyText();
  std::memcpy(Dest, s.c_str(), s.size() + 1);
}

void TBufferEnc::GetKeyTextB(char* Dest) { GetKeyTextA(Dest); }

void TBufferEnc::Encode(Cardinal Seed, void* Buf, Integer Len) {
  BufferEncode(key_, Seed, static_cast<std::uint8_t*>(Buf), Len);
}

void TBufferEnc::Decode(Cardinal Seed, void* Buf, Integer Len) {
  BufferDecode(key_, Seed, static_cast<std::uint8_t*>(Buf), Len);
}
