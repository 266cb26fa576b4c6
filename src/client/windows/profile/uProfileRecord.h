// The 536-byte user profile record the hall and the room servers send
// (10105) and the own profile window sends back (10107), and the province
// and city lists the profile windows offer.
//
// Strings are length-prefixed: one length byte, then at most the field's
// size in bytes. Reading clamps the length byte to the field and repairs
// text that is not UTF-8; writing cuts on a character boundary and zeroes
// the rest of the field. Every byte no field names stays as it was.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "types.h"

namespace profile {

inline constexpr std::size_t kRecordSize = 536;
using TRecord = std::array<Byte, kRecordSize>;

// A string field: its offset and the most bytes it holds.
struct TField {
  std::size_t At;
  std::size_t Max;
};
inline constexpr std::size_t kUserIdAt = 0;
inline constexpr TField kNickName{4, 30};
inline constexpr std::size_t kFaceAt = 35;
inline constexpr std::size_t kOnlineAt = 48;
inline constexpr TField kMemo{89, 60};
inline constexpr std::size_t kSexAt = 150;
inline constexpr std::size_t kAgeAt = 152;
inline constexpr TField kCountry{156, 30};
inline constexpr TField kProvince{187, 40};
inline constexpr TField kCity{228, 30};
inline constexpr TField kAddr{300, 40};
inline constexpr TField kPostCode{341, 10};
inline constexpr TField kTel{352, 15};
inline constexpr TField kRealName{369, 20};
inline constexpr TField kHomePage{390, 40};
inline constexpr std::size_t kVisibilityAt = 431;

// The field's text (UTF-8 read; invalid sequences become U+FFFD).
UnicodeString GetStr(std::span<const Byte, kRecordSize> Rec, TField F);
// Stores Text as UTF-8, cut to the field on a character boundary.
void PutStr(std::span<Byte, kRecordSize> Rec, TField F, const UnicodeString& Text);
// The telephone goes out as 8-bit text: only its ASCII characters are
// kept (a box of digits and signs), cut to the field.
void PutTel(std::span<Byte, kRecordSize> Rec, const UnicodeString& Text);
// Text with everything but printable ASCII taken out.
UnicodeString AsciiOnly(const UnicodeString& Text);

// A decimal number that fits a 32-bit signed field; 0 for anything else
// (empty, signs only, letters, too large).
Integer AgeOf(const UnicodeString& Text);

// "女" for 0, "男" for 1.
inline constexpr const char16_t* kSexNames[2] = {u"女", u"男"};
inline constexpr const char16_t* kCountryName = u"中国";

// One entry of the province or city list: its text and its number
// ("ColID": the province's own number, or for a city its province's).
struct TPlace {
  UnicodeString Name;
  Integer ColID = 0;
};
// Every child element of the file's root; empty when the file is missing
// or unreadable. FileName is relative to the program folder.
std::vector<TPlace> LoadPlaces(const std::string& FileName);
inline constexpr const char* kProvinceFile = "res\\province.xml";
inline constexpr const char* kCityFile = "res\\City.xml";

}  // namespace profile
