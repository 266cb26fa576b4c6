#include "uzqMain.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "clock.h"
#include "loop.h"
#include "text.h"
#include "uGiftEffectKey.h"

namespace {

bool IsDecimalDigits(const UnicodeString& s) {
  if (s.empty()) return false;
  for (const char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The gift id as an integer; 1 when the field is not one.
Integer GiftIdOf(const UnicodeString& s) {
  std::u16string_view t = s;
  bool negative = false;
  if (!t.empty() && (t.front() == u'-' || t.front() == u'+')) {
    negative = t.front() == u'-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.size() > 10) return 1;
  Int64 v = 0;
  for (const char16_t c : t) {
    if (c < u'0' || c > u'9') return 1;
    v = v * 10 + (c - u'0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return 1;
  return static_cast<Integer>(v);
}

}  // namespace

AnsiString StringDecrypt(Tv4Func& Func, const AnsiString& S, Word Key) {
  char dest[kzqResultBuffer] = {};
  if (!Func.Func()) return {};
  Func.Func()->StringDecrypt(S.c_str(), Key, dest, static_cast<Integer>(sizeof dest));
  return AnsiString(dest, ::strnlen(dest, sizeof dest));
}

bool zqReadArgument(const std::vector<UnicodeString>& Args, TzqGift& Gift, std::string& Why) {
  char line[160];
  if (Args.empty()) {
    Why = "zq: no argument; nothing to play";
    return false;
  }
  const UnicodeString& arg = Args.front();
  if (arg.size() > kzqMaxArgument) {
    std::snprintf(line, sizeof line, "zq: argument of %zu characters refused (at most %zu)", arg.size(),
                  kzqMaxArgument);
    Why = line;
    return false;
  }
  const UnicodeString text = plat::FromAnsi(StringDecrypt(v4Func, plat::ToAnsi(arg), kGiftEffectKey));
  if (text.size() < 2 || text[0] != u'z' || text[1] != u'q') {
    Why = "zq: the argument does not unscramble to a text marked \"zq\"";
    return false;
  }
  Tv4StringA50 fields;
  const Integer n = v4Func.Splite(text, u'|', fields);
  if (n != 7) {
    std::snprintf(line, sizeof line, n >= v4StringA50Count ? "zq: the argument has at least %d fields, 7 expected"
                                                          : "zq: the argument has %d fields, 7 expected",
                  static_cast<int>(n));
    Why = line;
    return false;
  }
  // The count names the effect's folder: digits only, so the path stays
  // inside skin\DynamicEffects\.
  if (!IsDecimalDigits(fields[2])) {
    Why = "zq: gift count \"" + plat::ToUtf8(fields[2]) + "\" is not a decimal number";
    return false;
  }
  Gift.GiftID = GiftIdOf(fields[1]);
  Gift.Count = fields[2];
  Gift.Sender = fields[3];
  Gift.Receiver = fields[4];
  Gift.GiftUnit = fields[5];
  Gift.GiftName = fields[6];
  return true;
}

int zqRun(const std::vector<UnicodeString>& Args, const UnicodeString& AppPath, const TzqHooks& Hooks) {
  TzqGift gift;
  std::string why;
  if (!zqReadArgument(Args, gift, why)) {
    v4Func.Log("%s", why.c_str());
    return zqBadArgument;
  }
  const UnicodeString xmlPath = AppPath + u"skin\\DynamicEffects\\" + gift.Count + u"\\flower.xml";

  // The time limit counts from here, so reading a large effect counts too.
  const std::uint64_t start = plat::GetTickCount64();
  auto flower = std::make_unique<TG2Flower>(AppPath, Hooks.Random);
  // A refused effect has said why.
  if (!flower->Play(gift.GiftID, xmlPath, gift.Sender, gift.Receiver, gift.GiftUnit, gift.GiftName)) return zqBadEffect;
  if (Hooks.Playing) Hooks.Playing(*flower);

  // Every timer of the effect runs inside this loop; a guard timer wakes it
  // when the time is up even if nothing else happens, and the clock is read
  // again after every event, so ticks of any length cannot carry the run
  // past the limit by more than one of them.
  plat::Loop& loop = plat::GuiLoop();
  const std::uint64_t spent = plat::GetTickCount64() - start;
  const std::uint64_t left = spent < kzqMaxRunMs ? kzqMaxRunMs - spent : 1;
  bool timeUp = false;
  const plat::TimerId guard = loop.StartTimer(static_cast<std::uint32_t>(left), [&timeUp] { timeUp = true; });
  loop.RunUntil([&] { return flower->Done() || timeUp || plat::GetTickCount64() - start > kzqMaxRunMs; });
  loop.StopTimer(guard);
  if (!flower->Done()) v4Func.Log("zq: the effect did not end within %u ms; closed", unsigned(kzqMaxRunMs));

  if (Hooks.Ended) Hooks.Ended(*flower);
  flower.reset();
  return zqPlayed;
}
