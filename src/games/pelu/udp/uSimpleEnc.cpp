#include "uSimpleEnc.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "uqzLog.h"

namespace {

// Built-in key table of the lamp-wheel conversation; the setting
// PELU_LAMP_KEY replaces it. It differs from the packet-UDP table, so a
// datagram scrambled with the wrong one fails to read as valid.
constexpr std::string_view kLampKey =
    "F149F176FB86C55A2E02F8202A86F5F3727FFD002678486328405AB6151DF9DB"
    "266B7413C8EE4A49AA8D82DDFF9C91C5171880EA7F87BAD83178B42FD3F63E42"
    "35AF246663002796440FB3E0D320087E5BC1B77C143B3EA0D485C672D4423302"
    "7EA91749A4D008228B054CB9702C98E3A8FD02DE7005BDE3071F95F32C9555DE";
static_assert(kLampKey.size() == 2 * TBufferEncKey::kSize);

void LogError(const char* fmt, Integer len, const char* what) {
  char line[300];
  std::snprintf(line, sizeof line, fmt, len, what);
  QzLog(line);
}

}  // namespace

TSimpleEnc::TSimpleEnc() {
  (void)key_.SetKeyText(kLampKey);
  if (const char* env = std::getenv("PELU_LAMP_KEY"); env && *env) {
    if (!key_.SetKeyText(env)) QzLog("PELU_LAMP_KEY is not 256 hexadecimal digits; built-in key used");
  }
}

std::string_view TSimpleEnc::BuiltInKeyText() { return kLampKey; }

void TSimpleEnc::Encode(std::uint32_t Seed, void* Buf, Integer Len) const {
  try {
    BufferEncode(key_, Seed, static_cast<std::uint8_t*>(Buf), Len);
  } catch (const std::exception& e) {
    LogError("SEnc Error Size:%d Message:%s", Len, e.what());
  }
}

void TSimpleEnc::Decode(std::uint32_t Seed, void* Buf, Integer Len) const {
  try {
    BufferDecode(key_, Seed, static_cast<std::uint8_t*>(Buf), Len);
  } catch (const std::exception& e) {
    LogError("sdec Error Size:%d Message:%s", Len, e.what());
  }
}
