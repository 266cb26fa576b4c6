/*
 * Fills a skinned list with the user's winning tickets: the constructor loads the skin and wires
 * its close button, and each answer passed to AddHis replaces the rows.
 */
#include "uCLuckForm.h"

#include <algorithm>
#include <cstdio>

#include "text.h"
#include "vg_listbox.h"

TfrmCLuckForm::TfrmCLuckForm(plat::Form& Owner) : THornSideForm(Owner, u"BettingHis", kWidth, kHeight) {
  _SKinMng = std::make_unique<TBettingHisSkinMng>(nullptr);
  _SKinMng->LoadBettingHisSkin(*this);
  DragBy(*_SKinMng);
  _SKinMng->B_Close->OnClick = [this](TvgObject*) { Close(); };
}

TfrmCLuckForm::~TfrmCLuckForm() = default;

void TfrmCLuckForm::AddHis(const TCLuckHisAns& A) {
  TvgListBox* l = _SKinMng->L_HisList;
  if (!l) return;
  l->Clear();
  // The count comes from the message, so it is held to 0..kListMax before it indexes List; a
  // negative count leaves the list empty.
  const Integer n = std::clamp<Integer>(A.Count, 0, bull::kListMax);
  for (Integer i = 0; i < n; ++i) {
    const TCLuckHis& h = A.List[static_cast<std::size_t>(i)];
    char buf[256];
    std::snprintf(buf, sizeof buf, "第%d期  %d|%d|%d :  %d注赢得%.0f金币, ", h.Index, h.Num[0], h.Num[1], h.Num[2],
                  h.Count, h.Money);
    // The list shows plain text: the note needs no escaping.
    l->Add(plat::FromUtf8(buf) + plat::FromAnsi(h.Note));
  }
  l->Repaint();
}
