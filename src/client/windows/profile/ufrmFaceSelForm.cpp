/*
 * Builds the whole set of face cells once by cloning a single skin cell, and from then on only
 * moves, shows and hides them. The cell index ties the parts together: FaceOfCell turns it into a
 * face number, BuildCells stores that number in the picture's tag, and ShowGroup lays out the run
 * of cells that belongs to one tab. A click reads the tag back and hands it to Choose. The skin
 * must be loaded before BuildCells, and the cells must exist before the first ShowGroup.
 */
#include "ufrmFaceSelForm.h"

#include "text.h"
#include "uDialogPlace.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_scrollbox.h"
#include "vg_v4.h"
#include "window.h"

// Cell 300 lies in the group starting at 296, so its face is 3001 + 4 = 3005.
int TfrmFaceSelForm::FaceOfCell(int Cell) {
  for (const TGroup& g : kGroups)
    if (Cell >= g.FirstCell && Cell < g.FirstCell + g.Count) return g.FirstFace + (Cell - g.FirstCell);
  return -1;
}

TfrmFaceSelForm::TfrmFaceSelForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  FSkin = std::make_unique<TFaceSelFormSkinMng>(nullptr);
  FSkin->LoadFaceSelSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  TFaceSelFormSkinMng& s = *FSkin;
  const std::array<TvgCustomButton*, kGroupCount> tabs{s.B_Std, s.B_Vip, s.B_Art, s.B_Noble};
  for (int g = 0; g < kGroupCount; ++g) tabs[g]->OnClick = [this, g](TvgObject*) { ShowGroup(g); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Close(); };
  // This button is looked up by name and may be absent from the skin, hence the test.
  if (TvgVisualObject* close = s.FindObj("B_Close", false)) close->OnClick = [this](TvgObject*) { Close(); };
  GetWindow().SetTitle(u"选择头像");
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  BuildCells();
  ShowGroup(0);
}

TfrmFaceSelForm::~TfrmFaceSelForm() {
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmFaceSelForm::SetOnSelect(TSelectEvent Handler, void* Owner) {
  FOnSelect = Handler;
  FOnSelectOwner = Owner;
}

void TfrmFaceSelForm::BuildCells() {
  TFaceSelFormSkinMng& s = *FSkin;
  auto bind = [this](TvgImage4* img, int face) {
    img->Setv4ResName(u"Face\\" + plat::U(std::to_string(face)) + u"_2.png");
    img->SetTag(face);
    img->SetHitTest(true);
    img->OnClick = [this](TvgObject* Sender) { Choose(static_cast<int>(Sender->Tag())); };
  };
  // Cell 0 is the template itself; its fill is left out so that only the
  // picture and the effect show.
  if (auto* shape = dynamic_cast<TvgShape*>(s.Facebg0)) shape->Fill()->SetStyle(vgBrushNone);
  FCells[0] = {s.Facebg0, s.FaceImg0, s.FaceEff0};
  bind(s.FaceImg0, FaceOfCell(0));
  for (int i = 1; i < kCellCount; ++i) {
    auto* copy = dynamic_cast<TvgVisualObject*>(s.Facebg0->Clone2(nullptr, "Facebg" + std::to_string(i)));
    if (!copy) throw ESkinError("Facebg0 未找到");
    // A clone's children are found by the template's tag strings, which carry no cell number. The
    // picture is required, while the effect may stay null.
    auto* img = dynamic_cast<TvgImage4*>(copy->FindChildObj_TagString("FaceImg0"));
    if (!img) throw ESkinError("FaceImg0 未找到");
    FCells[i] = {copy, img, copy->FindChildObj_TagString("FaceEff0")};
    bind(img, FaceOfCell(i));
  }
}

void TfrmFaceSelForm::ShowGroup(int Group) {
  if (Group < 0 || Group >= kGroupCount) return;
  TFaceSelFormSkinMng& s = *FSkin;
  const std::array<TvgCustomButton*, kGroupCount> tabs{s.B_Std, s.B_Vip, s.B_Art, s.B_Noble};
  for (int g = 0; g < kGroupCount; ++g) tabs[g]->SetIsPressed(g == Group);
  const TGroup& grp = kGroups[static_cast<std::size_t>(Group)];
  const Single cw = s.Facebg0->Width();
  const Single ch = s.Facebg0->Height();
  TvgVisualObject& list = *s.FaceList_bg;
  list.BeginUpdate();
  list.Position()->SetPoint({5, 5});
  if (s.FaceList_sc) list.SetWidth(s.FaceList_sc->Width() - 25);
  // The row count is rounded up so that a partly filled last row fits: 35 faces give (35 + 7) / 8
  // = 5 rows.
  list.SetHeight(ch * static_cast<Single>((grp.Count + kColumns - 1) / kColumns));
  for (TCell& c : FCells) c.Cell->SetVisible(false);
  for (int k = 0; k < grp.Count; ++k) {
    TvgVisualObject* cell = FCells[static_cast<std::size_t>(grp.FirstCell + k)].Cell;
    // The tenth face (k = 9) goes to column 1 of row 1, counted from zero.
    cell->Position()->SetPoint({cw * static_cast<Single>(k % kColumns), ch * static_cast<Single>(k / kColumns)});
    cell->SetVisible(true);
  }
  list.EndUpdate();
  // Done after the new height is set, so a scroll position from a longer group does not carry
  // over.
  if (s.FaceList_sc) {
    s.FaceList_sc->ScrollTo(0, 0);
    s.FaceList_sc->UpdateRange();
  }
  FGroup = Group;
}

void TfrmFaceSelForm::Choose(int FaceNumber) {
  // The handler returns nothing, so the picker closes even when the face was refused.
  if (FOnSelect) FOnSelect(FOnSelectOwner, this, FaceNumber);
  Close();
}
