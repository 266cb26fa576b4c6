/*
 * Looks up actions by name in one table shared for the whole run and calls them, turning a missing
 * or throwing opener into a logged false.
 */
#include "uRoomOpeners.h"

#include <exception>

#include "log.h"

namespace {
constexpr std::size_t kMaxUnopened = 200;
}

TRoomOpenerTable& TRoomOpenerTable::Instance() {
  // Built on the first call and kept until the program ends, so registrations outlive any single
  // window.
  static TRoomOpenerTable t;
  return t;
}

void TRoomOpenerTable::Register(const std::string& Name, TRoomOpener Opener) {
  // An empty function kept in the map would make Has answer true and the call in Open throw, so
  // the name is erased instead.
  if (!Opener) {
    FOpeners.erase(Name);
    return;
  }
  FOpeners[Name] = std::move(Opener);
}

void TRoomOpenerTable::Unregister(const std::string& Name) { FOpeners.erase(Name); }

bool TRoomOpenerTable::Has(const std::string& Name) const { return FOpeners.count(Name) != 0; }

bool TRoomOpenerTable::Open(const std::string& Name, const TRoomOpenArgs& Args) {
  auto it = FOpeners.find(Name);
  if (it == FOpeners.end()) {
    plat::LogLine("room: no opener for " + Name);
    // Trimming comes before the push: with 200 names held, the oldest goes and the new one is
    // again the 200th. Repeated names are kept each time.
    if (FUnopened.size() >= kMaxUnopened) FUnopened.erase(FUnopened.begin());
    FUnopened.push_back(Name);
    return false;
  }
  // A copy: the opener may replace itself (or others) while it runs.
  TRoomOpener opener = it->second;
  try {
    return opener(Args);
  } catch (const std::exception& e) {
    plat::LogLine("room: opener " + Name + ": " + e.what());
  } catch (...) {
    plat::LogLine("room: opener " + Name + ": unknown exception");
  }
  return false;
}

std::vector<std::string> TRoomOpenerTable::Unopened() const { return FUnopened; }

void TRoomOpenerTable::Clear() {
  FOpeners.clear();
  FUnopened.clear();
}
