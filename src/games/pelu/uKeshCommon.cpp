/*
 * Keeps the data the table's parts share and hands it out through one global pointer, which the
 * constructor sets and KeshCommon() returns. Construction clears the bets and copies the lamp
 * track; the server and country settings arrive only with LoadGlobalIni.
 */
#include "uKeshCommon.h"

#include <string>

#include "colornames.h"
#include "inifile.h"
#include "path.h"
#include "uStr2IP.h"

namespace {

TKeshCommon* g_common = nullptr;

// The lamp's track: the centre of each cell in run order, round the areas.
constexpr TLampPoint kTrack[kesh::kTrackCells] = {
    {380, 116}, {460, 116}, {540, 116}, {620, 116}, {705, 116},                                  // top
    {705, 165}, {705, 212}, {705, 259}, {705, 306}, {705, 353}, {705, 400}, {705, 447}, {705, 494},  // right
    {620, 494}, {540, 494}, {460, 494}, {380, 494}, {300, 494}, {210, 494}, {130, 494}, {50, 494},  // bottom
    {50, 447},  {50, 400},  {50, 353},  {50, 306},  {50, 259},  {50, 212},  {50, 165},  {50, 116},   // left
    {130, 116}, {210, 116}, {290, 116}};                                                          // top left

}  // namespace

TKeshCommon* KeshCommon() { return g_common; }

TKeshCommon::TKeshCommon() {
  g_common = this;
  ClearMyBets();
  for (int i = 0; i < kesh::kTrackCells; ++i) LampPath[static_cast<std::size_t>(i)] = kTrack[i];
}

TKeshCommon::~TKeshCommon() {
  // An older object that dies after a newer one was made must not clear the newer one's pointer.
  if (g_common == this) g_common = nullptr;
}

void TKeshCommon::ClearMyBets() { MyBets.fill(0.0); }

void TKeshCommon::LoadGlobalIni() {
  const plat::IniFile ini(plat::ResolvePath(AppPath + "pelu\\Global.ini"));
  ServerHost = ini.ReadString("Server", "GameServerHost").value_or("127.0.0.1");
  ServerIP = Str2IP(ServerHost);
  for (int i = 0; i < kCountries; ++i) {
    // Keys count from 1 while the array counts from 0: Countries[0] comes from CountryName1,
    // CountryKing1 and CountryColor1.
    const std::string n = std::to_string(i + 1);
    TCountryMsg& c = Countries[static_cast<std::size_t>(i)];
    c.Name = ini.ReadString("Server", "CountryName" + n).value_or("");
    c.King = ini.ReadString("Server", "CountryKing" + n).value_or("");
    c.Color = plat::StringToColor(ini.ReadString("Server", "CountryColor" + n).value_or("0"));
  }
}
