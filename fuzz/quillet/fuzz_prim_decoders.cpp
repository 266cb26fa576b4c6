// Decoders of outside text and bytes: Base64, byte-hex, the string
// scrambler, the DES text cipher, zlib streams and Blowfish padding.
#include <cstdint>
#include <string_view>

#include "uv4Base64.h"
#include "uv4Blowfish.h"
#include "uv4Des.h"
#include "uv4StrCipher.h"
#include "uv4Zlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)quillet::Base64Decode(text);
  (void)quillet::HexDecodeLoose(text);
  (void)quillet::StringDecrypt(text, 0x1234);
  static const quillet::TDesKey key = quillet::TDesKey::FromText("739164502");
  (void)quillet::DesDecryptText(key, text);
  (void)quillet::ZlibInflate(data, size, 1 << 20);
  static const quillet::TBlowfish bf;
  (void)bf.Decrypt(data, size);
  return 0;
}
