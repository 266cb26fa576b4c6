// The table's shared game state: folders, the sound switch, the betting
// areas' names and colours from pelu\Global.ini, the user's own stakes of
// the round, the user block of the login answer, the draw flags, the area
// block and cell table of the game information, the lamp's track and the
// winners store. One instance, made by the table and reached through
// KeshCommon() while it lives. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"
#include "ukesh_Proto.h"

struct TCountryMsg {
  std::int32_t Reserved = 0;
  AnsiString Name;
  AnsiString King;
  std::int32_t Color = 0;
};

struct TLampPoint {
  int X = 0, Y = 0;
};

struct TWinnerEntry {
  AnsiString Name;
  double Amount = 0;
};

class TKeshCommon {
 public:
  static constexpr int kCountries = 8;
  static constexpr int kBets = 8;

  TKeshCommon();
  ~TKeshCommon();
  TKeshCommon(const TKeshCommon&) = delete;
  TKeshCommon& operator=(const TKeshCommon&) = delete;

  Utf8String AppPath;
  Utf8String SkinPath;
  bool SoundOn = true;
  std::array<TCountryMsg, kCountries> Countries{};
  // The user's stakes of this round, by brand x 2 + row.
  std::array<double, kBets> MyBets{};
  kesh::TKeshUser User;
  double PrevCoins = 0;
  bool DrawPending = false;
  bool Drawing = false;
  std::array<Byte, kesh::kAreaBlock> AreaBlock{};
  std::array<kesh::TKeshCell, kesh::kTrackCells> CellTable{};
  std::array<TLampPoint, kesh::kTrackCells> LampPath{};
  std::array<TWinnerEntry, kesh::kMaxWinners> Winners{};
  // Global.ini's GameServerHost as written and its address (network order).
  AnsiString ServerHost;
  Cardinal ServerIP = 0;

  // Reads AppPath + "pelu\Global.ini": the server host and the eight
  // areas' names, King texts and colours.
  void LoadGlobalIni();
  void ClearMyBets();
};

// The instance while the table lives (nullptr otherwise).
TKeshCommon* KeshCommon();
