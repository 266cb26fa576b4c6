// A scene for tests of scene objects, visual objects and animations: records
// update rectangles, focus and capture, sounds, notifications and removals,
// and can be switched to design mode. Its focus writer behaves as the scene
// control's: the old object is told KillFocus, the new one EnterFocus.
#pragma once

#include <string>
#include <vector>

#include "vg_object.h"
#include "vg_sceneintf.h"
#include "vg_visual.h"

// Tests set the public fields that act as inputs, such as design, canvas, root and mousePos, and
// read the others as records. Object pointers are borrowed: the scene deletes none of them. The
// record lists only grow, so a test that wants a fresh start clears them itself.
class TRecordingScene : public IvgScene {
 public:
  // The comma expression nulls the caller's pointer first and then yields E_NOINTERFACE, so o
  // itself must not be null.
  std::int32_t QueryInterface(const TGUID&, void** o) override { return *o = nullptr, E_NOINTERFACE; }
  // The count is a constant, so taking and dropping references never ends the scene's life;
  // whoever declares it decides that.
  std::int32_t AddRef() override { return 1; }
  std::int32_t Release() override { return 1; }
  void AddObject(TvgObject*) override {}
  // Only records the call. If o is also focused or captured, those fields keep pointing at it
  // until a test resets them.
  void RemoveObject(TvgObject* o) override { removed.push_back(o); }
  void BeginDrag() override {}
  void BeginResize() override {}
  // Records the rectangle even while disableUpdate is true; the flag is stored for callers to
  // query and filters nothing here.
  void AddUpdateRect(const TvgRect& r) override { updates.push_back(r); }
  void InsertObject(const AnsiString&) override {}
  TvgControl* GetActiveControl() override { return nullptr; }
  bool GetDisableUpdate() override { return disableUpdate; }
  void SetDisableUpdate(bool v) override { disableUpdate = v; }
  bool GetDesignTime() override { return design; }
  TvgCanvas* GetCanvas() override { return canvas; }
  TvgObject* GetRoot() override { return root; }
  TComponent* GetOwner() override { return nullptr; }
  TComponent* GetComponent() override { return nullptr; }
  TvgResources* GetStyle() override { return nullptr; }
  void SetStyle(TvgResources*) override {}
  bool GetTransparency() override { return false; }
  void SetTransparency(bool) override {}
  void UpdateResource() override {}
  void Notification(TComponent* c, TOperation) override { notified.push_back(c); }
  TvgVisualObject* GetSelected() override { return nullptr; }
  TvgVisualObject* GetDesignPlaceObject() override { return nullptr; }
  int GetUpdateRectsCount() override { return static_cast<int>(updates.size()); }
  // A bad index throws std::out_of_range; a negative one turns into a huge size_t and is caught
  // the same way.
  TvgRect GetUpdateRect(int i) override { return updates.at(static_cast<std::size_t>(i)); }
  // Unlike SetFocused, this tells neither the old nor the new object about the change.
  void SetCaptured(TvgVisualObject* v) override { captured = v; }
  TvgVisualObject* GetCaptured() override { return captured; }
  void SetFocused(TvgVisualObject* v) override {
    // Setting the same object again returns here, so it gets no second KillFocus and EnterFocus
    // pair.
    if (v == focused) return;
    TvgVisualObject* old = focused;
    // Runs before focused changes, so GetFocused still returns the old object during its
    // KillFocus.
    if (old) old->KillFocus();
    // Assigned before EnterFocus, so the new object already finds itself focused there. A null v
    // ends here, leaving nothing focused.
    focused = v;
    if (v) v->EnterFocus();
  }
  TvgVisualObject* GetFocused() override { return focused; }
  void SetDesignRoot(TvgVisualObject*) override {}
  TvgPoint GetMousePos() override { return mousePos; }
  // A plain shift: with screenOffset {100, 50}, the point {3, 4} becomes {103, 54}.
  TvgPoint LocalToScreen(const TvgPoint& p) override { return {p.X + screenOffset.X, p.Y + screenOffset.Y}; }
  // Keeps only whether a bitmap came along, not its pointer, so the record does not depend on how
  // long the bitmap lives.
  void BeginVCLDrag(TvgObject* o, TvgBitmap* b) override { vclDrags.push_back({o, b != nullptr}); }
  void SetDesignSelection(TvgObject*) override {}
  bool GetAnimatedCaret() override { return animatedCaret; }
  bool ReservedFlag1() override { return false; }
  bool ReservedFlag2() override { return false; }
  TvgObject* FindChildObj(const AnsiString&) override { return nullptr; }
  TWinControl* GetSceneControl() override { return nullptr; }
  TWinControl* GetParentControl() override { return nullptr; }
  bool GetIsDesignLoading() override { return false; }
  void SetIsDesignLoading(bool) override {}
  void Sound_Play(const AnsiString& f, int v, Single delay, bool loop) override {
    // std::to_string writes the delay with six decimals: volume 50, delay 0.5 and loop give
    // "name:50:0.500000:loop", which an expected string must match.
    sounds.push_back(f + ":" + std::to_string(v) + ":" + std::to_string(delay) + (loop ? ":loop" : ""));
  }
  void sound_Stop(const AnsiString&, Single) override {}
  void PlaySoundNow(const AnsiString& f, int v, bool loop) override {
    played.push_back(f + ":" + std::to_string(v) + (loop ? ":loop" : ""));
  }
  void StopSoundNow(const AnsiString& f) override { stopped.push_back(f); }
  bool GetIsDestroying() override { return false; }
  bool Getv4Sizeable() override { return false; }
  void Setv4Sizeable(bool) override {}

  struct TDrag {
    TvgObject* source;
    bool withPicture;
  };
  bool design = false;
  bool animatedCaret = false;
  TvgPoint mousePos{0, 0}, screenOffset{0, 0};
  std::vector<TDrag> vclDrags;
  std::vector<AnsiString> sounds;  // Sound_Play calls: "file:vol:delay[:loop]"
  bool disableUpdate = false;
  TvgCanvas* canvas = nullptr;
  TvgObject* root = nullptr;
  TvgVisualObject* focused = nullptr;
  TvgVisualObject* captured = nullptr;
  std::vector<TvgRect> updates;
  std::vector<AnsiString> played, stopped;
  // These pointers, like those in removed, may outlive their objects, so compare them rather than
  // dereference them.
  std::vector<TComponent*> notified;
  std::vector<TvgObject*> removed;
};
