// The room record as the room settings windows read and write it: the
// 1092-byte record of the room login answer and the two values behind it
// (TCommon::CurRoom), the fields the windows show, and the way they read
// numbers typed by the user.
//
// Strings are short strings (a length byte, then the bytes; the size
// includes the length byte). A length byte larger than its field is read
// as the field's size; text written into a field is cut to the field on a
// character boundary and the rest of the field is zeroed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "types.h"

namespace roomset {

constexpr std::size_t kRecordSize = 1095;

// Offsets and sizes (length byte included) of the fields.
struct TStrField {
  std::size_t At;
  std::size_t Size;
};
constexpr TStrField kRoomName{9, 61};       // UTF-8
constexpr TStrField kContent{70, 181};      // UTF-8, the announcement
constexpr TStrField kRoomPass{251, 17};     // code page
constexpr TStrField kWelcome{268, 201};     // UTF-8
constexpr TStrField kRoomMessage{469, 201}; // UTF-8
constexpr TStrField kUrlPub{693, 101};      // code page
constexpr TStrField kUrlPrivate{794, 101};  // code page
constexpr TStrField kUrlRoomLogo{895, 101}; // code page
constexpr std::size_t kMaxUserCountAt = 670;  // i32
constexpr std::size_t kDisablePubChatAt = 678;
constexpr std::size_t kDisablePrivateChatAt = 679;
constexpr std::size_t kDisableFlowerAt = 680;
constexpr std::size_t kDisableMicAt = 681;
constexpr std::size_t kLockAt = 682;
constexpr std::size_t kDisableGuestAt = 683;
constexpr std::size_t kDisableXiaolabaAt = 685;
constexpr std::size_t kRobotRegUserCountAt = 1090;  // u16
constexpr std::size_t kRobotVipUserCountAt = 1092;  // u16
constexpr std::size_t kChoiceAt = 1094;             // 0, 1 or 2

// The password box holds at most this many code-page bytes.
constexpr std::size_t kPassBoxBytes = 32;

using TRecord = std::array<Byte, kRecordSize>;

UnicodeString GetUtf8(const TRecord& R, TStrField F);
UnicodeString GetAnsi(const TRecord& R, TStrField F);
// Stores Text, cut to the field on a character boundary.
void PutUtf8(TRecord& R, TStrField F, const UnicodeString& Text);
void PutAnsi(TRecord& R, TStrField F, const UnicodeString& Text);

std::int32_t GetI32(const TRecord& R, std::size_t At);
void PutI32(TRecord& R, std::size_t At, std::int32_t V);
Word GetU16(const TRecord& R, std::size_t At);
void PutU16(TRecord& R, std::size_t At, Word V);

// A whole number typed by the user (spaces around it allowed, an optional
// sign, decimal digits); nothing when it is not one or lies outside
// [Lo, Hi].
std::optional<std::int64_t> ParseNumber(const UnicodeString& Text, std::int64_t Lo, std::int64_t Hi);

// A number as decimal text.
UnicodeString Dec(std::int64_t V);

// Text cut to at most MaxBytes code-page bytes on a character boundary.
UnicodeString CutToAnsiBytes(const UnicodeString& Text, std::size_t MaxBytes);

}  // namespace roomset
