// The gift-effect player's start-up: the one scrambled argument the client
// passes, unscrambled and split into its seven fields, the flower effect of
// the gift count's folder played, and the loop run until the effect is
// done or 40 seconds have passed.
//
// The argument: "zq|gift id|count|sender|receiver|unit|gift name" in code
// page 936, scrambled with the shared gift-effect key into upper-case hex.
// Every refusal logs one line with its cause and shows no window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "types.h"
#include "uG2Flower.h"
#include "uQuillet_Intf.h"

// Exit statuses of the player.
enum TzqExit : int {
  zqPlayed = 0,           // the effect ran (to its end, or to the time limit)
  zqBadArgument = 2,      // no argument, or one the player does not accept
  zqBadEffect = 3,        // the effect's description cannot be used
};

// The unscrambler writes into a buffer of 1,025 bytes, terminator included:
// at most 1,024 bytes of text, 2,048 hex digits. A longer argument would be
// cut short, so it is refused whole.
constexpr std::size_t kzqResultBuffer = 1025;
constexpr std::size_t kzqMaxArgument = 2 * (kzqResultBuffer - 1);
// The player never runs longer than this, whatever the effect does.
constexpr std::uint64_t kzqMaxRunMs = 40000;

// Unscrambles S with Key through the class library's function object; the
// text up to its first zero byte.
AnsiString StringDecrypt(Tv4Func& Func, const AnsiString& S, Word Key);

// The gift the client's argument names.
struct TzqGift {
  Integer GiftID = 1;      // 1 when the field is no number
  UnicodeString Count;     // decimal digits: the effect's folder
  UnicodeString Sender, Receiver, GiftUnit, GiftName;
};

// Reads the client's arguments: false, with the cause (UTF-8) for the log,
// when they are refused.
bool zqReadArgument(const std::vector<UnicodeString>& Args, TzqGift& Gift, std::string& Why);

// What a test or tool may watch or replace in a run.
struct TzqHooks {
  TG2Flower::TRandom Random;                   // the effect's Random(n)
  std::function<void(TG2Flower&)> Playing;     // the effect has started
  std::function<void(TG2Flower&)> Ended;       // the loop ended; about to free
};

// The program's main block: Args are the command-line arguments after the
// program name, AppPath the program's folder with a trailing separator.
// Returns the exit status.
int zqRun(const std::vector<UnicodeString>& Args, const UnicodeString& AppPath, const TzqHooks& Hooks = {});
