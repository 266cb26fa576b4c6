/*
 * Gives controls their style, data binding and action link. A style is found by name or class,
 * cloned, and put in as the first child; this waits for a flag that is checked before painting, on
 * focus, and when the style name or the styles change. Bound controls point at each other without
 * owning, so each side registers for the other's removal and clears its pointers in Notification.
 * An action reaches the control through a link that compares current values to decide what still
 * follows it. The background and content classes build on this with a fill that can replace the
 * style and a realign that also reaches the parent.
 */
#include "vg_control.h"

#include <algorithm>
#include <typeinfo>

#include "log.h"
#include "text.h"
#include "vg_objects.h"
#include "vg_resources.h"

// ---- Class tables ------------------------------------------------------------------------

VG_CLASS_BEGIN(TvgControl, TvgVisualObject)
  P::Prop("HelpType", &Self::HelpType, &Self::SetHelpType).Default(htContext),
  P::Prop("HelpKeyword", &Self::HelpKeyword, &Self::SetHelpKeyword).StoredIf(&Self::IsHelpStored),
  P::Prop("HelpContext", &Self::HelpContext, &Self::SetHelpContext).StoredIf(&Self::IsHelpStored).Default(0),
  P::Prop("Resource", &Self::Resource, &Self::SetResource),
  P::Prop("TabOrder", &Self::TabOrderProp, &Self::SetTabOrder).Default(-1),
VG_CLASS_END

VG_CLASS_BEGIN(TvgBackground, TvgControl)
  P::Object("Fill", &Self::Fill),
VG_CLASS_END

VG_CLASS_BEGIN(TvgContent, TvgVisualObject)
VG_CLASS_END

namespace {
bool SameName(const AnsiString& a, const AnsiString& b) { return plat::EqualsNoCaseAscii(a, b); }

// The style name made from a class name: "TvgButton" gives "Buttonstyle".
AnsiString StyleNameOf(std::string_view className) {
  // The first three characters are dropped whatever they are, so a name of three or fewer gives
  // just "style".
  if (className.size() <= 3) return "style";
  return AnsiString(className.substr(3)) + "style";
}

// An object counts as part of its own tree; a null object is in no tree.
bool IsInTree(const TvgObject* maybeAncestor, const TvgObject* o) {
  for (const TvgObject* p = o; p; p = p->Parent())
    if (p == maybeAncestor) return true;
  return false;
}

// Sends the loaded notification to an object and its subtree, each object
// before its children, to those still marked as loading.
void LoadedTree(TvgObject* o) {
  if (o->ComponentState().Has(csLoading)) o->Loaded();
  for (int i = 0; i < o->ChildrenCount(); ++i) LoadedTree(o->Children(i));
}
}  // namespace

// ---- Action link -----------------------------------------------------------------------

TvgControlActionLink::TvgControlActionLink(TvgControl* AClient) { AssignClient(AClient); }

void TvgControlActionLink::AssignClient(TComponent* AClient) {
  auto* c = dynamic_cast<TvgControl*>(AClient);
  // A component of another type is refused with an exception, while null is accepted and leaves
  // the link without a client.
  if (AClient && !c) throw std::bad_cast();
  FClient = c;
}

// Null for an action that is only a TBasicAction. The caption, enabled, hint, visible and help
// tests then all fail, and only the click handler can still be linked.
TCustomAction* TvgControlActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(Action()); }

bool TvgControlActionLink::IsCaptionLinked() {
  TCustomAction* a = CustomAction();
  IvgTextControl* t = FClient ? FClient->TextControl() : nullptr;
  // No flag records the link: the text follows the action exactly as long as it equals the
  // action's caption, so a control whose text was changed by hand drops out by itself.
  return TActionLink::IsCaptionLinked() && a && t && t->GetText() == a->Caption();
}

bool TvgControlActionLink::IsEnabledLinked() {
  TCustomAction* a = CustomAction();
  return TActionLink::IsEnabledLinked() && a && FClient && FClient->Enabled() == a->Enabled();
}

bool TvgControlActionLink::IsHintLinked() {
  TCustomAction* a = CustomAction();
  return TActionLink::IsHintLinked() && a && FClient && FClient->Hint() == a->Hint();
}

bool TvgControlActionLink::IsVisibleLinked() {
  TCustomAction* a = CustomAction();
  return TActionLink::IsVisibleLinked() && a && FClient && FClient->Visible() == a->Visible();
}

bool TvgControlActionLink::IsOnExecuteLinked() {
  return TActionLink::IsOnExecuteLinked() && FClient && Action()->IsExecuteHandler(FClient->OnClick);
}

bool TvgControlActionLink::IsHelpLinked() {
  TCustomAction* a = CustomAction();
  // The three help values count as one unit; a difference in one of them unlinks them all.
  return TActionLink::IsHelpLinked() && a && FClient && FClient->HelpContext() == a->HelpContext() &&
         FClient->HelpKeyword() == a->HelpKeyword() && FClient->HelpType() == a->HelpType();
}

bool TvgControlActionLink::DoShowHint(UnicodeString& HintStr) {
  if (TCustomAction* a = CustomAction()) a->DoHint(HintStr);
  return true;  // the hint always shows
}

void TvgControlActionLink::SetCaption(const UnicodeString& Value) {
  if (IsCaptionLinked()) FClient->TextControl()->SetText(Value);
}
void TvgControlActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) FClient->SetEnabled(Value);
}
void TvgControlActionLink::SetHint(const UnicodeString& Value) {
  if (IsHintLinked()) FClient->SetHint(Value);
}
void TvgControlActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) FClient->SetVisible(Value);
}
void TvgControlActionLink::SetOnExecute(const TvgNotifyEvent& Value) {
  if (IsOnExecuteLinked()) FClient->OnClick = Value;
}
void TvgControlActionLink::SetHelpKeyword(const AnsiString& Value) {
  // Writes the field and not the property, because SetHelpKeyword would also switch the help type
  // to htKeyword and the client could then stop matching the action.
  if (IsHelpLinked()) FClient->FHelpKeyword = Value;
}
void TvgControlActionLink::SetHelpContext(Integer Value) {
  if (IsHelpLinked()) FClient->FHelpContext = Value;
}
void TvgControlActionLink::SetHelpType(THelpType Value) {
  if (IsHelpLinked()) FClient->FHelpType = Value;
}

// ---- Control: life cycle -----------------------------------------------------------------

TvgControl::TvgControl(TComponent* AOwner) : TvgVisualObject(AOwner) {
  FHelpType = htContext;
  // No style is looked up yet. The raised flag makes the first paint or focus do it, unless a
  // style change gets there sooner.
  FNeedResource = true;
}

TvgControl::~TvgControl() {
  MarkDestroying();
  // Goes first, so that the action can no longer call back into a control that is being taken
  // apart.
  FActionLink.reset();
  // Bound controls leave, last first; each loses the notification binding
  // gave it. Our own list still tells the others, as we go, to forget us.
  while (!FBindingObjects.empty()) {
    TvgControl* c = FBindingObjects.back();
    FBindingObjects.pop_back();
    c->RemoveFreeNotify(this);
  }
  FBindingObjects.shrink_to_fit();
  // Leaves the source's list as well, or the source would later push data into a destroyed
  // control.
  if (TvgControl* s = FBindingSource) {
    FBindingSource = nullptr;
    s->RemoveFreeNotify(this);
    auto& list = s->FBindingObjects;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (FResourceLink) FResourceLink->RemoveFreeNotify(this);
}

void TvgControl::Loaded() {
  TvgVisualObject::Loaded();
  if (Scene() && Scene()->GetActiveControl() == this) SetFocus();
}

void TvgControl::Notification(TComponent* AComponent, TOperation Operation) {
  TvgVisualObject::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // The component is on its way out, so its address is only compared and nothing is called on it.
  // All three roles are checked because one component can be both source and target of a binding.
  if (FResourceLink && static_cast<TComponent*>(FResourceLink) == AComponent) FResourceLink = nullptr;
  if (FBindingSource && static_cast<TComponent*>(FBindingSource) == AComponent) FBindingSource = nullptr;
  auto it = std::find_if(FBindingObjects.begin(), FBindingObjects.end(),
                         [&](TvgControl* c) { return static_cast<TComponent*>(c) == AComponent; });
  if (it != FBindingObjects.end()) FBindingObjects.erase(it);
}

// ---- Styles --------------------------------------------------------------------------------

void TvgControl::SetResource(const AnsiString& Value) {
  FResource = Value;
  FNeedResource = true;
  // During loading or an update block the flag simply stays up, and the style goes on at a later
  // paint or focus. Setting the same name again looks the style up afresh.
  if (!Loading() && Updating() == 0) ApplyResource();
}

TvgObject* TvgControl::FindResource(const AnsiString& AResource) {
  // The applied style is searched before the general lookup, so a part inside it wins over an
  // object of the same name elsewhere.
  if (FResourceLink)
    if (TvgObject* r = FResourceLink->FindResource(AResource)) return r;
  return TvgVisualObject::FindResource(AResource);
}

void TvgControl::UpdateResource() {
  if (Loading() || Destroying()) return;
  TvgVisualObject::UpdateResource();
  // ApplyResource returns at once unless the flag is up, so it is raised here to force a new
  // lookup under an unchanged name.
  FNeedResource = true;
  ApplyResource();
}

// True when this control lies inside the applied style of an ancestor
// control that was copied from the style object o: applying o here would
// copy it into itself again, without end.
bool TvgControl::InCopyOf(const TvgObject* o) const {
  for (const TvgObject* p = Parent(); p; p = p->Parent()) {
    const auto* c = dynamic_cast<const TvgControl*>(p);
    // Being a descendant of the styled ancestor is not enough: this control must sit inside the
    // ancestor's style copy, so ordinary children of that ancestor may use the same style. The
    // name is checked besides the address, so an object that now bears another name does not
    // count.
    if (c && c->FStyleSource == o && c->FResourceLink && IsInTree(c->FResourceLink, this) &&
        SameName(c->FStyleSourceName, o->ResourceName()))
      return true;
  }
  return false;
}

std::unique_ptr<TvgObject> TvgControl::LookUpStyle() {
  // A style object never styles itself, nor a tree it belongs to.
  if (!FResource.empty() && SameName(FResource, ResourceName())) return nullptr;
  // The same object can be tested several times in one lookup; remembering the last one refused
  // keeps the log to one line for it.
  const TvgObject* refused = nullptr;
  auto usable = [this, &refused](TvgObject* o) {
    // Cloning an object that contains this control would copy the control along with it.
    if (!o || IsInTree(o, this)) return false;
    if (!InCopyOf(o)) return true;
    if (refused != o) {
      refused = o;
      plat::LogLine(std::string("vg: style '") + o->ResourceName() + "' is not applied inside a copy of itself (" +
                    std::string(ClassName()) + " " + std::string(Name()) + ")");
    }
    return false;
  };
  // Reset for each lookup; ApplyResource reads it afterwards to record which original the copy
  // came from.
  FLookedUpSource = nullptr;
  auto cloneOf = [this](TvgObject* o) {
    FLookedUpSource = o;
    return o->Clone(this);
  };

  TvgObject* sceneStyle = nullptr;
  if (Scene())
    if (TvgResources* r = Scene()->GetStyle()) sceneStyle = r->Root();

  // A named style is sought in the scene's style, then in the default style if there is one, then
  // among the global resource objects. It must be a visual object to be taken here.
  if (!FResource.empty()) {
    TvgObject* found = sceneStyle ? sceneStyle->FindResource(FResource) : nullptr;
    if (!usable(found) && vgDefaultStyle()) found = vgDefaultStyle()->FindResource(FResource);
    if (!usable(found)) found = vgFindResourceObject(FResource);
    if (usable(found) && found->IsVisual()) {
      std::unique_ptr<TvgObject> c = cloneOf(found);
      if (c) c->SetResourceName("");
      return c;
    }
  }

  // Reached when no name is set or the name gave nothing usable. For a TvgBackground without a
  // name, the scene's style is asked for "Backgroundstyle", then the default style; last comes the
  // parent class, which gives "Controlstyle". Only one level of parent class is tried.
  TvgObject* def = vgLoadDefaultStyle();
  const AnsiString byClass = StyleNameOf(ClassName());
  if (sceneStyle) {
    TvgObject* found = FResource.empty() ? nullptr : sceneStyle->FindResource(FResource);
    if (!usable(found)) found = sceneStyle->FindResource(byClass);
    if (usable(found)) return cloneOf(found);
  }
  if (!def) return nullptr;
  TvgObject* found = FResource.empty() ? nullptr : def->FindResource(FResource);
  if (!usable(found)) found = def->FindResource(byClass);
  if (!usable(found) && ClassType().Parent()) found = def->FindResource(StyleNameOf(ClassType().Parent()->Name()));
  return usable(found) ? cloneOf(found) : nullptr;
}

void TvgControl::ApplyResource() {
  if (!FNeedResource) return;
  // Lowered before the work starts, so that a nested call made while the style is going on returns
  // at once. It also means that a failed lookup keeps the style already in place and is not
  // repeated until the flag is raised again.
  FNeedResource = false;
  std::unique_ptr<TvgObject> style = LookUpStyle();
  if (!style) return;
  LoadedTree(style.get());

  // While the control loads, the scene's updates are held back until StyleApplied is done; the
  // earlier setting is saved because an outer caller may already have turned them off.
  IvgScene* lockedScene = Loading() ? Scene() : nullptr;
  const bool savedLock = lockedScene && lockedScene->GetDisableUpdate();
  if (lockedScene) lockedScene->SetDisableUpdate(true);
  // The first style put on as the control is about to be painted, over an
  // area the drawing under way paints whole: the style's parts, as the
  // control sets them up (StyleApplied, effects), are painted with the
  // control in this drawing, so the repaint their arrival asks for is not
  // queued (it would paint the same pixels again at once). What the style
  // grows the control by beyond that area is asked for below; the
  // OnApplyResource handler, which may change anything, repaints as usual.
  struct InPaint {
    IvgScene* scene = nullptr;
    void End() {
      if (scene) scene->SetDisableUpdate(false);
      scene = nullptr;
    }
    // Lifts the lock on the early return below too, when the control does not survive
    // StyleApplied.
    ~InPaint() { End(); }
  } inPaint;
  if (!lockedScene && FApplyingInPaint && !FResourceLink && Scene() && !Scene()->GetDisableUpdate()) {
    inPaint.scene = Scene();
    inPaint.scene->SetDisableUpdate(true);
  }

  // StyleReleased runs while the old style is still linked and its parts can be reached. The
  // pointer is cleared before the delete, so nothing called on the way finds a dying style through
  // it.
  if (TvgObject* old = FResourceLink) {
    StyleReleased();
    FResourceLink = nullptr;
    old->RemoveFreeNotify(this);
    RemoveObject(old);
    delete old;
  }
  TvgObject* inst = style.release();
  if (TvgVisualObject* v = inst->Visual()) {
    v->SetAlign(vaContents);
    v->SetDesignHide(false);
  }
  FResourceLink = inst;
  // InCopyOf compares these two values in the controls inside this copy to stop a style from being
  // nested in itself.
  FStyleSource = FLookedUpSource;
  FStyleSourceName = FLookedUpSource ? FLookedUpSource->ResourceName() : AnsiString();
  inst->AddFreeNotify(this);
  AddObject(inst);
  // The style goes ahead of the control's other children, wherever AddObject put it.
  inst->SetIndex(0);
  // The copy can be looked up again from the style name or class, so it is not stored with the
  // control.
  inst->SetStored(false);
  if (TvgVisualObject* v = inst->Visual()) v->Lock();

  // StyleApplied may run code that destroys this control, so the check is set up before it and
  // asked before any member is used again. The scene lock is restored through a local variable for
  // the same reason.
  const TvgLiveCheck live(this);
  StyleApplied();
  if (lockedScene) lockedScene->SetDisableUpdate(savedLock);
  if (!live.Alive()) return;
  UpdateEffects();
  // The scene is kept in a local because End clears the one in the struct. The update rectangle is
  // marked stale first, so the test uses the area including the new style and effects; a repaint
  // is asked for only if the running drawing does not cover it whole.
  if (IvgScene* scene = inPaint.scene) {
    inPaint.End();
    MarkUpdateRectsStale();
    if (auto* pass = dynamic_cast<IvgPaintPass*>(scene); !pass || !pass->PaintsWhole(UpdateRect())) Repaint();
  }
  if (OnApplyResource) OnApplyResource(this);
}

void TvgControl::StyleApplied() {
  // The parts of a new style have not seen the focus trigger, so a control that already has the
  // focus starts its animation and effect again.
  if (IsFocused() && CanFocused() && !DisableFocusEffect()) {
    MarkUpdateRectsStale();
    Repaint();
    StartTriggerAnimation(this, "IsFocused");
    ApplyTriggerEffect(this, "IsFocused");
  }
  if (FAutoTranslate && ShowHint() && !Hint().empty() && !InDesign())
    SetHint(plat::FromAnsi(vgTranslate(plat::ToAnsi(Hint()))));
}

void TvgControl::EnterFocus() {
  // A control can get the focus before its first paint; the style must be there before the base
  // class handles the focus.
  ApplyResource();
  TvgVisualObject::EnterFocus();
}

void TvgControl::PrefetchPaintState() const {
  TvgVisualObject::PrefetchPaintState();
  __builtin_prefetch(&FNeedResource);  // BeforePaint's first question
}

void TvgControl::BeforePaint() {
  TvgVisualObject::BeforePaint();
  if (!FNeedResource) return;
  auto* pass = dynamic_cast<IvgPaintPass*>(Scene());
  // True only if the running drawing covers the control's whole update rectangle. ApplyResource
  // then skips queuing a repaint for the style's parts, and the flag must not outlast this call.
  FApplyingInPaint = pass && pass->PaintsWhole(UpdateRect());
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FApplyingInPaint};
  ApplyResource();
}

// ---- Data binding ------------------------------------------------------------------------

void TvgControl::SetBindingSource(TvgControl* Value) {
  if (Value == FBindingSource) return;
  if (TvgControl* old = FBindingSource) {
    // Cleared before UnbindTarget is called, so that the old source is no longer seen as ours from
    // here on.
    FBindingSource = nullptr;
    // The entry is shared with a binding the other way round, if any.
    if (std::find(FBindingObjects.begin(), FBindingObjects.end(), old) == FBindingObjects.end())
      old->RemoveFreeNotify(this);
    old->UnbindTarget(this);
  }
  FBindingSource = Value;
  if (Value) {
    Value->AddFreeNotify(this);
    // Binding also pushes, so the control takes over the source's current data at once.
    Value->BindTarget(this);
  }
}

void TvgControl::BindTarget(TvgControl* AControl) {
  if (!AControl) return;
  // Binding a control twice adds no second entry, but it still sends the data again, to all bound
  // controls and not just this one.
  if (std::find(FBindingObjects.begin(), FBindingObjects.end(), AControl) == FBindingObjects.end()) {
    AControl->AddFreeNotify(this);
    FBindingObjects.push_back(AControl);
  }
  PushDataToBound();
}

void TvgControl::UnbindTarget(TComponent* AComponent) {
  auto it = std::find_if(FBindingObjects.begin(), FBindingObjects.end(),
                         [&](TvgControl* c) { return static_cast<TComponent*>(c) == AComponent; });
  // A component that is not bound is ignored.
  if (it == FBindingObjects.end()) return;
  TvgControl* c = *it;
  FBindingObjects.erase(it);
  // The entry is shared with our binding to c as our source, if any.
  if (c != FBindingSource) c->RemoveFreeNotify(this);
}

void TvgControl::PushDataToBound() {
  // A bound control that pushes its new data on (to this control, or round
  // a circle back here) ends the round: no recursion.
  if (FPushing) return;
  FPushing = true;
  struct Reset {
    bool& f;
    ~Reset() { f = false; }
  } reset{FPushing};
  const TvgLiveCheck live(this);
  // Walked by index because SetData can bind or unbind controls, which would invalidate iterators
  // into the list.
  for (std::size_t i = 0; i < FBindingObjects.size(); ++i) {
    TvgControl* c = FBindingObjects[i];
    c->SetData(GetData());
    if (!live.Alive()) return;
  }
}

// ---- Actions and help ----------------------------------------------------------------------

TBasicAction* TvgControl::GetAction() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TvgControl::SetAction(TBasicAction* Value) {
  // Without an action the whole link goes; the control keeps the values it took from the action.
  if (!Value) {
    FActionLink.reset();
    return;
  }
  if (!FActionLink) {
    FActionLink = std::make_unique<TvgControlActionLink>(this);
    FActionLink->OnChange = [this](TActionLink* s) { DoActionChange(s); };
  }
  FActionLink->SetAction(Value);
  // Linking does not fire OnChange, so the values are taken over here. If the action is still
  // loading, only properties the control has not set itself are filled in.
  ActionUpdated(Value, Value->ComponentState().Has(csLoading));
}

void TvgControl::DoActionChange(TActionLink* Sender) {
  if (FActionLink && Sender == FActionLink.get()) ActionUpdated(Sender->Action(), false);
}

void TvgControl::ActionUpdated(TBasicAction* Action, bool CheckDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(Action);
  if (!a) return;
  if (IvgTextControl* t = TextControl()) {
    const UnicodeString text = t->GetText();
    // With CheckDefaults, empty text or text equal to the control's name counts as unset: a
    // control named "Button1" that shows "Button1" takes the caption "Open", while one that shows
    // "Run" keeps it.
    if (!CheckDefaults || text.empty() || text == plat::FromAnsi(Name())) t->SetText(a->Caption());
  }
  // False is taken as a deliberate choice of the control, so with CheckDefaults a disabled control
  // is not enabled by its action; visibility follows the same rule.
  if (!CheckDefaults || Enabled()) SetEnabled(a->Enabled());
  if (!CheckDefaults || Hint().empty()) SetHint(a->Hint());
  if (!CheckDefaults || Visible()) SetVisible(a->Visible());
  if (!CheckDefaults || !OnClick) OnClick = a->ExecuteHandler();
}

void TvgControl::RefreshActionState() {
  if (FActionLink) (void)FActionLink->Update();
}

// Help keyword and context that still match the action are left out of storage, as the link
// supplies them.
bool TvgControl::IsHelpStored() const { return !FActionLink || !FActionLink->IsHelpLinked(); }

void TvgControl::SetHelpKeyword(const AnsiString& Value) {
  FHelpKeyword = Value;
  // While loading, the help type is a stored value of its own, and reading the keyword must not
  // overwrite it.
  if (!Loading()) FHelpType = htKeyword;
}

void TvgControl::SetHelpContext(Integer Value) {
  FHelpContext = Value;
  if (!Loading()) FHelpType = htContext;
}

// ---- Background -------------------------------------------------------------------------

TvgBackground::TvgBackground(TComponent* AOwner)
    : TvgControl(AOwner), FFill(std::make_unique<TvgBrush>(vgBrushNone, 0xFFE0E0E0u)) {
  // Changes made directly on the brush, not only through SetFill, reach the control and repaint
  // it.
  FFill->OnChanged = [this](TPersistent* s) { FillChanged(s); };
}

// Unhooked before the members are destroyed, so the brush cannot call into a control that is half
// gone.
TvgBackground::~TvgBackground() { FFill->OnChanged = nullptr; }

void TvgBackground::SetFill(const TvgBrush* Value) {
  // The brush's values are copied and the caller keeps its object; null and the control's own
  // brush are ignored.
  if (Value && Value != FFill.get()) FFill->Assign(Value);
}

void TvgBackground::FillChanged(TPersistent*) { Repaint(); }

void TvgBackground::Paint() {
  if (FFill->Style() == vgBrushNone) return;
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  cv->Fill()->Assign(FFill.get());
  cv->FillRect(GetLocalRect(), 0, 0, vgAllCorners, AbsoluteOpacity());
}

// A visible fill takes the place of the style's look. Without one, the style is hidden only for a
// parentless root of a scene with transparency on.
bool TvgBackground::HidesStyle() {
  if (FFill->Style() != vgBrushNone) return true;
  return !Parent() && Scene() && Scene()->GetRoot() == this && Scene()->GetTransparency();
}

void TvgBackground::PaintChildren() {
  TvgVisualObject* style = ResourceLink() ? ResourceLink()->Visual() : nullptr;
  if (!style || !style->Visible() || !HidesStyle()) {
    TvgVisualObject::PaintChildren();
    return;
  }
  // Out of sight for this paint only: no repaint is asked for.
  style->SetVisibleQuiet(false);
  struct Restore {
    TvgVisualObject* s;
    // Setting true is a correct restore, because a style that was already invisible took the early
    // return above.
    ~Restore() { s->SetVisibleQuiet(true); }
  } restore{style};
  TvgVisualObject::PaintChildren();
}

// ---- Content ------------------------------------------------------------------------------

void TvgContent::Realign() {
  if (!(Parent() && Parent()->ComponentState().Has(csLoading))) TvgVisualObject::Realign();
  // Aligning the parent can align this content again; the flag ends that circle after one round.
  if (FParentAligning || Loading()) return;
  FParentAligning = true;
  struct Reset {
    bool& f;
    ~Reset() { f = false; }
  } reset{FParentAligning};
  if (TvgVisualObject* p = VisualParent(); p && !p->ComponentState().Has(csLoading)) p->Realign();
}

// ---- Registration --------------------------------------------------------------------------

void vgRegisterControlClasses() {
  // The static initialiser runs once, so repeated calls register nothing twice.
  static const bool done = [] {
    RegisterSceneClasses("Resources", {&TvgBrushObject::StaticClass(), &TvgPathObject::StaticClass(),
                                       &TvgBitmapObject::StaticClass()});
    vgRegisterClass(TvgResources::StaticClass());
    vgRegisterClass(TvgContent::StaticClass());
    vgRegisterClass(TvgControl::StaticClass());
    vgRegisterClass(TvgBackground::StaticClass());
    return true;
  }();
  (void)done;
}
