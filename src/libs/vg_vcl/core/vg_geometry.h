// The persistent geometry parts scene objects own: four margins
// (TvgBounds), a point (TvgPosition) and position, scale, skew and rotation
// folded into one matrix (TvgTransform). Each reports its changes through
// a change event with itself as sender.
#pragma once

#include <functional>
#include <memory>

#include "vg_classes.h"
#include "vg_types.h"

using TNotifyEvent = std::function<void(TPersistent* Sender)>;

// Four margins, or a rectangle, with a default that decides whether they are streamed. The
// constructor starts the current values at that default.
class TvgBounds : public TPersistent {
  VG_CLASS(TvgBounds)
 public:
  explicit TvgBounds(const TvgRect& ADefaultValue);

  Single Left() const { return FLeft; }
  Single Top() const { return FTop; }
  Single Right() const { return FRight; }
  Single Bottom() const { return FBottom; }
  void SetLeft(Single v);
  void SetTop(Single v);
  void SetRight(Single v);
  void SetBottom(Single v);
  TvgRect Rect() const { return {FLeft, FTop, FRight, FBottom}; }
  void SetRect(const TvgRect& r);
  const TvgRect& DefaultValue() const { return FDefaultValue; }
  // Changes only what counts as the default when storing; the current margins stay and OnChange is
  // not raised.
  void SetDefaultValue(const TvgRect& r) { FDefaultValue = r; }

  TvgRect MarginRect(const TvgRect& R) const;
  bool Empty() const { return vgRectIsVoid(Rect()); }
  // True only when all four margins are 0, while Empty judges the same four numbers as a
  // rectangle.
  bool MarginEmpty() const { return FLeft == 0 && FTop == 0 && FRight == 0 && FBottom == 0; }

  void Assign(const TPersistent* Source) override;
  void DefineProperties(TvgDefinedProps& props) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  Single FRight = 0, FBottom = 0, FTop = 0, FLeft = 0;
  TvgRect FDefaultValue;
};

// A pair of coordinates that also serves TvgTransform as scale, skew and rotation centre, hence
// the default passed to the constructor.
class TvgPosition : public TPersistent {
  VG_CLASS(TvgPosition)
 public:
  explicit TvgPosition(const TvgPoint& ADefaultValue);

  Single X() const { return FX; }
  Single Y() const { return FY; }
  void SetX(Single v);
  void SetY(Single v);
  TvgPoint Point() const { return {FX, FY}; }
  void SetPoint(const TvgPoint& p);  // always reports a change
  // The third component is 1 so that a matrix product picks up the translation kept in m31 and
  // m32.
  TvgVector Vector() const { return {FX, FY, 1}; }
  void SetVector(const TvgVector& v) { SetPoint({v.X, v.Y}); }
  const TvgPoint& DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const TvgPoint& p) { FDefaultValue = p; }

  void Assign(const TPersistent* Source) override;
  void DefineProperties(TvgDefinedProps& props) override;

  TNotifyEvent OnChange;

 private:
  // Lets TvgTransform::Assign write FX and FY without raising OnChange.
  friend class TvgTransform;
  void Changed();
  Single FY = 0, FX = 0;
  TvgPoint FDefaultValue;
};

// Owns four positions and caches the matrix built from them. Matrix() returns the cached value and
// computes nothing.
class TvgTransform : public TPersistent {
  VG_CLASS(TvgTransform)
 public:
  TvgTransform();

  const TvgMatrix& Matrix() const { return FMatrix; }
  Single RotateAngle() const { return FRotateAngle; }
  // Stores the angle only; the matrix follows at the next rebuild.
  void SetRotateAngle(Single v);
  // The transform keeps ownership of the parts returned here and below; the pointers are valid as
  // long as it lives.
  TvgPosition* Position() const { return FPosition.get(); }
  TvgPosition* Scale() const { return FScale.get(); }
  TvgPosition* Skew() const { return FSkew.get(); }
  TvgPosition* RotateCenter() const { return FRotateCenter.get(); }

  void Assign(const TPersistent* Source) override;

  // Raised after the matrix has been rebuilt, so a handler can read Matrix() at once.
  TNotifyEvent OnChanged;

 private:
  void MatrixChanged();
  TvgMatrix FMatrix;
  Single FRotateAngle = 0;
  std::unique_ptr<TvgPosition> FPosition, FScale, FSkew, FRotateCenter;
};
