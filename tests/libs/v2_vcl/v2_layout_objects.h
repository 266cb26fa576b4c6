// The two classes the layout tests, the layout benchmark and the on-screen
// program register until the real controls exist: a colour fill and a
// nine-slice picture. Each records the writes it hears, in order (the
// base's virtual writers, every new rectangle, its own properties), and
// counts its paints. Include in one source per program: it defines the
// class tables.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "text.h"
#include "uv2BitmapFunc.h"
#include "uv2CustMng.h"
#include "vg_classes.h"

class TFixBase : public Tv2Base {
  VG_CLASS(TFixBase)
 public:
  using Tv2Base::Tv2Base;

  void SetCaption(const UnicodeString& v) override {
    Note("Caption");
    Tv2Base::SetCaption(v);
  }
  void SetVisible(bool v) override {
    Note("Visible");
    Tv2Base::SetVisible(v);
  }
  void SetFontSize(Integer v) override {
    Note("FontSize");
    Tv2Base::SetFontSize(v);
  }
  void SetFontName(const UnicodeString& v) override {
    Note("FontName");
    Tv2Base::SetFontName(v);
  }
  void SetFontColor(const AnsiString& v) override {
    Note("FontColor");
    Tv2Base::SetFontColor(v);
  }
  void SetFontIsBold(bool v) override {
    Note("FontIsBold");
    Tv2Base::SetFontIsBold(v);
  }
  void DoSetDispRect(const plat::Rect& r) override {
    if (Recording)
      Note("Rect " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom));
    Tv2Base::DoSetDispRect(r);
  }
  void DoResize() override { ++Resizes; }
  void DoKeyPress(unsigned, Word Key) override { Keys.push_back(Key); }

  // What was written, in order; a write's entry carries the object's Name
  // as it stood then after a '@' when the name was not yet set.
  std::vector<std::string> Writes;
  std::vector<Word> Keys;
  // Off: nothing is recorded (the benchmark's objects).
  static inline bool Recording = true;
  int Paints = 0;
  int Resizes = 0;

 protected:
  void Note(const std::string& what) {
    if (Recording) Writes.push_back(Name().empty() ? what + "@unnamed" : what);
  }
};

// Paints its rectangle in FillColor ("#RRGGBBAA"); PaintFails makes the
// paint raise instead.
class TFixFill : public TFixBase {
  VG_CLASS(TFixFill)
 public:
  using TFixBase::TFixBase;
  const AnsiString& FillColor() const { return FFillColor; }
  void SetFillColor(const AnsiString& v) {
    Note("FillColor");
    FColor = StrToColor32(v);
    FFillColor = v;
  }
  bool PaintFails() const { return FPaintFails; }
  void SetPaintFails(bool v) {
    Note("PaintFails");
    FPaintFails = v;
  }
  void DoPaint(plat::TBitmap32& Buffer) override {
    ++Paints;
    if (FPaintFails) throw std::runtime_error("paint refused");
    Buffer.FillRect(DispRect(), FColor);
  }

 private:
  AnsiString FFillColor = "#FFFFFFFF";
  TColor32 FColor = 0xFFFFFFFFu;
  bool FPaintFails = false;
};

// A skin picture nine-sliced over its rectangle, all four margins Margin.
class TFixPanel : public TFixBase {
  VG_CLASS(TFixPanel)
 public:
  using TFixBase::TFixBase;
  const UnicodeString& SkinFileName() const { return FSkinFileName; }
  void SetSkinFileName(const UnicodeString& v) {
    Note("SkinFileName");
    FSkinFileName = v;
    (void)LoadBitmap32FromFile(FPicture, plat::FromUtf8(SkinFilePath(v)));
    FPicture.SetDrawMode(plat::DrawMode::Blend);
  }
  Integer Margin() const { return FMargin; }
  void SetMargin(Integer v) {
    Note("Margin");
    FMargin = v;
  }
  const plat::TBitmap32& Picture() const { return FPicture; }
  void DoPaint(plat::TBitmap32& Buffer) override {
    ++Paints;
    DrawNineSlice(FPicture, Buffer, DispRect(), FMargin, FMargin, FMargin, FMargin);
  }

 private:
  UnicodeString FSkinFileName;
  Integer FMargin = 0;
  plat::TBitmap32 FPicture;
};

// Published like an event of a control: layouts never set it.
VG_CLASS_BEGIN(TFixBase, Tv2Base)
  P::Listed("OnClick", TvgPropKind::Event),
VG_CLASS_END

VG_CLASS_BEGIN(TFixFill, TFixBase)
  P::Prop("FillColor", &Self::FillColor, &Self::SetFillColor),
  P::Prop("PaintFails", &Self::PaintFails, &Self::SetPaintFails),
VG_CLASS_END

VG_CLASS_BEGIN(TFixPanel, TFixBase)
  P::Prop("SkinFileName", &Self::SkinFileName, &Self::SetSkinFileName),
  P::Prop("Margin", &Self::Margin, &Self::SetMargin),
VG_CLASS_END

// Makes both known to the layouts (once per program).
inline void RegisterLayoutObjects() {
  static const bool done = v2RegisterClass<TFixFill>() && v2RegisterClass<TFixPanel>();
  (void)done;
}
