// Object text with the standard controls (buttons, boxes, memos, lists,
// tracks, scroll boxes, effects, lines): whatever values a damaged skin
// carries, reading it into a live tree, styling and painting it and writing
// it back must not crash or touch memory outside the canvas.
#include <cstdint>
#include <memory>
#include <string_view>

#include "../../tests/support/lsan_fonts.h"
#include "vg_canvas.h"
#include "vg_control.h"
#include "vg_fake_scene.h"
#include "vg_sceneclasses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  vgRegisterSceneClasses();
  static std::unique_ptr<TvgCanvas> canvas = vgCreateBufferedCanvas(96, 64);
  TRecordingScene scene;
  scene.canvas = canvas.get();
  TvgBackground root(nullptr);
  root.BindScene(&scene);
  scene.root = &root;
  root.SetBounds(0, 0, 96, 64);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!root.LoadFromText(text).Ok()) return 0;
  if (canvas->BeginScene()) {
    canvas->Clear(0);
    scene.updates = {{0, 0, 96, 64}};
    root.PaintChildren();
    canvas->EndScene();
  }
  (void)root.SaveToText();
  return 0;
}
