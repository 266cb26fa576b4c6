// Font set-up: the family names the programs ask for resolve to the
// WenQuanYi fonts, so text lays out alike on every machine.
#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>

#include "gfx.h"
#include "log.h"

namespace plat {

namespace {
// Pattern rules: the requested family is replaced (strongly) by ours.
constexpr const char* kFontRules = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern"><test name="family"><string>宋体</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Zen Hei</string></edit></match>
  <match target="pattern"><test name="family"><string>新宋体</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Zen Hei Mono</string></edit></match>
  <match target="pattern"><test name="family"><string>SimSun</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Zen Hei</string></edit></match>
  <match target="pattern"><test name="family"><string>NSimSun</string></test>
    <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Zen Hei Mono</string></edit></match>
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

// Written only inside the call_once, so a caller that has come through SetupFonts reads it without
// a lock.
bool g_ok = false;
std::once_flag g_once;

// Loads the system's configuration, adds the rules to it and only then makes it current, so a
// configuration without the rules is never installed here. A failure leaves g_ok false and is not
// tried again, because call_once counts the run as done.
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

Utf8String ResolveFontFamily(std::string_view family) {
  // The outcome is not looked at: if set-up failed, the lookup goes on with fontconfig's own
  // default configuration.
  SetupFonts();
  FcPattern* pat = FcPatternCreate();
  // The view need not end in a zero byte, hence the temporary string; fontconfig copies it into
  // the pattern.
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  // Null means the current configuration. This step applies the rules, so it must come before the
  // match: SimSun becomes WenQuanYi Zen Hei here, and FcFontMatch then picks the nearest installed
  // font.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  Utf8String name;
  FcChar8* s = nullptr;
  // s points into match, so the name is copied before match is destroyed. Without a match the name
  // stays empty.
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch) name = reinterpret_cast<char*>(s);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return name;
}

}  // namespace plat
