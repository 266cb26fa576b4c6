// Object text with rectangles and texts: whatever values a damaged skin
// carries, reading it into a live tree and painting the tree must not
// crash or touch memory outside the canvas.
#include <cstdint>
#include <memory>
#include <string_view>

#include "../../tests/support/lsan_fonts.h"
#include "vg_canvas.h"
#include "vg_fake_scene.h"
#include "vg_objects.h"
#include "vg_visual.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  vgRegisterShapes();
  static std::unique_ptr<TvgCanvas> canvas = vgCreateBufferedCanvas(64, 48);
  TRecordingScene scene;
  scene.canvas = canvas.get();
  TvgVisualObject root(nullptr);
  root.BindScene(&scene);
  scene.root = &root;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!root.LoadFromText(text).Ok()) return 0;
  if (canvas->BeginScene()) {
    canvas->Clear(0);
    scene.updates = {{0, 0, 64, 48}};
    root.PaintChildren();
    canvas->EndScene();
  }
  (void)root.SaveToText();
  return 0;
}
