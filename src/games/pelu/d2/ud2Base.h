// The table's layered drawing: one image control, the manager, holds a
// collection of positioned layers (buttons, pictures, texts, digit
// numbers) that paint themselves over its bitmap in collection order (the
// last on top). The manager alone hands the mouse to the layers and gives
// every layer a tick each 5 ms.
//
// Layers are made on the manager's collection and owned by it: Add makes
// one on top, Delete takes it off at once and frees it once no mouse or
// tick dispatch is running (a click handler may delete its own layer).
// Layer coordinates are the manager's client coordinates moved by its
// layer origin (a skinned form keeps its 3-pixel border outside them).
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "forms.h"
#include "types.h"
#include "uMMTimer.h"

class TD2_Manager;

// Where a layer paints: the manager's picture, the part of it to paint
// and where the layers' (0, 0) lies in it.
struct TD2_Canvas {
  plat::Bitmap32& Buffer;
  plat::Rect Clip;
  int Ox = 0, Oy = 0;
};

struct TFloatRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TD2_Base {
 public:
  using TLayerEvent = std::function<void(TD2_Base* Sender)>;

  explicit TD2_Base(TD2_Manager& Owner);
  virtual ~TD2_Base();
  TD2_Base(const TD2_Base&) = delete;
  TD2_Base& operator=(const TD2_Base&) = delete;

  TD2_Manager& Manager() const { return owner_; }

  bool Loaded = false;
  TLayerEvent OnClick;
  AnsiString Caption;
  bool MouseIn = false;
  AnsiString Name;
  bool Enabled = true;

  virtual void SetEnabled(bool Value);
  virtual void Tick() {}
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseUp(plat::MouseButton Button, unsigned Shift, int X, int Y);
  virtual void MouseDown(plat::MouseButton Button, unsigned Shift, int X, int Y);
  virtual void MouseMove(unsigned Shift, int X, int Y);
  // Draws the layer; the manager calls it for visible layers only.
  virtual void Paint(TD2_Canvas& Canvas);
  // Whether Paint sets every pixel of R (layer coordinates) without
  // reading what lies below: the layers under it are left out there.
  virtual bool Covers(const plat::Rect&) const { return false; }

  const TFloatRect& Location() const { return location_; }
  void SetLocation(const TFloatRect& R);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  // Whether the layer's location holds the point (layer coordinates).
  bool HitTest(int X, int Y) const;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeftTop(double X, double Y);  // keeps the size
  void SetWidth(double W);
  void SetHeight(double H);
  // Calls OnClick with the layer when it is set.
  void Click();
  // Repaints what the layer painted last and what it paints now.
  void Changed();

  // Keeps the layer's place in the collection: Index() 0 is the bottom.
  int Index() const;
  void BringToFront();
  void SendToBack();

 protected:
  // The layer's location as whole pixels.
  plat::Rect PixelRect() const;
  // Where the layer paints (layers that paint beyond their location say
  // so here); its location by default.
  virtual plat::Rect PaintBounds() const { return PixelRect(); }
  // Whether Tick does anything: a layer whose Tick does nothing says so,
  // and the manager leaves it out of its 5 ms tick. Asked once, when the
  // layer joins the manager.
  virtual bool NeedsTick() const { return true; }
  // Whether Paint never draws outside PaintBounds (and the layer calls
  // Changed whenever those move): the manager then skips the layer in
  // repaints that miss them. Asked once, when the layer joins.
  virtual bool PaintsInsideBounds() const { return false; }

 private:
  friend class TD2_Manager;
  TD2_Manager& owner_;
  TFloatRect location_;
  bool visible_ = true;
  plat::Rect painted_;  // the part repainted last
  bool ticking_ = false;  // on the manager's tick
  bool culled_ = false;   // skipped in repaints that miss painted_
  bool pending_ = false;  // new on top, not yet in the manager's frame
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TD2_Manager : public plat::ImageControl {
 public:
  static constexpr std::uint32_t kTickMs = 5;
  // The drag band: presses above this line, left of the title buttons'
  // strip, move the window.
  static constexpr int kDragBandHeight = 30;
  static constexpr int kTitleButtonsWidth = 100;

  // The timer starts at once.
  TD2_Manager();
  ~TD2_Manager() override;

  // A new layer of type T on top of the collection.
  template <class T, class... A>
  T* Add(A&&... args) {
    auto layer = std::make_unique<T>(*this, std::forward<A>(args)...);
    T* p = layer.get();
    Adopt(std::move(layer));
    return p;
  }
  // Takes the layer off the collection (and frees it); unknown: nothing.
  void Delete(TD2_Base* Layer);
  // Every layer freed.
  void ClearLayers();
  int LayerCount() const { return static_cast<int>(layers_.size()); }
  TD2_Base* Layer(int Index) const;
  int IndexOf(const TD2_Base* Layer) const;
  void MoveLayer(TD2_Base* Layer, int NewIndex);

  // Where layer (0, 0) lies in the control, and the width and height of
  // the layers' area (the control less the origin on each side).
  void SetLayerOrigin(int X, int Y);
  int OriginX() const { return ox_; }
  int OriginY() const { return oy_; }
  int LayerAreaWidth() const { return Width() - 2 * ox_; }
  int LayerAreaHeight() const { return Height() - 2 * oy_; }

  // Presses and moves on the control outside the layers' area (the
  // border strips around it): the layers and the drag band never see
  // those presses. OnBorderMove hears every move outside, and the first
  // one back inside.
  std::function<void(plat::MouseButton Button, int X, int Y)> OnBorderPress;
  std::function<void(int X, int Y)> OnBorderMove;
  bool InLayerArea(int X, int Y) const {
    return X >= ox_ && Y >= oy_ && X < Width() - ox_ && Y < Height() - oy_;
  }

  TMMTimer& Timer() { return timer_; }
  std::uint64_t TickCount() const { return ticks_; }
  // One tick: counts and ticks every layer in collection order (but
  // those whose Tick does nothing).
  void DoTick();

  // Repaints part of the layers' area (layer coordinates).
  void InvalidateLayerRect(const plat::Rect& R);

  void PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override;
  void MouseLeave() override;

 protected:
  void ImageMouseDown(plat::MouseButton Button, unsigned Shift, int X, int Y, plat::ClickKind) override;
  void ImageMouseUp(plat::MouseButton Button, unsigned Shift, int X, int Y) override;
  void ImageMouseMove(unsigned Shift, int X, int Y) override;

 private:
  friend class TD2_Base;
  struct Snap {
    TD2_Base* Layer;
    std::weak_ptr<bool> Alive;
  };
  void Adopt(std::unique_ptr<TD2_Base> Layer);
  void Forget(TD2_Base* Layer);
  // The live layers in collection order (those on the tick only).
  std::vector<Snap> Snapshot(bool TickingOnly = false) const;
  // A layer's change: a new picture on top of all is only drawn over the
  // frame at the next paint; anything else redraws its old and new parts.
  void LayerChanged(TD2_Base* Layer, const plat::Rect& Now);
  void Unpend(TD2_Base* Layer);
  void AddStale(const plat::Rect& R);  // control coordinates
  // Shows part of the layers' area again from the frame as it stands.
  void AskRepaint(const plat::Rect& R);
  // The picture and the layers (but pending ones) in part of the control
  // (control coordinates) onto a buffer whose (0, 0) is at the control's
  // (ox, oy).
  void Compose(plat::Bitmap32& Buffer, int ox, int oy, const plat::Rect& Part);
  // Forgets the frame: the next paint composes it whole.
  void DropFrame();
  // Frees the deleted layers once no dispatch runs.
  void Sweep();

  class DispatchScope {
   public:
    explicit DispatchScope(TD2_Manager& M) : m_(M), alive_(M.alive_) { ++m_.depth_; }
    ~DispatchScope() {
      if (!alive_.expired() && --m_.depth_ == 0) m_.Sweep();
    }

   private:
    TD2_Manager& m_;
    std::weak_ptr<bool> alive_;  // a handler may free the manager
  };

  std::vector<std::unique_ptr<TD2_Base>> layers_;
  std::vector<std::unique_ptr<TD2_Base>> deleted_;
  int depth_ = 0;
  int ox_ = 0, oy_ = 0;
  bool onBorder_ = false;
  std::uint64_t ticks_ = 0;
  int tickers_ = 0;  // layers on the tick
  // The composed control (picture and layers) kept between paints, so a
  // chip dropped on a pile is drawn once over it rather than the pile
  // composed again; used when the picture covers the control.
  plat::Bitmap32 frame_;
  static constexpr std::size_t kStaleParts = 16;
  std::vector<plat::Rect> stale_;  // parts of frame_ to compose again
  plat::Rect asked_;               // what the layers invalidated since the last paint
  std::vector<TD2_Base*> over_;    // pending layers, in collection order
  TMMTimer timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
