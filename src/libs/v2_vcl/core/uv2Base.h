// The base of every skinned object of the XML layouts: a rectangle on its
// manager's one drawing surface, position formulas over the manager's width
// and height, a font, a hint, hit testing, and the virtual operations
// through which the manager paints the object and hands it mouse and key
// input. Objects are not windows.
//
// Ownership: the manager (Tv2CustMng) lists every object and frees what is
// still listed when it goes; an object freed earlier leaves the list
// itself. Everything runs on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "bitmap32.h"
#include "types.h"
#include "vg_classes.h"
#include "window.h"

class Tv2CustMng;

// Which edges of the manager an object keeps its distance to when its
// formulas are written from its rectangle (design mode).
enum Tv2Align { cpLT, cpRT, cpLB, cpRB, cpLTR, cpTLB, cpLBR, cpTRB, cpLTRB };
VG_DECLARE_ENUM(Tv2Align);
enum Tv2ButtonState { v2bsUp, v2bsHot, v2bsDown, v2bsDisable };
VG_DECLARE_ENUM(Tv2ButtonState);
enum Tv2BrushStyle { v2BrushNone, v2BrushSolid, v2BrushBitmap, v2BrushGradient, v2BrushRadial };
VG_DECLARE_ENUM(Tv2BrushStyle);

using Tv2NotifyEvent = std::function<void(TPersistent* Sender)>;

// Handlers may free objects, animations, timers or the manager while a
// walk over one of them is under way. Each holds a token; a walk takes a
// snapshot of (item, watch) pairs and skips the items whose token is gone.
class Tv2Life {
 public:
  std::weak_ptr<const void> Watch() const { return FToken; }

 private:
  std::shared_ptr<const int> FToken = std::make_shared<const int>(0);
};

template <class T>
struct Tv2Watched {
  T* Item;
  std::weak_ptr<const void> Life;
  bool Alive() const { return !Life.expired(); }
};

template <class T>
std::vector<Tv2Watched<T>> v2Snapshot(const std::vector<T*>& list) {
  std::vector<Tv2Watched<T>> out;
  out.reserve(list.size());
  for (T* item : list) out.push_back({item, item->Watch()});
  return out;
}

// The file a skin file name stands for: the name as given when such a file
// exists (absolute, or relative to the current folder), else the program
// folder + skinPath + the name (which need not exist).
Utf8String v2SkinFile(const UnicodeString& name, const UnicodeString& skinPath);

class Tv2Base : public TPersistent {
  VG_CLASS(Tv2Base)
 public:
  // Lists itself in AMng (which may be null for an object of no manager).
  explicit Tv2Base(Tv2CustMng* AMng);
  ~Tv2Base() override;

  // ---- published, in declaration order
  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& v);
  const UnicodeString& Caption() const { return FCaption; }
  virtual void SetCaption(const UnicodeString& v);
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool v);
  bool IsLocked() const { return FIsLocked; }
  void SetIsLocked(bool v) { FIsLocked = v; }
  Integer Left() const { return FDispRect.Left; }
  void SetLeft(Integer v);
  Integer Top() const { return FDispRect.Top; }
  void SetTop(Integer v);
  Integer Right() const { return FDispRect.Right; }
  void SetRight(Integer v);
  Integer Bottom() const { return FDispRect.Bottom; }
  void SetBottom(Integer v);
  const AnsiString& sLeft() const { return FsLeft; }
  void SetsLeft(const AnsiString& v);
  const AnsiString& sTop() const { return FsTop; }
  void SetsTop(const AnsiString& v);
  const AnsiString& sRight() const { return FsRight; }
  void SetsRight(const AnsiString& v);
  const AnsiString& sBottom() const { return FsBottom; }
  void SetsBottom(const AnsiString& v);
  Tv2Align Align() const { return FAlign; }
  void SetAlign(Tv2Align v);
  Integer FontSize() const { return fFont.Size; }
  virtual void SetFontSize(Integer v);
  const UnicodeString& FontName() const { return fFont.Name; }
  virtual void SetFontName(const UnicodeString& v);
  const AnsiString& FontColor() const { return FFontColor; }
  // "#RRGGBBAA"; the font takes red, green and blue. Text that is not
  // hexadecimal raises EConvertError after the text is stored.
  virtual void SetFontColor(const AnsiString& v);
  bool FontIsBold() const { return fFont.Bold; }
  virtual void SetFontIsBold(bool v);
  bool IsHitTest() const { return FIsHitTest; }
  void SetIsHitTest(bool v) { FIsHitTest = v; }
  // Receives every mouse move and mouse-up of the manager, hit or not.
  bool IsHitTest2() const { return FIsHitTest2; }
  void SetIsHitTest2(bool v) { FIsHitTest2 = v; }
  std::int16_t Cursor() const { return FCursor; }
  void SetCursor(std::int16_t v) { FCursor = v; }
  Integer Tag() const { return FTag; }
  void SetTag(Integer v) { FTag = v; }
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& v) { FHint = v; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v) { FShowHint = v; }
  bool IsNeed() const { return FIsNeed; }
  void SetIsNeed(bool v) { FIsNeed = v; }

  // ---- public
  const plat::Rect& DispRect() const { return FDispRect; }
  // Passes the rectangle to DoSetDispRect.
  void SetDispRect(const plat::Rect& v) { DoSetDispRect(v); }
  Integer Width() const { return FDispRect.Width(); }
  void SetWidth(Integer v);
  Integer Height() const { return FDispRect.Height(); }
  void SetHeight(Integer v);
  // The manager's current size (0 without a manager).
  Integer OwnerWidth() const;
  Integer OwnerHeight() const;
  Tv2CustMng* Mng() const { return fMng; }
  const plat::Font32& Font() const { return fFont; }
  bool IsMouseEnter() const { return FIsMouseEnter; }
  void SetIsMouseEnter(bool v) { FIsMouseEnter = v; }
  bool IsMouseDown() const { return FIsMouseDown; }
  void SetIsMouseDown(bool v) { FIsMouseDown = v; }
  Tv2NotifyEvent OnClick;
  Tv2NotifyEvent OnMouseEnter;
  Tv2NotifyEvent OnMouseLeave;

  // Evaluates the four formulas again (sLeft, sTop, sRight, sBottom).
  void ReInitPostion();
  // Rewrites the four formulas from the rectangle, anchored as Amod says.
  void ConvertTosPostion(Tv2Align Amod);
  // Repaint counters of the manager; neither repaints by itself.
  void Changed();
  void AniChanged();
  void Log(const UnicodeString& s);
  // The file a skin picture name stands for: the name as given when such a
  // file exists (absolute, or relative to the current folder), else the
  // program folder + the manager's SkinPath + the name.
  Utf8String SkinFilePath(const UnicodeString& name) const;

  // ---- virtual operations
  virtual bool DoHitTest(Integer X, Integer Y, bool AIsDesign);
  virtual void DoMouseDown(plat::MouseButton, unsigned /*Shift*/, Integer /*X*/, Integer /*Y*/) {}
  virtual void DoMouseMove(unsigned /*Shift*/, Integer /*X*/, Integer /*Y*/) {}
  virtual void DoMouseUp(plat::MouseButton, unsigned /*Shift*/, Integer /*X*/, Integer /*Y*/) {}
  virtual void DoDesignMouseMove(unsigned /*Shift*/, Integer /*X*/, Integer /*Y*/) {}
  virtual void DoDesignMouseDown(plat::MouseButton, unsigned /*Shift*/, Integer /*X*/, Integer /*Y*/) {}
  virtual void DoDesignMouseUp(plat::MouseButton, unsigned /*Shift*/, Integer /*X*/, Integer /*Y*/) {}
  virtual void DoKeyPress(unsigned /*ShiftState*/, Word /*Key*/) {}
  virtual void DoPaint(plat::TBitmap32& /*Buffer*/) {}
  virtual void DoDesignPaint(plat::TBitmap32& /*Buffer*/) {}
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  virtual void DoClick();
  virtual void DoResize() {}
  virtual void DoSetDispRect(const plat::Rect& ANew) { FDispRect = ANew; }

  std::weak_ptr<const void> Watch() const { return FLife.Watch(); }

 private:
  bool DesignMode() const;
  // After a position writer: in design mode the formulas follow.
  void PositionWritten();
  Integer Formula(const AnsiString& text) const;

  Integer FTag = 0;
  bool FShowHint = false;
  UnicodeString FHint;
  bool FIsHitTest2 = false;
  bool FIsNeed = false;
  bool FVisible = true;
  bool FIsLocked = false;
  AnsiString FsTop, FsBottom, FsLeft, FsRight;
  AnsiString FName;
  plat::Rect FDispRect{0, 0, 100, 100};
  Tv2Align FAlign = cpLT;
  UnicodeString FCaption;
  std::int16_t FCursor = 0;
  bool FIsHitTest = false;
  bool FIsMouseEnter = false;
  bool FIsMouseDown = false;
  AnsiString FFontColor;
  Tv2CustMng* fMng;
  plat::Font32 fFont;
  Tv2Life FLife;
};
