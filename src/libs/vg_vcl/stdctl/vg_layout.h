// An empty container of the scene: it draws nothing and takes no clicks,
// and only holds and places its children (the card hands of the game
// table lie in layouts).
#pragma once

#include "vg_visual.h"

class TvgLayout : public TvgVisualObject {
  VG_CLASS(TvgLayout)
 public:
  explicit TvgLayout(TComponent* AOwner);
};
