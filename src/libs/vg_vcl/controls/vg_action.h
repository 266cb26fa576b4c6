// Actions: a command object (caption, enabled and visible state, hint, help
// and the handler that runs it) shared by the controls linked to it. A link
// carries the action's changes to its client; the client's own code asks the
// link which of its properties still follow the action.
//
// Ownership: an action owns nothing; each link belongs to its client and
// is known to the action until the link goes. Everything runs on the GUI
// thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vg_object.h"

class TActionLink;

enum THelpType { htKeyword, htContext };
VG_DECLARE_ENUM(THelpType);

class TBasicAction : public TComponent {
  VG_CLASS(TBasicAction)
 public:
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;

  // Runs the handler; false when there is none.
  virtual bool Execute();
  // The handler. Clients linked to the action take a forwarder to it, so
  // that a client's click handler can be told apart as the action's own.
  void SetOnExecute(TvgNotifyEvent handler);
  bool HasOnExecute() const { return FOnExecute && *FOnExecute; }
  TvgNotifyEvent ExecuteHandler() const;
  bool IsExecuteHandler(const TvgNotifyEvent& handler) const;

 protected:
  friend class TActionLink;
  // Tells every link, as a property of the action changed.
  void Change();
  std::vector<TActionLink*> FClients;  // not owned
  std::shared_ptr<const TvgNotifyEvent> FOnExecute;
};

class TCustomAction : public TBasicAction {
  VG_CLASS(TCustomAction)
 public:
  using TBasicAction::TBasicAction;

  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& v);
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  THelpType HelpType() const { return FHelpType; }
  void SetHelpType(THelpType v);
  const AnsiString& HelpKeyword() const { return FHelpKeyword; }
  void SetHelpKeyword(const AnsiString& v);
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer v);
  // Lets the action adjust the hint before it is shown; false hides it.
  std::function<void(UnicodeString& HintStr, bool& CanShow)> OnHint;
  bool DoHint(UnicodeString& HintStr);

 private:
  template <class T, class Setter>
  void Update(T& field, const T& value, bool (TActionLink::*linked)(), Setter set);
  UnicodeString FCaption, FHint;
  bool FEnabled = true, FVisible = true;
  THelpType FHelpType = htContext;
  AnsiString FHelpKeyword;
  Integer FHelpContext = 0;
};

// The link between one client and its action. The base says which
// properties may follow the action at all (all of them); subclasses compare
// the client's values and write them.
class TActionLink {
 public:
  TActionLink() = default;
  TActionLink(const TActionLink&) = delete;
  TActionLink& operator=(const TActionLink&) = delete;
  virtual ~TActionLink();

  TBasicAction* Action() const { return FAction; }
  void SetAction(TBasicAction* Value);
  // Asks the action to bring its state up to date (a no-op here: actions of
  // this library are always current) and reports whether it has one.
  bool Update() { return FAction != nullptr; }
  // Runs when the action changed.
  std::function<void(TActionLink*)> OnChange;

  virtual bool IsCaptionLinked() { return FAction != nullptr; }
  virtual bool IsEnabledLinked() { return FAction != nullptr; }
  virtual bool IsHintLinked() { return FAction != nullptr; }
  virtual bool IsVisibleLinked() { return FAction != nullptr; }
  virtual bool IsOnExecuteLinked() { return FAction != nullptr; }
  virtual bool IsHelpLinked() { return FAction != nullptr; }
  virtual bool DoShowHint(UnicodeString& HintStr);

  virtual void SetCaption(const UnicodeString&) {}
  virtual void SetEnabled(bool) {}
  virtual void SetHint(const UnicodeString&) {}
  virtual void SetVisible(bool) {}
  virtual void SetOnExecute(const TvgNotifyEvent&) {}
  virtual void SetHelpKeyword(const AnsiString&) {}
  virtual void SetHelpContext(Integer) {}
  virtual void SetHelpType(THelpType) {}

 private:
  friend class TBasicAction;
  friend class TCustomAction;
  TBasicAction* FAction = nullptr;  // not owned; cleared when the action goes
};
