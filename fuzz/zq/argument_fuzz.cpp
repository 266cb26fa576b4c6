// The player's one argument comes from whoever starts it: taken as it
// stands and, scrambled with the shared key, as the text the client would
// send. Whatever it reads must name a folder of digits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text.h"
#include "uGiftEffectKey.h"
#include "uv4StrCipher.h"
#include "uzqMain.h"

namespace {

void Check(const UnicodeString& arg) {
  TzqGift gift;
  std::string why;
  if (!zqReadArgument({arg}, gift, why)) {
    if (why.empty()) __builtin_trap();
    return;
  }
  if (gift.Count.empty()) __builtin_trap();
  for (const char16_t c : gift.Count)
    if (c < u'0' || c > u'9') __builtin_trap();
  for (const UnicodeString* f : {&gift.Sender, &gift.Receiver, &gift.GiftUnit, &gift.GiftName})
    if (f->find(u'|') != UnicodeString::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check(plat::FromAnsi(bytes));
  // as the client's text, zero bytes left out (a text never holds one)
  std::string text;
  for (char c : bytes)
    if (c != '\0') text += c;
  Check(plat::FromAnsi(quillet::StringEncrypt(text, kGiftEffectKey)));
  return 0;
}
