/*
 * Converts records between packed image bytes and structs and trims UTF-8 text that was cut
 * mid-character. Read and Write check the whole record size first and then use fixed offsets, so
 * the two must change together. Reserved bytes are carried along where the struct has a field for
 * them.
 */
#include "uDbConfig.h"

#include <stdexcept>

namespace dbconfig {

void FieldOutOfRange() { throw std::out_of_range("record field outside its bytes"); }

namespace {
// Tests at first, since size - at would wrap if at were larger.
void Need(std::size_t size, std::size_t at, std::size_t n) {
  if (at > size || n > size - at) FieldOutOfRange();
}
}  // namespace

// For the bytes 61 E4 BD it steps back over BD, finds the lead E4, which needs three bytes, sees
// two and returns 1.
std::size_t WholeUtf8Prefix(std::string_view s) {
  // Find the start of the last character (at most three continuation bytes
  // back) and keep it only when all its bytes are there.
  std::size_t i = s.size();
  std::size_t back = 0;
  while (i > 0 && back < 3 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i, ++back;
  // Empty text, or nothing but continuation bytes, is returned at full length.
  if (i == 0) return s.size();
  const unsigned char lead = static_cast<unsigned char>(s[i - 1]);
  std::size_t need = 1;
  if (lead >= 0xF0) need = 4;
  else if (lead >= 0xE0) need = 3;
  else if (lead >= 0xC0) need = 2;
  else return s.size();  // ASCII or a stray continuation: nothing to cut
  return (back + 1 < need) ? i - 1 : s.size();
}

}  // namespace dbconfig

using namespace dbconfig;

TGiftInfo TGiftInfo::Read(std::span<const Byte> b) {
  Need(b.size(), 0, Size);
  TGiftInfo r;
  r.Id = GetU16(b, 0);
  r.Reserved2 = b[2];
  r.Price = GetF64(b, 3);
  // first(Size) keeps the string's clamp inside this record.
  r.Name.Read(b.first(Size), 11);
  r.UnitName.Read(b.first(Size), 36);
  // The unit text spans bytes 37 to 64, so a full 28-byte unit owns byte 64 and GiftKind stays 0.
  if (r.UnitName.size() < 28) r.GiftKind = b[64];
  r.GroupIndex = b[65];
  r.Reserved66 = b[66];
  r.EffectFlag = b[67];
  r.MoneyType = b[68];
  return r;
}

void TGiftInfo::Write(std::span<Byte> b) const {
  Need(b.size(), 0, Size);
  PutU16(b, 0, Id);
  b[2] = Reserved2;
  PutF64(b, 3, Price);
  Name.Write(b, 11);
  UnitName.Write(b, 36);
  // Must follow UnitName.Write, which writes all 28 text bytes and would overwrite the kind.
  if (UnitName.size() < 28) b[64] = GiftKind;
  b[65] = GroupIndex;
  b[66] = Reserved66;
  b[67] = EffectFlag;
  b[68] = MoneyType;
}

TUserGroupInfo TUserGroupInfo::Read(std::span<const Byte> b) {
  Need(b.size(), 0, Size);
  TUserGroupInfo r;
  r.Id = b[0];
  r.Name.Read(b.first(Size), 1);
  r.SortIndex = b[26];
  r.FaceLevel = b[27];
  r.ShowEnterMsg = b[28];
  r.ColorBarSeconds = GetI32(b, 29);
  r.Reserved33 = b[33];
  return r;
}

void TUserGroupInfo::Write(std::span<Byte> b) const {
  Need(b.size(), 0, Size);
  b[0] = Id;
  Name.Write(b, 1);
  b[26] = SortIndex;
  b[27] = FaceLevel;
  b[28] = ShowEnterMsg;
  PutI32(b, 29, ColorBarSeconds);
  b[33] = Reserved33;
}

TCarInfo TCarInfo::Read(std::span<const Byte> b) {
  Need(b.size(), 0, Size);
  TCarInfo r;
  r.Id = b[0];
  r.Name.Read(b.first(Size), 1);
  // The name field fills bytes 1 to 31, its length byte included.
  r.Price = GetF64(b, 32);
  for (std::size_t i = 0; i < r.Reserved40.size(); ++i) r.Reserved40[i] = b[40 + i];
  return r;
}

void TCarInfo::Write(std::span<Byte> b) const {
  Need(b.size(), 0, Size);
  b[0] = Id;
  Name.Write(b, 1);
  PutF64(b, 32, Price);
  for (std::size_t i = 0; i < Reserved40.size(); ++i) b[40 + i] = Reserved40[i];
}

TVipInfo TVipInfo::Read(std::span<const Byte> b) {
  Need(b.size(), 0, Size);
  TVipInfo r;
  r.Id = b[0];
  r.Name.Read(b.first(Size), 1);
  r.Price = GetF64(b, 32);
  return r;
}

void TVipInfo::Write(std::span<Byte> b) const {
  Need(b.size(), 0, Size);
  b[0] = Id;
  Name.Write(b, 1);
  PutF64(b, 32, Price);
}
