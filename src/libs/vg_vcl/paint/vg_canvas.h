// The drawing surface every scene object paints on: the drawing state
// (matrix, fill and stroke brushes, stroke style, font), the drawing
// operations a concrete canvas supplies, and the few operations built on
// them here (arcs, polygons, rectangles with chosen sides, text width).
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include "gfx.h"
#include "vg_bitmap.h"
#include "vg_brush.h"
#include "vg_classes.h"
#include "vg_pathdata.h"
#include "vg_types.h"

class IvgScene;

enum TvgStrokeCap { vgCapFlat, vgCapRound };
enum TvgStrokeJoin { vgJoinMiter, vgJoinRound, vgJoinBevel };
enum TvgStrokeDash { vgDashSolid, vgDashDash, vgDashDot, vgDashDashDot, vgDashDashDotDot, vgDashCustom };
enum TvgTextAlign { vgTextAlignCenter, vgTextAlignNear, vgTextAlignFar };
VG_DECLARE_ENUM(TvgStrokeCap);
VG_DECLARE_ENUM(TvgStrokeJoin);
VG_DECLARE_ENUM(TvgStrokeDash);
VG_DECLARE_ENUM(TvgTextAlign);

using TvgDashArray = std::vector<Single>;
using TvgClipRects = std::vector<TvgRect>;

struct TvgSaveData {
  std::uint32_t Index = 0xFFFFFFFFu;  // 0xFFFFFFFF: a free slot
  TvgMatrix Matrix, AbsoluteMatrix, InvertMatrix;
  std::unique_ptr<TvgBrush> Fill, Stroke;
  Single StrokeThickness = 1;
  TvgStrokeCap StrokeCap = vgCapFlat;
  TvgStrokeJoin StrokeJoin = vgJoinMiter;
  TvgStrokeDash StrokeDash = vgDashSolid;
  TvgDashArray Dash;
  Single DashOffset = 0;
  std::unique_ptr<TvgFont> Font;
  std::intptr_t Data = 0;  // the concrete canvas's own saved state
};

class TvgCanvas : public TPersistent {
  VG_CLASS(TvgCanvas)
 public:
  ~TvgCanvas() override;

  // ---- Set-up (called by the concrete canvas's constructors) ----
  virtual void FontChanged(TPersistent*) {}
  virtual bool BeginScene() { return true; }
  virtual void EndScene() {}
  // Copies the buffer to a straight-alpha surface (the device context) at
  // (X, Y), or the part ARect of it.
  virtual void FlushBuffer(int X, int Y, std::intptr_t DC) = 0;
  virtual void FlushBufferRect(int X, int Y, std::intptr_t DC, const TvgRect& ARect) = 0;
  virtual void FreeBuffer() = 0;
  virtual void ResizeBuffer(int AWidth, int AHeight) = 0;
  virtual void Clear(TvgColor Color) = 0;
  virtual void ClearRect(const TvgRect& ARect, TvgColor AColor) = 0;
  static std::uint32_t* GetBitmapScanline(TvgBitmap& Bitmap, int y);
  virtual void SetMatrix(const TvgMatrix& M) { FMatrix = M; }
  virtual void MultyMatrix(const TvgMatrix&) {}
  virtual std::uint32_t SaveCanvas() = 0;
  virtual void RestoreCanvas(std::uint32_t AState) = 0;
  virtual void SetClipRects(const TvgClipRects& ARects) = 0;
  virtual void IntersectClipRect(const TvgRect& ARect) = 0;
  virtual void ExcludeClipRect(const TvgRect& ARect) = 0;
  virtual void ResetClipRect() = 0;
  virtual void DrawLine(const TvgPoint& APt1, const TvgPoint& APt2, Single AOpacity) = 0;
  virtual void FillRect(const TvgRect& ARect, Single xRadius, Single yRadius, TvgCorners ACorners, Single AOpacity,
                        TvgCornerType ACornerType = vgCornerRound) = 0;
  virtual void DrawRect(const TvgRect& ARect, Single xRadius, Single yRadius, TvgCorners ACorners, Single AOpacity,
                        TvgCornerType ACornerType = vgCornerRound) = 0;
  virtual void FillEllipse(const TvgRect& ARect, Single AOpacity) = 0;
  virtual void DrawEllipse(const TvgRect& ARect, Single AOpacity) = 0;
  virtual bool PtInPath(const TvgPoint& APoint, const TvgRect& ARect, const TvgPathData& APath) = 0;
  virtual void FillPath(const TvgPathData& APath, const TvgRect& ARect, Single AOpacity) = 0;
  virtual void DrawPath(const TvgPathData& APath, const TvgRect& ARect, Single AOpacity) = 0;
  virtual void DrawBitmap(TvgBitmap* ABitmap, const TvgRect& SrcRect, const TvgRect& DstRect, Single AOpacity,
                          bool HighSpeed = false) = 0;
  virtual void DrawThumbnail(TvgBitmap* ABitmap, Single Width, Single Height) = 0;
  virtual void FillPolygon(const TvgPolygon& Points, Single AOpacity);
  virtual void DrawPolygon(const TvgPolygon& Points, Single AOpacity);
  virtual bool LoadFontFromStream(std::istream&) { return false; }
  virtual void FillText(const TvgRect& ARect, const TvgRect& AClipRect, const UnicodeString& AText, bool WordWrap,
                        Single AOpacity, TvgTextAlign ATextAlign = vgTextAlignNear,
                        TvgTextAlign AVTextAlign = vgTextAlignCenter) = 0;
  virtual void MeasureText(TvgRect& ARect, const TvgRect& AClipRect, const UnicodeString& AText, bool WordWrap,
                           TvgTextAlign ATextAlign, TvgTextAlign AVTextAlign) = 0;
  virtual bool TextToPath(TvgPathData& Path, const TvgRect& ARect, const UnicodeString& AText, bool WordWrap,
                          TvgTextAlign ATextAlign = vgTextAlignCenter,
                          TvgTextAlign AVTextAlign = vgTextAlignCenter) = 0;

  // ---- Operations of the class itself ----
  // Gives the bitmap the canvas's size and, for a buffered canvas, its pixels
  // (also reached through TvgBitmap::Assign(canvas)).
  void AssignToBitmap(TvgBitmap& Dest);
  Single TextWidth(const UnicodeString& AText);
  // The width of one line of text before each of its UTF-16 positions:
  // Out[k] is the width of the characters that end at or before k (the
  // second half of a pair gets its first half's value). One layout of the
  // whole line where the canvas can; the widths are the advances the line
  // is drawn with.
  virtual void TextAdvances(const UnicodeString& AText, std::vector<Single>& Out);
  void FillArc(const TvgPoint& Center, const TvgPoint& Radius, Single StartAngle, Single SweepAngle, Single AOpacity);
  void DrawArc(const TvgPoint& Center, const TvgPoint& Radius, Single StartAngle, Single SweepAngle, Single AOpacity);
  void DrawRectSides(const TvgRect& ARect, Single xRadius, Single yRadius, TvgCorners ACorners, Single AOpacity,
                     TvgSides ASides, TvgCornerType ACornerType = vgCornerRound);

  // ---- State ----
  TvgBrush* Fill() const { return FFill.get(); }
  TvgBrush* Stroke() const { return FStroke.get(); }
  TvgFont* Font() const { return FFont.get(); }
  Single StrokeThickness() const { return FStrokeThickness; }
  void SetStrokeThickness(Single v) { FStrokeThickness = v; }
  TvgStrokeCap StrokeCap() const { return FStrokeCap; }
  void SetStrokeCap(TvgStrokeCap v) { FStrokeCap = v; }
  TvgStrokeJoin StrokeJoin() const { return FStrokeJoin; }
  void SetStrokeJoin(TvgStrokeJoin v) { FStrokeJoin = v; }
  TvgStrokeDash StrokeDash() const { return FStrokeDash; }
  void SetStrokeDash(TvgStrokeDash v);
  const TvgDashArray& Dash() const { return FDash; }
  Single DashOffset() const { return FDashOffset; }
  // A custom pattern (in multiples of the line width).
  void SetCustomDash(const TvgDashArray& dash, Single offset);
  const TvgMatrix& Matrix() const { return FMatrix; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  IvgScene* Scene() const { return FScene; }
  void SetScene(IvgScene* s) { FScene = s; }
  std::intptr_t Handle() const { return FHandle; }
  std::intptr_t Parent() const { return FParent; }
  void SetParent(std::intptr_t p) { FParent = p; }
  bool Buffered() const { return FBuffered; }
  std::uint32_t* BufferBits() const { return FBufferBits; }
  TvgBitmap* Bitmap() const { return FBitmap; }

 protected:
  TvgCanvas();  // brushes and font
  void AssignTo(TPersistent* Dest) const override;
  // Builds the path of DrawRectSides (also the outline of FillRect/DrawRect
  // with every side).
  static void RectSidesPath(TvgPathData& path, const TvgRect& ARect, Single xRadius, Single yRadius,
                            TvgCorners ACorners, TvgSides ASides, TvgCornerType ACornerType);

  int FWidth = 0, FHeight = 0;
  TvgMatrix FMatrix = vgIdentityMatrix;
  std::unique_ptr<TvgBrush> FFill, FStroke;
  Single FStrokeThickness = 1;
  TvgStrokeCap FStrokeCap = vgCapFlat;
  TvgStrokeJoin FStrokeJoin = vgJoinMiter;
  TvgStrokeDash FStrokeDash = vgDashSolid;
  TvgDashArray FDash;
  Single FDashOffset = 0;
  std::unique_ptr<TvgFont> FFont;
  TvgBitmap* FBitmap = nullptr;  // the bitmap drawn into; it owns this canvas
  bool FResized = false;
  std::vector<TvgSaveData> FSaveData;
  bool FBuffered = false;
  std::uint32_t* FBufferBits = nullptr;
  std::intptr_t FHandle = 0;
  std::intptr_t FParent = 0;
  IvgScene* FScene = nullptr;
};

// Copies the part ARect of a premultiplied buffer (AWidth x AHeight) to a
// straight-alpha surface at (X, Y), clipped to both. Straight keeps the
// alpha (a layered window, a picture); Opaque shows the colours without it,
// as a plain window does.
enum class TvgFlushMode { Straight, Opaque };
void vgCopyBufferRect(const std::uint32_t* Bits, int AWidth, int AHeight, int X, int Y, plat::Bitmap32& Dst,
                      const TvgRect& ARect, TvgFlushMode Mode);

// A dashed one-pixel frame inside R (inset by half a pixel), square
// corners, as design mode marks an object; the dash is solid afterwards.
// The default colour is the controls' design frame.
inline constexpr TvgColor vgDesignFrameColor = 0xFFABC3DCu;
void vgDrawDesignFrame(TvgCanvas& ACanvas, const TvgRect& R, TvgColor AColor = vgDesignFrameColor);

// The platform canvas (cairo and pango) for a bitmap, and a buffered one.
std::unique_ptr<TvgCanvas> vgCreateDefaultCanvas(TvgBitmap& bitmap);
std::unique_ptr<TvgCanvas> vgCreateBufferedCanvas(int AWidth, int AHeight);

// Fonts loaded ahead for the platform canvas, on a helper thread at a
// program's start: a sample (Chinese and Latin) is laid out in each font as
// the canvas lays its text out, on that thread's own font map, which
// plat::AdoptWarmFonts then makes the GUI thread's (see plat::WarmFonts).
struct TvgWarmFont {
  AnsiString Family = "Tahoma";
  Single Size = 12;
  TvgFontStyle Style = vgFontRegular;
};
void vgWarmFonts(const std::vector<TvgWarmFont>& Fonts);
