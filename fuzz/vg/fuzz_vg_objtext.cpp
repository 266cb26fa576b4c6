// Object text (`.UI` scene files): reading must never crash, what it reads
// must write back to text that reads to the same tree, and loading into a
// live object must cope with any tree.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vg_object.h"
#include "vg_objtext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    RegisterSceneClasses("core", {&TvgObject::StaticClass()});
    return true;
  }();
  (void)registered;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TvgTextLimits lim;
  lim.MaxInput = 1 << 20;
  TvgTextObject tree;
  if (!vgReadObjectText(text, tree, lim).Ok()) return 0;
  const AnsiString out = vgWriteObjectText(tree);
  TvgTextObject again;
  if (!vgReadObjectText(out, again).Ok() || !(again == tree)) std::abort();
  TvgObject root(nullptr);
  (void)root.LoadFromText(text);
  (void)root.SaveToText();
  return 0;
}
