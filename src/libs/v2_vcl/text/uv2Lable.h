// The text objects of the skinned controls: a one-line label, a label that
// stacks its characters, a link-like label with hover and press effects,
// an antialiased outline text with transparency and a drop shadow, and a
// marquee panel that scrolls a row of other objects.
//
// GUI thread only. The marquee holds the objects it scrolls without owning
// them; one freed elsewhere leaves the row.
#pragma once

#include <memory>
#include <vector>

#include "uQuillet_Intf.h"
#include "uv2Base.h"
#include "uv2BitmapFunc.h"
#include "uv2Button.h"
#include "uv2Paint.h"

class Tv2Lable : public Tv2Base {
  VG_CLASS(Tv2Lable)
 public:
  explicit Tv2Lable(Tv2CustMng* AMng);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v) { FAlignment = v; }

  void SetCaption(const UnicodeString& v) override;
  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 private:
  bool FAutoSize = false;
  TAlignment FAlignment = taLeftJustify;
};

// One character under the other, each a line of "A"'s height.
class Tv2LableV : public Tv2Base {
  VG_CLASS(Tv2LableV)
 public:
  explicit Tv2LableV(Tv2CustMng* AMng);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v) { FAutoSize = v; }
  // taLeftJustify: from the top; taRightJustify: to the bottom; taCenter.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v) { FAlignment = v; }

  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 private:
  bool FAutoSize = false;
  TAlignment FAlignment = taLeftJustify;
};

// Underlined while hot or pressed; pressed also moves 1 pixel right and down.
class Tv2HotLable : public Tv2CustButton {
  VG_CLASS(Tv2HotLable)
 public:
  explicit Tv2HotLable(Tv2CustMng* AMng);

  void SetAutoSize(bool v) override { FAutoSize = v; }
  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }
};

class Tv2Text : public Tv2Base {
  VG_CLASS(Tv2Text)
 public:
  explicit Tv2Text(Tv2CustMng* AMng);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v) { FAutoSize = v; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v) { FAlignment = v; }
  // The text's and its shadow's alpha, clamped to 0..255 when drawn.
  Integer MasterAlpha() const { return FMasterAlpha; }
  void SetMasterAlpha(Integer v);
  bool shadow_Enable() const { return Fshadow_Enable; }
  void Setshadow_Enable(bool v) { Fshadow_Enable = v; }
  Integer shadow_dy() const { return Fshadow_dy; }
  void Setshadow_dy(Integer v) { Fshadow_dy = v; }
  Integer shadow_dx() const { return Fshadow_dx; }
  void Setshadow_dx(Integer v) { Fshadow_dx = v; }
  const AnsiString& shadow_Color_Str() const { return Fshadow_Color_Str; }
  void Setshadow_Color_Str(const AnsiString& v);

  TColor32 TextColor() const { return _Color; }
  void SetFontColor(const AnsiString& v) override;
  void DoPaint(plat::TBitmap32& Buffer) override;
  void DoDesignPaint(plat::TBitmap32& Buffer) override { DoPaint(Buffer); }

 private:
  TColor32 _Color = 0xFF000000u;
  TColor32 fshadow_Color = 0xFF000000u;
  bool FAutoSize = false;
  TAlignment FAlignment = taLeftJustify;
  Integer FMasterAlpha = 255;
  bool Fshadow_Enable = false;
  Integer Fshadow_dy = 5, Fshadow_dx = 5;
  AnsiString Fshadow_Color_Str = "#000000FF";
};

// Scrolls the objects added to it leftwards, 5 pixels every 30 ms while
// Active, in a row that starts again at the panel's right edge once it has
// left the panel.
class Tv2RichTextPanel : public Tv2Base {
  VG_CLASS(Tv2RichTextPanel)
 public:
  explicit Tv2RichTextPanel(Tv2CustMng* AMng);
  ~Tv2RichTextPanel() override;

  bool HasInited() const { return FHasInited; }
  void SetHasInited(bool v) { FHasInited = v; }
  bool Active() const { return FActive; }
  void SetActive(bool v);

  // Appends an object (of the same manager) to the row; not owned.
  void Add(Tv2Base* obj);
  // The objects still alive, in row order.
  std::vector<Tv2Base*> Items() const;
  // One scroll step (the timer's).
  void Step();

  void DoDesignPaint(plat::TBitmap32& Buffer) override;

 private:
  struct TItem {
    Tv2Base* Obj;
    std::weak_ptr<const void> Life;
  };
  std::vector<TItem> fList;
  bool FHasInited = false;
  bool FActive = false;
  std::unique_ptr<TsTimer> _Timer;
  Integer _NowLeft = 0, _NowRight = 0, _Width = 0;
};
