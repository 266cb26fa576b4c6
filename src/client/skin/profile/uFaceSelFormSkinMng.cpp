/*
 * Loads the skin onto the form and binds the objects of the face picker. The tabs and the template
 * picture must also have the right class, so a wrong one stops the load with ESkinError instead of
 * leaving a null field.
 */
#include "uFaceSelFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_scrollbox.h"
#include "vg_v4.h"

void TFaceSelFormSkinMng::LoadFaceSelSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  auto tab = [this](const char* n) {
    auto* b = dynamic_cast<TvgCustomButton*>(FindObj(n, true));
    if (!b) throw ESkinError(std::string(n) + " 未找到");
    return b;
  };
  bg = FindObj("bg", true);
  PngPanel1 = FindObj("PngPanel1", false);
  B_Noble = tab("B_Noble");
  B_Art = tab("B_Art");
  B_Vip = tab("B_Vip");
  B_Std = tab("B_Std");
  Rectangle0 = FindObj("Rectangle0", false);
  B_Cancel = FindObj("B_Cancel", true);
  (void)FindObj("Text0", false);
  (void)FindObj("B_Close", false);
  // The grid: without its container and template cell the picker has
  // nothing to show, so they are required here.
  FaceList_sc = dynamic_cast<TvgScrollBox*>(FindObj("FaceList_sc", false));
  FaceList_bg = FindObj("FaceList_bg", true);
  Facebg0 = FindObj("Facebg0", true);
  FaceImg0 = dynamic_cast<TvgImage4*>(FindObj("FaceImg0", true));
  if (!FaceImg0) throw ESkinError("FaceImg0 未找到");
  // Searched by tag string inside the template cell, so Facebg0 has to be bound before this line.
  FaceEff0 = Facebg0->FindChildObj_TagString("FaceEff0");
}
