// How scene objects fill, stroke and write text: brushes of five kinds
// (solid, gradient, bitmap, shared style resource, another object's
// picture), gradients with their colour stops, and fonts. Each reports its
// changes through its change event; the owner repaints.
#pragma once

#include <memory>

#include "vg_bitmap.h"
#include "vg_classes.h"
#include "vg_geometry.h"
#include "vg_types.h"

// The header uses these two only through pointers, so it does not need their definitions here.
class TvgObject;
class TvgBrush;

// The style selects which part of a brush applies: the colour, the gradient, the bitmap, the
// resource or the visual. It also decides which of these parts is written.
enum TvgBrushStyle { vgBrushNone, vgBrushSolid, vgBrushGradient, vgBrushBitmap, vgBrushResource, vgBrushVisual };
enum TvgGradientStyle { vgLinearGradient, vgRadialGradient };
enum TvgWrapMode { vgWrapTile, vgWrapTileOriginal, vgWrapTileStretch };
enum TvgFontStyle { vgFontRegular, vgFontBold, vgFontItalic, vgFontBoldItalic, vgFontUnderline, vgFontStrikeout };
VG_DECLARE_ENUM(TvgBrushStyle);
VG_DECLARE_ENUM(TvgGradientStyle);
VG_DECLARE_ENUM(TvgWrapMode);
VG_DECLARE_ENUM(TvgFontStyle);

// What a brush style resource offers to the brushes that refer to it.
class IvgBrushResource {
 public:
  // May be asked again on each use; the pointer is borrowed and the caller must not delete it.
  virtual TvgBrush* ResourceBrushOf() = 0;

 protected:
  // Protected and not virtual, so nobody can destroy a resource through this interface.
  ~IvgBrushResource() = default;
};

// One colour stop: a colour and its place along the gradient. The setters only store, without
// range check, ordering or event.
class TvgGradientPoint : public TvgCollectionItem {
  VG_CLASS(TvgGradientPoint)
 public:
  using TvgCollectionItem::TvgCollectionItem;
  // The text form is derived from the number each time; only FColor is kept.
  AnsiString Color() const { return vgColorToHexStr(FColor); }
  void SetColor(const AnsiString& v) { FColor = vgParseColor(v); }
  Single Offset() const { return FOffset; }
  void SetOffset(Single v) { FOffset = v; }
  TvgColor IntColor() const { return FColor; }
  void SetIntColor(TvgColor c) { FColor = c; }
  void Assign(const TPersistent* Source) override;

 private:
  TvgColor FColor = 0;
  Single FOffset = 0;
};

class TvgGradientPoints : public TvgCollection {
  VG_CLASS(TvgGradientPoints)
 public:
  TvgGradientPoints() : TvgCollection(vgItemFactory<TvgGradientPoint>) {}
  // The cast is unchecked and relies on the factory given to the constructor, which makes items of
  // this one type. The index must be valid for Items.
  TvgGradientPoint* Points(int i) const { return static_cast<TvgGradientPoint*>(Items(i)); }
};

// Holds the stops together with the geometry for both styles at once, so switching the style back
// brings the earlier geometry back too.
class TvgGradient : public TPersistent {
  VG_CLASS(TvgGradient)
 public:
  TvgGradient();
  ~TvgGradient() override;
  void Assign(const TPersistent* Source) override;
  // Public so that code which edits stops directly can announce the change.
  void Change();
  TvgColor InterpolateColor(Single Offset) const;

  TvgGradientPoints* Points() const { return FPoints.get(); }
  TvgGradientStyle Style() const { return FStyle; }
  void SetStyle(TvgGradientStyle v);
  TvgPosition* StartPosition() const { return FStartPosition.get(); }
  TvgPosition* StopPosition() const { return FStopPosition.get(); }
  TvgTransform* RadialTransform() const { return FRadialTransform.get(); }
  // The values go into the owned object, which is never replaced, so pointers obtained from the
  // getters stay good and keep their event handler.
  void SetStartPosition(const TvgPosition* v) { FStartPosition->Assign(v); }
  void SetStopPosition(const TvgPosition* v) { FStopPosition->Assign(v); }
  void SetRadialTransform(const TvgTransform* v) { FRadialTransform->Assign(v); }
  // Write only: the colour of the first and of the second stop.
  void SetColor(const AnsiString& v);
  void SetColor1(const AnsiString& v);
  bool IsLinear() const { return FStyle == vgLinearGradient; }
  bool IsRadial() const { return FStyle == vgRadialGradient; }

  // There is room for one handler. Inside a brush it is taken by the brush, and replacing it would
  // cut the brush off from changes of its gradient.
  TNotifyEvent OnChanged;

 private:
  std::unique_ptr<TvgGradientPoints> FPoints;
  std::unique_ptr<TvgPosition> FStartPosition, FStopPosition;
  TvgGradientStyle FStyle = vgLinearGradient;
  std::unique_ptr<TvgTransform> FRadialTransform;
};

// Links a brush to another object whose picture it paints with. While the link is set, this object
// is registered with the target for free notifications.
class TvgVisual : public TPersistent {
  VG_CLASS(TvgVisual)
 public:
  ~TvgVisual() override;
  TvgObject* VisualObject() const { return FVisualObject; }
  void SetVisualObject(TvgObject* Value);
  void Assign(const TPersistent* Source) override;
  void FreeNotification(TComponent* dying) override;
  TNotifyEvent OnChanged;

 private:
  TvgObject* FVisualObject = nullptr;  // not owned
};

// Links a brush to a shared style resource by object, by name or by both. The pointer may be null
// while the name is set; GetBrush then tries to fill it.
class TvgBrushResource : public TPersistent {
  VG_CLASS(TvgBrushResource)
 public:
  ~TvgBrushResource() override;
  TvgObject* Resource() const { return FResource; }
  void SetResource(TvgObject* Value);
  const AnsiString& ResourceName() const { return FResourceName; }
  void SetResourceName(const AnsiString& Value);
  // Not const, because a successful lookup stores the object it found.
  TvgBrush* GetBrush();
  TvgBrush* Brush() { return GetBrush(); }
  void Assign(const TPersistent* Source) override;
  void FreeNotification(TComponent* dying) override;
  TNotifyEvent OnChanged;

 private:
  TvgObject* FResource = nullptr;  // not owned
  AnsiString FResourceName;
};

class TvgBrushBitmap : public TPersistent {
  VG_CLASS(TvgBrushBitmap)
 public:
  TvgBrushBitmap();
  TvgBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(const TvgBitmap* v) {
    // Null is ignored and leaves the present picture. The pixels are assigned into the owned
    // bitmap, so its change handler stays in place.
    if (v) FBitmap->Assign(v);
  }
  TvgWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TvgWrapMode v);
  void Assign(const TPersistent* Source) override;
  TNotifyEvent OnChanged;

 private:
  std::unique_ptr<TvgBitmap> FBitmap;
  TvgWrapMode FWrapMode = vgWrapTile;
};

// Owns one part for each complex style for its whole life, whichever style is active. The part
// getters therefore never return null, and a style can be prepared before it is switched on.
class TvgBrush : public TPersistent {
  VG_CLASS(TvgBrush)
 public:
  TvgBrush(TvgBrushStyle ADefaultStyle, TvgColor ADefaultColor);
  ~TvgBrush() override;
  void Assign(const TPersistent* Source) override;

  TvgColor SolidColor() const;
  void SetSolidColor(TvgColor v);
  // Shows the brush's own colour; SolidColor is the one that follows resources.
  AnsiString Color() const { return vgColorToHexStr(FColor); }
  void SetColor(const AnsiString& v);
  TvgBrushStyle Style() const { return FStyle; }
  void SetStyle(TvgBrushStyle v);
  TvgGradient* Gradient() const { return FGradient.get(); }
  void SetGradient(const TvgGradient* v) { FGradient->Assign(v); }
  TvgBrushBitmap* Bitmap() const { return FBitmap.get(); }
  TvgBrushResource* Resource() const { return FResource.get(); }
  TvgVisual* Visual() const { return FVisual.get(); }
  TvgColor DefaultColor() const { return FDefaultColor; }
  // The defaults only serve to decide what is written, so changing one neither alters the current
  // colour nor fires an event.
  void SetDefaultColor(TvgColor c) { FDefaultColor = c; }
  TvgBrushStyle DefaultStyle() const { return FDefaultStyle; }
  void SetDefaultStyle(TvgBrushStyle s) { FDefaultStyle = s; }

  TNotifyEvent OnChanged;

 private:
  void Changed() {
    if (OnChanged) OnChanged(this);
  }
  // The colour is written for solid brushes only, and only if it differs from the default of this
  // very brush. A black brush with a black default writes none.
  bool ColorStored() const { return FStyle == vgBrushSolid && FColor != FDefaultColor; }
  bool StyleStored() const { return FStyle != FDefaultStyle; }

  TvgColor FColor;
  TvgBrushStyle FStyle;
  std::unique_ptr<TvgGradient> FGradient;
  std::unique_ptr<TvgVisual> FVisual;
  TvgBrushStyle FDefaultStyle;
  TvgColor FDefaultColor;
  std::unique_ptr<TvgBrushResource> FResource;
  std::unique_ptr<TvgBrushBitmap> FBitmap;
};

// A font of the class library, as far as scene fonts exchange with it.
struct TvgClassFont {
  AnsiString Name;
  // Written as a negative number by AssignToClassFont; on the way back only the magnitude counts.
  int Height = 0;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// Keeps underline and strike-out as styles of their own, so unlike a class library font it cannot
// combine them with bold or italic.
class TvgFont : public TPersistent {
  VG_CLASS(TvgFont)
 public:
  TvgFont() = default;
  void Assign(const TPersistent* Source) override;
  void AssignFromClassFont(const TvgClassFont& f);
  void AssignToClassFont(TvgClassFont& f) const;

  Single Size() const { return FSize; }
  void SetSize(Single v);
  const AnsiString& Family() const { return FFamily; }
  void SetFamily(const AnsiString& v);
  TvgFontStyle Style() const { return FStyle; }
  void SetStyle(TvgFontStyle v);
  bool ClearType() const { return FClearType; }
  void SetClearType(bool v);
  TNotifyEvent OnChanged;

 private:
  void Changed() {
    if (OnChanged) OnChanged(this);
  }
  // This and the following defaults are repeated in the property table, which leaves out values
  // equal to them. Changing one here alone would make files read back with a different value.
  Single FSize = 11;
  AnsiString FFamily = "Tahoma";
  TvgFontStyle FStyle = vgFontRegular;
  bool FClearType = true;
};
