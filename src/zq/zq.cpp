// The gift-effect player: plays the flower effect the chat-room client asks
// for in its one argument, then ends.
#include <vector>

#include "text.h"
#include "uQuillet_Intf.h"
#include "uzqMain.h"

int main(int argc, char** argv) {
  std::vector<UnicodeString> args;
  for (int i = 1; i < argc; ++i) args.push_back(plat::FromUtf8(argv[i]));
  return zqRun(args, v4Func.AppPath);
}
