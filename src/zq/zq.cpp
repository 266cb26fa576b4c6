// The gift-effect player: plays the flower effect the chat-room client asks
// for in its one argument, then ends. Asked for help, or given a command
// line it cannot use, it says how it is called on standard error and ends
// with status 2, showing no window.
#include <cstdio>
#include <string>
#include <vector>

#include "text.h"
#include "uGiftEffectKey.h"
#include "uQuillet_Intf.h"
#include "uzqMain.h"

namespace {

// The argument the chat client would pass for one rose from 小张 to 小李.
std::string ExampleArgument() {
  char dest[kzqResultBuffer * 2] = {};
  if (!v4Func.Func()) return "...";
  const AnsiString text = plat::Utf8ToAnsi("zq|1|1|小张|小李|朵|玫瑰");
  v4Func.Func()->StringEncrypt(text.c_str(), kGiftEffectKey, dest, static_cast<Integer>(sizeof dest));
  return dest;
}

int Usage(const std::string& Why) {
  if (!Why.empty()) std::fprintf(stderr, "%s\n", Why.c_str());
  std::fprintf(stderr,
               "usage: zq ARGUMENT\n"
               "  Plays a gift's flower effect and ends. The chat-room client starts it with one\n"
               "  argument: the text \"zq|<gift id>|<count>|<sender>|<receiver>|<unit>|<gift name>\"\n"
               "  (code page 936) scrambled with the gift-effect key into hexadecimal digits; the\n"
               "  count names the effect's folder skin/DynamicEffects/<count>/.\n"
               "  example (one rose from 小张 to 小李):\n"
               "    zq %s\n",
               ExampleArgument().c_str());
  return zqBadArgument;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<UnicodeString> args;
  for (int i = 1; i < argc; ++i) args.push_back(plat::FromUtf8(argv[i]));
  if (args.empty()) return Usage("zq: no argument; nothing to play");
  if (args.front() == u"--help" || args.front() == u"-h") return Usage({});
  if (args.size() > 1) return Usage("zq: " + std::to_string(args.size()) + " arguments; the client passes one");
  TzqGift gift;
  std::string why;
  if (!zqReadArgument(args, gift, why)) return Usage(why);
  return zqRun(args, v4Func.AppPath);
}
