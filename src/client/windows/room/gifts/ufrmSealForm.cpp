/*
 * Keeps one fixed set of cells, cloned once from the skin's template, and shows a group by hiding
 * them all and laying out those whose table record belongs to it. A cell's tag carries the seal id
 * from ShowGroup to the click and hover handlers, which pass it to Stamp and ShowHint. OpenFor
 * sets the target that Stamp later reads. The net client and the hint card are asked for through
 * functions at each use, so the picker keeps no pointer to either.
 */
#include "ufrmSealForm.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDialogPlace.h"
#include "uDm.h"
#include "uRoom3NetMng.h"
#include "uRoomGuard.h"
#include "uRoomOpeners.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmGiftHintForm.h"
#include "ufrmRoomForm.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_scrollbox.h"
#include "vg_v4.h"
#include "window.h"

namespace {

UnicodeString Dec(long long v) { return plat::U(std::to_string(v)); }

template <class F>
void Safely(const char* Name, F&& Work) {
  roomguard::Run("seal picker", Name, std::forward<F>(Work));
}

}  // namespace

TfrmSealForm::TfrmSealForm(plat::Form* Owner) : TRoomPartLog("TfrmSealForm") {
  SetOwnerForm(Owner);
  // With any other owner the tables and both functions stay empty: ShowGroup and Stamp return
  // early and the hint calls do nothing.
  if (auto* room = dynamic_cast<TfrmRoomForm*>(Owner)) {
    FTables = &room->Tables();
    FNet = [room] { return &room->RoomNet(); };
    FHint = [room] { return room->GiftHintForm(); };
  }
  Init();
}

TfrmSealForm::TfrmSealForm(plat::Form* Owner, const TRoomTables& Tables, std::function<TRoom3NetMng*()> Net,
                           std::function<TfrmGiftHintForm*()> Hint)
    : TRoomPartLog("TfrmSealForm"), FTables(&Tables), FNet(std::move(Net)), FHint(std::move(Hint)) {
  SetOwnerForm(Owner);
  Init();
}

void TfrmSealForm::Init() {
  FSkin = std::make_unique<TSealFormSkinMng>(nullptr);
  FSkin->LoadSealSkin(*this);
  TSealFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"印章");
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  for (TvgVisualObject* tab : s.Tab)
    tab->OnClick = [this](TvgObject* t) { Safely("Tab", [&] { ShowGroup(static_cast<int>(t->Tag())); }); };
  // Must come before ShowGroup(0), which only places cells that already exist.
  BuildCells();
  // Without the configuration the tabs keep the captions of the skin.
  if (Common && Common->ConfigMng)
    for (std::size_t g = 0; g < s.Tab.size(); ++g)
      if (auto* b = dynamic_cast<TvgTextControlBase*>(s.Tab[g])) b->SetText(Common->ConfigMng->SealGroupName[g]);
  ShowGroup(0);
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  // The chat bar's seal button and the room menus' seal items.
  TRoomOpenerTable::Instance().Register(RoomOpeners::kSealForm, [this](const TRoomOpenArgs& a) {
    OpenFor(static_cast<Cardinal>(a.UserID));
    return true;
  });
  DmWindows().ShowSeal = [this](Cardinal UserID) { OpenFor(UserID); };
}

TfrmSealForm::~TfrmSealForm() {
  // Both hooks capture this, so they are taken back before anything is destroyed; a later call
  // would reach a dead picker.
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kSealForm);
  DmWindows().ShowSeal = nullptr;
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmSealForm::OpenFor(Cardinal UserID) {
  Note("OpenFor " + std::to_string(UserID));
  TargetUserID = UserID;
  Show(plat::Activation::Activate);
}

// Null for an index outside 0 to kCellCount - 1, and also for a cell that was never built.
TvgVisualObject* TfrmSealForm::Cell(int Index) const {
  if (Index < 0 || Index >= kCellCount) return nullptr;
  return FCells[static_cast<std::size_t>(Index)].Bg;
}

void TfrmSealForm::BuildCells() {
  TSealFormSkinMng& s = *FSkin;
  if (!s.Sealbg0) {
    plat::LogLine("seal picker: the skin has no Sealbg0, no seal cells");
    return;
  }
  // Done on the template before the cloning, so that the copies are made from the shape without
  // its fill.
  if (auto* shape = dynamic_cast<TvgShape*>(s.Sealbg0)) shape->Fill()->SetStyle(vgBrushNone);
  for (int i = 0; i < kCellCount; ++i) {
    auto* cell = dynamic_cast<TvgVisualObject*>(s.Sealbg0->Clone2(nullptr, "Sealbg" + std::to_string(i)));
    // A failed clone ends the loop; the remaining entries keep a null Bg, which ShowGroup skips.
    if (!cell) break;
    TCell& c = FCells[static_cast<std::size_t>(i)];
    c.Bg = cell;
    c.Pic = dynamic_cast<TvgImage4*>(cell->FindChildObj_TagString("Seal"));
    c.Glow = cell->FindChildObj_TagString("GlowEffect0");
    if (c.Pic) {
      // Cell i belongs to slot i of the seal table for good, so its picture is set just once: cell
      // 0 shows seal\1_2.png.
      c.Pic->Setv4ResName(u"seal\\" + Dec(i + 1) + u"_2.png");
      // The picture lies on the cell and would otherwise take the mouse events meant for the
      // cell's handlers.
      c.Pic->SetHitTest(false);
    }
    cell->SetHitTest(true);
    cell->OnClick = [this](TvgObject* o) { Safely("Stamp", [&] { Stamp(static_cast<Integer>(o->Tag())); }); };
    cell->OnMouseEnter = [this](TvgObject* o) { Safely("ShowHint", [&] { ShowHint(o); }); };
    cell->OnMouseLeave = [this](TvgObject*) { HideHint(); };
    cell->SetVisible(false);
  }
  // The template only lends its look.
  s.Sealbg0->SetVisible(false);
}

void TfrmSealForm::ShowGroup(int Group) {
  if (!FTables) return;
  FGroup = Group;
  TSealFormSkinMng& s = *FSkin;
  for (TCell& c : FCells)
    if (c.Bg) c.Bg->SetVisible(false);
  if (s.Img_Seal) s.Img_Seal->SetVisible(false);
  for (std::size_t g = 0; g < s.Tab.size(); ++g)
    if (auto* b = dynamic_cast<TvgCustomButton*>(s.Tab[g])) b->SetIsPressed(static_cast<int>(g) == Group);
  if (!s.Sealbg0) return;
  const auto& table = FTables->Seals.Table();
  // Bounded by the table's count and by its real slots; the loop also stops at the last cell, so
  // records past kCellCount are not shown.
  const std::size_t records = std::min<std::size_t>(table.Count(), table.Slots().size());
  const Single cw = s.Sealbg0->Width(), ch = s.Sealbg0->Height();
  int k = 0;
  // The panel grows with each placed cell to that cell's bottom edge; an empty group leaves it at
  // 0.
  if (s.Sealbg) s.Sealbg->SetHeight(0);
  for (std::size_t i = 0; i < records && i < FCells.size(); ++i) {
    const TSealInfo& r = table.Slots()[i];
    // Id 0 marks no seal, and its cell stays hidden.
    if (r.GroupIndex != Group || r.Id == 0) continue;
    TvgVisualObject* cell = FCells[i].Bg;
    if (!cell) continue;
    // i picks the cell, k counts only the shown ones, so skipped records leave no gap. With 6
    // columns, k = 7 lands in column 1 of row 1.
    const Single left = static_cast<Single>(std::nearbyint((k % kColumns) * cw));
    const Single top = static_cast<Single>(std::nearbyint((k / kColumns) * ch));
    cell->Position()->SetPoint({left, top});
    cell->SetVisible(true);
    cell->SetTag(r.Id);
    if (s.Sealbg) s.Sealbg->SetHeight(top + cell->Height());
    ++k;
  }
  // Comes after the layout, because the scroll range depends on the panel's new height.
  if (auto* sc = dynamic_cast<TvgScrollBox*>(s.ScrollBox0)) {
    sc->ScrollTo(0, 0);
    sc->UpdateRange();
  }
}

void TfrmSealForm::Stamp(Integer SealID) {
  Note("Stamp " + std::to_string(SealID));
  if (!FTables) return;
  const TRoomUserInfo me = TRoomUserInfo::Read(FTables->Session.MyUser);
  TRoomUserInfo target;
  // A stamp on oneself, or on a user no longer in the table, sends nothing and leaves the picker
  // open.
  if (TargetUserID == me.UserID || !FTables->Users.GetUser(TargetUserID, target)) return;
  if (TRoom3NetMng* net = FNet ? FNet() : nullptr) net->SendSeal(TargetUserID, static_cast<Cardinal>(SealID));
  HideHint();
  Close();
}

void TfrmSealForm::ShowHint(TvgObject* Cell) {
  TfrmGiftHintForm* hint = FHint ? FHint() : nullptr;
  if (!hint || !Cell) return;
  // A cell without a positive id has nothing to describe, so a card left from another cell is
  // hidden.
  if (Cell->Tag() <= 0) {
    hint->Hide();
    return;
  }
  hint->ShowItem(static_cast<Integer>(Cell->Tag()));
  hint->ShowBesidePointer();
}

void TfrmSealForm::HideHint() {
  if (TfrmGiftHintForm* hint = FHint ? FHint() : nullptr) hint->Hide();
}
