// The base of effects: scene objects placed under a visual object to change
// how it is drawn (shadow, glow, blur ...). An effect has a switch, a
// trigger condition that flips the switch, and the operations every effect
// supplies; it tells its parent when to redraw.
#pragma once

#include "vg_bitmap.h"
#include "vg_object.h"

class TvgCanvas;

// What an effect needs of the visual object it is placed under.
class IvgEffectHost {
 public:
  // Re-examines whether any enabled effect child exists.
  virtual void RecalcHasEffect() = 0;
  virtual void UpdateEffects() = 0;
  virtual void RecalcUpdateRect() = 0;
  virtual void Repaint() = 0;

 protected:
  ~IvgEffectHost() = default;
};

class TvgEffect : public TvgObject, public IvgEffectNode {
  VG_CLASS(TvgEffect)
 public:
  explicit TvgEffect(TComponent* AOwner);

  virtual TvgRect GetRect(const TvgRect& ARect) { return ARect; }
  virtual TvgPoint GetOffset() { return {0, 0}; }
  virtual void ProcessEffect(TvgCanvas* Canvas, TvgBitmap* Visual, Single Data) {
    (void)Canvas;
    (void)Visual;
    (void)Data;
  }
  void ApplyTrigger(TvgObject* AInstance, const AnsiString& ATrigger) override;
  IvgEffectNode* AsEffect() override { return this; }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  const AnsiString& Trigger() const { return FTrigger; }
  void SetTrigger(const AnsiString& v) { FTrigger = v; }
  bool GetDisablePaint() const { return DisablePaint; }
  void UpdateParentEffects();

  bool DisablePaint = false;
  bool AfterPaint = false;

 private:
  bool FEnabled = true;
  AnsiString FTrigger;
};
