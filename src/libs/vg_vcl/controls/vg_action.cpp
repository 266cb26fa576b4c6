/*
 * Keeps a command's state and its linked clients in step. Links register themselves in the
 * action's client list. A setter of the custom action first offers the new value to each link that
 * still follows the old one, then stores it and fires the links' change callbacks. The click
 * handler travels as a forwarder around a shared pointer, so a client's handler can later be
 * recognised as the action's own. Either side may go first: a dying link leaves the list, and a
 * dying action clears the pointer in each link.
 */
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
    // The shared pointer keeps the handler alive for a client that still holds this forwarder
    // after the action has gone or has taken another handler.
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
    // Cleared directly, so that the link's own destructor later finds no action and does not reach
    // into this list.
    l->FAction = nullptr;
  }
}

bool TBasicAction::Execute() {
  if (!HasOnExecute()) return false;
  (*FOnExecute)(nullptr);
  return true;
}

void TBasicAction::SetOnExecute(TvgNotifyEvent handler) {
  // A new shared object is made even for an equal handler, so forwarders handed out earlier no
  // longer match in IsExecuteHandler.
  FOnExecute = std::make_shared<const TvgNotifyEvent>(std::move(handler));
  Change();
}

TvgNotifyEvent TBasicAction::ExecuteHandler() const {
  if (!HasOnExecute()) return {};
  return TExecuteForwarder{FOnExecute};
}

bool TBasicAction::IsExecuteHandler(const TvgNotifyEvent& handler) const {
  // Without a handler on the action, an empty client handler counts as the match.
  if (!HasOnExecute()) return !handler;
  const auto* f = handler.target<TExecuteForwarder>();
  // Compares the identity of the shared handler, since two std::function values cannot be compared
  // for equality.
  return f && f->Fn == FOnExecute;
}

void TBasicAction::Change() {
  // A handler may drop its link; walk a copy and skip links that left.
  const std::vector<TActionLink*> links = FClients;
  for (TActionLink* l : links)
    if (std::find(FClients.begin(), FClients.end(), l) != FClients.end() && l->OnChange) l->OnChange(l);
}

// ---- Custom action ---------------------------------------------------------------------

// Tells the linked clients of a new value (each link changes its client
// only where it still follows the action), then takes it.
template <class T, class Setter>
void TCustomAction::Update(T& field, const T& value, bool (TActionLink::*linked)(), Setter set) {
  if (value == field) return;
  for (TActionLink* l : FClients)
    if ((l->*linked)()) (l->*set)(value);
  // Stored only after the loop, because the links test the client's value against the action's old
  // one. With "Open" changing to "Save", a client showing "Open" is recognised as following only
  // while the field still reads "Open".
  field = value;
  Change();
}

void TCustomAction::SetCaption(const UnicodeString& v) {
  Update(FCaption, v, &TActionLink::IsCaptionLinked, &TActionLink::SetCaption);
}
void TCustomAction::SetEnabled(bool v) { Update(FEnabled, v, &TActionLink::IsEnabledLinked, &TActionLink::SetEnabled); }
void TCustomAction::SetHint(const UnicodeString& v) { Update(FHint, v, &TActionLink::IsHintLinked, &TActionLink::SetHint); }
void TCustomAction::SetVisible(bool v) { Update(FVisible, v, &TActionLink::IsVisibleLinked, &TActionLink::SetVisible); }
void TCustomAction::SetHelpType(THelpType v) {
  Update(FHelpType, v, &TActionLink::IsHelpLinked, &TActionLink::SetHelpType);
}
void TCustomAction::SetHelpKeyword(const AnsiString& v) {
  Update(FHelpKeyword, v, &TActionLink::IsHelpLinked, &TActionLink::SetHelpKeyword);
}
void TCustomAction::SetHelpContext(Integer v) {
  Update(FHelpContext, v, &TActionLink::IsHelpLinked, &TActionLink::SetHelpContext);
}

bool TCustomAction::DoHint(UnicodeString& HintStr) {
  bool canShow = true;
  if (OnHint) OnHint(HintStr, canShow);
  return canShow;
}

// ---- Link --------------------------------------------------------------------------------

TActionLink::~TActionLink() { SetAction(nullptr); }

void TActionLink::SetAction(TBasicAction* Value) {
  // Setting the same action again stops here, which keeps a link from being listed twice.
  if (Value == FAction) return;
  if (FAction) {
    auto& c = FAction->FClients;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  FAction = Value;
  if (FAction) FAction->FClients.push_back(this);
}

bool TActionLink::DoShowHint(UnicodeString&) { return true; }
