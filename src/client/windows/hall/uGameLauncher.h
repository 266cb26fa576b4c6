// The games launcher's pieces that the hall and the room's application
// buttons share: the table of game codes and executables, the game command
// lines, finding and starting a game in the program folder, the state of one
// archive download, and the checked installation of a downloaded archive.
//
// A game "X.exe" of the table is the file "X" of the program folder (any
// letter case); only a regular executable file there starts, never through
// a shell: its command line is the one argument it gets. GUI thread only,
// except TGameDownloadState's handlers (see there).
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "types.h"
#include "uBrindle_Intf.h"

class TCommon;

namespace gamelaunch {

// The hall game's code: it gets the password's digest, and its own folder.
constexpr Integer kHallGameCode = 9002;

// The code between "&type=" and "&Params" as a number; 0 when a marker is
// missing or the text there is no number.
Integer CodeOfLink(std::u16string_view Link);
// The executable of a code as the table names it ("Hornfray.exe"); empty
// for a code not in the table.
UnicodeString ExecutableOf(Integer Code);
// The file a table name stands for, relative to the program folder: the
// ".exe" dropped, '\' separating folders ("Brumsey\Game.exe" → "Brumsey/Game").
Utf8String FileOfExecutable(std::u16string_view Exe);
// The path of that file in the program folder AppPath (letter case as on
// disk) when it is a regular executable file there (no link); else nothing.
std::optional<Utf8String> FindGame(const std::string& AppPath, std::u16string_view Exe);

// "%u|0|%d|%s": the line's address as the 32-bit word in network order,
// the user id, the password as typed.
Utf8String OrdinaryCommandLine(const TCommon& C);
// "0|0|%d|" + the password's MD5 digest.
Utf8String HallGameCommandLine(const TCommon& C);

// Starts the game file Path with CommandLine as its only argument in the
// folder WorkDir; not waited for. False (logged) when it could not start.
bool StartGame(const Utf8String& Path, const Utf8String& CommandLine, const Utf8String& WorkDir);

// What the download thread hands the hall: the counts and the flags, each
// an atomic, because the downloader's handlers run on its threads while
// the hall's timer reads them.
struct TGameDownloadState {
  std::atomic<Integer> Total{0};
  std::atomic<Integer> Received{0};
  std::atomic<bool> Done{false};
  std::atomic<bool> Failed{false};
  TIntf<IV2HttpDownload> Downloader;

  // Sets the three handlers on Downloader (Self = this).
  void Bind();
  // Stops a running download and clears its handlers before the downloader
  // is let go (a setter waits for a handler call still running).
  void Release();
};

// How an installation ended.
enum class TInstallResult {
  Installed,
  Declined,    // the user said No to an unchecked archive
  DigestMismatch,
  Refused,     // an entry would leave the folder, is a link or a device
  Failed,      // unreadable archive, extraction failed
};

// Installs the archive Zip into the program folder AppPath for game Code.
// Expected: the digest the settings name (lower-case hexadecimal), empty
// when they name none: then an archive already accepted for the code
// installs unasked, any other is put to the user first (naming the game
// and Host) and remembered on Yes in C's account settings. Nothing is
// written before every entry has been checked.
TInstallResult InstallArchive(TCommon& C, Integer Code, const std::string& Zip, const std::string& AppPath,
                              const Utf8String& Expected, const Utf8String& Host);

// The SHA-256 of a file as 64 lower-case hexadecimal digits, read in
// pieces; empty when it cannot be read.
Utf8String FileSha256(const std::string& Path);

}  // namespace gamelaunch
