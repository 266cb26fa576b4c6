#include "vg_action.h"

#include <algorithm>

VG_DEFINE_ENUM(THelpType, "htKeyword", "htContext")

VG_CLASS_BEGIN(TBasicAction, TComponent)
VG_CLASS_END

VG_CLASS_BEGIN(TCustomAction, TBasicAction)
  P::Prop("Caption", &Self::Caption, &Self::SetCaption),
  P::Prop("Enabled", &Self::Enabled, &Self::SetEnabled).Default(true),
  P::Prop("Hint", &Self::Hint, &Self::SetHint),
  P::Prop("Visible", &Self::Visible, &Self::SetVisible).Default(true),
  P::Prop("HelpType", &Self::HelpType, &Self::SetHelpType).Default(htContext),
  P::Prop("HelpKeyword", &Self::HelpKeyword, &Self::SetHelpKeyword),
  P::Prop("HelpContext", &Self::HelpContext, &Self::SetHelpContext).Default(0),
VG_CLASS_END

namespace {
// What a linked client's click handler holds: the action's handler, shared.
struct TExecuteForwarder {
  std::shared_ptr<const TvgNotifyEvent> Fn;
  void operator()(TvgObject* Sender) const {
    if (Fn && *Fn) (*Fn)(Sender);
  }
};
}  // namespace

// ---- Basic action ----------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() {
  MarkDestroying();
  // Each link forgets the action; the clients keep their own values.
  while (!FClients.empty()) {
    TActionLink* l = FClients.back();
    FClients.pop_back();
    l->FAction = nullptr;
  }
}

bool TBasicAction::Execute() {
  if (!HasOnExecute()) return false;
  (*FOnExecute)(nullptr);
  return true;
}

void TBasicAction::SetOnExecute(TvgNotifyEvent handler) {
  FOnExecute = std::make_shared<const TvgNotifyEvent>(std::move(handler));
  Change();
}

TvgNotifyEvent TBasicAction::ExecuteHandler() const {
  if (!HasOnExecute()) return {};
  return TExecuteForwarder{FOnExecute};
}

bool TBasicAction::IsExecuteHandler(const TvgNotifyEvent& handler) const {
  if (!HasOnExecute()) return !handler;
  const auto* f = handler.target<TExecuteForwarder>();
  return f && f->Fn == FOnExecute;
}

void TBasicAction::Change() {
  // A handler may drop its link; walk a copy and skip links that left.
  const std::vector<TActionLink*> links = FClients;
  for (TActionLink* l : links)
    if (std::find(FClients.begin(), FClients.end(), l) != FClients.end() && l->OnChange) l->OnChange(l);
}

// ---- Custom action ---------------------------------------------------------------------

void TCustomAction::SetCaption(const UnicodeString& v) {
  if (v == FCaption) return;
  for (TActionLink* l : FClients)
    if (l->IsCaptionLinked()) l->SetCaption(v);
  FCaption = v;
  Change();
}

void TCustomAction::SetEnabled(bool v) {
  if (v == FEnabled) return;
  for (TActionLink* l : FClients)
    if (l->IsEnabledLinked()) l->SetEnabled(v);
  FEnabled = v;
  Change();
}

void TCustomAction::SetHint(const UnicodeString& v) {
  if (v == FHint) return;
  for (TActionLink* l : FClients)
    if (l->IsHintLinked()) l->SetHint(v);
  FHint = v;
  Change();
}

void TCustomAction::SetVisible(bool v) {
  if (v == FVisible) return;
  for (TActionLink* l : FClients)
    if (l->IsVisibleLinked()) l->SetVisible(v);
  FVisible = v;
  Change();
}

void TCustomAction::SetHelpType(THelpType v) {
  if (v == FHelpType) return;
  for (TActionLink* l : FClients)
    if (l->IsHelpLinked()) l->SetHelpType(v);
  FHelpType = v;
  Change();
}

void TCustomAction::SetHelpKeyword(const AnsiString& v) {
  if (v == FHelpKeyword) return;
  for (TActionLink* l : FClients)
    if (l->IsHelpLinked()) l->SetHelpKeyword(v);
  FHelpKeyword = v;
  Change();
}

void TCustomAction::SetHelpContext(Integer v) {
  if (v == FHelpContext) return;
  for (TActionLink* l : FClients)
    if (l->IsHelpLinked()) l->SetHelpContext(v);
  FHelpContext = v;
  Change();
}

bool TCustomAction::DoHint(UnicodeString& HintStr) {
  bool canShow = true;
  if (OnHint) OnHint(HintStr, canShow);
  return canShow;
}

// ---- Link --------------------------------------------------------------------------------

TActionLink::~TActionLink() { SetAction(nullptr); }

void TActionLink::SetAction(TBasicAction* Value) {
  if (Value == FAction) return;
  if (FAction) {
    auto& c = FAction->FClients;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  FAction = Value;
  if (FAction) FAction->FClients.push_back(this);
}

bool TActionLink::DoShowHint(UnicodeString&) { return true; }
