/*
 * Implements the string helpers, each leaving its result in R. Results are built apart from R and
 * assigned at the end, so R may be the same string as an input. CopyStrbetween is composed of
 * DelStrLeft and CopyStrLeft, and Encrypt and Decrypt share NextKey to walk through the same keys.
 */
#include "uStrFunc.h"

#include <zlib.h>

#include <cstdint>
#include <string>

#include "uv4Base64.h"
#include "uv4StrCipher.h"
#include "uv4Zlib.h"

namespace pollex {

namespace {

constexpr std::size_t kLengthPrefix = 4;

// The cipher's key step, shared with the function object's scrambler.
inline Word NextKey(Word Key, Byte V) {
  return static_cast<Word>((V + Key) * quillet::kScrambleMul + quillet::kScrambleAdd);
}

const Byte* Bytes(const AnsiString& S) { return reinterpret_cast<const Byte*>(S.data()); }

}  // namespace

void TStrFunc::CompressStr(const AnsiString& S, AnsiString& R) {
  // Empty input returns early and leaves R as it was, here and in DeCompressStr.
  if (S.empty()) return;
  const auto packed = quillet::ZlibCompress(Bytes(S), S.size(), Z_BEST_COMPRESSION);
  const auto len = static_cast<std::uint32_t>(S.size());
  AnsiString out(kLengthPrefix + packed.size(), '\0');
  // The length is stored low byte first whatever the machine's byte order: 300 becomes 2C 01 00
  // 00.
  for (std::size_t i = 0; i < kLengthPrefix; ++i) out[i] = static_cast<char>(len >> (8 * i));
  out.replace(kLengthPrefix, packed.size(), reinterpret_cast<const char*>(packed.data()),
              packed.size());
  R = std::move(out);
}

void TStrFunc::DeCompressStr(const AnsiString& S, AnsiString& R) {
  if (S.empty()) return;
  if (S.size() < kLengthPrefix) throw EsZlibError("DeCompressStr: no length prefix");
  std::uint32_t len = 0;
  for (std::size_t i = 0; i < kLengthPrefix; ++i) len |= std::uint32_t{Bytes(S)[i]} << (8 * i);
  // The prefix only caps the output: memory grows with what really inflates.
  const auto r = quillet::ZlibInflate(Bytes(S) + kLengthPrefix, S.size() - kLengthPrefix, len);
  if (!r.ok()) throw EsZlibError(std::string("DeCompressStr: ") + quillet::ZInflateStatusText(r.status));
  // Catches a stream that ends properly but holds fewer bytes than the prefix says.
  if (r.data.size() != len) throw EsZlibError("DeCompressStr: length mismatch");
  R.assign(reinterpret_cast<const char*>(r.data.data()), r.data.size());
}

void TStrFunc::CopyStrLeft(const AnsiString& Text, const AnsiString& Sub, AnsiString& R) {
  // An empty Sub counts as not found; find would otherwise report a match at 0.
  const auto at = Sub.empty() ? AnsiString::npos : Text.find(Sub);
  R = at == AnsiString::npos ? AnsiString() : Text.substr(0, at);
}

void TStrFunc::DelStrLeft(const AnsiString& Text, const AnsiString& Sub, AnsiString& R) {
  const auto at = Sub.empty() ? AnsiString::npos : Text.find(Sub);
  // Without a match the whole Text is kept, whereas CopyStrLeft gives an empty string.
  R = at == AnsiString::npos ? Text : Text.substr(at + Sub.size());
}

void TStrFunc::CopyStrbetween(const AnsiString& Text, const AnsiString& Left,
                              const AnsiString& Right, AnsiString& R) {
  const bool has_left = !Left.empty() && Text.find(Left) != AnsiString::npos;
  const auto right_at = Right.empty() ? AnsiString::npos : Text.find(Right);
  // Right is looked up in the whole Text here, so one at position 0 gives an empty result even if
  // it occurs again after Left.
  if (!has_left || right_at == AnsiString::npos || right_at == 0) {
    R.clear();
    return;
  }
  AnsiString rest;
  // With "a=1;b", Left "=" and Right ";", rest is "1;b" and R becomes "1". If Right occurs only
  // before Left, CopyStrLeft finds nothing and R ends up empty.
  DelStrLeft(Text, Left, rest);
  CopyStrLeft(rest, Right, R);
}

void TStrFunc::Base64Encode(const AnsiString& S, AnsiString& R) { R = quillet::Base64Encode(S); }

void TStrFunc::Base64Decode(const AnsiString& S, AnsiString& R) {
  auto d = quillet::Base64Decode(S);
  R = d ? std::move(*d) : AnsiString();
}

void TStrFunc::Encrypt(const AnsiString& Text, Word Key, AnsiString& R) {
  AnsiString out(Text.size(), '\0');
  for (std::size_t i = 0; i < Text.size(); ++i) {
    // Only the key's high byte masks the text: key 0x1234 turns 0x41 into 0x41 ^ 0x12 = 0x53.
    const auto o = static_cast<Byte>(static_cast<Byte>(Text[i]) ^ (Key >> 8));
    out[i] = static_cast<char>(o);
    Key = NextKey(Key, o);
  }
  R = std::move(out);
}

void TStrFunc::Decrypt(const AnsiString& Text, Word Key, AnsiString& R) {
  AnsiString out(Text.size(), '\0');
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const auto c = static_cast<Byte>(Text[i]);
    out[i] = static_cast<char>(c ^ (Key >> 8));
    // Fed with the cipher byte, as in Encrypt, so both sides step through the same keys.
    Key = NextKey(Key, c);
  }
  R = std::move(out);
}

void TStrFunc::GetSplitItem(const AnsiString& Text, char Delim, Integer Index, AnsiString& R) {
  if (Index < 0) throw EsListIndexError(Index);
  std::size_t start = 0;
  // Items count from 0: "a,,b" gives "a", "" and "b". An index past the last item ends the loop
  // and clears R, so it looks like an empty item.
  for (Integer item = 0; start < Text.size(); ++item) {
    auto end = Text.find(Delim, start);
    if (end == AnsiString::npos) end = Text.size();
    if (item == Index) {
      R = Text.substr(start, end - start);
      return;
    }
    start = end + 1;
  }
  R.clear();
}

}  // namespace pollex
