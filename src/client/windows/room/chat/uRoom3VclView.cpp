#include "uRoom3VclView.h"

TRoom3VclView::TRoom3VclView(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclView", Owner, Room, Skin, Tables) {}

void TRoom3VclView::ClearViews() { Note("ClearViews"); }

void TRoom3VclView::InitView() { Note("InitView"); }

void TRoom3VclView::LoadBackImage() { Note("LoadBackImage"); }
