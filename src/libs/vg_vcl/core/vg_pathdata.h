// Vector outlines (sub-paths of lines and cubic curves) in the path syntax of
// SVG, stored in object text as the binary property "Path", measured and
// flattened for drawing and hit testing; and the cubic spline through a
// list of points that path animations follow.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "vg_classes.h"
#include "vg_types.h"

class TvgObject;

enum TvgPathPointKind : std::uint32_t {
  vgPathPointMoveTo = 0,
  vgPathPointLineTo = 1,
  vgPathPointCurveTo = 2,
  vgPathPointClose = 3,
};

struct TvgPathPoint {
  TvgPathPointKind Kind = vgPathPointMoveTo;
  TvgPoint Point;
  friend bool operator==(const TvgPathPoint&, const TvgPathPoint&) = default;
};

class TvgPathData : public TPersistent {
  VG_CLASS(TvgPathData)
 public:
  TvgPathData();
  ~TvgPathData() override;

  // Building an outline; none of these reports a change.
  void MoveTo(const TvgPoint& P);
  void MoveToRel(const TvgPoint& P);
  void LineTo(const TvgPoint& P);
  void LineToRel(const TvgPoint& P);
  void HLineTo(Single x);
  void HLineToRel(Single x);
  void VLineTo(Single y);
  void VLineToRel(Single y);
  void CurveTo(const TvgPoint& ControlPoint1, const TvgPoint& ControlPoint2, const TvgPoint& EndPoint);
  void CurveToRel(const TvgPoint& ControlPoint1, const TvgPoint& ControlPoint2, const TvgPoint& EndPoint);
  void SmoothCurveTo(const TvgPoint& ControlPoint2, const TvgPoint& EndPoint);
  void SmoothCurveToRel(const TvgPoint& ControlPoint2, const TvgPoint& EndPoint);
  void ClosePath();
  // An elliptic arc (angles in degrees) as cubic curves, led in by a MoveTo
  // on an empty outline, else a LineTo to its start.
  void AddArc(const TvgPoint& Center, const TvgPoint& Radius, Single StartAngle, Single SweepAngle);

  void Assign(const TPersistent* Source) override;
  void Clear();
  TvgPoint LastPoint() const;
  bool IsEmpty() const { return PathData.empty(); }
  TvgRect GetBounds() const;
  void Scale(Single scaleX, Single scaleY);
  // Flattens curves into points (close marker after each closed sub-path);
  // returns the size of the bounds.
  TvgPoint FlattenToPolygon(TvgPolygon& Polygon, Single Flatness = 0.25f) const;

  // The outline in SVG path syntax (8-bit text).
  AnsiString Data() const;
  void SetData(const AnsiString& Value);

  TvgObject* Resource() const { return FResource; }
  void SetResource(TvgObject* Value);
  const AnsiString& ResourceName() const { return FResourceName; }
  void SetResourceName(const AnsiString& Value);
  // The resource's outline; a resource named but not yet known is looked up
  // among the live objects first.
  TvgPathData* GetResourcePath();

  // The binary form of the "Path" property, and its reader: a count and
  // 12-byte records, or the older 9-byte records. Other sizes are refused.
  std::vector<Byte> SavePathBinary() const;
  bool LoadPathBinary(std::span<const Byte> bytes);

  void DefineProperties(TvgDefinedProps& props) override;
  void FreeNotification(TComponent* dying) override;

  std::function<void(TPersistent* Sender)> OnChanged;
  std::vector<TvgPathPoint> PathData;

 private:
  void Changed();
  void Append(TvgPathPointKind kind, const TvgPoint& p) { PathData.push_back({kind, p}); }
  // The arc pieces of AddArc; the lead-in only when leadIn is set.
  void ArcCurves(const TvgPoint& Center, const TvgPoint& Radius, Single StartAngle, Single SweepAngle, bool leadIn);
  // The SVG endpoint arc from the current point.
  void SvgArc(TvgPoint radii, Single angle, bool largeArc, bool sweep, TvgPoint end);

  TvgObject* FResource = nullptr;  // shared outline, kept valid by free notification
  AnsiString FResourceName;
  TvgPoint FStartPoint;
};

// Per segment, the coefficients of a cubic in the global parameter t.
struct TvgSplineVector {
  Single A3 = 0, A2 = 0, A1 = 0, A0 = 0;
};
using TvgSplineMatrix = std::vector<TvgSplineVector>;

class TvgSpline {
 public:
  explicit TvgSpline(const TvgPolygon& Polygon);
  void SplineXY(Single t, Single& X, Single& Y) const;

 private:
  TvgSplineMatrix matX, matY;
  int len = 0;
};
