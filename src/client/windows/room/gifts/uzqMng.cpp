#include "uzqMng.h"

#include <cstring>
#include <string>

#include "clock.h"
#include "log.h"
#include "path.h"
#include "proc.h"
#include "text.h"
#include "uBrindle_Intf.h"
#include "uCommon.h"
#include "uGiftEffectKey.h"
#include "uPollex3_Intf.h"
#include "uQuillet_Intf.h"

namespace {

UnicodeString NameField(const UnicodeString& s) {
  UnicodeString r = s;
  for (char16_t& c : r)
    if (c == TzqMng::kSeparator) c = TzqMng::kSeparatorInName;
  return r;
}

Utf8String ProgramFolder() {
  if (Common && !Common->AppPath.empty()) return Common->AppPath;
  return sFunc.AppPath;
}

}  // namespace

TzqMng::TzqMng() : TRoomPartLog("TzqMng") {
  FTimer = std::make_unique<TsTimer>();
  FTimer->SetInterval(kTickMs);
  FTimer->SetOnTimer([this](TsTimer*) { Tick(); });
  FTimer->SetEnabled(true);
}

TzqMng::~TzqMng() {
  if (FTimer) FTimer->SetEnabled(false);
  FTimer.reset();
}

void TzqMng::Add(Cardinal GiftID, Cardinal Count, const UnicodeString& FromName, const UnicodeString& ToName,
                 const UnicodeString& GiftUnit, const UnicodeString& GiftName) {
  Note("Add " + std::to_string(GiftID) + "," + std::to_string(Count) + "," + plat::ToUtf8(FromName) + "," +
       plat::ToUtf8(ToName) + "," + plat::ToUtf8(GiftUnit) + "," + plat::ToUtf8(GiftName));
  if (FItems.size() >= kMaxItems) {
    plat::LogLine("zq: queue full (" + std::to_string(kMaxItems) + " gifts waiting), gift " + std::to_string(GiftID) +
                  " x" + std::to_string(Count) + " dropped");
    return;
  }
  FItems.push_back({static_cast<Integer>(GiftID), static_cast<Integer>(Count), FromName, ToName, GiftUnit, GiftName});
}

void TzqMng::Tick() {
  if (FStarted && static_cast<Cardinal>(plat::GetTickCount() - FStartTick) < kPauseMs) return;
  FStarted = false;
  if (FItems.empty()) return;
  const TzqItem item = FItems.front();
  FItems.pop_front();
  // A failed start still takes its turn: the pause begins either way.
  StartPlayer(item);
  FStartTick = plat::GetTickCount();
  FStarted = true;
}

AnsiString TzqMng::PlayerText(const TzqItem& Item) {
  const UnicodeString bar(1, kSeparator);
  const UnicodeString text = u"zq" + bar + plat::U(std::to_string(Item.GiftID)) + bar +
                             plat::U(std::to_string(Item.Count)) + bar + NameField(Item.FromName) + bar +
                             NameField(Item.ToName) + bar + NameField(Item.GiftUnit) + bar + NameField(Item.GiftName);
  return plat::ToAnsi(text);
}

AnsiString TzqMng::PlayerArgument(const TzqItem& Item) {
  if (!FFunc) FFunc = std::make_unique<TV2Function2>(ProgramFolder());
  return FFunc->StringEncrypt(PlayerText(Item), kGiftEffectKey);
}

void TzqMng::StartPlayer(const TzqItem& Item) {
  const Utf8String folder = ProgramFolder();
  // The scrambled text is plain upper-case hexadecimal: one argument, no
  // shell, nothing in it that any layer could take apart.
  const AnsiString arg = PlayerArgument(Item);
  plat::SpawnOptions options;
  options.work_dir = folder;
  const plat::SpawnResult r = plat::Spawn(plat::ResolvePath(folder + kPlayerName), {arg}, options);
  if (r) FPlayers.push_back(static_cast<int>(r.pid));
  else plat::LogLine("zq: the gift-effect player did not start: " + std::string(std::strerror(r.error)) + " (errno " +
                     std::to_string(r.error) + ")");
}
