// Chat lines as the chat view takes them: "{APPDIR}" references must never
// name anything outside the program folder, and the URL checks and the
// element lookup of the headless document must cope with any text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vg_webfunc.h"
#include "webview.h"
#include "webview_headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::string folder = "/nonexistent-app/";
  static const std::string folderUrl = plat::FileUrlOfFolder(folder);
  const std::string out = ExpandAppDirRefs(text, folder);
  // Every file URL the expansion made stays inside the folder.
  for (std::size_t p = out.find("file://"); p != std::string::npos; p = out.find("file://", p + 1)) {
    if (text.find("file://") != std::string_view::npos) break;  // the line's own URLs are not ours
    std::size_t e = out.find_first_of("\"' <>()\t\r\n", p);
    if (e == std::string::npos) e = out.size();
    if (!plat::FileUrlInsideFolder(out.substr(p, e - p), folderUrl)) std::abort();
  }
  (void)plat::NavigationUri(text);
  std::size_t b = 0, e = 0;
  if (plat::FindElementContent(text, "id", "x", b, e) && (b > e || e > text.size())) std::abort();
  return 0;
}
