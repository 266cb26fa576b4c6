// Popups of the scene: a styled control that is normally hidden and, when
// opened, shows itself either in a borderless top-most window of its own
// (TvgPopupForm hosting a fresh transparent scene) or inside the scene of
// its placement target, placed against the target. TvgMessagePopup stays
// open, follows its parent window and can disable the rest of its scene
// while it is shown modally.
//
// A process-wide list holds the open popups that do not stay open, in
// opening order: activating another window closes them, newest first.
//
// Ownership: the popup belongs to its scene tree; while it is open in its
// own window it lives in that window's scene and returns to its parent when
// it closes. The popup window owns its scene and is released (freed from
// the loop) when the popup closes; a window that goes first closes its
// popup. Saved parent, saved focus and placement target are kept valid by
// free notifications. GUI thread only.
#pragma once

#include <memory>

#include "forms.h"
#include "loop.h"
#include "vg_control.h"
#include "vg_geometry.h"

class TvgScene;
class TvgPopup;

enum TvgPlacement {
  vgPlacementBottom, vgPlacementTop, vgPlacementLeft, vgPlacementRight, vgPlacementCenter,
  vgPlacementBottomCenter, vgPlacementTopCenter, vgPlacementLeftCenter, vgPlacementRightCenter,
  vgPlacementAbsolute, vgPlacementMouse, vgPlacementMouseCenter
};
enum TvgPlacementScene { vgPlacementSceneNew, vgPlacementSceneTarget };
VG_DECLARE_ENUM(TvgPlacement);
VG_DECLARE_ENUM(TvgPlacementScene);

using TModalResult = int;

// The popup's own window: borderless, kept above, a click on it leaves
// activation with its owner's window chain.
class TvgPopupForm : public plat::Form {
 public:
  static constexpr std::int64_t kPopupTag = 0xFFFF;
  TvgPopupForm(plat::Form* AOwnerForm, TvgPopup* APopup);
  // Closes its popup first.
  ~TvgPopupForm() override;

  TvgPopup* Popup() const { return FPopup; }
  plat::Form* OwnerForm() const { return FOwnerForm; }
  TvgScene* Scene() const { return FScene.get(); }
  // The window system closes it: it frees itself and closes its popup.
  void Close() override;

 protected:
  void ActivationChanged(bool active, plat::Form* other) override;

 private:
  friend class TvgPopup;
  plat::Form* FOwnerForm;
  TvgPopup* FPopup;
  bool FNoFree = false;
  std::unique_ptr<TvgScene> FScene;
};

class TvgPopup : public TvgControl {
  VG_CLASS(TvgPopup)
 public:
  explicit TvgPopup(TComponent* AOwner);
  ~TvgPopup() override;

  // ---- Virtual operations added by the popup ----
  virtual void ApplyPopupPlacement();
  virtual TModalResult PopupModal();
  virtual void Popup();
  virtual void ClosePopup();

  void KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void Loaded() override;

  // ---- Properties ----
  bool IsOpen() const { return FIsOpen; }
  void SetIsOpen(bool Value);
  Single HorizontalOffset() const { return FHorizontalOffset; }
  void SetHorizontalOffset(Single v) { FHorizontalOffset = v; }
  Single VerticalOffset() const { return FVerticalOffset; }
  void SetVerticalOffset(Single v) { FVerticalOffset = v; }
  TvgPlacement Placement() const { return FPlacement; }
  void SetPlacement(TvgPlacement v) { FPlacement = v; }
  TvgVisualObject* PlacementTarget() const { return FPlacementTarget; }
  void SetPlacementTarget(TvgVisualObject* Value);
  // Edited in place; in target coordinates with a target, else in screen
  // coordinates.
  TvgBounds* PlacementRectangle() const { return FPlacementRectangle.get(); }
  bool StaysOpen() const { return FStaysOpen; }
  void SetStaysOpen(bool v) { FStaysOpen = v; }
  TvgResources* Style() const { return FStyle; }
  void SetStyle(TvgResources* v) { FStyle = v; }
  bool DragWithParent() const { return FDragWithParent; }
  void SetDragWithParent(bool v) { FDragWithParent = v; }
  TvgPlacementScene PlacementScene() const { return FPlacementScene; }
  void SetPlacementScene(TvgPlacementScene v) { FPlacementScene = v; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value);
  bool Modal() const { return FModal; }
  TvgPopupForm* PopupForm() const { return FPopupForm; }
  TvgScene* PopupScene() const { return FPopupScene; }

  TvgNotifyEvent OnClosePopup;

  // The open popups that do not stay open, oldest first.
  static const std::vector<TvgPopup*>& OpenPopups();
  // Closes every listed popup, the newest first.
  static void CloseAllPopups();

 protected:
  // The form the popup belongs to: its window's owner while open in its own
  // window, else the form its scene sits on.
  plat::Form* OwnerForm();
  // What the popup is placed against: the placement target, else the
  // parent it had before opening (or now, when closed); nullptr: the
  // placement rectangle alone, in screen coordinates.
  virtual TvgVisualObject* PlacementBase();

 private:
  friend class TvgPopupForm;
  // Closes without waiting for animations and without the modal shortcut:
  // the window or the popup itself is going away.
  void CloseNow();
  void DoClose(bool force);
  void Remember(TvgObject*& slot, TvgObject* value);
  // Back to the saved parent, or the scene it sat in at the top.
  void ReturnHome();
  void PlaceWindow(int x, int y, bool keepOnMonitor);
  void SetPositionAbsolute(const TvgPoint& abs);

  TvgObject* FSaveParent = nullptr;
  IvgScene* FSaveScene = nullptr;  // checked against the live scenes
  TvgObject* FSaveFocused = nullptr;
  TvgPoint FSaveScale{1, 1};
  TvgPopupForm* FPopupForm = nullptr;  // released from the loop after close
  TvgScene* FPopupScene = nullptr;     // owned by the popup window
  plat::TimerId FDragTimer = 0;
  TvgVisualObject* FPopupLayout = nullptr;  // the click catcher, owned by the tree
  bool FIsOpen = false;
  bool FOpenWhenLoaded = false;
  bool FStaysOpen = false;
  TvgPlacement FPlacement = vgPlacementBottom;
  TvgVisualObject* FPlacementTarget = nullptr;
  std::unique_ptr<TvgBounds> FPlacementRectangle;
  Single FHorizontalOffset = 0, FVerticalOffset = 0;
  bool FDragWithParent = false;
  bool FAnimating = false;
  TvgResources* FStyle = nullptr;  // not owned
  TvgPlacementScene FPlacementScene = vgPlacementSceneNew;
  TModalResult FModalResult = 0;
  bool FModal = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TvgMessagePopup : public TvgPopup {
  VG_CLASS(TvgMessagePopup)
 public:
  explicit TvgMessagePopup(TComponent* AOwner);
  TModalResult PopupModal() override;
  void ApplyPopupPlacement() override;
  bool DisableScene() const { return FDisableScene; }
  void SetDisableScene(bool v) { FDisableScene = v; }

 protected:
  // Placed against its target, else by the rectangle its placement sets
  // from the owner form: it follows the window, not an object.
  TvgVisualObject* PlacementBase() override;

 private:
  bool FDisableScene = true;
};

// Registers the popups under "Popup" for object text. Idempotent.
void vgRegisterPopupClasses();
