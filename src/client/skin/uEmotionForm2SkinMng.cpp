#include "uEmotionForm2SkinMng.h"

#include <string>

#include "vg_vclhosts.h"

TEmotionForm2SkinMng::TEmotionForm2SkinMng(TComponent* AOwner) : TSkinMng(AOwner) {}

void TEmotionForm2SkinMng::LoadEmotionSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  // An opaque window: the grids are window controls drawn over the scene,
  // which a see-through (layered) window would not show.
  SetTransparency(false);
  Form.SetLayered(false);
  bg = FindObj("bg", true);
  for (int i = 0; i < kGroupCount; ++i) Tab[i] = FindObj("Tab" + std::to_string(i), true);
  for (int i = 0; i < kGroupCount; ++i) {
    const std::string name = "VT" + std::to_string(i);
    // A grid of another class, or one without its control, is as good as none.
    auto* grid = dynamic_cast<TvgIconView*>(FindObj(name, true));
    if (!grid || !grid->Obj()) throw ESkinError(name + " 未找到");
    VT[i] = grid;
  }
  tab_bg = FindObj("tab_bg", false);
}
