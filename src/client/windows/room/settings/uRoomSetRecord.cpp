/*
 * Reads and writes the fields of the flat room record at fixed byte offsets. Raw and PutRaw handle
 * the length byte of strings, and the public functions add the UTF-8 or code page conversion.
 * Numbers are put together byte by byte, lowest first, so neither alignment nor the host's byte
 * order matters. Offsets are not checked: callers pass the constants of the header.
 */
#include "uRoomSetRecord.h"

#include <algorithm>
#include <string>

#include "text.h"

namespace roomset {

namespace {

// For a field of size 17, a length byte of 200 yields 16 bytes. The result points into R and must
// not outlive it.
std::string_view Raw(const TRecord& R, TStrField F) {
  const std::size_t n = std::min<std::size_t>(R[F.At], F.Size - 1);
  return {reinterpret_cast<const char*>(R.data() + F.At + 1), n};
}

// Bytes must already be cut to F.Size - 1. Zeroing first removes the tail of a longer old text.
void PutRaw(TRecord& R, TStrField F, std::string_view Bytes) {
  std::fill_n(R.begin() + static_cast<std::ptrdiff_t>(F.At), F.Size, Byte{0});
  R[F.At] = static_cast<Byte>(Bytes.size());
  std::copy(Bytes.begin(), Bytes.end(), R.begin() + static_cast<std::ptrdiff_t>(F.At + 1));
}

}  // namespace

UnicodeString GetUtf8(const TRecord& R, TStrField F) { return plat::FromUtf8(Raw(R, F)); }
UnicodeString GetAnsi(const TRecord& R, TStrField F) { return plat::FromAnsi(Raw(R, F)); }

void PutUtf8(TRecord& R, TStrField F, const UnicodeString& Text) {
  const Utf8String s = plat::ToUtf8(Text);
  PutRaw(R, F, plat::CutUtf8(s, F.Size - 1));
}

void PutAnsi(TRecord& R, TStrField F, const UnicodeString& Text) {
  const AnsiString s = plat::ToAnsi(Text);
  PutRaw(R, F, plat::CutAnsi(s, F.Size - 1));
}

std::int32_t GetI32(const TRecord& R, std::size_t At) {
  // Shifting unsigned values keeps a top byte of 0x80 or more well defined; bytes 00 01 00 00 give
  // 256.
  const std::uint32_t v = std::uint32_t(R[At]) | std::uint32_t(R[At + 1]) << 8 | std::uint32_t(R[At + 2]) << 16 |
                          std::uint32_t(R[At + 3]) << 24;
  return static_cast<std::int32_t>(v);
}

void PutI32(TRecord& R, std::size_t At, std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  for (std::size_t i = 0; i < 4; ++i) R[At + i] = static_cast<Byte>(u >> (8 * i));
}

Word GetU16(const TRecord& R, std::size_t At) { return static_cast<Word>(R[At] | R[At + 1] << 8); }

void PutU16(TRecord& R, std::size_t At, Word V) {
  R[At] = static_cast<Byte>(V);
  R[At + 1] = static_cast<Byte>(V >> 8);
}

// An empty text or a lone sign is no number. The range is tested after the sign is applied, so
// "-5" with Lo 0 is refused, and the cap inside the loop keeps long input from overflowing.
std::optional<std::int64_t> ParseNumber(const UnicodeString& Text, std::int64_t Lo, std::int64_t Hi) {
  std::size_t b = 0, e = Text.size();
  while (b < e && (Text[b] == u' ' || Text[b] == u'\t')) ++b;
  while (e > b && (Text[e - 1] == u' ' || Text[e - 1] == u'\t')) --e;
  bool negative = false;
  if (b < e && (Text[b] == u'-' || Text[b] == u'+')) negative = Text[b++] == u'-';
  if (b == e) return std::nullopt;
  std::int64_t v = 0;
  for (std::size_t i = b; i < e; ++i) {
    const char16_t c = Text[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c - u'0');
    // Anything past the widest field is out of every range.
    if (v > (std::int64_t{1} << 40)) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < Lo || v > Hi) return std::nullopt;
  return v;
}

UnicodeString Dec(std::int64_t V) { return plat::FromUtf8(std::to_string(V)); }

UnicodeString CutToAnsiBytes(const UnicodeString& Text, std::size_t MaxBytes) {
  const AnsiString s = plat::ToAnsi(Text);
  // A text that fits comes back untouched, without the trip through the code page that a cut text
  // makes.
  if (s.size() <= MaxBytes) return Text;
  return plat::FromAnsi(plat::CutAnsi(s, MaxBytes));
}

}  // namespace roomset
