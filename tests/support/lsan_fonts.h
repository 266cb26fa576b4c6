// Font libraries keep their configuration and caches for the life of the
// process (fontconfig's current configuration, pango's shared font map), and
// so does the sound library's audio driver once the codec's players opened
// it; the leak checker is told so. Include in exactly one source of a test.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libSDL2-2.0.so\n";
}
