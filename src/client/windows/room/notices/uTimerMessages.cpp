/*
 * Converts between the broadcast rows and the server's fixed block. Read and Build share the
 * offsets and the little-endian helpers, so a change of layout must fit both. An interval is text
 * in a row but a number in the block: one typed as "abc" is sent as 10 and reads back as "10".
 */
#include "uTimerMessages.h"

#include <algorithm>
#include <string>

#include "text.h"

namespace {

// Offsets within one entry; a text's offset is that of its length byte. The title fills 4 to 24 (1
// + 20 bytes), so the text starts at 25 and ends at 280.
constexpr std::size_t kTitleAt = 4, kTextAt = 25, kIntervalAt = 284;

std::uint32_t GetU32(std::span<const Byte> B, std::size_t At) {
  return static_cast<std::uint32_t>(B[At]) | static_cast<std::uint32_t>(B[At + 1]) << 8 |
         static_cast<std::uint32_t>(B[At + 2]) << 16 | static_cast<std::uint32_t>(B[At + 3]) << 24;
}

void PutU32(std::span<Byte> B, std::size_t At, std::uint32_t V) {
  for (std::size_t i = 0; i < 4; ++i) B[At + i] = static_cast<Byte>(V >> (8 * i));
}

// A string[Max] field: its length byte clamped to the field, the bytes
// cut to whole characters.
UnicodeString GetShortString(std::span<const Byte> B, std::size_t At, std::size_t Max) {
  const std::size_t n = std::min<std::size_t>(B[At], Max);
  // A lead byte with nothing behind it ends the field: cut before it (the
  // byte past the field makes the cut see the character as unfinished).
  std::string raw(reinterpret_cast<const char*>(B.data() + At + 1), n);
  raw.push_back('\x81');
  return plat::FromAnsi(plat::CutAnsi(raw, n));
}

void PutShortString(std::span<Byte> B, std::size_t At, std::size_t Max, const UnicodeString& Text) {
  const AnsiString all = plat::ToAnsi(Text);
  const std::string_view cut = plat::CutAnsi(all, Max);
  // Max is at most 255 here, so the length fits its byte. Bytes behind a short text are not
  // written; they are 0 because Build starts from a zeroed block.
  B[At] = static_cast<Byte>(cut.size());
  std::copy(cut.begin(), cut.end(), B.begin() + static_cast<std::ptrdiff_t>(At + 1));
}

}  // namespace

std::int32_t TTimerMessages::IntervalOf(const UnicodeString& Text) {
  // A whole decimal number in 32 bits, with an optional sign; anything
  // else is no number.
  std::size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+')) negative = Text[i++] == u'-';
  // Reached for an empty text and for a lone sign; both give the default.
  if (i == Text.size()) return kDefaultInterval;
  std::int64_t v = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return kDefaultInterval;
    v = v * 10 + (Text[i] - u'0');
    // Lets 2147483648 through, since with a minus sign it is the lowest valid value; without one
    // the range test below turns it down. Testing after each digit also keeps v from overflowing,
    // however long the text is.
    if (v > std::int64_t{INT32_MAX} + 1) return kDefaultInterval;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return kDefaultInterval;
  return static_cast<std::int32_t>(v);
}

std::vector<TTimerMessageItem> TTimerMessages::Read(std::span<const Byte, kBlockSize> B) {
  // A count of 9 gives five entries; the last starts at 4 + 292 * 4 = 1172 and ends exactly at
  // 1464.
  const std::size_t count = std::min<std::size_t>(GetU32(B, 0), kEntries);
  std::vector<TTimerMessageItem> r;
  r.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::span<const Byte> e = std::span<const Byte>(B).subspan(4 + kEntrySize * i, kEntrySize);
    TTimerMessageItem it;
    it.Title = GetShortString(e, kTitleAt, kTitleMax);
    it.Text = GetShortString(e, kTextAt, kTextMax);
    // The cast brings the sign back: the bytes FF FF FF FF become "-1", not "4294967295".
    it.Interval = plat::FromUtf8(std::to_string(static_cast<std::int32_t>(GetU32(e, kIntervalAt))));
    r.push_back(std::move(it));
  }
  return r;
}

TTimerMessages::Block TTimerMessages::Build(const std::vector<TTimerMessageItem>& Items) {
  Block b{};
  const std::size_t count = std::min(Items.size(), kEntries);
  PutU32(b, 0, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::span<Byte> e = std::span<Byte>(b).subspan(4 + kEntrySize * i, kEntrySize);
    PutShortString(e, kTitleAt, kTitleMax, Items[i].Title);
    PutShortString(e, kTextAt, kTextMax, Items[i].Text);
    PutU32(e, kIntervalAt, static_cast<std::uint32_t>(IntervalOf(Items[i].Interval)));
  }
  return b;
}
