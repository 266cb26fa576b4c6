/*
 * Encrypts and decrypts whole streams and raw buffers with the one Blowfish key held in bf_, which
 * SetKey replaces and every call uses. The stream methods take the source first, then clear the
 * destination and append the result. The buffer methods return the number of bytes written, with 0
 * for arguments or data they refuse.
 */
#include "uv4LB.h"

#include <cstring>

#include "log.h"
#include "uv4MemoryStream.h"
#include "uv4Md5.h"

TLB::TLB() { SetKey(""); }

void TLB::SetKey(const char* PassPhrase) {
  // A null pass phrase counts as the empty one.
  const std::string_view phrase = PassPhrase ? std::string_view(PassPhrase) : std::string_view();
  const auto key = quillet::Md5(phrase.data(), phrase.size());
  bf_.SetKey(key.data(), key.size());
}

void TLB::EncryptStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) {
  const auto plain = v4TakeAll(Src);
  const auto enc = bf_.Encrypt(plain.data(), plain.size());
  if (!Dest) return;
  Dest->Clear();
  v4AppendAll(Dest, enc.data(), enc.size());
}

void TLB::DecryptStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) {
  const auto enc = v4TakeAll(Src);
  if (!Dest) return;
  Dest->Clear();
  const auto plain = bf_.Decrypt(enc.data(), enc.size());
  if (!plain) {
    plat::LogLine("TLB.DecryptStream: input is not a whole encrypted stream (" + std::to_string(enc.size()) +
                  " bytes)");
    return;
  }
  v4AppendAll(Dest, plain->data(), plain->size());
}

Cardinal TLB::EncryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) {
  // With no size from the caller, the padded size itself stands in for OutSize: 16 input bytes
  // need 24.
  return EncryptBuffer(InBuf, InSize, OutBuf, static_cast<Cardinal>(quillet::TBlowfish::PaddedSize(InSize)));
}

Cardinal TLB::EncryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf, Cardinal OutSize) {
  // A null InBuf is accepted when InSize is 0, since empty input still yields one block of
  // padding.
  if (!OutBuf || (!InBuf && InSize)) return 0;
  const std::size_t need = quillet::TBlowfish::PaddedSize(InSize);
  if (need > OutSize) return 0;
  return static_cast<Cardinal>(
      bf_.EncryptEcb(static_cast<const std::uint8_t*>(InBuf), InSize, static_cast<std::uint8_t*>(OutBuf)));
}

Cardinal TLB::DecryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) {
  // Padding takes at least one byte, so the plain text always fits in InSize.
  return DecryptBuffer(InBuf, InSize, OutBuf, InSize);
}

Cardinal TLB::DecryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf, Cardinal OutSize) {
  if (!InBuf || !OutBuf || InSize == 0) return 0;
  // Decrypt into scratch first: the caller's buffer may be shorter than the
  // padded input, and a bad input must not leave half a result behind.
  const auto plain = bf_.Decrypt(static_cast<const std::uint8_t*>(InBuf), InSize);
  // The plain size is what must fit: 16 encrypted bytes holding 11 plain ones need an OutSize of
  // only 11.
  if (!plain || plain->size() > OutSize) return 0;
  std::memcpy(OutBuf, plain->data(), plain->size());
  return static_cast<Cardinal>(plain->size());
}
