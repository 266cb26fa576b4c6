// The styled control of the scene and its two plain companions.
//
// A control takes its look from a style: a small tree of scene objects
// found by name (its Resource, else the name made from its class), cloned
// privately and inserted as its first child, drawn under its own children
// and filling it. Styles come from the style container of the control's
// scene, then from the library's default style, then from the named style
// resource objects (see LookUpStyle). Controls also carry data bindings
// (a source pushes its data into the controls bound to it), an action link
// and help fields.
//
// TvgBackground is the filled root control every skin loads into;
// TvgContent is the plain holder that realigns its parent when it changes.
//
// Ownership: the applied style instance is a child of the control (owned by
// the tree) and replaced as a whole; binding lists and the action hold no
// ownership and are kept valid by free notifications. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "vg_action.h"
#include "vg_brush.h"
#include "vg_visual.h"

class TvgControl;
class TvgResources;

// What a control that shows a text offers an action (its caption).
class IvgTextControl {
 public:
  virtual UnicodeString GetText() const = 0;
  virtual void SetText(const UnicodeString& Value) = 0;

 protected:
  ~IvgTextControl() = default;
};

class TvgControlActionLink : public TActionLink {
 public:
  explicit TvgControlActionLink(TvgControl* AClient);
  // The client must be a control; anything else is refused with
  // EInvalidCast (std::bad_cast).
  void AssignClient(TComponent* AClient);

  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  bool IsHelpLinked() override;
  bool DoShowHint(UnicodeString& HintStr) override;

  void SetCaption(const UnicodeString& Value) override;
  void SetEnabled(bool Value) override;
  void SetHint(const UnicodeString& Value) override;
  void SetVisible(bool Value) override;
  void SetOnExecute(const TvgNotifyEvent& Value) override;
  void SetHelpKeyword(const AnsiString& Value) override;
  void SetHelpContext(Integer Value) override;
  void SetHelpType(THelpType Value) override;

  TvgControl* Client() const { return FClient; }

 private:
  TCustomAction* CustomAction() const;
  TvgControl* FClient = nullptr;
};

class TvgControl : public TvgVisualObject {
  VG_CLASS(TvgControl)
 public:
  explicit TvgControl(TComponent* AOwner);
  ~TvgControl() override;

  bool IsControl() const override { return true; }

  // ---- Virtual operations added by the control ----
  virtual TBasicAction* GetAction() const;
  virtual void ActionUpdated(TBasicAction* Action, bool CheckDefaults);
  virtual void RefreshActionState();
  // After a style was inserted, and whenever the focus look must be redrawn.
  virtual void StyleApplied();
  // Just before an applied style instance is freed.
  virtual void StyleReleased() {}

  // ---- Overridden ----
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetData(const TvgVariant&) override {}
  TvgObject* FindResource(const AnsiString& AResource) override;
  void UpdateResource() override;
  void EnterFocus() override;
  void BeforePaint() override;
  void PrefetchPaintState() const override;

  // Applies the style when one is still needed.
  virtual void ApplyResource();
  // The clone of the style this control would take now, or nullptr; the
  // caller owns it. A style is never taken inside a copy of itself (a
  // control within the applied style of an ancestor copied from the same
  // style object, directly or through other styles): that lookup passes it
  // by, logging its name once.
  std::unique_ptr<TvgObject> LookUpStyle();

  // ---- Data binding ----
  void BindTarget(TvgControl* AControl);
  void UnbindTarget(TComponent* AComponent);
  void PushDataToBound();
  TvgControl* BindingSource() const { return FBindingSource; }
  void SetBindingSource(TvgControl* Value);
  const std::vector<TvgControl*>& BindingObjects() const { return FBindingObjects; }

  // ---- Properties ----
  const AnsiString& Resource() const { return FResource; }
  void SetResource(const AnsiString& Value);
  TvgObject* ResourceLink() const { return FResourceLink; }
  bool NeedResource() const { return FNeedResource; }
  bool AutoTranslate() const { return FAutoTranslate; }
  void SetAutoTranslate(bool v) { FAutoTranslate = v; }
  THelpType HelpType() const { return FHelpType; }
  void SetHelpType(THelpType v) { FHelpType = v; }
  const AnsiString& HelpKeyword() const { return FHelpKeyword; }
  void SetHelpKeyword(const AnsiString& Value);
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer Value);
  TBasicAction* Action() const { return GetAction(); }
  void SetAction(TBasicAction* Value);
  TvgControlActionLink* ActionLink() const { return FActionLink.get(); }
  int TabOrderProp() const { return TabOrder(); }

  // Fires after a style was applied, with the control as sender.
  TvgNotifyEvent OnApplyResource;

 protected:
  bool IsHelpStored() const;
  // The style is looked up again on the next ApplyResource.
  void SetNeedResource() { FNeedResource = true; }
  // Text controls show an action's caption; nullptr for other controls.
  virtual IvgTextControl* TextControl() { return nullptr; }

 private:
  friend class TvgControlActionLink;
  void DoActionChange(TActionLink* Sender);

  bool InCopyOf(const TvgObject* o) const;

  TvgObject* FResourceLink = nullptr;  // a child, owned through the tree
  // The style object FResourceLink was copied from and its name, compared
  // (never followed) to keep a style from being applied inside a copy of
  // itself; FLookedUpSource is the one the last LookUpStyle copied.
  const TvgObject* FStyleSource = nullptr;
  AnsiString FStyleSourceName;
  const TvgObject* FLookedUpSource = nullptr;
  bool FNeedResource = true;
  bool FApplyingInPaint = false;  // ApplyResource runs from BeforePaint over a wholly painted area
  std::vector<TvgControl*> FBindingObjects;  // not owned
  TvgControl* FBindingSource = nullptr;      // not owned
  bool FPushing = false;  // a push to the bound controls is under way
  bool FAutoTranslate = false;
  std::unique_ptr<TvgControlActionLink> FActionLink;
  THelpType FHelpType = htContext;
  AnsiString FHelpKeyword;
  Integer FHelpContext = 0;
  AnsiString FResource;
};

// The filled root control: skins load their scene into one named "root1".
class TvgBackground : public TvgControl {
  VG_CLASS(TvgBackground)
 public:
  explicit TvgBackground(TComponent* AOwner);
  ~TvgBackground() override;

  TvgBrush* Fill() const { return FFill.get(); }
  void SetFill(const TvgBrush* Value);

  void Paint() override;
  void PaintChildren() override;

 protected:
  virtual void FillChanged(TPersistent* Sender);

 private:
  // Whether the style instance is left out while the children paint.
  bool HidesStyle();
  std::unique_ptr<TvgBrush> FFill;
};

// A plain holder that realigns its parent when it is realigned itself.
class TvgContent : public TvgVisualObject {
  VG_CLASS(TvgContent)
 public:
  using TvgVisualObject::TvgVisualObject;
  void Realign() override;

 private:
  bool FParentAligning = false;
};

// Registers the controls, the style container and the style resource
// objects for object text and the class registry. Idempotent.
void vgRegisterControlClasses();
