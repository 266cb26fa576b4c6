// Small scene classes that exercise every kind of property the object text
// reader and writer handle.
#pragma once

#include <memory>

#include "vg_geometry.h"
#include "vg_object.h"
#include "vg_pathdata.h"
#include "vg_widestrings.h"

// The values run from 0 to 2, in step with the name list in the source file.
enum TTestAlign { taNone, taLeft, taClient };
VG_DECLARE_ENUM(TTestAlign);

class TTestStop : public TvgCollectionItem {
  VG_CLASS(TTestStop)
 public:
  using TvgCollectionItem::TvgCollectionItem;
  Single Offset = 0;
  AnsiString Color;
  void Assign(const TPersistent* Source) override;
};

// Simple values are public fields, while the five nested objects are private and owned by the
// shape.
class TTestShape : public TvgObject {
  VG_CLASS(TTestShape)
 public:
  explicit TTestShape(TComponent* AOwner);
  ~TTestShape() override;

  Integer Width = 0;
  Single Opacity = 1;
  bool Visible = true;
  TTestAlign Align = taNone;
  // Starts with all four corners set, the same set the property table gives as the default.
  TvgCorners Corners{vgCornerTopLeft, vgCornerTopRight, vgCornerBottomLeft, vgCornerBottomRight};
  AnsiString Caption;
  UnicodeString Hint;
  std::uint32_t Fill = 0;

  // This getter and the four below lend pointers that stay valid only while the shape lives;
  // callers must not delete them.
  TvgPosition* Position() const { return FPosition.get(); }
  TvgBounds* Margins() const { return FMargins.get(); }
  TvgPathData* Data() const { return FData.get(); }
  TvgWideStringList* Lines() const { return FLines.get(); }
  TvgCollection* Stops() const { return FStops.get(); }
  // Offers the path data only once the shape has a resource name; an unnamed shape returns null
  // although FData exists.
  TvgPathData* ResourcePathData() override { return ResourceName().empty() ? nullptr : FData.get(); }

  // Counts the runs of Loaded, so a test can tell one call from none or from a repeat.
  int LoadedCalls = 0;
  void Loaded() override {
    ++LoadedCalls;
    TvgObject::Loaded();
  }

 private:
  // The constructor fills all five and no method here replaces them, so the getters do not return
  // null.
  std::unique_ptr<TvgPosition> FPosition;
  std::unique_ptr<TvgBounds> FMargins;
  std::unique_ptr<TvgPathData> FData;
  std::unique_ptr<TvgWideStringList> FLines;
  std::unique_ptr<TvgCollection> FStops;
};

// A holder whose children are written as its parent's.
class TTestContent : public TvgObject {
  VG_CLASS(TTestContent)
 public:
  using TvgObject::TvgObject;
  bool IsContentHolder() const override { return true; }
};

// An animation child that records what the tree asked of it.
class TTestAnim : public TvgObject, public IvgAnimationNode {
  VG_CLASS(TTestAnim)
 public:
  using TvgObject::TvgObject;
  IvgAnimationNode* AsAnimation() override { return this; }
  void Start() override { ++Starts; }
  void Stop() override { ++Stops; }
  // Appends each name with a semicolon, so triggers "a" and then "b" leave "a;b;", which keeps
  // both order and repeats.
  void StartTrigger(TvgObject*, const AnsiString& t) override { Triggers += t + ";"; }
  // Depends on Trigger, which a test sets by hand; StartTrigger writes to Triggers and does not
  // change this answer.
  bool HasTrigger() const override { return !Trigger.empty(); }
  // Stays false even after Start, so judge activity by the Starts and Stops counters.
  bool Running() const override { return false; }
  void FreeOnFinish() override {}
  int Starts = 0, Stops = 0;
  AnsiString Triggers, Trigger;
};

// A locked, not hit-testable visual stand-in: passes triggers on.
class TTestLocked : public TvgObject {
  VG_CLASS(TTestLocked)
 public:
  using TvgObject::TvgObject;
  bool PassesTriggers() const override { return true; }
};

void RegisterTestClasses();
