// The game's command line as the chat-room client's games launcher writes
// it, "<server>|0|<user id>|<password>", passed as one argument.
#pragma once

#include <string_view>

#include "types.h"

struct TGameCmdLine {
  Cardinal ServerIP = 0;   // network byte order: the low 32 bits of field 0
  Cardinal UserID = 0;     // field 2
  UnicodeString Password;  // everything after the third '|', verbatim
};

// Splits the argument at '|' only (blanks and quotes are part of the text).
// A field that is not a decimal number reads as 0; missing fields are
// empty. Arg is UTF-8, as the process receives it.
TGameCmdLine ParseGameCmdLine(std::string_view Arg);

// The argument has the launcher's shape: at least four fields, the server
// and the user id decimal numbers (the password may hold anything).
bool IsGameCmdLine(std::string_view Arg);
