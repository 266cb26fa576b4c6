// Font set-up: the family names the programs ask for resolve to the
// WenQuanYi fonts, so text lays out alike on every machine.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>
#include <string>

#include "bitmap32.h"
#include "gfx.h"
#include "log.h"

namespace plat {

namespace {
// Pattern rules: the requested family is replaced (strongly) by ours. All
// resolve to one family (its monospaced face for the fixed-pitch ones): a
// window mixes these names, and every further font it lays text in costs
// its own glyph tables, caches and mapped pages.
constexpr const char* kFontRules = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern"><test name="family"><string>宋体</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Micro Hei</string></edit></match>
  <match target="pattern"><test name="family"><string>新宋体</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Micro Hei Mono</string></edit></match>
  <match target="pattern"><test name="family"><string>SimSun</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Micro Hei</string></edit></match>
  <match target="pattern"><test name="family"><string>NSimSun</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Micro Hei Mono</string></edit></match>
  <match target="pattern"><test name="family"><string>黑体</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Micro Hei</string></edit></match>
  <match target="pattern"><test name="family"><string>SimHei</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Micro Hei</string></edit></match>
  <match target="pattern"><test name="family" ignore-blanks="true"><string>Tahoma</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Micro Hei</string></edit></match>
  <match target="pattern">
    <edit name="family" mode="append" binding="weak"><string>WenQuanYi Micro Hei</string></edit></match>
</fontconfig>
)";

bool g_ok = false;
std::once_flag g_once;

void Setup() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    LogLine("fonts: fontconfig could not be initialised");
    return;
  }
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontRules), FcTrue)) {
    LogLine("fonts: the family rules were refused");
    FcConfigDestroy(config);
    return;
  }
  if (!FcConfigSetCurrent(config)) {
    FcConfigDestroy(config);
    return;
  }
  FcConfigDestroy(config);  // the current configuration keeps its own reference
  g_ok = true;
}
}  // namespace

bool SetupFonts() {
  std::call_once(g_once, Setup);
  return g_ok;
}

bool AddFontData(std::span<const Byte> data) {
  if (data.size() < 12 || data.size() > (std::size_t{64} << 20)) return false;
  static const char* const kMagic[] = {"\x00\x01\x00\x00", "OTTO", "ttcf", "true"};
  bool known = false;
  for (const char* m : kMagic) known = known || std::memcmp(data.data(), m, 4) == 0;
  if (!known || !SetupFonts()) return false;
  // fontconfig reads fonts from files: each goes to a private folder of
  // this process.
  // The folder is removed when the process ends.
  static std::mutex lock;
  static std::string dir;
  static int count = 0;
  std::lock_guard<std::mutex> guard(lock);
  if (dir.empty()) {
    char templ[] = "/tmp/dunso-fonts-XXXXXX";
    if (!mkdtemp(templ)) return false;
    dir = templ;
    std::atexit([] {
      for (int i = 0; i < count; ++i) ::unlink((dir + "/font" + std::to_string(i) + ".ttf").c_str());
      ::rmdir(dir.c_str());
    });
  }
  const std::string path = dir + "/font" + std::to_string(count++) + ".ttf";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done != data.size() || !FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
    ::unlink(path.c_str());
    return false;
  }
  // a text in a family that was missing is laid out in this font now
  ForgetKeptText();
  return true;
}

Utf8String ResolveFontFamily(std::string_view family) {
  SetupFonts();
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  Utf8String name;
  FcChar8* s = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch) name = reinterpret_cast<char*>(s);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return name;
}

}  // namespace plat
