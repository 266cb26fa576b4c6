// A scene in design mode for the hosts' tests: a recording scene with a
// buffered canvas and a top object filling it; objects added to the top
// paint with PaintAll and are read back with Px (premultiplied ARGB).
#pragma once

#include <memory>

#include "vg_canvas.h"
#include "vg_fake_scene.h"
#include "vg_visual.h"

class TDesignScene {
 public:
  TDesignScene(int AWidth, int AHeight) : FWidth(AWidth), FCanvas(vgCreateBufferedCanvas(AWidth, AHeight)) {
    FScene.design = true;
    FScene.canvas = FCanvas.get();
    FTop.SetBounds(0, 0, Single(AWidth), Single(AHeight));
    FTop.BindScene(&FScene);
    FScene.root = &FTop;
  }
  ~TDesignScene() { FScene.canvas = nullptr; }

  // Adds an object (owned by the top) at the given place.
  template <class T>
  T* Add(const char* AName, Single x, Single y, Single w, Single h) {
    auto* o = new T(nullptr);
    FTop.AddObject(o);
    o->SetBounds(x, y, w, h);
    o->SetName(AName);
    return o;
  }
  TvgVisualObject& Top() { return FTop; }
  bool PaintAll() {
    if (!FCanvas->BeginScene()) return false;
    FCanvas->Clear(0);
    FScene.updates = {{0, 0, Single(FWidth), Single(FCanvas->Height())}};
    FTop.PaintChildren();
    FCanvas->EndScene();
    return true;
  }
  TvgColor Px(int x, int y) const { return FCanvas->BufferBits()[y * FWidth + x]; }
  // Pixels of the top row between x0 and x1 in the design frame's colour.
  int FrameRun(int x0, int x1) const {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += Px(x, 0) == vgDesignFrameColor;
    return n;
  }

 private:
  int FWidth;
  TRecordingScene FScene;
  std::unique_ptr<TvgCanvas> FCanvas;
  TvgVisualObject FTop{nullptr};
};
