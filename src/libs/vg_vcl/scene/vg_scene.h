// The scene control: the window control that hosts a tree of scene objects
// on a form. It owns the canvas and its pixel buffer, the top-level objects
// (the first is the root), the pending update rectangles and their drawing,
// the layered-window update of transparent forms, the routing of pointer,
// keyboard and drop input to the objects, and the captured, hovered and
// focused objects. Scene objects reach it only through IvgScene.
//
// Drawing: invalidations of a plain scene go to the window, which merges
// them into one paint; a transparent scene on a form (and a scene with an
// OnFlush handler) collects them and draws once per visit of the message
// loop. Everything here runs on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "forms.h"
#include "intf.h"
#include "loop.h"
#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_classes.h"
#include "vg_cursors.h"
#include "vg_object.h"
#include "vg_sceneintf.h"
#include "vg_visual.h"

class TsTimerEvent;
class Iv4DSound;
class TvgFrame;
class TvgDragSourceControl;

class TvgCustomScene : public TComponent, public plat::Control, public IvgScene, public IvgPaintPass {
  VG_CLASS(TvgCustomScene)
 public:
  explicit TvgCustomScene(TComponent* AOwner);
  ~TvgCustomScene() override;

  // ---- IInterface (the component's own counting: never frees the scene) ----
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  // ---- Tree ----
  void AddObject(TvgObject* AObject) override;
  void RemoveObject(TvgObject* AObject) override;
  void DeleteChildren();
  void RealignRoot();
  int Count() const { return static_cast<int>(FChildren.size()); }
  TvgObject* Root() const { return FChildren.empty() ? nullptr : FChildren.front(); }
  TvgVisualObject* Root2() const;
  TvgObject* FindChildObj(const AnsiString& sName) override;
  void SetObjDefName(TvgObject* AObject);

  // ---- Drawing ----
  void AddUpdateRect(const TvgRect& R) override;
  virtual void DrawUpdateRects();
  bool IsDrawing() const { return FDrawing; }
  bool PaintsWhole(const TvgRect& R) const override;
  TvgCanvas* Canvas() const { return FCanvas.get(); }
  const std::vector<TvgRect>& UpdateRects() const { return FUpdateRects; }
  bool ShowUpdateRects() const { return FShowUpdateRects; }
  void SetShowUpdateRects(bool v) { FShowUpdateRects = v; }
  // When set, the drawn buffer goes to this handler instead of the window;
  // the buffer takes the control's size, as no window will give it one.
  void SetOnFlush(std::function<void(TvgCustomScene* Sender)> handler);
  // Number of drawings so far (DrawUpdateRects runs that reached the canvas).
  std::uint64_t DrawCount() const { return FDrawCount; }

  // ---- Properties ----
  TvgBrush* Fill() const { return FFill.get(); }
  void SetFill(const TvgBrush* Value);
  bool Transparency() const { return FTransparency; }
  bool AnimatedCaret() const { return FAnimatedCaret; }
  void SetAnimatedCaret(bool v) { FAnimatedCaret = v; }
  bool DesignTime() const { return FDesignTime; }
  bool DesignSnapGridShow() const { return FSnapGridShow; }
  bool DesignSnapToGrid() const { return FSnapToGrid; }
  bool DesignSnapToLines() const { return FSnapToLines; }
  TvgVisualObject* Captured() const { return FCaptured; }
  TvgVisualObject* Hovered() const { return FHovered; }
  TvgVisualObject* Focused() const { return FFocused; }
  TsTimerEvent* EventMng() const { return _EventMng.get(); }
  // The control that takes the focus once it has been loaded.
  TvgControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TvgControl* Value);
  TvgResources* Style() const { return FStyle; }
  TvgKeyEvent v4KeyDown;
  bool v4Sizeable() const { return Fv4Sizeable; }
  void Setv4Sizeable(bool Value) override { Fv4Sizeable = Value; }

  // ---- Sounds ----
  void Sound_Play(const AnsiString& sWavFileName, int AVol, Single ADelay, bool AIsLoop) override;
  void sound_Stop(const AnsiString& sWavFileName, Single ADelay) override;
  void PlaySoundNow(const AnsiString& sWavFileName, int AVol, bool AIsLoop) override;
  void StopSoundNow(const AnsiString& sWavFileName) override;
  // Stops every sound of the scene's player at once.
  void Sound_StopAll();

  // ---- Form drag and resize ----
  void BeginDrag() override;
  void BeginResize() override;
  bool FormDragging() const { return FDragging; }
  bool FormResizing() const { return FResizing; }

  // ---- Component ----
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void GetChildren(const std::function<void(TComponent*)>& proc) override;
  void DefineProperties(TvgDefinedProps& props) override;
  void UpdateResource() override;
  bool GetIsDestroying() override { return _IsDestroying; }

  // ---- Control ----
  void SetBounds(int left, int top, int width, int height) override;
  void Resize() override;
  void Paint(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override;
  bool PaintsOpaque() const override;
  void MouseDown(plat::MouseButton b, int x, int y, unsigned mods, plat::ClickKind k) override;
  void MouseUp(plat::MouseButton b, int x, int y, unsigned mods) override;
  void MouseMove(int x, int y, unsigned mods) override;
  void MouseLeave() override;
  bool MouseWheel(int delta, int x, int y, unsigned mods) override;
  void KeyDown(int vk, unsigned mods) override;
  void KeyUp(int vk, unsigned mods) override;
  void KeyChar(char32_t c) override;
  void ImeResult(const UnicodeString& text) override;
  bool DropEnter(const plat::DropData& d, int x, int y) override;
  plat::DropEffect DropMove(const plat::DropData& d, int x, int y) override;
  void DropLeave() override;
  void DropDrop(const plat::DropData& d, int x, int y) override;
  bool DragOver(plat::Control* source, int x, int y) override;
  void DragLeave(plat::Control* source) override;
  void DragDrop(plat::Control* source, int x, int y) override;

  // The control's own mouse events, run before the scene routes a press or
  // a release.
  std::function<void(TvgCustomScene*, TMouseButton, TShiftState, int, int)> OnMouseDown, OnMouseUp;
  // The control's own resize handling, run before the root is laid out.
  std::function<void(TvgCustomScene*)> OnResize;

  // ---- IvgScene ----
  void InsertObject(const AnsiString&) override {}
  TvgControl* GetActiveControl() override { return FActiveControl; }
  bool GetDisableUpdate() override { return FDisableUpdate; }
  void SetDisableUpdate(bool Value) override { FDisableUpdate = Value; }
  bool GetDesignTime() override { return FDesignTime; }
  TvgCanvas* GetCanvas() override { return FCanvas.get(); }
  TvgObject* GetRoot() override { return Root(); }
  TComponent* GetOwner() override { return Owner(); }
  TComponent* GetComponent() override { return this; }
  // The style container; a change re-styles the whole tree.
  TvgResources* GetStyle() override { return FStyle; }
  void SetStyle(TvgResources* Value) override;
  bool GetTransparency() override { return FTransparency; }
  void SetTransparency(bool Value) override;
  TvgVisualObject* GetSelected() override { return nullptr; }
  TvgVisualObject* GetDesignPlaceObject() override { return nullptr; }
  int GetUpdateRectsCount() override { return static_cast<int>(FUpdateRects.size()); }
  TvgRect GetUpdateRect(int Index) override;
  void SetCaptured(TvgVisualObject* Value) override;
  TvgVisualObject* GetCaptured() override { return FCaptured; }
  void SetFocused(TvgVisualObject* Value) override;
  TvgVisualObject* GetFocused() override { return FFocused; }
  void SetDesignRoot(TvgVisualObject*) override {}
  TvgPoint GetMousePos() override { return FMousePos; }
  TvgPoint LocalToScreen(const TvgPoint& P) override;
  void BeginVCLDrag(TvgObject* Source, TvgBitmap* ABitmap) override;
  void SetDesignSelection(TvgObject*) override {}
  bool GetAnimatedCaret() override { return FAnimatedCaret; }
  bool ReservedFlag1() override { return false; }
  bool ReservedFlag2() override { return false; }
  TWinControl* GetSceneControl() override { return this; }
  TWinControl* GetParentControl() override { return plat::Control::Parent(); }
  bool GetIsDesignLoading() override { return FIsDesignLoading; }
  void SetIsDesignLoading(bool Value) override { FIsDesignLoading = Value; }
  bool Getv4Sizeable() override { return Fv4Sizeable; }

  // The frame of another scene that now shows this scene's root.
  TvgFrame* OpenInFrame() const { return FOpenInFrame; }
  void SetOpenInFrame(TvgFrame* f) { FOpenInFrame = f; }
  // A second instance of the owner form made for a frame (owned).
  void SetCloneFrame(std::unique_ptr<plat::Form> f);
  // Hands the copy form over (to be freed by the caller: it may own this
  // very scene).
  std::unique_ptr<plat::Form> TakeCloneFrame();

 protected:
  void HandleCreated() override;

 private:
  bool ParentIsForm() const;
  // The active control as a visual object (the free-notification entry it
  // shares with the hovered, focused and captured objects).
  TvgVisualObject* ActiveVisual() const;
  bool Layered() const;
  void PostCoalescedDraw();
  void FlushToWindow();
  void UpdateLayeredWindow();
  void PaintParentBackground();
  TvgVisualObject* ObjectByPoint(Single X, Single Y);
  void SetHovered(TvgVisualObject* o);
  TvgPoint PointerInForm(const plat::Form& f) const;
  void RouteKeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift);
  void RouteKeyUp(Word& Key, WideChar& KeyChar, TShiftState Shift);
  void EdgeResize(int x, int y);
  void PlaceImeWindow();
  void ShowTimerTick();
  TvgDragObject MakeDragData(const plat::DropData* d, plat::Control* source);
  AnsiString ResolveSoundName(const AnsiString& file) const;

  std::function<void(TvgCustomScene* Sender)> FOnFlush;
  TvgResources* FStyle = nullptr;        // not owned; it tells us when it goes
  TvgControl* FActiveControl = nullptr;  // kept valid by free notification
  bool FIsDesignLoading = false;
  std::unique_ptr<TsTimerEvent> _EventMng;
  plat::Bitmap32* FDC = nullptr;
  int FDCX = 0, FDCY = 0;
  std::unique_ptr<TvgCanvas> FCanvas;
  bool FDisableUpdate = false;
  std::vector<TvgObject*> FChildren;  // owned
  TvgVisualObject* FCaptured = nullptr;
  TvgVisualObject* FHovered = nullptr;
  TvgVisualObject* FFocused = nullptr;
  TvgPoint FMousePos, FDownPos;  // last pointer position; press or last move
  int FResizeWidth = 0, FResizeHeight = 0;  // form size while resizing it
  bool FDragging = false, FResizing = false;
  bool FDesignTime = false;
  std::unique_ptr<TvgBrush> FFill;
  bool FTransparency = false;
  bool FSnapToGrid = false, FSnapToLines = true, FSnapGridShow = false;
  TvgFrame* FOpenInFrame = nullptr;
  std::unique_ptr<plat::Form> FCloneFrame;
  bool FDrawing = false;
  std::vector<TvgRect> FPassRects;  // what the drawing under way paints
  bool FDrawnWhole = false;         // a drawing since Loaded painted the whole scene
  // What the parent shows under a see-through scene on a control, straight
  // and premultiplied (see PaintParentBackground).
  plat::Bitmap32 FParentBack;
  std::unique_ptr<TvgBitmap> FParentBackPm;
  plat::TimerId FShowTimer = 0;
  bool FShowUpdateRects = false;
  plat::Cursor FLoadCursor = plat::Cursor::Arrow;
  std::unique_ptr<TvgDragSourceControl> FDragSource;  // tagged with the object of a drag started here
  bool FAnimatedCaret = true;
  bool Fv4Sizeable = false;
  std::vector<TvgRect> FUpdateRects;
  TIntf<Iv4DSound> _Mix;
  bool _IsDestroying = false;
  std::uint64_t FDrawCount = 0;
  // The coalescing message: queued or not, and the token that tells a
  // queued post whether the scene still lives.
  bool FDrawQueued = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  // Drags over this scene: the current target object and the data of a
  // drag from another program.
  TvgVisualObject* FDropTarget = nullptr;
  plat::DropData FDropData;
};

// The scene control with its properties published.
class TvgScene : public TvgCustomScene {
  VG_CLASS(TvgScene)
 public:
  using TvgCustomScene::TvgCustomScene;
};

// The current drag target, shared by all scenes.
TvgVisualObject*& vgDragTarget();

// Modifier keys and buttons of the platform's input as the scene names them.
TShiftState vgShiftOf(unsigned mods);
TMouseButton vgButtonOf(plat::MouseButton b);
