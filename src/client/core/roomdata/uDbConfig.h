// The room configuration image the hall server sends (gifts, seals, rights,
// user groups, cars, VIP levels, numeric settings) and its records.
//
// The image is eight tables in a row, each a u32 record count followed by a
// fixed number of record slots. Records are read field by field from the
// bytes (little-endian, packed); nothing is overlaid on the buffer.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "types.h"

namespace dbconfig {

constexpr std::size_t kImageSize = 65856;

// Where each table starts and how many slots of which size it has.
struct TableLayout {
  std::size_t Offset;
  std::size_t Size;  // bytes of the table: count, slots and any tail
  std::size_t Slots;
  std::size_t RecordSize;
};

constexpr TableLayout kGifts{0, 6904, 100, 69};
// Room for 171 seal records and one byte more; the client reads the first
// 170 slots only.
constexpr TableLayout kSeals{6904, 11804, 170, 69};
constexpr std::size_t kSealSlotsStored = 171;
constexpr TableLayout kMngRights{18708, 32004, 8000, 4};
constexpr TableLayout kRoomRights{50712, 9004, 3000, 3};
constexpr TableLayout kUserGroups{59716, 2044, 60, 34};
constexpr TableLayout kCars{61760, 1444, 30, 48};
constexpr TableLayout kVips{63204, 404, 10, 40};
constexpr TableLayout kSettings{63608, 2248, 280, 8};
// The settings manager keeps the count and the first 100 settings.
constexpr std::size_t kSettingsCopied = 100;

static_assert(kSeals.Offset == kGifts.Offset + kGifts.Size);
static_assert(kMngRights.Offset == kSeals.Offset + kSeals.Size);
static_assert(kRoomRights.Offset == kMngRights.Offset + kMngRights.Size);
static_assert(kUserGroups.Offset == kRoomRights.Offset + kRoomRights.Size);
static_assert(kCars.Offset == kUserGroups.Offset + kUserGroups.Size);
static_assert(kVips.Offset == kCars.Offset + kCars.Size);
static_assert(kSettings.Offset == kVips.Offset + kVips.Size);
static_assert(kSettings.Offset + kSettings.Size == kImageSize);
static_assert(kGifts.Size == 4 + kGifts.Slots * kGifts.RecordSize);
static_assert(kSeals.Size == 4 + kSealSlotsStored * kSeals.RecordSize + 1);
static_assert(kMngRights.Size == 4 + kMngRights.Slots * kMngRights.RecordSize);
static_assert(kRoomRights.Size == 4 + kRoomRights.Slots * kRoomRights.RecordSize);
static_assert(kUserGroups.Size == 4 + kUserGroups.Slots * kUserGroups.RecordSize);
static_assert(kCars.Size == 4 + kCars.Slots * kCars.RecordSize);
static_assert(kVips.Size == 4 + kVips.Slots * kVips.RecordSize);
static_assert(kSettings.Size == 4 + kSettings.Slots * kSettings.RecordSize + 4);

using Image = std::array<Byte, kImageSize>;

// ----- Little-endian field access on a byte span ---------------------------
// Every access checks its offset against the span and throws
// std::out_of_range outside it.

[[noreturn]] void FieldOutOfRange();

template <class T>
inline T GetLE(std::span<const Byte> b, std::size_t at) {
  if (at > b.size() || sizeof(T) > b.size() - at) FieldOutOfRange();
  using U = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>;
  U v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, b.data() + at, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) v |= static_cast<U>(static_cast<U>(b[at + i]) << (8 * i));
  }
  return std::bit_cast<T>(v);
}

template <class T>
inline void PutLE(std::span<Byte> b, std::size_t at, T value) {
  if (at > b.size() || sizeof(T) > b.size() - at) FieldOutOfRange();
  using U = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>;
  const U v = std::bit_cast<U>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(b.data() + at, &v, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) b[at + i] = static_cast<Byte>(v >> (8 * i));
  }
}

inline std::uint16_t GetU16(std::span<const Byte> b, std::size_t at) { return GetLE<std::uint16_t>(b, at); }
inline std::uint32_t GetU32(std::span<const Byte> b, std::size_t at) { return GetLE<std::uint32_t>(b, at); }
inline std::int32_t GetI32(std::span<const Byte> b, std::size_t at) { return GetLE<std::int32_t>(b, at); }
inline double GetF64(std::span<const Byte> b, std::size_t at) { return GetLE<double>(b, at); }
inline float GetF32(std::span<const Byte> b, std::size_t at) { return GetLE<float>(b, at); }
inline void PutU16(std::span<Byte> b, std::size_t at, std::uint16_t v) { PutLE(b, at, v); }
inline void PutU32(std::span<Byte> b, std::size_t at, std::uint32_t v) { PutLE(b, at, v); }
inline void PutI32(std::span<Byte> b, std::size_t at, std::int32_t v) { PutLE(b, at, v); }
inline void PutF64(std::span<Byte> b, std::size_t at, double v) { PutLE(b, at, v); }
inline void PutF32(std::span<Byte> b, std::size_t at, float v) { PutLE(b, at, v); }

}  // namespace dbconfig

// A short string of at most N bytes of UTF-8: one length byte, then the
// bytes (N + 1 bytes in a record).
template <std::size_t N>
struct TShortStr {
  static constexpr std::size_t Capacity = N;
  static constexpr std::size_t FieldSize = N + 1;

  Byte Len = 0;
  std::array<char, N> Data{};

  std::string_view view() const { return {Data.data(), Len}; }
  bool empty() const { return Len == 0; }
  std::size_t size() const { return Len; }

  // Stores s, cut to N bytes on a character boundary.
  void Set(std::string_view s);
  // Reads the field at b[at]: the length byte is clamped to N and to the
  // span, and a character split by that clamp is dropped.
  void Read(std::span<const Byte> b, std::size_t at);
  // Writes the length byte and the N bytes (unused bytes zero).
  void Write(std::span<Byte> b, std::size_t at) const;

  friend bool operator==(const TShortStr& a, const TShortStr& b) { return a.view() == b.view(); }
};

namespace dbconfig {
// Length of the text that stays when s (at most cap bytes, already cut) is
// taken as UTF-8 and a trailing partial character is dropped.
std::size_t WholeUtf8Prefix(std::string_view s);
}  // namespace dbconfig

template <std::size_t N>
void TShortStr<N>::Set(std::string_view s) {
  if (s.size() > N) {
    s = s.substr(0, N);
    s = s.substr(0, dbconfig::WholeUtf8Prefix(s));
  }
  Data.fill(0);
  if (!s.empty()) std::memcpy(Data.data(), s.data(), s.size());
  Len = static_cast<Byte>(s.size());
}

template <std::size_t N>
void TShortStr<N>::Read(std::span<const Byte> b, std::size_t at) {
  Data.fill(0);
  Len = 0;
  if (at >= b.size()) return;
  std::size_t len = b[at];
  const std::size_t avail = b.size() - at - 1;
  bool clamped = false;
  if (len > N) len = N, clamped = true;
  if (len > avail) len = avail, clamped = true;
  std::string_view s(reinterpret_cast<const char*>(b.data()) + at + 1, len);
  if (clamped) s = s.substr(0, dbconfig::WholeUtf8Prefix(s));
  if (!s.empty()) std::memcpy(Data.data(), s.data(), s.size());
  Len = static_cast<Byte>(s.size());
}

template <std::size_t N>
void TShortStr<N>::Write(std::span<Byte> b, std::size_t at) const {
  if (at + FieldSize > b.size()) return;
  b[at] = Len;
  std::memcpy(b.data() + at + 1, Data.data(), N);
}

// ----- Records of the image ---------------------------------------------------

// Gift (and seal) record, 69 bytes.
struct TGiftInfo {
  static constexpr std::size_t Size = 69;
  Word Id = 0;
  Byte Reserved2 = 0;
  double Price = 0;
  TShortStr<24> Name;      // at 11
  TShortStr<28> UnitName;  // at 36: the counting word shown after a count
  // Byte 64, the unit field's last byte: the gift's kind (2 wish text, 3 and
  // 4 fireworks, 6 money amount, 8 find-a-person message) where the unit is
  // shorter than 28 bytes, which leaves that byte free.
  Byte GiftKind = 0;
  Byte GroupIndex = 0;     // gift group, names from the configuration
  Byte Reserved66 = 0;
  Byte EffectFlag = 0;  // 1: the large gift effect
  Byte MoneyType = 0;   // 1: priced in gold coins, else the second currency

  static TGiftInfo Read(std::span<const Byte> b);
  void Write(std::span<Byte> b) const;
};
static_assert(11 + TShortStr<24>::FieldSize == 36 && 36 + TShortStr<28>::FieldSize == 65);
using TSealInfo = TGiftInfo;

// User group (level, VIP level, room role or title), 34 bytes.
struct TUserGroupInfo {
  static constexpr std::size_t Size = 34;
  Byte Id = 0;
  TShortStr<24> Name;  // at 1
  Byte SortIndex = 0;  // at 26
  Byte FaceLevel = 0;  // at 27: faces up to (FaceLevel + 2) * 1000
  Byte ShowEnterMsg = 0;
  Integer ColorBarSeconds = 0;  // at 29
  Byte Reserved33 = 0;

  static TUserGroupInfo Read(std::span<const Byte> b);
  void Write(std::span<Byte> b) const;
};
static_assert(1 + TShortStr<24>::FieldSize == 26);

// Car, 48 bytes.
struct TCarInfo {
  static constexpr std::size_t Size = 48;
  Byte Id = 0;
  TShortStr<30> Name;  // at 1
  double Price = 0;    // at 32
  std::array<Byte, 8> Reserved40{};

  static TCarInfo Read(std::span<const Byte> b);
  void Write(std::span<Byte> b) const;
};
static_assert(1 + TShortStr<30>::FieldSize == 32);

// VIP level, 40 bytes.
struct TVipInfo {
  static constexpr std::size_t Size = 40;
  Byte Id = 0;
  TShortStr<30> Name;
  double Price = 0;

  static TVipInfo Read(std::span<const Byte> b);
  void Write(std::span<Byte> b) const;
};

// Room-command right, 3 bytes.
struct TRoomCmdRight {
  static constexpr std::size_t Size = 3;
  Byte Group = 0;
  Byte Cmd = 0;
  Byte Allowed = 0;
};

// Manager-command right, 4 bytes.
struct TMngCmdRight {
  static constexpr std::size_t Size = 4;
  Byte ActorGroup = 0;
  Byte Cmd = 0;
  Byte TargetGroup = 0;
  Byte Allowed = 0;
};

// Numeric setting, 8 bytes.
struct TConfigItem {
  static constexpr std::size_t Size = 8;
  Cardinal Key = 0;
  float Value = 0;
};

static_assert(TGiftInfo::Size == dbconfig::kGifts.RecordSize);
static_assert(TUserGroupInfo::Size == dbconfig::kUserGroups.RecordSize);
static_assert(TCarInfo::Size == dbconfig::kCars.RecordSize);
static_assert(TVipInfo::Size == dbconfig::kVips.RecordSize);
static_assert(TRoomCmdRight::Size == dbconfig::kRoomRights.RecordSize);
static_assert(TMngCmdRight::Size == dbconfig::kMngRights.RecordSize);
static_assert(TConfigItem::Size == dbconfig::kSettings.RecordSize);
