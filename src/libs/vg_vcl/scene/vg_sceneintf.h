// The scene interface: all that scene objects, animations and visual objects
// know of the scene that hosts their tree. The scene control implements it;
// its reference counting is the component's own and never frees the scene.
#pragma once

#include "intf.h"
#include "types.h"
#include "vg_classes.h"
#include "vg_types.h"

class TvgObject;
class TvgVisualObject;
class TvgControl;
class TvgCanvas;
class TvgResources;
class TvgBitmap;
namespace plat { class Control; }
// Window controls are the platform layer's controls.
using TWinControl = plat::Control;

inline constexpr TGUID IID_IvgScene = {0x16DB110E, 0xDA7D, 0x4E75, {0xBC, 0x2D, 0x99, 0x9F, 0xA1, 0x2E, 0x45, 0xF5}};

class IvgScene : public IInterface {
 public:
  virtual void AddObject(TvgObject* AObject) = 0;
  virtual void RemoveObject(TvgObject* AObject) = 0;
  virtual void BeginDrag() = 0;
  virtual void BeginResize() = 0;
  virtual void AddUpdateRect(const TvgRect& R) = 0;
  virtual void InsertObject(const AnsiString& AClassName) = 0;
  virtual TvgControl* GetActiveControl() = 0;
  virtual bool GetDisableUpdate() = 0;
  virtual void SetDisableUpdate(bool Value) = 0;
  virtual bool GetDesignTime() = 0;
  virtual TvgCanvas* GetCanvas() = 0;
  virtual TvgObject* GetRoot() = 0;
  virtual TComponent* GetOwner() = 0;
  virtual TComponent* GetComponent() = 0;
  virtual TvgResources* GetStyle() = 0;
  virtual void SetStyle(TvgResources* Value) = 0;
  virtual bool GetTransparency() = 0;
  virtual void SetTransparency(bool Value) = 0;
  virtual void UpdateResource() = 0;
  virtual void Notification(TComponent* AComponent, TOperation Operation) = 0;
  virtual TvgVisualObject* GetSelected() = 0;
  virtual TvgVisualObject* GetDesignPlaceObject() = 0;
  virtual int GetUpdateRectsCount() = 0;
  virtual TvgRect GetUpdateRect(int Index) = 0;
  virtual void SetCaptured(TvgVisualObject* Value) = 0;
  virtual TvgVisualObject* GetCaptured() = 0;
  virtual void SetFocused(TvgVisualObject* Value) = 0;
  virtual TvgVisualObject* GetFocused() = 0;
  virtual void SetDesignRoot(TvgVisualObject* Value) = 0;
  virtual TvgPoint GetMousePos() = 0;
  virtual TvgPoint LocalToScreen(const TvgPoint& P) = 0;
  virtual void BeginVCLDrag(TvgObject* Source, TvgBitmap* ABitmap) = 0;
  virtual void SetDesignSelection(TvgObject* AObject) = 0;
  virtual bool GetAnimatedCaret() = 0;
  virtual bool ReservedFlag1() = 0;
  virtual bool ReservedFlag2() = 0;
  virtual TvgObject* FindChildObj(const AnsiString& sName) = 0;
  virtual TWinControl* GetSceneControl() = 0;
  virtual TWinControl* GetParentControl() = 0;
  virtual bool GetIsDesignLoading() = 0;
  virtual void SetIsDesignLoading(bool Value) = 0;
  virtual void Sound_Play(const AnsiString& sWavFileName, int AVol, Single ADelay, bool AIsLoop) = 0;
  virtual void sound_Stop(const AnsiString& sWavFileName, Single ADelay) = 0;
  virtual void PlaySoundNow(const AnsiString& sWavFileName, int AVol, bool AIsLoop) = 0;
  virtual void StopSoundNow(const AnsiString& sWavFileName) = 0;
  virtual bool GetIsDestroying() = 0;
  virtual bool Getv4Sizeable() = 0;
  virtual void Setv4Sizeable(bool Value) = 0;

 protected:
  ~IvgScene() = default;
};

// What an object painted by a scene may ask of the drawing under way.
class IvgPaintPass {
 public:
  // True while the scene draws and R (scene coordinates) lies wholly inside
  // one of the rectangles this drawing paints: whatever R holds is painted
  // by it, from objects not yet painted on.
  virtual bool PaintsWhole(const TvgRect& R) const = 0;

 protected:
  ~IvgPaintPass() = default;
};
